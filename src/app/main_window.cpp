#include "app/main_window.h"

#include "app/command_dialogs.h"
#include "app/logon_dialog.h"
#include "assets/assets.h"
#include "core/session/server_session.h"
#include "ui/busy_guard.h"
#include "ui/connection_check.h"
#include "ui/prompter.h"
#include "ui_main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

namespace corvane::ui {
namespace {

const QString kExitQuestion = QStringLiteral("确认退出Corvane数据库工具吗?");
const QString kCloseQuestion = QStringLiteral("确认退出Mervale吗?");

int menuIndex(Command command)
{
    return static_cast<int>(command);
}

} // namespace

MainWindow::MainWindow(ServerSession& session, Prompter& prompter, CommandDialogs dialogs,
                       Clock clock, Delays delays, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_prompter(prompter), m_dialogs(std::move(dialogs)),
      m_clock(std::move(clock)), m_delays(delays), m_ui(std::make_unique<Ui::MainWindow>())
{
    m_ui->setupUi(this);
    m_ui->workspace->setAttribute(Qt::WA_StyledBackground); // the form's gradient
    assets::ensureLoaded();

    // The window spans the screen's width; its height is free.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int width = screen ? screen->geometry().width() : area.width();
    move(area.topLeft()); // the frame's corner
    resize(width, area.height() * 2 / 3);

    dressMenu();
    dressToolbar();
    buildStatusPanels();

    setStatusPanel(1, kServerLabel + kNoValue);
    setStatusPanel(2, kDatabaseLabel + kNoValue);
    setStatusPanel(3, kOperationLabel + kNoValue);
    m_session.resetServer();
}

MainWindow::~MainWindow() = default;

void MainWindow::dressMenu()
{
    for (const CommandRow& row : commandTable()) {
        auto* action = findChild<QAction*>(QLatin1String(row.menuObjectName));
        action->setText(row.menuCaption);
        const Command command = row.command;
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        m_menuActions[menuIndex(row.command)] = action;
    }
}

void MainWindow::dressToolbar()
{
    QToolBar* toolbar = m_ui->Toolbar1;
    toolbar->toggleViewAction()->setEnabled(false);
    for (int button = 1; button <= 7; ++button) {
        const CommandRow& row = commandForButton(button);
        QAction* action = toolbar->actions().at(button - 1);
        action->setIcon(QIcon(assets::toolbarPicture(button)));
        action->setText(row.toolbarText);
        action->setToolTip(row.toolbarText);
        if (QWidget* widget = toolbar->widgetForAction(action))
            widget->setObjectName(action->objectName());
        // Dispatched by the button's number, not by its text.
        connect(action, &QAction::triggered, this,
                [this, button] { runCommand(commandForButton(button).command); });
        m_toolbarActions[button - 1] = action;
    }
}

void MainWindow::buildStatusPanels()
{
    // Built here, not in the form: a status bar's own widgets have no place in a form. One third of
    // the window's width each, remainder dropped. The row may lose a few pixels of the last panel
    // to the bar's own margin; it must not widen the window.
    QStatusBar* bar = m_ui->StatusBar1;
    auto* row = new QWidget(bar);
    row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const int panelWidth = width() / 3;
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(row);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setFixedWidth(panelWidth);
        panel->setContentsMargins(4, 1, 4, 1);
        layout->addWidget(panel);
        m_panels[i] = panel;
    }
    layout->addStretch();
    bar->addWidget(row, 1);
}

void MainWindow::setStatusPanel(int panel, const QString& text)
{
    if (panel < 1 || panel > 3)
        return;
    m_panels[panel - 1]->setText(text);
}

QString MainWindow::statusPanelText(int panel) const
{
    if (panel < 1 || panel > 3)
        return {};
    return m_panels[panel - 1]->text();
}

void MainWindow::enableServerCommands()
{
    for (QAction* action : m_toolbarActions) {
        action->setEnabled(true);
        action->setChecked(false);
    }
    for (Command command : {Command::Connect, Command::CreateZT, Command::Backup, Command::Restore,
                            Command::Upgrade, Command::Dbcc, Command::Attach})
        m_menuActions[menuIndex(command)]->setEnabled(true);
}

QAction* MainWindow::menuAction(Command command) const
{
    return m_menuActions[menuIndex(command)];
}

QAction* MainWindow::toolbarAction(int button) const
{
    if (button < 1 || button > 7)
        return nullptr;
    return m_toolbarActions[button - 1];
}

void MainWindow::runCommand(Command command)
{
    const CommandRow& row = commandRow(command);
    switch (command) {
    case Command::Connect:
        openLogon();
        return;
    case Command::Upgrade:
        return; // the command has no action
    case Command::Exit:
        exitProgram();
        return;
    default:
        runServerCommand(row);
        return;
    }
}

void MainWindow::openLogon()
{
    setStatusPanel(3, kOperationLabel + commandRow(Command::Connect).operationText);
    LogonDialog dialog(m_session, m_prompter, *this, this);
    dialog.exec();
}

void MainWindow::runServerCommand(const CommandRow& row)
{
    {
        BusyGuard busy;
        if (!checkConnectionOrTell(m_session, m_prompter, this))
            return;
    }
    setStatusPanel(3, kOperationLabel + row.operationText);
    const DialogContext context{
        .parent = this,
        .shell = *this,
        .prompter = m_prompter,
        .session = m_session,
        .places = m_session.places(),
        .clock = m_clock,
        .delays = m_delays,
        .checkWizard = &m_checkWizard,
    };
    switch (row.command) {
    case Command::CreateZT:
        m_dialogs.createAccountSet(context);
        break;
    case Command::Backup:
        m_dialogs.backup(context);
        break;
    case Command::Restore:
        m_dialogs.restore(context);
        break;
    case Command::Dbcc:
        m_dialogs.checkWizard(context);
        break;
    case Command::Attach:
        m_dialogs.attach(context);
        break;
    default:
        break;
    }
}

void MainWindow::exitProgram()
{
    if (!m_prompter.askYesNo(this, kInfoTitle, kExitQuestion))
        return;
    m_exitConfirmed = true;
    m_session.releaseServer();
    close(); // the last window: the application ends with it
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_exitConfirmed) {
        if (!m_prompter.askYesNo(this, kInfoTitle, kCloseQuestion)) {
            event->ignore();
            return;
        }
        m_exitConfirmed = true;
        m_session.releaseServer();
    }
    event->accept();
}

} // namespace corvane::ui
