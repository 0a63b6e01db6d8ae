#include "check_wizard_test_bed.h"

#include <chrono>

namespace corvane::testing {

CheckWizardTestBed::CheckWizardTestBed()
{
    shell().setStatusPanel(2, QStringLiteral("数据库:NULL"));
    shell().setStatusPanel(3, QStringLiteral("当前操作:数据库查错"));
}

ui::DialogContext CheckWizardTestBed::context(ui::Prompter& prompter)
{
    ui::DialogContext context = DialogTestBed::context(prompter);
    context.clock = [] { return kCheckTime; };
    context.delays = {.checkWizardStart = std::chrono::milliseconds(10)};
    context.checkWizard = &m_state;
    return context;
}

void CheckWizardTestBed::createDatabase(const QString& name, const QStringList& tables)
{
    createDatabase(name);
    QStringList schemas;
    for (const QString& table : tables) {
        const QString schema =
            table.contains(QLatin1Char('.')) ? table.section(QLatin1Char('.'), 0, 0) : QString();
        if (!schema.isEmpty() && !schemas.contains(schema)) {
            schemas << schema;
            run(QStringLiteral("CREATE SCHEMA [") + schema + QLatin1Char(']'), name);
        }
    }
    for (const QString& table : tables) {
        const QString schema = table.contains(QLatin1Char('.'))
                                   ? table.section(QLatin1Char('.'), 0, 0)
                                   : QStringLiteral("dbo");
        run(QStringLiteral("CREATE TABLE [") + schema + QStringLiteral("].[") +
                table.section(QLatin1Char('.'), -1) +
                QStringLiteral("] ([Id] int NOT NULL PRIMARY KEY, [Text] nvarchar(40) NULL)"),
            name);
    }
}

QStringList CheckWizardTestBed::serverTableOrder(const QString& database)
{
    QStringList names;
    for (const TableInfo& table : session().server()->catalog().databaseTables(database)) {
        if (!table.isSystem)
            names << table.name;
    }
    return names;
}

std::vector<std::string> CheckWizardTestBed::toolStatements(size_t from)
{
    std::vector<std::string> texts;
    const auto log = sandbox().statementLog();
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
