#pragma once
// What both restore pages share: the choice between restoring over an account set and into a
// new one with its two names, the contents of the backup file, the progress bar, the restore and
// close buttons, and the run of the core's restore sequences. A page lays out its form, hands
// these controls over and adds its own source of the backup.

#include "restore/restore_sequence.h"
#include "ui/dialog_context.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace corvane::ui {

class BackupContentsView;
class OperationRunner;

class RestorePage : public QDialog
{
    Q_OBJECT
public:
    ~RestorePage() override;

    // From the first check to the last message of one press of the restore button.
    bool isRestoring() const;
    // No reading of the file's contents is waiting or running.
    bool contentsSettled() const;

    void done(int result) override;

protected:
    struct SharedControls
    {
        QRadioButton* over = nullptr;
        QRadioButton* asNew = nullptr;
        QLabel* newNameLabel = nullptr;
        QLineEdit* newName = nullptr;
        QLabel* newDatabaseLabel = nullptr;
        QLineEdit* newDatabase = nullptr;
        BackupContentsView* contents = nullptr;
        QProgressBar* progress = nullptr;
        QPushButton* restoreButton = nullptr;
        QPushButton* closeButton = nullptr;
    };
    struct ButtonTexts
    {
        QString restore;
        QString close;
    };

    RestorePage(const DialogContext& context, ErrorLayout layout);
    // Once the page's form is set up: texts, the mode, the buttons and the sequence.
    void shareControls(const SharedControls& controls, const ButtonTexts& texts);

    // From the page's destructor, before its form goes: the controls' signals (a box's
    // editingFinished as the focus leaves it) reach the page no more while they are destroyed.
    void disconnectControls();

    bool restoresAsNew() const;
    // The mode changed; `byOperator` is false while the page opens.
    virtual void modeChosen(bool asNew, bool byOperator);
    virtual void restore() = 0;
    // The refusals of the two new names: told, the focus in their box. False for others.
    bool tellNewNameRefusal(const Outcome& refused);

    const DialogContext& context() const { return m_context; }
    OperationRunner& runner() const { return *m_runner; }
    RestoreSequence& sequence() const { return *m_sequence; }
    const SharedControls& shared() const { return m_shared; }

private:
    void chooseMode();

    DialogContext m_context;
    ErrorLayout m_layout;
    OperationRunner* m_runner;
    std::unique_ptr<RestoreSequence> m_sequence;
    SharedControls m_shared;
};

} // namespace corvane::ui
