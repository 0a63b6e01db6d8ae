#include "checkwizard/check_wizard.h"

#include "checkwizard/check_options_page.h"
#include "checkwizard/choose_database_page.h"
#include "checkwizard/choose_tables_page.h"
#include "checkwizard/run_checks_page.h"

#include <QPoint>

#include <memory>
#include <optional>

namespace corvane::ui {

namespace {

// The page of that kind, built on the context (None gives nothing).
std::unique_ptr<WizardPage> makeCheckWizardPage(CheckWizardPage page, const DialogContext& context)
{
    switch (page) {
    case CheckWizardPage::ChooseDatabase:
        return std::make_unique<ChooseDatabasePage>(context);
    case CheckWizardPage::ChooseTables:
        return std::make_unique<ChooseTablesPage>(context);
    case CheckWizardPage::ChooseOptions:
        return std::make_unique<CheckOptionsPage>(context);
    case CheckWizardPage::RunChecks:
        return std::make_unique<RunChecksPage>(context);
    case CheckWizardPage::None:
        break;
    }
    return nullptr;
}

} // namespace

void runCheckWizard(const DialogContext& context)
{
    if (context.checkWizard == nullptr)
        return;
    CheckWizardPage next = CheckWizardPage::ChooseDatabase;
    std::optional<QPoint> place; // where the last page was when it closed
    while (next != CheckWizardPage::None) {
        // The page closes before the next one is built. The next one opens where it was, so
        // that the pages read as one window even after it was moved.
        const std::unique_ptr<WizardPage> page = makeCheckWizardPage(next, context);
        if (place)
            page->move(*place);
        page->exec();
        place = page->pos();
        next = page->nextPage();
    }
}

} // namespace corvane::ui
