#include "core/text/server_path.h"

#include "core/text/trim_spaces.h"

#include <algorithm>

namespace corvane {

ServerPath ServerPath::folder() const
{
    const qsizetype cut =
        std::max(m_text.lastIndexOf(QLatin1Char('/')), m_text.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? ServerPath() : ServerPath(m_text.left(cut + 1));
}

ServerPath ServerPath::withTrailingSeparator() const
{
    if (m_text.isEmpty() || m_text.endsWith(QLatin1Char('/')) || m_text.endsWith(QLatin1Char('\\')))
        return *this;
    // The server resolves the path: keep to the separator the folder is written in.
    return followedBy(m_text.contains(QLatin1Char('\\')) ? QStringLiteral("\\")
                                                         : QStringLiteral("/"));
}

ServerPath ServerPath::spacesTrimmed() const
{
    return ServerPath(trimSpaces(m_text));
}

} // namespace corvane
