#pragma once
// Where a file picker opens: the folder of what the box holds, when this machine has that folder
// (the picker looks at this machine's disk, the box may name the server's), else `fallback`
// when it exists, else the picker's own default (empty).

#include <QString>

namespace corvane::ui {

QString pickerStartFolder(const QString& typed, const QString& fallback = {});

} // namespace corvane::ui
