#include "assets/assets.h"

#include <QtGlobal>
#include <array>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initAssetsResource()
{
    Q_INIT_RESOURCE(assets);
}

namespace corvane::assets {

void ensureLoaded()
{
    static const bool loaded = (initAssetsResource(), true);
    Q_UNUSED(loaded);
}

QString toolbarPicture(int button)
{
    static const std::array<const char*, 7> names = {"connect", "create",  "backup", "restore",
                                                     "check",   "upgrade", "attach"};
    if (button < 1 || button > int(names.size()))
        return {};
    return QStringLiteral(":/corvane/toolbar/%1.png").arg(QLatin1String(names[button - 1]));
}

} // namespace corvane::assets
