#include "core/server/connection_string.h"

#include "core/server/server_error.h"

#include <QRegularExpression>

#include <utility>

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

enum class Encryption
{
    DriverDefault,
    Request,
    Require,
    Off,
};

Encryption encryptionOf(const QString& setting)
{
    const QString value = setting.trimmed();
    if (value.isEmpty())
        return Encryption::DriverDefault;
    for (const auto& [name, meaning] : {std::pair{QStringLiteral("request"), Encryption::Request},
                                        std::pair{QStringLiteral("require"), Encryption::Require},
                                        std::pair{QStringLiteral("off"), Encryption::Off}}) {
        if (value.compare(name, Qt::CaseInsensitive) == 0)
            return meaning;
    }
    // Not passed on as it is: "strict" (TDS 8) or a typo must not end up as something weaker.
    throw ServerError(QStringLiteral("corvane.ini 的 [Server] Encryption 只能是 request、require "
                                     "或 off (现为 \"%1\")")
                          .arg(value),
                      0);
}

} // namespace

DriverFamily driverFamilyOf(const QString& driver)
{
    const auto has = [&](const QString& part) {
        return driver.contains(part, Qt::CaseInsensitive);
    };
    if (has(QStringLiteral("tdsodbc")) || has(QStringLiteral("freetds")))
        return DriverFamily::FreeTds;
    if (has(QStringLiteral("Native Client")) || has(QStringLiteral("sqlncli")))
        return DriverFamily::NativeClient;
    if (driver.trimmed().compare(QStringLiteral("SQL Server"), Qt::CaseInsensitive) == 0 ||
        has(QStringLiteral("sqlsrv32")))
        return DriverFamily::LegacySqlServer;
    // "ODBC Driver 18 for SQL Server", or its library "libmsodbcsql-18.3.so.1.1" / msodbcsql18.dll.
    static const QRegularExpression version(QStringLiteral("(?:ODBC Driver |msodbcsql-?)(\\d+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = version.match(driver);
    if (match.hasMatch() && match.captured(1).toInt() >= 18)
        return DriverFamily::Driver18;
    return DriverFamily::Driver17;
}

bool takesTrustServerCertificate(DriverFamily family)
{
    return family == DriverFamily::Driver18 || family == DriverFamily::Driver17 ||
           family == DriverFamily::NativeClient;
}

QString quoteConnectionValue(const QString& key, const QString& value, DriverFamily family)
{
    if (value.contains(QChar(0)))
        throw ServerError(keyLabel(key) + QStringLiteral("中含有不能传给 ODBC 驱动程序的字符"), 0);
    if (!needsBraces(value))
        return value;
    if (family != DriverFamily::FreeTds) {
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
    const Encryption encryption = encryptionOf(target.encryption);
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
        if (encryption != Encryption::DriverDefault)
            add(QStringLiteral("Encryption"), target.encryption.trimmed().toLower());
        add(QStringLiteral("ClientCharset"), QStringLiteral("UTF-8"));
    } else {
        const bool legacy = family == DriverFamily::LegacySqlServer;
        QString server = target.host;
        if (target.port != 0)
            server = (legacy ? QString() : QStringLiteral("tcp:")) + target.host +
                     QLatin1Char(',') + QString::number(target.port);
        else if (!target.instance.isEmpty())
            server = target.host + QLatin1Char('\\') + target.instance;
        add(QStringLiteral("Server"), server);
        if (legacy && target.port != 0)
            add(QStringLiteral("Network"), QStringLiteral("DBMSSOCN"));
        add(QStringLiteral("UID"), target.login);
        add(QStringLiteral("PWD"), target.password);
        if (!target.database.isEmpty())
            add(QStringLiteral("Database"), target.database);
        // Always said: Driver 18's own default is "yes" with a certificate check, which the
        // self-signed certificate of most servers fails. The login is encrypted either way.
        const bool required = encryption == Encryption::Require;
        add(QStringLiteral("Encrypt"), required ? QStringLiteral("yes") : QStringLiteral("no"));
        if (required && target.trustServerCertificate && takesTrustServerCertificate(family))
            add(QStringLiteral("TrustServerCertificate"), QStringLiteral("yes"));
    }
    add(QStringLiteral("APP"), QStringLiteral("corvane"));
    return s;
}

} // namespace corvane
