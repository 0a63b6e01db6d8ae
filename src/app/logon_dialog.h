#pragma once
// frmODBCLogon: the server logon. Opening probes the local server and fills the server list;
// Connect tries the typed credentials and, on success, stores them in the session. The three
// captions share the name lblStep3; the form holds each under a variable of its own.

#include <QDialog>

#include <memory>

namespace Ui {
class LogonDialog;
}

namespace corvane {
class ServerSession;
}

namespace corvane::ui {

class Prompter;
class Shell;

class LogonDialog : public QDialog
{
    Q_OBJECT
public:
    LogonDialog(ServerSession& session, Prompter& prompter, Shell& shell,
                QWidget* parent = nullptr);
    ~LogonDialog() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillServerList();
    void onConnect();
    void onClose();

    ServerSession& m_session;
    Prompter& m_prompter;
    Shell& m_shell;
    std::unique_ptr<Ui::LogonDialog> m_ui;
};

} // namespace corvane::ui
