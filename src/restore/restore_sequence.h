#pragma once
// How both restore pages run the core's restore sequences: one run off the UI thread with the
// hourglass and the restore button disabled around the server work, the sequence's questions
// answered through the prompter, and its outcome told in the page's own words.

#include "core/restore/restore_sequences.h"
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

    struct Page
    {
        // The page's own question, asked once the server has described the set; none: empty.
        std::function<bool()> confirm;
        // Tells an input refusal and moves the focus to its field; false for a refusal the
        // page has no field for, which is then told as a warning.
        std::function<bool(const Outcome&)> tellInputRefusal;
        QString successText;
        // Restoring over: the account set whose database a Yes overwrites, named after the
        // question that overwrites it.
        QString overwrittenAccountSet;
    };

    void restoreOver(const RestoreOverRequest& request, const Page& page);
    void restoreAsNew(const RestoreAsNewRequest& request, const Page& page);

private:
    template <class F> auto run(F&& sequence);
    void tell(const Outcome& outcome, const Page& page, const QString& found = {});

    DialogContext m_context;
    QWidget* m_page;
    OperationRunner* m_runner;
    QPushButton* m_button;
    QProgressBar* m_progress;
    ErrorLayout m_layout;
    bool m_inSequence = false;
};

} // namespace corvane::ui
