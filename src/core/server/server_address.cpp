#include "core/server/server_address.h"

namespace corvane {

namespace {

bool isLocalAlias(const QString& host)
{
    return host == QStringLiteral(".") ||
           host.compare(QStringLiteral("(local)"), Qt::CaseInsensitive) == 0;
}

ServerAddress parsePlain(QString text)
{
    text = text.trimmed();
    if (text.startsWith(QStringLiteral("tcp:"), Qt::CaseInsensitive))
        text = text.mid(4).trimmed();
    ServerAddress a;
    const qsizetype backslash = text.indexOf(QLatin1Char('\\'));
    QString hostPart = text;
    if (backslash >= 0) {
        hostPart = text.left(backslash);
        QString instance = text.mid(backslash + 1).trimmed();
        const qsizetype comma = instance.indexOf(QLatin1Char(','));
        if (comma >= 0) { // "host\instance,port": the port decides
            bool ok = false;
            const uint port = instance.mid(comma + 1).trimmed().toUInt(&ok);
            if (ok && port > 0 && port <= 65535)
                a.port = static_cast<quint16>(port);
            instance = instance.left(comma).trimmed();
        }
        if (instance.compare(QStringLiteral("MSSQLSERVER"), Qt::CaseInsensitive) != 0)
            a.instance = instance;
    } else {
        const qsizetype comma = text.lastIndexOf(QLatin1Char(','));
        if (comma >= 0) {
            bool ok = false;
            const uint port = text.mid(comma + 1).trimmed().toUInt(&ok);
            if (ok && port > 0 && port <= 65535) {
                a.port = static_cast<quint16>(port);
                hostPart = text.left(comma);
            }
        }
    }
    a.host = hostPart.trimmed();
    return a;
}

} // namespace

ServerAddress parseServerName(const QString& typed, const QString& localServer)
{
    ServerAddress a = parsePlain(typed);
    if (isLocalAlias(a.host)) {
        const ServerAddress local = parsePlain(localServer);
        a.host = local.host;
        if (a.instance.isEmpty() && a.port == 0)
            a.port = local.port;
    }
    return a;
}

} // namespace corvane
