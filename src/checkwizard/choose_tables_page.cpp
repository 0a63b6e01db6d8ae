#include "checkwizard/choose_tables_page.h"

#include "checkwizard/check_wizard_texts.h"
#include "checkwizard/table_list_model.h"
#include "core/check/check_wizard_state.h"
#include "ui/busy_guard.h"
#include "ui/operation_runner.h"
#include "ui/prompter.h"
#include "ui_choose_tables_page.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>

#include <utility>

namespace corvane::ui {

namespace {

// Where the entries highlighted before a move stand after it.
std::vector<int> movedRows(const std::vector<int>& rows, const TableChoice::Positions& positions)
{
    std::vector<int> moved;
    moved.reserve(rows.size());
    for (const int row : rows) {
        if (row >= 0 && size_t(row) < positions.size())
            moved.push_back(positions[size_t(row)]);
    }
    return moved;
}

// The description and the server's number, nothing between them. The program's own failures
// (the database is gone) carry no number: a 0 after the text would mean nothing to anyone.
QString failureText(const Error& error)
{
    if (error.number == 0)
        return error.description;
    return error.description + QString::number(error.number);
}

} // namespace

ChooseTablesPage::ChooseTablesPage(const DialogContext& context)
    : WizardPage(context, context.parent), m_ui(std::make_unique<Ui::ChooseTablesPage>()),
      m_spareModel(new TableListModel(this)), m_selectedModel(new TableListModel(this))
{
    m_ui->setupUi(this);
    dressForm(m_ui->Image1, m_ui->pageArea, m_ui->Command3);
    showTexts();
    setUpTableListView(m_ui->lstSpare, m_spareModel);
    setUpTableListView(m_ui->lstSelected, m_selectedModel);
    connectButtons();
}

ChooseTablesPage::~ChooseTablesPage() = default;

void ChooseTablesPage::showEvent(QShowEvent* event)
{
    WizardPage::showEvent(event);
    if (m_fillQueued)
        return;
    m_fillQueued = true;
    // Queued: a failure's box then opens over the page on screen, centred on it, rather than
    // over nothing at the corner of the screen.
    QMetaObject::invokeMethod(this, &ChooseTablesPage::fill, Qt::QueuedConnection);
}

void ChooseTablesPage::showTexts()
{
    namespace t = checkwizard;
    m_ui->lblHeading->setText(t::kTablesHeading);
    m_ui->lblSpare->setText(t::kSpareLabel);
    m_ui->lblSelected->setText(t::kSelectedLabel);
    m_ui->lblSpareCaption->setText(t::kSpareCountLabel);
    m_ui->lblSelectedCaption->setText(t::kSelectedCountLabel);
    const std::pair<QPushButton*, std::pair<QString, QString>> moves[] = {
        {m_ui->cmdSelectAll, {t::kSelectAllButton, t::kSelectAllTip}},
        {m_ui->cmdSelectSingle, {t::kSelectSingleButton, t::kSelectSingleTip}},
        // A button, in spite of the list prefix of its name.
        {m_ui->lstUnSelectSingle, {t::kUnselectSingleButton, t::kUnselectSingleTip}},
        {m_ui->cmdUnSelectAll, {t::kUnselectAllButton, t::kUnselectAllTip}},
    };
    for (const auto& [button, texts] : moves) {
        button->setText(texts.first);
        button->setToolTip(texts.second);
    }
    m_ui->cmdPrevious->setText(t::kPreviousButton);
    m_ui->cmdNext->setText(t::kNextButton);
    m_ui->Command3->setText(t::kCloseButtonWide);
}

void ChooseTablesPage::connectButtons()
{
    connect(m_ui->cmdSelectAll, &QPushButton::clicked, this, [this] {
        moveEntries(m_ui->lstSelected, [](TableChoice& c) { return c.selectAll(); });
    });
    connect(m_ui->cmdSelectSingle, &QPushButton::clicked, this, [this] {
        const std::vector<int> rows = highlightedRows(*m_ui->lstSpare);
        moveEntries(m_ui->lstSelected, [&rows](TableChoice& c) { return c.select(rows); });
    });
    connect(m_ui->lstUnSelectSingle, &QPushButton::clicked, this, [this] {
        const std::vector<int> rows = highlightedRows(*m_ui->lstSelected);
        moveEntries(m_ui->lstSpare, [&rows](TableChoice& c) { return c.unselect(rows); });
    });
    connect(m_ui->cmdUnSelectAll, &QPushButton::clicked, this, [this] {
        moveEntries(m_ui->lstSpare, [](TableChoice& c) { return c.unselectAll(); });
    });
    connect(m_ui->cmdPrevious, &QPushButton::clicked, this,
            [this] { goTo(CheckWizardPage::ChooseDatabase); });
    connect(m_ui->cmdNext, &QPushButton::clicked, this, &ChooseTablesPage::goOn);
    connect(m_ui->Command3, &QPushButton::clicked, this,
            &ChooseTablesPage::closeForgettingDatabase);
}

void ChooseTablesPage::fill()
{
    const auto filled = qScopeGuard([this] { m_filled = true; });
    if (!isVisible())
        return; // closed before the queued read came: nothing to show it on
    TableChoiceLoad load;
    {
        const BusyGuard busy;
        OperationRunner runner(this);
        load = runner.run([this](std::stop_token) {
            return loadTableChoice(context().session, state().databaseName, state().tableNames);
        });
    }
    if (load.outcome.failed()) {
        // The counters stay at 0.
        context().prompter.error(this, failureText(*load.outcome.error));
        return;
    }
    m_choice = std::move(load.choice);
    showChoice();
}

void ChooseTablesPage::moveEntries(QListView* receiving,
                                   const std::function<TableChoice::Positions(TableChoice&)>& move)
{
    const std::vector<int> highlighted = highlightedRows(*receiving);
    const TableChoice::Positions positions = move(m_choice);
    showChoice();
    // Moved entries arrive without highlight; those already there keep theirs.
    highlightRows(*receiving, movedRows(highlighted, positions));
}

void ChooseTablesPage::showChoice()
{
    m_spareModel->setNames(m_choice.spare());
    m_selectedModel->setNames(m_choice.selected());
    m_ui->lblSpareCount->setText(QString::number(m_choice.spare().size()));
    m_ui->lblSelectedCount->setText(QString::number(m_choice.selected().size()));
}

void ChooseTablesPage::goOn()
{
    // No check: an empty choice leaves no table chosen.
    state().tableNames = m_choice.selected();
    goTo(CheckWizardPage::ChooseOptions);
}

} // namespace corvane::ui
