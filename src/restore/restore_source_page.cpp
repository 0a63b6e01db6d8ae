#include "restore/restore_source_page.h"

#include "restore/restore_texts.h"
#include "ui_restore_source_page.h"

#include <QPainter>

namespace corvane::ui {

namespace {

// The page's left side: a picture, nothing more.
QPixmap decoration(const QPalette& palette)
{
    QPixmap picture(120, 160);
    picture.fill(palette.color(QPalette::Mid));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(QPalette::Light));
    // A stack of disks and an arrow back onto it: putting a backup back.
    for (int i = 0; i < 3; ++i)
        painter.drawEllipse(QRectF(25, 40 + i * 28, 70, 24));
    painter.setBrush(palette.color(QPalette::Highlight));
    const QPointF arrow[] = {{60, 8}, {84, 30}, {68, 30}, {68, 38}, {52, 38}, {52, 30}, {36, 30}};
    painter.drawPolygon(arrow, 7);
    painter.end();
    return picture;
}

} // namespace

RestoreSourcePage::RestoreSourcePage(QWidget* parent)
    : QDialog(parent), m_form(std::make_unique<::Ui::RestoreSourcePage>())
{
    m_form->setupUi(this);
    setWindowTitle(restore::kCaption);
    m_form->Image1->setPixmap(decoration(palette()));
    m_form->Frame1->setTitle(restore::kSourceFrame);
    m_form->Option1->setText(restore::kFromLogOption);
    m_form->Option2->setText(restore::kFromFileOption);
    m_form->cmdNext->setText(restore::kNextButton);
    m_form->cmdCancel->setText(restore::kSourceCloseButton);

    // QDialog's Esc is reject(): the cancel button's own effect.
    connect(m_form->cmdNext, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_form->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

RestoreSourcePage::~RestoreSourcePage() = default;

RestoreSource RestoreSourcePage::chosenSource() const
{
    return m_form->Option1->isChecked() ? RestoreSource::BackupLog : RestoreSource::DiskFile;
}

} // namespace corvane::ui
