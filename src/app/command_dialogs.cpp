#include "app/command_dialogs.h"

// Each body opens its subsystem's dialog; those not built yet leave the command at its
// operation text.

namespace corvane::ui {

void openCreateAccountSetDialog(const DialogContext&) {}

void openBackupDialog(const DialogContext&) {}

void openRestoreDialog(const DialogContext&) {}

void openCheckWizard(const DialogContext&) {}

void openAttachDialog(const DialogContext&) {}

} // namespace corvane::ui
