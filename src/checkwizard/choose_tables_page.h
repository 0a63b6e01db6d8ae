#pragma once
// frmCheckStep2: the tables whose indexes the run rebuilds, moved between the available and the
// chosen list. Coming back from page 3, the tables chosen before are chosen again.

#include "checkwizard/wizard_page.h"
#include "core/check/table_choice.h"

#include <memory>

class QListView;

namespace Ui {
class ChooseTablesPage;
}

namespace corvane::ui {

class TableListModel;

class ChooseTablesPage final : public WizardPage
{
    Q_OBJECT
public:
    // Once first shown, reads the tables of the chosen database (a call queued by the show); a
    // failure is shown over the page and leaves both lists empty with their counters at 0.
    explicit ChooseTablesPage(const DialogContext& context);
    ~ChooseTablesPage() override;

    // The read that the first show queues has ended (its failure's box closed, if there was one).
    bool isFilled() const { return m_filled; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showTexts();
    void connectButtons();
    void fill();
    // One of the four move buttons: `move` changes the choice and returns where the receiving
    // list's entries went, so that their highlight stays with them.
    void moveEntries(QListView* receiving,
                     const std::function<TableChoice::Positions(TableChoice&)>& move);
    void showChoice();
    void goOn();

    std::unique_ptr<Ui::ChooseTablesPage> m_ui;
    TableChoice m_choice;
    TableListModel* m_spareModel = nullptr;
    TableListModel* m_selectedModel = nullptr;
    bool m_fillQueued = false;
    bool m_filled = false;
};

} // namespace corvane::ui
