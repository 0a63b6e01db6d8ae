#pragma once

class QToolButton;

namespace corvane::ui {

// The small button beside a path field that opens a file or folder picker, declared in a form:
// the style's open-folder icon.
void styleBrowseButton(QToolButton* button);

} // namespace corvane::ui
