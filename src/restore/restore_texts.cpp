#include "restore/restore_texts.h"

#include <QLocale>

namespace corvane::ui::restore {

QString setFilesHeading(int position)
{
    return QStringLiteral("第 ") + QString::number(position) + QStringLiteral(" 个备份集的文件");
}

QString dataFileType(QChar type)
{
    if (type == QLatin1Char('D'))
        return QStringLiteral("数据");
    if (type == QLatin1Char('L'))
        return QStringLiteral("日志");
    if (type == QLatin1Char('S'))
        return QStringLiteral("FILESTREAM");
    if (type == QLatin1Char('F'))
        return QStringLiteral("全文索引");
    return QString(type);
}

QString sizeText(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString restoreQuestion(const QString& date, const QString& file)
{
    return QStringLiteral("你确定从 ") + date + QStringLiteral("\r\n备份的文件 ") + file +
           QStringLiteral("\r\n中恢复账套吗?");
}

QString overwrittenLine(const QString& accountSetName, const QString& databaseName)
{
    return QStringLiteral("\r\n将被覆盖的账套: ") + accountSetName + QStringLiteral(" (数据库 ") +
           databaseName + QLatin1Char(')');
}

QString accountSetWithDatabase(const QString& accountSetName, const QString& databaseName)
{
    return accountSetName + QStringLiteral(" (") + databaseName + QLatin1Char(')');
}

QString otherDatabaseQuestion(const QString& setDatabase, const QString& when,
                              const QString& targetDatabase)
{
    return QStringLiteral("所选的备份集是数据库 ") + setDatabase + QStringLiteral(" 在 ") + when +
           QStringLiteral(" 的备份, 不是数据库 ") + targetDatabase +
           QStringLiteral(" 的备份。\r\n\r\n用它覆盖数据库 ") + targetDatabase +
           QStringLiteral(" 吗?");
}

QString safetyFolderUnusableText(const QString& folder)
{
    return QStringLiteral("恢复前的安全备份不能写入数据库服务器上的文件夹 ") + folder +
           QStringLiteral(": 这个文件夹不存在, 或者数据库服务器没有写入它的权限。\r\n\r\n"
                          "请另选一个存放安全备份的文件夹。");
}

QString safetyBackupUnloggedQuestion(const QString& reason)
{
    return QStringLiteral("备份日志无法写入:\r\n") + reason +
           QStringLiteral("\r\n\r\n恢复前的安全备份将不会记入备份日志, 仍然做这个安全备份吗?");
}

QString safetyBackupFailedQuestion(const QString& databaseName, const QString& reason)
{
    return QStringLiteral("恢复前对数据库 ") + databaseName +
           QStringLiteral(" 的安全备份失败:\r\n") + reason +
           QStringLiteral("\r\n\r\n不做安全备份, 直接恢复吗?");
}

QString sessionsQuestion(const QString& databaseName, const QString& sessionList)
{
    return QStringLiteral("数据库 ") + databaseName +
           QStringLiteral(" 正被其他连接使用, 服务器不能恢复它:\r\n") + sessionList +
           QStringLiteral("\r\n\r\n关闭这些连接后再恢复吗? 它们未完成的工作将被回滚。");
}

QString proveSucceeded(int position, const QString& database, const QString& when,
                       double restoreSeconds, double checkSeconds, bool dropped)
{
    QString text =
        QStringLiteral("测试恢复成功: 第 %1 个备份集 (数据库 %2, 备份于 %3) 可以恢复, "
                       "DBCC CHECKDB 没有发现问题。\r\n恢复用了 %4 秒, 检查用了 %5 秒。")
            .arg(QString::number(position), database, when, QString::number(restoreSeconds, 'f', 1),
                 QString::number(checkSeconds, 'f', 1));
    if (!dropped)
        text += QStringLiteral(
            "\r\n注意: 临时数据库没有删除, 请在服务器上删除以 corvane_prove_ 开头的数据库。");
    return text;
}

QString proveFailed(const QString& reason, bool restored, bool dropped)
{
    QString text = restored
                       ? QStringLiteral("测试恢复: 备份集可以恢复, 但 DBCC CHECKDB 发现了问题:\r\n")
                       : QStringLiteral("测试恢复失败, 这个备份集不能恢复:\r\n");
    text += reason;
    if (!dropped)
        text += QStringLiteral(
            "\r\n注意: 临时数据库没有删除, 请在服务器上删除以 corvane_prove_ 开头的数据库。");
    return text;
}

} // namespace corvane::ui::restore
