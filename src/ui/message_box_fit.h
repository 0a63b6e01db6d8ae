#pragma once
// What Qt's message box leaves out when it sizes itself to its text.

class QMessageBox;

namespace corvane::ui {

// Before the box is shown: it is at least as wide as the window manager's title bar needs to
// show the whole title, and its text label keeps the descenders of its last line.
void fitMessageBox(QMessageBox& box);

} // namespace corvane::ui
