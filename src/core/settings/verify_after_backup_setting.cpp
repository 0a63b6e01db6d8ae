#include "core/settings/verify_after_backup_setting.h"

#include "core/settings/ini_switch.h"

#include <QSettings>

namespace corvane {

namespace {
const QString key = QStringLiteral("Backup/VerifyAfterBackup");
}

bool loadVerifyAfterBackup(const QString& iniFile)
{
    const QSettings ini(iniFile, QSettings::IniFormat);
    return iniSwitch(ini, key, true);
}

Outcome saveVerifyAfterBackup(bool verify, const QString& iniFile)
{
    QSettings ini(iniFile, QSettings::IniFormat);
    ini.setValue(key, verify);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        return Outcome::failure(Error{QStringLiteral("无法写入设置文件 ") + iniFile, 0});
    return Outcome::success();
}

} // namespace corvane
