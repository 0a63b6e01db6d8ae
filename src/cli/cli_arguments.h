#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvane::cli {

// A command line that cannot be carried out as written (exit status 2).
struct UsageError
{
    QString message;
};

// The connection options and the command, split off the program's arguments.
struct Invocation
{
    QString server = QStringLiteral("(Local)");
    QString login = QStringLiteral("sa");
    bool json = false;
    bool help = false;
    QString command;
    QStringList arguments; // everything after the command
};

// Global options come before the command ("--server S", "--server=S",
// "--login", "--json",
// "--help"); "--json" and "--help" are accepted after it too. A password option
// is refused wherever it stands: a command line is readable by every user of
// the machine. Throws UsageError.
Invocation parseInvocation(const QStringList& programArguments);

// The arguments of one command: options with a value, flags, and positional
// words.
class CommandArguments
{
public:
    explicit CommandArguments(QStringList arguments) : m_arguments(std::move(arguments)) {}

    // Removes "--name VALUE" / "--name=VALUE"; throws UsageError when the value
    // is missing or the option is given twice.
    std::optional<QString> takeValue(const QString& name);
    // Removes "--name" followed by every word up to the next option.
    std::optional<QStringList> takeList(const QString& name);
    bool takeFlag(const QString& name);
    std::optional<int> takeInt(const QString& name, int minimum, int maximum);
    // What remains must be exactly `count` positional words (no unknown option).
    QStringList positional(int count, const QString& synopsis);

private:
    QStringList m_arguments;
};

} // namespace corvane::cli
