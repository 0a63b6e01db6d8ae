#pragma once
// The backup dialog's texts.

#include "core/backup/backup_texts.h"

#include <QString>

namespace corvane::ui::backup {

inline const QString kCaption = QStringLiteral("备份数据库");
inline const QString kAccountSetLabel = QStringLiteral("选择账套");
inline const QString kFolderLabel = QStringLiteral("存放路径");
inline const QString kFileNameLabel = QStringLiteral("文 件 名");
inline const QString kBackupButton = QStringLiteral("备    份(&B)");
inline const QString kCloseButton = QStringLiteral("关    闭(&X)");
inline const QString kFolderPickerTitle = QStringLiteral("选择备份文件存放路径");

inline const QString kChooseAccountSet = QStringLiteral("请选择要备份的账套");
inline const QString kChooseFolder = QStringLiteral("请选择或输入存放路径");
inline const QString kEnterFileName = QStringLiteral("请输入文件名");

using corvane::backupSucceededText;

} // namespace corvane::ui::backup
