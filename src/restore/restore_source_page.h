#pragma once
// frmRestoreDB1: where the backup comes from, the backup log or a file on disk.

#include <QDialog>

#include <memory>

namespace Ui {
class RestoreSourcePage;
}

namespace corvane::ui {

enum class RestoreSource
{
    BackupLog, // frmRestoreDB2_1
    DiskFile,  // frmRestoreDB2_2
};

class RestoreSourcePage final : public QDialog
{
    Q_OBJECT
public:
    explicit RestoreSourcePage(QWidget* parent = nullptr);
    ~RestoreSourcePage() override;

    // The page the options point at now.
    RestoreSource chosenSource() const;

private:
    std::unique_ptr<::Ui::RestoreSourcePage> m_form;
};

} // namespace corvane::ui
