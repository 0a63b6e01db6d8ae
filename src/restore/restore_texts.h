#pragma once
// The restore wizard's texts.

#include <QString>

namespace corvane::ui::restore {

inline const QString kCaption = QStringLiteral("恢复数据库");

// frmRestoreDB1
inline const QString kSourceFrame = QStringLiteral("选择恢复数据库方式：");
inline const QString kFromLogOption = QStringLiteral("从备份日志中选择备份文件进行恢复");
inline const QString kFromFileOption = QStringLiteral("选择一个磁盘文件进行恢复");
inline const QString kNextButton = QStringLiteral("下一步>>");
inline const QString kSourceCloseButton = QStringLiteral("关闭(&X)");

// Both restore pages
inline const QString kOverOption = QStringLiteral("直接在原账套上进行恢复");
inline const QString kNewOption = QStringLiteral("新建一个账套");
inline const QString kNewAccountSetLabel = QStringLiteral("新账套名");
inline const QString kNewDatabaseLabel = QStringLiteral("新数据库名");

// frmRestoreDB2_1
inline const QString kLogHeading = QStringLiteral("备份日志");
inline const QString kLogRestoreButton = QStringLiteral("恢    复(&R)");
inline const QString kLogCloseButton = QStringLiteral("关    闭(&X)");
inline const QString kDateHeader = QStringLiteral("备份时间");
inline const QString kFileHeader = QStringLiteral("备份文件");
inline const QString kAccountSetHeader = QStringLiteral("账套");
inline const QString kDatabaseHeader = QStringLiteral("数据库名");
inline const QString kOperatorHeader = QStringLiteral("操作员");
inline const QString kIdHeader = QStringLiteral("ID");

// frmRestoreDB2_2
inline const QString kChooseAccountSetLabel = QStringLiteral("选择账套");
inline const QString kBackupFileLabel = QStringLiteral("备份文件");
inline const QString kFileRestoreButton = QStringLiteral("恢复(&R)");
inline const QString kFileCloseButton = QStringLiteral("关闭(&X)");
inline const QString kFileFilter = QStringLiteral("*.bak|*.bak|All|*.*|");
inline const QString kFilePickerTitle = QStringLiteral("选择备份文件");

// What the file holds
inline const QString kContentsHeading = QStringLiteral("备份文件内容");
inline const QString kSetPositionHeader = QStringLiteral("备份集");
inline const QString kSetDatabaseHeader = QStringLiteral("数据库");
inline const QString kSetDateHeader = QStringLiteral("备份时间");
inline const QString kSetSizeHeader = QStringLiteral("大小");
inline const QString kFileLogicalHeader = QStringLiteral("逻辑文件名");
inline const QString kFileTypeHeader = QStringLiteral("类型");
inline const QString kFilePhysicalHeader = QStringLiteral("备份时的路径");
inline const QString kReadingContents = QStringLiteral("正在读取备份文件......");
QString setFilesHeading(int position);
QString dataFileType(QChar type);
QString sizeText(qint64 bytes);

// The log page's own messages
QString restoreQuestion(const QString& date, const QString& file);
// The line after a question whose Yes overwrites a database: which account set and database.
QString overwrittenLine(const QString& accountSetName, const QString& databaseName);
// An account set in the file page's list where another one has the same name: shown with its
// database, so the two cannot be mistaken.
QString accountSetWithDatabase(const QString& accountSetName, const QString& databaseName);

// Beyond the pages' own texts
QString otherDatabaseQuestion(const QString& setDatabase, const QString& when,
                              const QString& targetDatabase);
inline const QString kSafetyFolderPickerTitle = QStringLiteral("选择恢复前安全备份的存放路径");
// The server cannot write the safety backup into `folder`; the folder picker follows.
QString safetyFolderUnusableText(const QString& folder);
// The backup log cannot take the safety backup's row: make it all the same?
QString safetyBackupUnloggedQuestion(const QString& reason);
QString safetyBackupFailedQuestion(const QString& databaseName, const QString& reason);
QString sessionsQuestion(const QString& databaseName, const QString& sessionList);
// The proof that a backup restores (restores nothing over any account set).
inline const QString kProveButton = QStringLiteral("测试恢复");
QString proveSucceeded(int position, const QString& database, const QString& when,
                       double restoreSeconds, double checkSeconds, bool dropped);
QString proveFailed(const QString& reason, bool restored, bool dropped);

} // namespace corvane::ui::restore
