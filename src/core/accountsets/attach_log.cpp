#include "core/accountsets/attach_log.h"

#include "core/text/local_date_time_text.h"
#include "core/text/product_texts.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace corvane {

QString attachLogHeader(const QString& serverName, const QString& databaseName,
                        const QDateTime& when)
{
    // Built newest line first, as the dialog always did: each line goes in front.
    QString header = QStringLiteral("当前时间:") + localDateTimeText(when) + texts::crLf;
    header = QStringLiteral("服务器:") + serverName + QStringLiteral("     绑定数据库:") +
             databaseName + texts::crLf + header;
    return texts::reportStart + texts::crLf + header;
}

QString serverAnswerLines(const Error& error)
{
    std::vector<const ServerMessage*> errors;
    std::vector<const ServerMessage*> notes;
    for (const ServerMessage& m : error.messages) {
        // 5701 and 5703 (database context, language changed) come with every USE and logon and
        // say nothing about the failure.
        if (m.isInformational() && (m.number == 5701 || m.number == 5703))
            continue;
        (m.isInformational() ? notes : errors).push_back(&m);
    }
    // The description puts a cause before the summary that follows it (FreeTDS may deliver the
    // summary first); records it left out go last.
    const QStringList described = error.description.split(texts::crLf);
    const auto rank = [&described](const ServerMessage* m) {
        const qsizetype at = described.indexOf(m->text);
        return at < 0 ? described.size() : at;
    };
    std::stable_sort(
        errors.begin(), errors.end(),
        [&rank](const ServerMessage* a, const ServerMessage* b) { return rank(a) < rank(b); });

    QStringList lines;
    const auto add = [&lines](const QString& text, int number) {
        const QString numberLine = QString::number(number);
        for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
            if (lines.at(i) == text && lines.at(i + 1) == numberLine)
                return; // FreeTDS repeats some records
        }
        lines << text << numberLine;
    };
    for (const ServerMessage* m : errors)
        add(m->text, m->number);
    if (lines.isEmpty())
        add(error.description, error.number);
    for (const ServerMessage* m : notes)
        add(m->text, m->number);
    return lines.join(texts::crLf) + texts::crLf;
}

bool serverCouldNotOpen(const Error& error, const ServerPath& path)
{
    if (path.isEmpty())
        return false;
    // The server quotes the path as it was given; quoted, a shorter path is not found inside
    // a longer one.
    const QString doubleQuoted = QLatin1Char('"') + path.text() + QLatin1Char('"');
    const QString singleQuoted = QLatin1Char('\'') + path.text() + QLatin1Char('\'');
    return std::any_of(error.messages.begin(), error.messages.end(), [&](const auto& m) {
        return !m.isInformational() && (m.number == 5120 || m.number == 5105) &&
               (m.text.contains(doubleQuoted, Qt::CaseInsensitive) ||
                m.text.contains(singleQuoted, Qt::CaseInsensitive));
    });
}

} // namespace corvane
