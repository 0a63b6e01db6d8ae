#include "core/backuplog/backup_log_errors.h"

#include <QDir>
#include <QFileInfo>

namespace corvane {

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Turns SQLite's answer into a message an operator can act on; the file is always named.
Error describe(int code, const QString& sqliteMessage, const QString& path)
{
    const QString file = shownPath(path);
    QString text;
    switch (code & 0xff) {
    case SQLITE_CANTOPEN:
        text = QFileInfo::exists(path)
                   ? QStringLiteral("无法打开备份日志文件 %1: %2").arg(file, sqliteMessage)
                   : QStringLiteral("找不到备份日志文件 %1").arg(file);
        break;
    case SQLITE_NOTADB:
        text =
            QStringLiteral("文件 %1 不是 SQLite 格式的备份日志数据库,无法使用;该文件未作任何改动")
                .arg(file);
        break;
    case SQLITE_CORRUPT:
        text = QStringLiteral("备份日志文件 %1 已损坏: %2").arg(file, sqliteMessage);
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text = QStringLiteral("备份日志文件 %1 正被其他程序使用,请稍后再试").arg(file);
        break;
    case SQLITE_READONLY:
        text = QStringLiteral("备份日志文件 %1 是只读的,无法写入").arg(file);
        break;
    case SQLITE_FULL:
        text = QStringLiteral("磁盘已满,无法写入备份日志文件 %1").arg(file);
        break;
    default:
        if (sqliteMessage.startsWith(QLatin1String("no such table")))
            text = QStringLiteral("备份日志文件 %1 中没有表 Log").arg(file);
        else
            text = QStringLiteral("备份日志文件 %1 出错: %2").arg(file, sqliteMessage);
        break;
    }
    return Error{text, code};
}

Error describe(sqlite3* db, int code, const QString& path)
{
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    return describe(extended != 0 ? extended : code, message, path);
}

} // namespace corvane
