#include "ui/dialog_widgets.h"

#include <QProgressBar>
#include <QStyle>
#include <QToolButton>

namespace corvane::ui {

QProgressBar* makeStepProgressBar(const QString& objectName, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

QToolButton* makeBrowseButton(const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    styleBrowseButton(button);
    return button;
}

void styleBrowseButton(QToolButton* button)
{
    button->setIcon(button->style()->standardIcon(QStyle::SP_DirOpenIcon));
}

} // namespace corvane::ui
