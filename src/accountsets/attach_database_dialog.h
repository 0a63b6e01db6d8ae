#pragma once
// frmAttachDatabase: an existing data and log file attached as a new database and registered,
// with an execution log that shows what the last attach did and can be saved. Stays open for
// further attaches.

#include "core/accountsets/attach_account_set.h"
#include "ui/dialog_context.h"

#include <QDialog>

#include <memory>

class QLineEdit;

namespace Ui {
class AttachDatabaseDialog;
}

namespace corvane::ui {

class OperationRunner;

class AttachDatabaseDialog final : public QDialog, private AttachDecisions
{
    Q_OBJECT
public:
    explicit AttachDatabaseDialog(const DialogContext& context);
    ~AttachDatabaseDialog() override;

    bool isAttaching() const;
    // The execution log as it is saved: CR LF lines.
    const QString& executionLog() const { return m_log; }

    // Closing of every kind is refused while an attach runs.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setTexts();
    void chooseFile(QLineEdit* box, const QString& title, const QString& filter);
    void attach();
    // Tells the outcome of one attach; `earlierLog`, when not empty, stays below its log.
    void tellOutcome(const AttachOutcome& result, const QString& earlierLog);
    void saveLog();
    void setLog(const QString& text);
    // The log box shows the first line of the report while an attach runs; the log is kept.
    void showRunning();
    void closeResettingPanel();

    // AttachDecisions, asked from the attach's worker. The attach asks for no connection check.
    void connectionCheckFailed(const QString& serverName) override;
    bool rebuildLog(const ServerPath& logFile, const AttachOutcome& failed) override;

    DialogContext m_context;
    OperationRunner* m_runner = nullptr;
    std::unique_ptr<::Ui::AttachDatabaseDialog> m_form;
    QString m_log;
    // Within one click: the rebuild question was asked, and what it was answered.
    bool m_rebuildAsked = false;
    bool m_rebuildAccepted = false;
};

} // namespace corvane::ui
