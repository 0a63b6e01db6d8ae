#pragma once
// frmMainWindow: the hub. Menu operat, toolbar Toolbar1 and status bar StatusBar1; each command
// checks the connection when it needs the server and opens its dialog modally.

#include "app/command_dialogs.h"
#include "app/command_table.h"
#include "core/check/check_wizard_state.h"
#include "ui/shell.h"

#include <QMainWindow>
#include <array>

#include <memory>

class QAction;
class QLabel;

namespace Ui {
class MainWindow;
}

namespace corvane {
class ServerSession;
}

namespace corvane::ui {

class Prompter;

class MainWindow : public QMainWindow, public Shell
{
    Q_OBJECT
public:
    MainWindow(ServerSession& session, Prompter& prompter, CommandDialogs dialogs = {},
               Clock clock = systemClock(), Delays delays = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shell
    void setStatusPanel(int panel, const QString& text) override;
    void enableServerCommands() override;

    QString statusPanelText(int panel) const;
    QAction* menuAction(Command command) const;
    QAction* toolbarAction(int button) const;

    // Runs one command of the table, as its menu item and its toolbar button do.
    void runCommand(Command command);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void dressMenu();
    void dressToolbar();
    void buildStatusPanels();
    void runServerCommand(const CommandRow& row);
    void openLogon();
    void exitProgram();

    ServerSession& m_session;
    Prompter& m_prompter;
    CommandDialogs m_dialogs;
    Clock m_clock;
    Delays m_delays;
    CheckWizardState m_checkWizard;
    std::array<QAction*, 8> m_menuActions{};
    std::array<QAction*, 7> m_toolbarActions{};
    std::unique_ptr<Ui::MainWindow> m_ui;
    std::array<QLabel*, 3> m_panels{};
    bool m_exitConfirmed = false;
};

} // namespace corvane::ui
