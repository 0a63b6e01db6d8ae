#pragma once
// frmAttachDatabase: an existing data and log file attached as a new database and registered,
// with an execution log that shows what the last attach did and can be saved. Stays open for
// further attaches.

#include "core/accountsets/attach_account_set.h"
#include "ui/dialog_context.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace corvane::ui {

class OperationRunner;

class AttachDatabaseDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit AttachDatabaseDialog(const DialogContext& context);

    bool isAttaching() const;
    // The execution log as it is saved: CR LF lines.
    const QString& executionLog() const { return m_log; }

    // Closing of every kind is refused while an attach runs.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWidgets();
    void chooseFile(QLineEdit* box, const QString& title, const QString& filter);
    void attach();
    // Runs one attach; the log shows its first line meanwhile and is put back on a refusal.
    AttachOutcome runAttach(const AttachAccountSetRequest& request);
    // Tells the outcome; true when it failed for a log file the server could not open.
    bool tellOutcome(const AttachOutcome& result, const QString& earlierLog);
    void saveLog();
    void setLog(const QString& text);
    void closeResettingPanel();

    DialogContext m_context;
    OperationRunner* m_runner = nullptr;
    QString m_log;

    QLineEdit* m_dataFile = nullptr;       // txtMDF
    QToolButton* m_chooseData = nullptr;   // Command1
    QLineEdit* m_logFile = nullptr;        // txtLDF
    QToolButton* m_chooseLog = nullptr;    // Command2
    QLineEdit* m_accountSetName = nullptr; // txtZTName
    QLineEdit* m_databaseName = nullptr;   // txtDatabseName
    QPlainTextEdit* m_logView = nullptr;   // Text1
    QPushButton* m_saveButton = nullptr;   // Command5
    QPushButton* m_attachButton = nullptr; // cmdAttach
    QPushButton* m_closeButton = nullptr;  // Command7
};

} // namespace corvane::ui
