#pragma once

#include <QString>

namespace corvane {

// Paths as the server writes them: either separator may stand in them, whatever this
// machine uses.

// The folder part of `path`, with its separator; empty when there is none.
QString serverFolderOf(const QString& path);

// The folder with a separator at its end (the one it already uses, "/" otherwise); empty stays
// empty.
QString withTrailingSeparator(const QString& folder);

} // namespace corvane
