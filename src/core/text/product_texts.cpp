#include "core/text/product_texts.h"

namespace corvane::texts {

QString templateMissing(const QString& relativeName)
{
    return QStringLiteral("错误：没有发现 ") + relativeName + QStringLiteral("文件");
}

QString databaseAlreadyExists(const QString& databaseName)
{
    return QStringLiteral("数据库 ") + databaseName +
           QStringLiteral(" 已经存在,请更换一个数据库名称");
}

QString attachSucceeded(const QString& databaseName)
{
    return QStringLiteral("数据库 ") + databaseName + QStringLiteral(" 绑定成功!");
}

QString attachFailed(const QString& typedDatabaseName)
{
    return QStringLiteral("数据库 ") + typedDatabaseName + QStringLiteral(" 绑定失败!");
}

QString madeNotRegistered(const QString& databaseName)
{
    return QStringLiteral("数据库 ") + databaseName + QStringLiteral(" 已创建, 但没有登记为账套");
}

QString backupFileNotOnThisMachine(const QString& backupFile)
{
    return QStringLiteral("备份文件 ") + backupFile + QStringLiteral(" 不存在,不能进行数据库恢复!");
}

QString restoreTargetMissing(const QString& accountSetName)
{
    return QStringLiteral("错误：原账套 ") + accountSetName +
           QStringLiteral(" 实际在数据库服务器中不存在!");
}

QString newDatabaseNameTaken(const QString& databaseName)
{
    return QStringLiteral("错误：新建账套的数据库名 ") + databaseName +
           QStringLiteral(" 实际在数据库服务器中已经存在!") + crLf + crLf +
           QStringLiteral("请更换数据库名");
}

QString restoredOverAccountSet(const QString& accountSetName)
{
    return QStringLiteral("在原账套 ") + accountSetName + QStringLiteral(" 上恢复数据库成功!");
}

QString newAccountSetRestoredFromLog(const QString& accountSetName)
{
    return QStringLiteral("新建账套 ") + accountSetName + QStringLiteral(" 成功");
}

QString systemDatabaseNotATarget(const QString& databaseName)
{
    return QStringLiteral("错误：") + databaseName +
           QStringLiteral(" 是数据库服务器的系统数据库, 不能在它上面恢复!");
}

QString notAnAccountSet(const QString& name)
{
    return QStringLiteral("错误：") + name +
           QStringLiteral(" 既不是登记的账套名, 也不是登记账套的数据库名, 没有恢复!");
}

QString backupSetMissing(const QString& backupFile, int position)
{
    return QStringLiteral("备份文件 ") + backupFile + QStringLiteral(" 中没有第 ") +
           QString::number(position) + QStringLiteral(" 个备份集, 没有恢复!");
}

QString backupSetOfOtherDatabase(const QString& setDatabase, const QString& targetDatabase)
{
    return QStringLiteral("所选的备份集是数据库 ") + setDatabase +
           QStringLiteral(" 的备份, 不是数据库 ") + targetDatabase +
           QStringLiteral(" 的备份, 没有恢复!");
}

QString unsupportedBackupFiles(const QStringList& logicalNames)
{
    return QStringLiteral("备份集中含有 FILESTREAM 或全文索引文件 (") +
           logicalNames.join(QStringLiteral(", ")) + QStringLiteral("), 不能恢复为新账套!");
}

QString notABackupFile(const QString& backupFile)
{
    return QStringLiteral("文件 ") + backupFile +
           QStringLiteral(" 不是 SQL Server 的备份文件, 或者已经损坏, 没有恢复!");
}

QString backupFromNewerServer(const QString& backupFile)
{
    return QStringLiteral("备份文件 ") + backupFile +
           QStringLiteral(" 是更高版本的 SQL Server 做的备份, 这台服务器不能恢复它!");
}

QString safetyBackupMade(const QString& backupFile)
{
    return QStringLiteral("恢复前的数据库已经备份到 ") + backupFile;
}

QString safetyBackupMadeUnlogged(const QString& backupFile, const QString& reason)
{
    return safetyBackupMade(backupFile) + QStringLiteral(", 但没有记入备份日志: ") + reason;
}

QString tableRebuilt(const QString& table)
{
    return QStringLiteral("重建 ") + table + QStringLiteral(" 表索引成功.") + crLf + crLf;
}

QString tableRebuildFailed(const QString& table, const QString& lastError)
{
    return QStringLiteral("重建 ") + table + QStringLiteral(" 表索引失败.失败原因:") + lastError +
           crLf + crLf;
}

QString rebuildTotals(int succeeded, int failed)
{
    return QString::number(succeeded) + QStringLiteral(" 个表重建索引成功!") + crLf +
           QString::number(failed) + QStringLiteral(" 个表重建索引失败!") + crLf + crLf;
}

QString integrityAbnormal(const QString& checkText)
{
    return QStringLiteral("数据库结构完整性异常:") + checkText + crLf + crLf;
}

QString integrityNotChecked(const QString& lastError)
{
    return QStringLiteral("数据库结构完整性检查没有执行:") + lastError + crLf + crLf;
}

QString databaseNotOnServer(const QString& databaseName)
{
    return QStringLiteral("数据库 ") + databaseName + QStringLiteral(" 在数据库服务器中不存在!");
}

QString checkDatabaseMissing(const QString& databaseName)
{
    return databaseNotOnServer(databaseName) + crLf + crLf;
}

QString databaseListFailed(const QString& lastError)
{
    return QStringLiteral("读取数据库列表失败.失败原因:") + lastError + crLf + crLf;
}

QString tableListFailed(const QString& lastError)
{
    return QStringLiteral("读取数据库表失败.失败原因:") + lastError + crLf + crLf;
}

QString shrinkFailed(const QString& lastError)
{
    return QStringLiteral("收缩数据库文件失败.失败原因:") + lastError + crLf + crLf;
}

QString checkpointFailed(const QString& lastError)
{
    return QStringLiteral("写入检查点失败.失败原因:") + lastError + crLf + crLf;
}

QString connectionLostDuring(const QString& step)
{
    return QStringLiteral("与服务器的连接在") + step +
           QStringLiteral("时中断, 这一步可能已经完成, 结果未知.") + crLf;
}

} // namespace corvane::texts
