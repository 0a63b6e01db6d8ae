#pragma once
// The seam between the main window's commands and the dialogs other subsystems build.
// The main window has already run the connection check and set the operation text when one of
// these is called; each function shows its dialog modally, owned by context.parent, and returns
// when it closes. A function whose dialog does not exist yet does nothing.

#include <QString>
#include <functional>

class QWidget;

namespace corvane {
class ServerSession;
}

namespace corvane::ui {

class Prompter;

// Everything a command's dialog needs from the shell. All references outlive the dialog.
struct DialogContext
{
    QWidget* parent = nullptr; // the main window: owner of the modal dialog
    ServerSession& session;    // the one server session of the run
    Prompter& prompter;        // every message box, question and picker
    // The main window's SetStatusPanel: panel 1 server, 2 database, 3 operation; the caller
    // passes the whole text, label included (e.g. "当前操作:NULL").
    std::function<void(int panel, const QString& text)> setStatusPanel;
};

void openCreateAccountSetDialog(const DialogContext& context); // CreateZT, frmCreateDB
void openBackupDialog(const DialogContext& context);           // backup, frmBackupDB
void openRestoreDialog(const DialogContext& context);          // restore, frmRestoreDB1
void openCheckWizard(const DialogContext& context);            // dbcc, frmCheckStep1
void openAttachDialog(const DialogContext& context);           // attach, frmAttachDatabase

// The openers the main window uses, one per command; tests put recorders in their place.
struct CommandDialogs
{
    std::function<void(const DialogContext&)> createAccountSet = openCreateAccountSetDialog;
    std::function<void(const DialogContext&)> backup = openBackupDialog;
    std::function<void(const DialogContext&)> restore = openRestoreDialog;
    std::function<void(const DialogContext&)> checkWizard = openCheckWizard;
    std::function<void(const DialogContext&)> attach = openAttachDialog;
};

} // namespace corvane::ui
