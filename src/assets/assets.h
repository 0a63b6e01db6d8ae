#pragma once
// The program's pictures, compiled in from assets.qrc.

#include <QString>

namespace corvane::assets {

// Registers the resources of the static GUI library; safe to call more than once.
void ensureLoaded();

inline const QString kSplashPicture = QStringLiteral(":/corvane/splash.png");

// Toolbar picture of button 1 to 7 (the image list of the main window's toolbar).
QString toolbarPicture(int button);

} // namespace corvane::assets
