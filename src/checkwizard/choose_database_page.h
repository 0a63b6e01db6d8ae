#pragma once
// frmCheckStep1: the database to check, from every database of the server in the server's
// order; the one chosen before is preselected by its exact name.

#include "checkwizard/wizard_page.h"

#include <memory>

namespace Ui {
class ChooseDatabasePage;
}

namespace corvane::ui {

class ChooseDatabasePage final : public WizardPage
{
    Q_OBJECT
public:
    // Clears the chosen tables and options and fills the list; a failed listing leaves it
    // empty without a word.
    explicit ChooseDatabasePage(const DialogContext& context);
    ~ChooseDatabasePage() override;

private:
    void fill();
    void goOn();

    std::unique_ptr<Ui::ChooseDatabasePage> m_ui;
};

} // namespace corvane::ui
