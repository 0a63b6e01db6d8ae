#include "app/logon_dialog.h"

#include "core/session/logon.h"
#include "core/session/server_session.h"
#include "core/text/trim_spaces.h"
#include "ui/busy_guard.h"
#include "ui/operation_runner.h"
#include "ui/prompter.h"
#include "ui/shell.h"
#include "ui_logon_dialog.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace corvane::ui {
namespace {

const QString kNoServer = QStringLiteral("请选择或输入服务器名");
const QString kNoLogin = QStringLiteral("请输入登录名");
const QString kConnected = QStringLiteral("连接服务器成功!");

// "连接服务器失败!", an empty line, "错误原因:", then the two lines of LastError; the lines are
// joined with CR LF like LastError itself.
QString failureText(const QString& lastError)
{
    return QStringLiteral("连接服务器失败!\r\n\r\n错误原因:\r\n") + lastError;
}

} // namespace

LogonDialog::LogonDialog(ServerSession& session, Prompter& prompter, Shell& shell, QWidget* parent)
    : QDialog(parent), m_session(session), m_prompter(prompter), m_shell(shell),
      m_ui(std::make_unique<Ui::LogonDialog>())
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &LogonDialog::onConnect);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &LogonDialog::onClose);
    fillServerList();
}

LogonDialog::~LogonDialog() = default;

void LogonDialog::fillServerList()
{
    QStringList names;
    {
        BusyGuard busy;
        OperationRunner runner(this);
        names = runner.run([this](std::stop_token) { return probeAndListServers(m_session); });
    }
    m_ui->cboSERVRList->clear();
    m_ui->cboSERVRList->addItems(names);
    m_ui->cboSERVRList->setCurrentIndex(0);
    m_ui->txtUID->setText(kDefaultLogin);
    m_ui->txtPWD->clear();
}

void LogonDialog::onConnect()
{
    const QString server = m_ui->cboSERVRList->currentText();
    const QString login = m_ui->txtUID->text();
    const QString password = m_ui->txtPWD->text();
    if (trimSpaces(server).isEmpty()) {
        m_prompter.information(this, kNoServer);
        m_ui->cboSERVRList->setFocus();
        return;
    }
    if (trimSpaces(login).isEmpty()) {
        m_prompter.information(this, kNoLogin);
        m_ui->txtUID->setFocus();
        return;
    }
    BusyGuard busy(m_ui->cmdOK);
    OperationRunner runner(this);
    if (!runner.run(
            [&](std::stop_token) { return tryLogon(m_session, server, login, password); })) {
        m_prompter.error(this, failureText(m_session.lastError()));
        return;
    }
    m_shell.setStatusPanel(1, kServerLabel + m_session.serverName());
    m_shell.enableServerCommands();
    m_shell.setStatusPanel(3, kOperationLabel + kNoValue);
    m_prompter.information(this, kConnected);
    busy.release();
    accept();
}

void LogonDialog::onClose()
{
    m_shell.setStatusPanel(3, kOperationLabel + kNoValue);
    reject();
}

void LogonDialog::keyPressEvent(QKeyEvent* event)
{
    // Esc is the close button; the window's close box alone leaves the operation panel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_ui->cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace corvane::ui
