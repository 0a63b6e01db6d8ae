#pragma once
// frmCheckStep3: which operations the run makes (rebuild the chosen tables' indexes, shrink the
// files to a free space in percent, check the catalog). Shows what was stored last; stores only
// when going on.

#include "checkwizard/wizard_page.h"

#include <memory>

namespace Ui {
class CheckOptionsPage;
}

namespace corvane::ui {

class CheckOptionsPage final : public WizardPage
{
    Q_OBJECT
public:
    explicit CheckOptionsPage(const DialogContext& context);
    ~CheckOptionsPage() override;

private:
    void showTexts();
    void connectControls();
    void showStoredOptions();
    void shrinkChanged();
    void showWarning();
    void goOn();

    std::unique_ptr<Ui::CheckOptionsPage> m_ui;
};

} // namespace corvane::ui
