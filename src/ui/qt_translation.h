#pragma once
// Qt's own texts (the buttons of message boxes, the labels of file dialogs) in Chinese: the
// program speaks Chinese only, whatever language the system is set to.

#include <QStringList>

namespace corvane::ui {

// Where Qt's Chinese translation is looked for, in this order: "translations" beside the program
// (a program folder copied to Windows carries it there), then Qt's own translations folder.
QStringList qtTranslationFolders();

// Installs Qt's Chinese translation (qtbase_zh_CN.qm) from the first folder that has it, into the
// running application; call it before the first window. Without the file the program runs all
// the same, with Qt's texts in English. Returns whether a translation was installed.
bool installQtChineseTranslation();

} // namespace corvane::ui
