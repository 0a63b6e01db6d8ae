#pragma once
// What both restore pages do once their own checks have passed: the server's checks, the
// questions, the safety backup, the restore and the offer to close the connections in the way,
// each step's server work off the UI thread with the hourglass and the restore button disabled.

#include "core/restore/restore_account_set.h"
#include "ui/dialog_context.h"

#include <QString>

#include <functional>

class QProgressBar;
class QPushButton;
class QWidget;

namespace corvane::ui {

class OperationRunner;

// How a page lays out the server's error in its box.
enum class ErrorLayout
{
    DescriptionCrLfNumber, // the log page
    DescriptionThenNumber, // the file page: the number directly after the description
};

class RestoreSequence
{
public:
    RestoreSequence(const DialogContext& context, QWidget* page, OperationRunner* runner,
                    QPushButton* restoreButton, QProgressBar* progress, ErrorLayout layout);

    // From the first check to the last message of one press of the restore button.
    bool isRestoring() const { return m_inSequence; }

    struct Steps
    {
        // The page's own question, asked once the server has described the set; none: empty.
        std::function<bool()> confirm;
        // The log page: the set must be of this database, else it is said and nothing restored.
        QString requiredDatabase;
        QString successText;
    };

    void restoreOver(RestoreOverRequest request, const Steps& steps);
    void restoreAsNew(const RestoreAsNewRequest& request, const Steps& steps);

private:
    template <class F> auto serverWork(F&& work);
    void tell(const Outcome& outcome);
    void showError(const Error& error);
    // The folder for the safety backup: the backup folder setting, else one the operator picks.
    std::optional<QString> safetyFolder();
    bool confirmCloseConnections(const QString& database);

    DialogContext m_context;
    QWidget* m_page;
    OperationRunner* m_runner;
    QPushButton* m_button;
    QProgressBar* m_progress;
    ErrorLayout m_layout;
    bool m_inSequence = false;
};

} // namespace corvane::ui
