#include "ui/picker_start.h"

#include "core/text/server_path.h"
#include "core/text/trim_spaces.h"

#include <QFileInfo>

namespace corvane::ui {

namespace {

bool isFolderHere(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QString pickerStartFolder(const QString& typed, const QString& fallback)
{
    const ServerPath path(trimSpaces(typed));
    // A box that holds a folder itself opens there; one that holds a file, at its folder.
    const QString here = path.sameFileOnThisMachine();
    if (isFolderHere(here))
        return here;
    const QString folder = path.folder().sameFileOnThisMachine();
    if (isFolderHere(folder))
        return folder;
    const QString other = trimSpaces(fallback);
    return isFolderHere(other) ? other : QString();
}

} // namespace corvane::ui
