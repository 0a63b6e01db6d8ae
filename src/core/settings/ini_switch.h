#pragma once

#include <QSettings>
#include <QString>

namespace corvane {

// An on/off setting of corvane.ini: off for false, 0, no or off (any case, spaces around),
// on for anything else, `fallback` when the key is missing.
bool iniSwitch(const QSettings& ini, const QString& key, bool fallback);

} // namespace corvane
