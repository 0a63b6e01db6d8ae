#pragma once
// A label whose text may wrap onto several lines (paths, server messages): its height is the
// lines' height, and at a fractional scale the underscore of the last line falls on or below the
// last pixel row and is cut away. A little room below the text keeps it.

class QLabel;

namespace corvane::ui {

// Gives `label` a bottom margin that holds the lowest ink of its font's descenders and
// underscore, plus one pixel for the rounding of a fractional scale. Call it again after the
// label's font changes.
void leaveRoomForDescenders(QLabel* label);

} // namespace corvane::ui
