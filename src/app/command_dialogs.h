#pragma once
// The seam between the main window's commands and the dialogs other subsystems build.
// The main window has already run the connection check and set the operation text when one of
// these is called; each function shows its dialog modally, owned by context.parent, and returns
// when it closes. This is the one place that knows every feature folder.

#include "ui/dialog_context.h"

#include <functional>

namespace corvane::ui {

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
