#pragma once
// frmRestoreDB2_2: restores any backup file, over a registered account set or as a new account
// set. Stays open after a restore; its lists are filled once.

#include "core/backup/backup_contents.h"
#include "core/text/server_path.h"
#include "restore/restore_page.h"

#include <QString>

#include <memory>

namespace Ui {
class RestoreFromFilePage;
}

namespace corvane::ui {

class RestoreFromFilePage final : public RestorePage
{
    Q_OBJECT
public:
    // Fills the account-set lists from the registry; a failure is shown at once.
    explicit RestoreFromFilePage(const DialogContext& context);
    ~RestoreFromFilePage() override;

    // The backup file whose contents the page shows; empty for none.
    const ServerPath& contentsFile() const { return m_contentsFile; }

private:
    void fillAccountSets();
    void modeChosen(bool asNew, bool byOperator) override;
    void browse();
    void previewContents(int position);
    void showContents(const ServerPath& file, const BackupContentsReading& reading);
    void restore() override;
    void proveChosenFile();
    QString chosenDatabase() const;
    int positionToRestore(const ServerPath& file);

    std::unique_ptr<::Ui::RestoreFromFilePage> m_form;
    ServerPath m_contentsFile;
    int m_contentsPosition = 0;
};

} // namespace corvane::ui
