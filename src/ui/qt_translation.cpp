#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace corvane::ui {

QStringList qtTranslationFolders()
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool installQtChineseTranslation()
{
    for (const QString& folder : qtTranslationFolders()) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder))
            continue;
        // The application keeps it for its whole life.
        translator->setParent(QCoreApplication::instance());
        return QCoreApplication::installTranslator(translator.release());
    }
    return false;
}

} // namespace corvane::ui
