#pragma once

#include <QString>

class QProgressBar;
class QToolButton;
class QWidget;

namespace corvane::ui {

// The bar a long operation fills step by step: 0 to 100, starting empty, no percentage text.
QProgressBar* makeStepProgressBar(const QString& objectName, QWidget* parent);

// The small button beside a path field that opens a file or folder picker.
QToolButton* makeBrowseButton(const QString& objectName, QWidget* parent);
// The same look for such a button declared in a form: the style's open-folder icon.
void styleBrowseButton(QToolButton* button);

} // namespace corvane::ui
