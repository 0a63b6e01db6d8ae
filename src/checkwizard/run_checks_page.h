#pragma once
// frmCheckStep4: a moment after it opens, runs the chosen operations once through the runner
// while the report grows at the top and a bar shows the step; then the report can be saved,
// the options changed (back to page 3) or the wizard closed. The close box during the run
// offers to stop after the current step.

#include "checkwizard/wizard_page.h"

#include <QString>

#include <atomic>
#include <memory>

class QTimer;

namespace Ui {
class RunChecksPage;
}

namespace corvane {
struct CheckRunStep;
}

namespace corvane::ui {

class OperationRunner;

class RunChecksPage final : public WizardPage
{
    Q_OBJECT
public:
    // The run starts context.delays.checkWizardStart after construction.
    explicit RunChecksPage(const DialogContext& context);
    ~RunChecksPage() override;

    bool hasRun() const { return m_hasRun; }
    bool isRunning() const { return m_running; }
    // The report as it stands: CR LF lines, newest piece first.
    const QString& report() const { return m_report; }

    // No close of any kind while the run goes on (the close box asks instead).
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void timerTick();
    void runChecks();
    void prependToReport(const QString& newestFirst);
    void showStep(const CheckRunStep& step);
    void offerToStop();
    void saveReport();

    std::unique_ptr<Ui::RunChecksPage> m_ui;
    OperationRunner* m_runner = nullptr;
    QTimer* m_timer = nullptr;
    bool m_hasRun = false;
    bool m_running = false;
    bool m_asking = false;
    std::atomic<bool> m_workDone{false};
    QString m_report;
};

} // namespace corvane::ui
