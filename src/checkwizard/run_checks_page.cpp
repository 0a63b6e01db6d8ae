#include "checkwizard/run_checks_page.h"

#include "checkwizard/check_wizard_texts.h"
#include "checkwizard/run_feed.h"
#include "core/check/check_run.h"
#include "core/check/check_wizard_state.h"
#include "core/server/progress_sink.h"
#include "core/text/gb18030_text.h"
#include "ui/busy_guard.h"
#include "ui/operation_runner.h"
#include "ui/prompter.h"
#include "ui_run_checks_page.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

namespace corvane::ui {

namespace {

QString displayed(const QString& reportText)
{
    QString text = reportText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace

RunChecksPage::RunChecksPage(const DialogContext& context)
    : WizardPage(context, context.parent), m_ui(std::make_unique<Ui::RunChecksPage>()),
      m_runner(new OperationRunner(this, this))
{
    m_ui->setupUi(this);
    dressForm(m_ui->Image1, m_ui->pageArea, m_ui->cmdCancel);
    m_ui->lblReport->setText(checkwizard::kReportLabel);
    m_ui->cmdSave2Txt->setText(checkwizard::kSaveButton);
    m_ui->cmdSend2Mail->setText(checkwizard::kMailButton); // no action: it stays disabled
    m_ui->cmdPrevious->setText(checkwizard::kPreviousButton);
    m_ui->cmdComplete->setText(checkwizard::kCompleteButton);
    m_ui->cmdCancel->setText(checkwizard::kCloseButtonRun);
    m_ui->prgRun->setVisible(false);
    QSizePolicy keepPlace = m_ui->prgRun->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_ui->prgRun->setSizePolicy(keepPlace);

    connect(m_ui->cmdSave2Txt, &QPushButton::clicked, this, &RunChecksPage::saveReport);
    connect(m_ui->cmdPrevious, &QPushButton::clicked, this,
            [this] { goTo(CheckWizardPage::ChooseOptions); });
    connect(m_ui->cmdComplete, &QPushButton::clicked, this,
            &RunChecksPage::closeForgettingDatabase);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &RunChecksPage::closeForgettingDatabase);
    connect(m_runner, &OperationRunner::closeRequested, this, &RunChecksPage::offerToStop);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(context.delays.checkWizardStart);
    connect(m_timer, &QTimer::timeout, this, &RunChecksPage::timerTick);
    m_timer->start();
}

RunChecksPage::~RunChecksPage() = default;

void RunChecksPage::timerTick()
{
    // Once per opening, also while the run lets events through.
    m_timer->stop();
    if (m_hasRun || m_running)
        return;
    runChecks();
    m_hasRun = true;
}

void RunChecksPage::runChecks()
{
    const BusyGuard busy;
    m_running = true;
    m_workDone = false;
    const auto notRunning = qScopeGuard([this] { m_running = false; });
    m_report.clear();
    m_ui->text1->clear();

    RunFeed feed;
    ProgressSink percent;
    connect(&feed, &RunFeed::piecesArrived, this, &RunChecksPage::prependToReport);
    connect(&feed, &RunFeed::stepStarted, this, &RunChecksPage::showStep);
    connect(&percent, &ProgressSink::percentChanged, m_ui->prgRun, &QProgressBar::setValue);
    const CheckRunObserver observer = feed.observer(&percent);
    const CheckRunRequest request = state().runRequest();
    const CheckRunResult result = m_runner->run([&](std::stop_token stop) {
        CheckRunResult r = corvane::runChecks(context().session, request, context().clock, observer,
                                              std::move(stop));
        m_workDone = true;
        return r;
    });
    feed.flush();
    // The run's own report is the one to keep; it is what the pieces added up to.
    if (result.report != m_report) {
        m_report = result.report;
        m_ui->text1->setPlainText(displayed(m_report));
    }
    m_ui->prgRun->setVisible(false);
    for (QPushButton* button :
         {m_ui->cmdPrevious, m_ui->cmdComplete, m_ui->cmdCancel, m_ui->cmdSave2Txt})
        button->setEnabled(true);
    m_ui->cmdComplete->setDefault(true);
}

void RunChecksPage::prependToReport(const QString& newestFirst)
{
    m_report.prepend(newestFirst);
    QTextCursor top(m_ui->text1->document());
    top.movePosition(QTextCursor::Start);
    top.insertText(displayed(newestFirst));
    m_ui->text1->verticalScrollBar()->setValue(0); // the newest piece in view
}

void RunChecksPage::showStep(const CheckRunStep& step)
{
    m_ui->prgRun->setVisible(true);
    switch (step.kind) {
    case CheckRunStep::Kind::Rebuild:
        m_ui->prgRun->setRange(0, step.count);
        m_ui->prgRun->setValue(step.number - 1);
        m_ui->prgRun->setFormat(checkwizard::rebuildingTable(step.number, step.count));
        break;
    case CheckRunStep::Kind::Shrink:
        m_ui->prgRun->setRange(0, 100);
        m_ui->prgRun->setValue(0);
        m_ui->prgRun->setFormat(checkwizard::kShrinking);
        break;
    case CheckRunStep::Kind::CatalogCheck:
        m_ui->prgRun->setRange(0, 0); // the check tells no percent
        m_ui->prgRun->setFormat(checkwizard::kCheckingCatalog);
        break;
    case CheckRunStep::Kind::Checkpoint:
        m_ui->prgRun->setRange(0, 0);
        m_ui->prgRun->setFormat(checkwizard::kCheckpointing);
        break;
    }
}

void RunChecksPage::offerToStop()
{
    if (!m_running || m_workDone || m_asking || m_runner->stopRequested())
        return;
    m_asking = true;
    const auto answered = qScopeGuard([this] { m_asking = false; });
    if (context().prompter.question(this, checkwizard::kStopQuestion))
        m_runner->requestStop();
}

void RunChecksPage::saveReport()
{
    const std::optional<QString> path = context().prompter.chooseSaveFile(
        this, checkwizard::kSaveTitle, checkwizard::kSaveFilter, QString());
    if (!path)
        return;
    QString reason;
    if (!writeTextFileLines(*path, splitTextLines(m_report), &reason)) {
        context().prompter.error(this, checkwizard::saveFailed(*path, reason));
        return;
    }
    context().prompter.information(this, checkwizard::kSaved);
}

void RunChecksPage::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    // The close box closes the wizard as its buttons do.
    if (!isEndingByButton()) {
        state().forgetDatabase();
        resetStatusPanels();
    }
    WizardPage::closeEvent(event);
}

void RunChecksPage::done(int result)
{
    if (m_running)
        return;
    WizardPage::done(result);
}

} // namespace corvane::ui
