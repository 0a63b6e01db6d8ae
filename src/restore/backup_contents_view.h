#pragma once
// Under a restore page's inputs: the backup sets of the chosen file (position, database, date,
// size) and the logical files of the set to be restored. On the file page the operator may
// pick another set in the list.

#include "core/backup/backup_contents.h"

#include <QWidget>

class QLabel;
class QTreeWidget;

namespace corvane::ui {

class BackupContentsView final : public QWidget
{
    Q_OBJECT
public:
    explicit BackupContentsView(QWidget* parent = nullptr);

    // The file page lets the operator pick the set to restore; the log page shows its row's.
    void setSetsChoosable(bool choosable);

    void clear();
    void showReading();
    void showContents(const BackupContents& contents);
    // A file the server cannot read: the plain words, no lists.
    void showProblem(const QString& text);

signals:
    // The operator picked another set in the list (file page only).
    void setChosen(int position);

private:
    void selectPosition(int position);

    bool m_setsChoosable = false;
    bool m_filling = false;
    QLabel* m_status = nullptr;    // lblBackupContents
    QTreeWidget* m_sets = nullptr; // lstBackupSets
    QLabel* m_filesHeading = nullptr;
    QTreeWidget* m_files = nullptr; // lstBackupFiles
};

} // namespace corvane::ui
