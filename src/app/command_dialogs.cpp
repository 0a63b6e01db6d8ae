#include "app/command_dialogs.h"

#include "accountsets/attach_database_dialog.h"
#include "accountsets/create_account_set_dialog.h"
#include "backup/backup_dialog.h"
#include "checkwizard/check_wizard.h"
#include "restore/restore_wizard.h"

namespace corvane::ui {

void openCreateAccountSetDialog(const DialogContext& context)
{
    CreateAccountSetDialog(context).exec();
}

void openBackupDialog(const DialogContext& context)
{
    BackupDialog dialog(context);
    dialog.exec();
}

void openRestoreDialog(const DialogContext& context)
{
    runRestoreWizard(context);
}

void openCheckWizard(const DialogContext& context)
{
    runCheckWizard(context);
}

void openAttachDialog(const DialogContext& context)
{
    AttachDatabaseDialog(context).exec();
}

} // namespace corvane::ui
