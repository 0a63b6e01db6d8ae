#include "cli/cli_arguments.h"

#include "cli/cli_output.h"

namespace corvane::cli {

namespace {

bool isOption(const QString& word)
{
    return word.startsWith(QLatin1String("--")) && word.size() > 2;
}

void refusePassword(const QString& word)
{
    if (word == QLatin1String("--password") || word.startsWith(QLatin1String("--password=")) ||
        word == QLatin1String("-P"))
        throw UsageError{
            QStringLiteral("密码不能写在命令行上(命令行对本机所有用户可见)。请设置环境变量 "
                           "CORVANE_PASSWORD, 或在终端上运行, 程序会提示输入密码。")};
}

// "--name=value" or "--name value" at `index`; the value, and how many words it
// took.
std::optional<std::pair<QString, int>> optionValueAt(const QStringList& words, qsizetype index,
                                                     const QString& name)
{
    const QString& word = words.at(index);
    if (word.startsWith(name + QLatin1Char('=')))
        return std::make_pair(word.mid(name.size() + 1), 1);
    if (word != name)
        return std::nullopt;
    if (index + 1 >= words.size())
        throw UsageError{QStringLiteral("选项 %1 缺少取值").arg(name)};
    return std::make_pair(words.at(index + 1), 2);
}

} // namespace

Invocation parseInvocation(const QStringList& programArguments)
{
    Invocation invocation;
    const QStringList words = programArguments.mid(1);
    for (const QString& word : words)
        refusePassword(word);
    qsizetype i = 0;
    for (; i < words.size() && isOption(words.at(i)); ++i) {
        const QString& word = words.at(i);
        if (word == QLatin1String("--json")) {
            invocation.json = true;
        } else if (word == QLatin1String("--help")) {
            invocation.help = true;
        } else if (auto server = optionValueAt(words, i, QStringLiteral("--server"))) {
            invocation.server = server->first;
            i += server->second - 1;
        } else if (auto login = optionValueAt(words, i, QStringLiteral("--login"))) {
            invocation.login = login->first;
            i += login->second - 1;
        } else {
            throw UsageError{QStringLiteral("未知的选项 %1").arg(CliOutput::field(word))};
        }
    }
    if (i < words.size())
        invocation.command = words.at(i++);
    for (; i < words.size(); ++i) {
        const QString& word = words.at(i);
        if (word == QLatin1String("--json"))
            invocation.json = true;
        else if (word == QLatin1String("--help"))
            invocation.help = true;
        else
            invocation.arguments.append(word);
    }
    if (invocation.command.isEmpty() && !invocation.help)
        throw UsageError{QStringLiteral("缺少命令")};
    return invocation;
}

std::optional<QString> CommandArguments::takeValue(const QString& name)
{
    std::optional<QString> value;
    for (qsizetype i = 0; i < m_arguments.size();) {
        const auto found = optionValueAt(m_arguments, i, name);
        if (!found) {
            ++i;
            continue;
        }
        if (value)
            throw UsageError{QStringLiteral("选项 %1 只能给一次").arg(name)};
        value = found->first;
        m_arguments.remove(i, found->second);
    }
    return value;
}

std::optional<QStringList> CommandArguments::takeList(const QString& name)
{
    const qsizetype start = m_arguments.indexOf(name);
    if (start < 0)
        return std::nullopt;
    qsizetype end = start + 1;
    while (end < m_arguments.size() && !isOption(m_arguments.at(end)))
        ++end;
    QStringList values = m_arguments.mid(start + 1, end - start - 1);
    m_arguments.remove(start, end - start);
    if (values.isEmpty())
        throw UsageError{QStringLiteral("选项 %1 后面至少要有一个名称").arg(name)};
    if (m_arguments.contains(name))
        throw UsageError{QStringLiteral("选项 %1 只能给一次").arg(name)};
    return values;
}

bool CommandArguments::takeFlag(const QString& name)
{
    const qsizetype removed = m_arguments.removeAll(name);
    return removed > 0;
}

std::optional<int> CommandArguments::takeInt(const QString& name, int minimum, int maximum)
{
    const std::optional<QString> text = takeValue(name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int value = text->toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        throw UsageError{QStringLiteral("选项 %1 的取值必须是 %2 到 %3 之间的整数")
                             .arg(name)
                             .arg(minimum)
                             .arg(maximum)};
    return value;
}

QStringList CommandArguments::positional(int count, const QString& synopsis)
{
    for (const QString& word : m_arguments) {
        if (isOption(word))
            throw UsageError{QStringLiteral("未知的选项 %1\n用法: corvane-cli %2")
                                 .arg(CliOutput::field(word), synopsis)};
    }
    if (m_arguments.size() != count)
        throw UsageError{QStringLiteral("参数个数不对\n用法: corvane-cli %1").arg(synopsis)};
    return m_arguments;
}

} // namespace corvane::cli
