#include "check_wizard_test_bed.h"

#include <QTest>

#include <chrono>
#include <stdexcept>

namespace corvane::testing {

CheckWizardTestBed::CheckWizardTestBed() : m_session(m_bed.connectSession())
{
    m_shell.setStatusPanel(2, QStringLiteral("数据库:NULL"));
    m_shell.setStatusPanel(3, QStringLiteral("当前操作:数据库查错"));
}

ui::DialogContext CheckWizardTestBed::context(ui::Prompter& prompter)
{
    return ui::DialogContext{.parent = nullptr,
                             .shell = m_shell,
                             .prompter = prompter,
                             .session = *m_session,
                             .places = m_session->places(),
                             .clock = [] { return kCheckTime; },
                             .delays = {.checkWizardStart = std::chrono::milliseconds(10)},
                             .checkWizard = &m_state};
}

void CheckWizardTestBed::sql(const std::string& text, const std::string& database)
{
    const TestResult result = m_bed.trySql(text, database);
    if (!result.ok)
        QTest::qFail(qPrintable(QStringLiteral("statement failed: ") + fromUtf8(text) +
                                QLatin1Char('\n') + fromUtf8(describeFailure(result))),
                     __FILE__, __LINE__);
}

void CheckWizardTestBed::createDatabase(const QString& name, const QStringList& tables)
{
    const std::string db = utf8(name);
    sql("CREATE DATABASE [" + db + "]");
    QStringList schemas;
    for (const QString& table : tables) {
        const QString schema =
            table.contains(QLatin1Char('.')) ? table.section(QLatin1Char('.'), 0, 0) : QString();
        if (!schema.isEmpty() && !schemas.contains(schema)) {
            schemas << schema;
            sql("CREATE SCHEMA [" + utf8(schema) + "]", db);
        }
    }
    for (const QString& table : tables) {
        const QString schema = table.contains(QLatin1Char('.'))
                                   ? table.section(QLatin1Char('.'), 0, 0)
                                   : QStringLiteral("dbo");
        const QString name = table.section(QLatin1Char('.'), -1);
        sql("CREATE TABLE [" + utf8(schema) + "].[" + utf8(name) +
                "] ([Id] int NOT NULL PRIMARY KEY, [Text] nvarchar(40) NULL)",
            db);
    }
}

QStringList CheckWizardTestBed::serverTableOrder(const QString& database)
{
    QStringList names;
    for (const TableInfo& table : m_session->server()->catalog().databaseTables(database)) {
        if (!table.isSystem)
            names << table.name;
    }
    return names;
}

std::vector<std::string> CheckWizardTestBed::toolStatements(size_t from) const
{
    std::vector<std::string> texts;
    const auto log = m_bed.sandbox().statementLog();
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].app == "corvane")
            texts.push_back(log[i].text);
    }
    if (from >= texts.size())
        return {};
    return {texts.begin() + std::ptrdiff_t(from), texts.end()};
}

QStringList reportLines(const QString& report)
{
    QStringList lines = report.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace corvane::testing
