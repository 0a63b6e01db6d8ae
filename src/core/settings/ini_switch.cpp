#include "core/settings/ini_switch.h"

namespace corvane {

bool iniSwitch(const QSettings& ini, const QString& key, bool fallback)
{
    if (!ini.contains(key))
        return fallback;
    const QString word = ini.value(key).toString().trimmed().toLower();
    return !(word == QStringLiteral("false") || word == QStringLiteral("0") ||
             word == QStringLiteral("no") || word == QStringLiteral("off"));
}

} // namespace corvane
