#include "core/server/connection_string.h"

#include "core/server/server_error.h"

namespace corvane {

namespace {

bool needsBraces(const QString& value)
{
    if (value.isEmpty())
        return false;
    if (value.front().isSpace() || value.back().isSpace())
        return true;
    for (const QChar c : value) {
        if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}') ||
            c == QLatin1Char('='))
            return true;
    }
    return false;
}

QString keyLabel(const QString& key)
{
    if (key.compare(QStringLiteral("PWD"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("密码");
    if (key.compare(QStringLiteral("UID"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("登录名");
    if (key.compare(QStringLiteral("SERVER"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("服务器名");
    if (key.compare(QStringLiteral("DATABASE"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("数据库名");
    return key;
}

} // namespace

DriverFamily driverFamilyOf(const QString& driver)
{
    if (driver.contains(QStringLiteral("tdsodbc"), Qt::CaseInsensitive) ||
        driver.contains(QStringLiteral("freetds"), Qt::CaseInsensitive))
        return DriverFamily::FreeTds;
    return DriverFamily::Microsoft;
}

QString quoteConnectionValue(const QString& key, const QString& value, DriverFamily family)
{
    if (value.contains(QChar(0)))
        throw ServerError(keyLabel(key) + QStringLiteral("中含有不能传给 ODBC 驱动程序的字符"), 0);
    if (!needsBraces(value))
        return value;
    if (family == DriverFamily::Microsoft) {
        QString doubled = value;
        doubled.replace(QLatin1Char('}'), QStringLiteral("}}"));
        return QLatin1Char('{') + doubled + QLatin1Char('}');
    }
    // FreeTDS 1.3.17: the value ends at the first "};", and nothing can escape it.
    if (value.contains(QStringLiteral("};")))
        throw ServerError(keyLabel(key) +
                              QStringLiteral("中含有 \"};\"，当前的 ODBC 驱动程序 (FreeTDS) "
                                             "无法传递这样的值，请更换"),
                          0);
    return QLatin1Char('{') + value + QLatin1Char('}');
}

QString buildConnectionString(const ConnectionTarget& target)
{
    const DriverFamily family = driverFamilyOf(target.driver);
    QString s;
    auto add = [&](const QString& key, const QString& value) {
        s += key + QLatin1Char('=') + quoteConnectionValue(key, value, family) + QLatin1Char(';');
    };
    // The driver name is always braced: Microsoft's names hold spaces.
    if (target.driver.contains(QLatin1Char('}')))
        throw ServerError(QStringLiteral("ODBC 驱动程序名称中不能含有 \"}\""), 0);
    s += QStringLiteral("DRIVER={") + target.driver + QStringLiteral("};");
    if (family == DriverFamily::FreeTds) {
        add(QStringLiteral("SERVER"), target.host);
        if (target.port != 0)
            add(QStringLiteral("PORT"), QString::number(target.port));
        add(QStringLiteral("UID"), target.login);
        add(QStringLiteral("PWD"), target.password);
        if (!target.database.isEmpty())
            add(QStringLiteral("DATABASE"), target.database);
        add(QStringLiteral("TDS_Version"), QStringLiteral("7.4"));
        if (!target.encryption.isEmpty())
            add(QStringLiteral("Encryption"), target.encryption);
        add(QStringLiteral("ClientCharset"), QStringLiteral("UTF-8"));
    } else {
        QString server = target.host;
        if (target.port != 0)
            server = QStringLiteral("tcp:") + target.host + QLatin1Char(',') +
                     QString::number(target.port);
        else if (!target.instance.isEmpty())
            server = target.host + QLatin1Char('\\') + target.instance;
        add(QStringLiteral("Server"), server);
        add(QStringLiteral("UID"), target.login);
        add(QStringLiteral("PWD"), target.password);
        if (!target.database.isEmpty())
            add(QStringLiteral("Database"), target.database);
        if (target.encryption.compare(QStringLiteral("off"), Qt::CaseInsensitive) == 0)
            add(QStringLiteral("Encrypt"), QStringLiteral("no"));
    }
    add(QStringLiteral("APP"), QStringLiteral("corvane"));
    return s;
}

} // namespace corvane
