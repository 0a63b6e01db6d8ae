#include "ui/dialog_widgets.h"

#include <QStyle>
#include <QToolButton>

namespace corvane::ui {

void styleBrowseButton(QToolButton* button)
{
    button->setIcon(button->style()->standardIcon(QStyle::SP_DirOpenIcon));
}

} // namespace corvane::ui
