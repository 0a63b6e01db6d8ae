#pragma once
// frmODBCLogon: the server logon. Opening probes the local server and fills the server list;
// Connect tries the typed credentials and, on success, stores them in the session.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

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

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWidgets();
    void fillServerList();
    void onConnect();
    void onClose();

    ServerSession& m_session;
    Prompter& m_prompter;
    Shell& m_shell;
    QComboBox* m_servers = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_connect = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace corvane::ui
