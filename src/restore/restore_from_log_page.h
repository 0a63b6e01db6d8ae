#pragma once
// frmRestoreDB2_1: restores a backup the backup log names, over the account set it was taken
// from or as a new account set. Stays open after a restore.

#include "restore/restore_page.h"

#include <memory>

namespace Ui {
class RestoreFromLogPage;
}

namespace corvane::ui {

class BackupLogModel;

class RestoreFromLogPage final : public RestorePage
{
    Q_OBJECT
public:
    // Lists the backup log, newest first, the first row current.
    explicit RestoreFromLogPage(const DialogContext& context);
    ~RestoreFromLogPage() override;

    BackupLogModel* model() const { return m_model; }

private:
    void setUpGrid();
    void restore() override;
    void showContentsOfCurrentRow();
    int currentRow() const;

    std::unique_ptr<::Ui::RestoreFromLogPage> m_form;
    BackupLogModel* m_model = nullptr; // Adodc1
};

} // namespace corvane::ui
