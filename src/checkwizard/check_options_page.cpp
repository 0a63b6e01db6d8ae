#include "checkwizard/check_options_page.h"

#include "checkwizard/check_wizard_texts.h"
#include "core/check/check_wizard_state.h"
#include "ui/prompter.h"
#include "ui_check_options_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace corvane::ui {

CheckOptionsPage::CheckOptionsPage(const DialogContext& context)
    : WizardPage(context, context.parent), m_ui(std::make_unique<Ui::CheckOptionsPage>())
{
    m_ui->setupUi(this);
    dressForm(m_ui->Image1, m_ui->pageArea, m_ui->Command3);
    showTexts();
    // Two digit positions wide.
    m_ui->MaskEdBox1->setFixedWidth(
        m_ui->MaskEdBox1->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 2 + 16);
    QSizePolicy keepPlace = m_ui->lblShrinkWarning->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true); // the boxes below stay where they are
    m_ui->lblShrinkWarning->setSizePolicy(keepPlace);
    connectControls();
    showStoredOptions();
}

CheckOptionsPage::~CheckOptionsPage() = default;

void CheckOptionsPage::showTexts()
{
    m_ui->lblHeading->setText(checkwizard::kOptionsHeading);
    m_ui->chkReindex->setText(checkwizard::kReindexBox);
    m_ui->chkShrink->setText(checkwizard::kShrinkBox);
    m_ui->lblFreeSpace->setText(checkwizard::kFreeSpaceLabel);
    m_ui->lblPercent->setText(checkwizard::kPercentLabel);
    m_ui->lblShrinkWarning->setText(checkwizard::kShrinkAfterRebuildWarning);
    m_ui->chkCatalog->setText(checkwizard::kCatalogBox);
    m_ui->cmdPrevious->setText(checkwizard::kPreviousButton);
    m_ui->cmdNext->setText(checkwizard::kNextButton);
    m_ui->Command3->setText(checkwizard::kCloseButtonOptions);
}

void CheckOptionsPage::connectControls()
{
    QLineEdit* box = m_ui->MaskEdBox1;
    // The arrows keep no value of their own: the arithmetic is on the box's text.
    connect(m_ui->UpDown1Up, &QToolButton::clicked, this,
            [box] { box->setText(freePercentAfterUp(box->text())); });
    connect(m_ui->UpDown1Down, &QToolButton::clicked, this,
            [box] { box->setText(freePercentAfterDown(box->text())); });
    connect(m_ui->chkShrink, &QCheckBox::toggled, this, &CheckOptionsPage::shrinkChanged);
    connect(m_ui->chkReindex, &QCheckBox::toggled, this, &CheckOptionsPage::showWarning);
    connect(m_ui->cmdPrevious, &QPushButton::clicked, this,
            [this] { goTo(CheckWizardPage::ChooseTables); });
    connect(m_ui->cmdNext, &QPushButton::clicked, this, &CheckOptionsPage::goOn);
    connect(m_ui->Command3, &QPushButton::clicked, this,
            &CheckOptionsPage::closeForgettingDatabase);
}

void CheckOptionsPage::showStoredOptions()
{
    const CheckOptions stored = state().options();
    // Rebuilding needs a chosen table.
    m_ui->chkReindex->setEnabled(!state().tableNames.isEmpty());
    m_ui->chkReindex->setChecked(m_ui->chkReindex->isEnabled() && stored.rebuildIndexes);
    m_ui->chkShrink->setChecked(stored.shrinkDatabase);
    shrinkChanged(); // the box and the arrows follow the shrink box from the start
    m_ui->chkCatalog->setChecked(stored.checkIntegrity);
    m_ui->MaskEdBox1->setText(QString::number(stored.targetFreePercent));
}

void CheckOptionsPage::shrinkChanged()
{
    m_ui->MaskEdBox1->setEnabled(m_ui->chkShrink->isChecked());
    m_ui->UpDown1->setEnabled(m_ui->chkShrink->isChecked());
    showWarning();
}

void CheckOptionsPage::showWarning()
{
    m_ui->lblShrinkWarning->setVisible(m_ui->chkReindex->isChecked() &&
                                       m_ui->chkShrink->isChecked());
}

void CheckOptionsPage::goOn()
{
    if (m_ui->chkShrink->isChecked() && isFreePercentBlank(m_ui->MaskEdBox1->text())) {
        context().prompter.information(this, checkwizard::kEnterTargetSize);
        m_ui->chkShrink->setFocus();
        return;
    }
    state().storeOptions({.rebuildIndexes = m_ui->chkReindex->isChecked(),
                          .shrinkDatabase = m_ui->chkShrink->isChecked(),
                          .targetFreePercent = freePercentValue(m_ui->MaskEdBox1->text()),
                          .checkIntegrity = m_ui->chkCatalog->isChecked()});
    goTo(CheckWizardPage::RunChecks);
}

} // namespace corvane::ui
