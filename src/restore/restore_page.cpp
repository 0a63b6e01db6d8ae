#include "restore/restore_page.h"

#include "restore/backup_contents_view.h"
#include "restore/option_labels.h"
#include "restore/restore_texts.h"
#include "ui/operation_runner.h"
#include "ui/prompter.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace corvane::ui {

RestorePage::RestorePage(const DialogContext& context, ErrorLayout layout)
    : QDialog(context.parent), m_context(context), m_layout(layout),
      m_runner(new OperationRunner(this, this))
{
}

RestorePage::~RestorePage() = default;

void RestorePage::shareControls(const SharedControls& controls, const ButtonTexts& texts)
{
    m_shared = controls;
    setWindowTitle(restore::kCaption);
    m_shared.over->setText(restore::kOverOption);
    m_shared.asNew->setText(restore::kNewOption);
    m_shared.newNameLabel->setText(restore::kNewAccountSetLabel);
    m_shared.newDatabaseLabel->setText(restore::kNewDatabaseLabel);
    m_shared.restoreButton->setText(texts.restore);
    m_shared.closeButton->setText(texts.close);
    m_sequence = std::make_unique<RestoreSequence>(
        m_context, this, m_runner, m_shared.restoreButton, m_shared.progress, m_layout);
    chooseMode();
    connect(m_shared.over, &QRadioButton::toggled, this, &RestorePage::chooseMode);
    connect(m_shared.restoreButton, &QPushButton::clicked, this, [this] {
        if (!isRestoring() && !m_runner->isRunning())
            restore();
    });
    connect(m_shared.closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void RestorePage::disconnectControls()
{
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

bool RestorePage::isRestoring() const
{
    return m_sequence && m_sequence->isRestoring();
}

bool RestorePage::contentsSettled() const
{
    return !m_runner->isBusyInBackground() && !m_runner->isRunning();
}

bool RestorePage::restoresAsNew() const
{
    return m_shared.asNew->isChecked();
}

void RestorePage::chooseMode()
{
    const bool asNew = restoresAsNew();
    setLabelGreyed(m_shared.newNameLabel, !asNew);
    setLabelGreyed(m_shared.newDatabaseLabel, !asNew);
    m_shared.newName->setEnabled(asNew);
    m_shared.newDatabase->setEnabled(asNew);
    modeChosen(asNew, sender() != nullptr);
}

void RestorePage::modeChosen(bool asNew, bool byOperator)
{
    if (asNew && byOperator)
        m_shared.newName->setFocus();
}

bool RestorePage::tellNewNameRefusal(const Outcome& refused)
{
    QLineEdit* field = refused.refusal == Refusal::AccountSetNameEmpty ? m_shared.newName
                       : refused.refusal == Refusal::DatabaseNameEmpty ? m_shared.newDatabase
                                                                       : nullptr;
    if (field == nullptr)
        return false;
    m_context.prompter.information(this, refused.message);
    field->setFocus();
    return true;
}

void RestorePage::done(int result)
{
    if (isRestoring())
        return;
    // The connection is the session's: no read of this page may outlive it.
    m_runner->stopBackground();
    QDialog::done(result);
}

} // namespace corvane::ui
