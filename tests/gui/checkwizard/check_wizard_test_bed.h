#pragma once
// The dialog bed with the check wizard's state, for the wizard's pages: their own fixed clock,
// and the run starts 10 ms after page 4 opens.

#include "core/check/check_wizard_state.h"
#include "dialog_test_bed.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvane::testing {

// The fixed clock of the wizard tests.
inline const QDateTime kCheckTime(QDate(2026, 12, 28), QTime(23, 59, 1));

class CheckWizardTestBed : public DialogTestBed
{
public:
    // The panels as the main window leaves them when it opens the wizard.
    CheckWizardTestBed();

    CheckWizardState& state() { return m_state; }

    // The dialog bed's context with this bed's wizard state, the wizard's fixed clock and a start
    // delay of 10 ms.
    ui::DialogContext context(ui::Prompter& prompter);

    using DialogTestBed::createDatabase;
    // A database with these tables ("schema.name" or "name" for dbo), each with a primary key.
    void createDatabase(const QString& name, const QStringList& tables);
    // The tables of a database in the server's order (what the run follows), user tables only.
    QStringList serverTableOrder(const QString& database);
    // The statements the tool sent from `from` on, as "ALTER INDEX ..." texts and the like.
    std::vector<std::string> toolStatements(size_t from = 0);
    size_t statementCount() { return toolStatements().size(); }

private:
    CheckWizardState m_state;
};

// The report's lines (CR LF separated) without the empty one after the last line end.
QStringList reportLines(const QString& report);

// A control of a page by its name; fails the running test when there is none.
template <class W> W* control(const QWidget* page, const char* name)
{
    W* widget = page->findChild<W*>(QLatin1String(name));
    if (widget == nullptr)
        QTest::qFail(qPrintable(QStringLiteral("no control ") + QLatin1String(name)), __FILE__,
                     __LINE__);
    return widget;
}

// A page built on the bed's context, shown and active.
template <class Page>
std::unique_ptr<Page> openPage(CheckWizardTestBed& bed, ui::Prompter& prompter)
{
    return std::move(ShownDialog<Page>(bed, prompter).dialog);
}

} // namespace corvane::testing
