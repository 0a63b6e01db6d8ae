#pragma once
// The product's Chinese texts of the account-set sequences, in one place for
// every front end.

#include <QString>
#include <QStringList>

namespace corvane::texts {

inline const QString crLf = QStringLiteral("\r\n");

// Creating and attaching.
inline const QString enterAccountSetName = QStringLiteral("请输入账套名称");
inline const QString enterDatabaseName = QStringLiteral("请输入数据库名称");
inline const QString chooseDataFile = QStringLiteral("请选择或输入数据MDF文件");
inline const QString chooseLogFile = QStringLiteral("请选择或输入数据LDF文件");
inline const QString accountSetCreated = QStringLiteral("新建账套成功");
inline const QString registryScriptMissing =
    QStringLiteral("服务器上没有账套登记表 ZTDB, 程序目录下的 ztdb.sql 缺失或为空: 无法登记账套, "
                   "没有建立数据库");
// "错误：没有发现 data\quvex文件", with the relative name as this platform
// writes it.
QString templateMissing(const QString& relativeName);
QString databaseAlreadyExists(const QString& databaseName);
QString attachSucceeded(const QString& databaseName);
QString attachFailed(const QString& typedDatabaseName);
// The line after a failure once the database was made but not registered, so that nobody makes
// it a second time: "数据库 <d> 已创建, 但没有登记为账套".
QString madeNotRegistered(const QString& databaseName);

// Restoring.
inline const QString chooseAccountSetToRestore = QStringLiteral("请选择将要恢复的原账套");
inline const QString enterNewAccountSetName = QStringLiteral("请输入新建账套名");
inline const QString enterNewDatabaseName = QStringLiteral("请输入新建账套数据库名");
inline const QString chooseBackupFile = QStringLiteral("请选择或输入备份文件");
QString restoreTargetMissing(const QString& accountSetName);
QString backupFileNotOnThisMachine(const QString& backupFile);
QString newDatabaseNameTaken(const QString& databaseName);
// Success of a restore over an account set from a disk file, and from the
// backup log.
QString restoredOverAccountSet(const QString& accountSetName);
inline const QString restoredFromLog = QStringLiteral("恢复账套成功!");
// Success of a restore as a new account set from the backup log (from a disk
// file it is accountSetCreated).
QString newAccountSetRestoredFromLog(const QString& accountSetName);
// The guards of a restore.
QString systemDatabaseNotATarget(const QString& databaseName);
QString notAnAccountSet(const QString& name);
QString backupSetMissing(const QString& backupFile, int position);
QString backupSetOfOtherDatabase(const QString& setDatabase, const QString& targetDatabase);
QString unsupportedBackupFiles(const QStringList& logicalNames);
QString notABackupFile(const QString& backupFile);
QString backupFromNewerServer(const QString& backupFile);
// The success message's second line after a restore over an account set.
QString safetyBackupMade(const QString& backupFile);
// The same when the set was written but its row could not go into the backup log.
QString safetyBackupMadeUnlogged(const QString& backupFile, const QString& reason);

// The check report.
inline const QString reportStart = QStringLiteral("开始执行操作......");
QString tableRebuilt(const QString& table);
QString tableRebuildFailed(const QString& table, const QString& lastError);
QString rebuildTotals(int succeeded, int failed);
inline const QString databaseShrunk = QStringLiteral("收缩数据库文件成功!\r\n\r\n");
inline const QString integrityNormal = QStringLiteral("数据库结构完整性正常!\r\n\r\n");
QString integrityAbnormal(const QString& checkText);
// A catalog check that could not run (connection lost, database gone) is no finding.
QString integrityNotChecked(const QString& lastError);
// Pieces of this program for what the report otherwise leaves unsaid.
QString checkDatabaseMissing(const QString& databaseName); // databaseNotOnServer, CR LF twice
QString databaseNotOnServer(const QString& databaseName);
QString databaseListFailed(const QString& lastError);
QString tableListFailed(const QString& lastError);
QString shrinkFailed(const QString& lastError);
QString checkpointFailed(const QString& lastError);
// One line under a step's failure piece when the connection broke during the step: the server
// may have completed it. `step` names it as in "重建 <table> 表索引".
QString connectionLostDuring(const QString& step);
inline const QString runStopped = QStringLiteral("已按用户要求停止.\r\n\r\n");

} // namespace corvane::texts
