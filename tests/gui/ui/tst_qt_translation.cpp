// Qt's own texts in Chinese: once the translation is installed, the prompter's boxes carry
// Chinese buttons (what Qt's zh_CN translation gives them).
#include "modal_helpers.h"
#include "ui/qt_prompter.h"
#include "ui/qt_translation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTest>

using corvane::testing::ModalScript;
using corvane::ui::QtPrompter;

namespace {

struct SeenButtons
{
    QString ok, yes, no;
};

// Reads the texts of the standard buttons of the box that opens next, then presses `press`.
ModalScript readNextBoxButtons(SeenButtons& seen, QMessageBox::StandardButton press)
{
    return corvane::testing::whenModalOpens([&seen, press](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        const auto textOf = [box](QMessageBox::StandardButton which) {
            const QAbstractButton* button = box->button(which);
            return button != nullptr ? button->text() : QString();
        };
        seen = {textOf(QMessageBox::Ok), textOf(QMessageBox::Yes), textOf(QMessageBox::No)};
        box->button(press)->click();
    });
}

} // namespace

class QtTranslationTest : public QObject
{
    Q_OBJECT

private slots:
    void theProgramsFolderIsLookedInFirst()
    {
        const QStringList folders = corvane::ui::qtTranslationFolders();
        QCOMPARE(folders.size(), 2);
        QCOMPARE(QDir(folders.at(0)),
                 QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/translations")));
        QCOMPARE(QDir(folders.at(1)), QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    }

    void boxesHaveChineseButtons()
    {
        // scripts/setup.sh installs the translation; a machine without it runs in English.
        const QString file =
            QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm");
        if (!QFileInfo::exists(file))
            QSKIP("Qt's Chinese translation is not installed (qt6-translations-l10n)");
        QVERIFY(corvane::ui::installQtChineseTranslation());

        QtPrompter prompter;
        SeenButtons message;
        {
            auto box = readNextBoxButtons(message, QMessageBox::Ok);
            prompter.information(nullptr, QStringLiteral("连接服务器成功!"));
            CORVANE_VERIFY_MODAL(box);
        }
        QCOMPARE(message.ok, QStringLiteral("确定"));

        SeenButtons question;
        {
            auto box = readNextBoxButtons(question, QMessageBox::No);
            QVERIFY(!prompter.question(nullptr, QStringLiteral("确认退出Dudeduv吗?")));
            CORVANE_VERIFY_MODAL(box);
        }
        QCOMPARE(question.yes, QStringLiteral("是(&Y)"));
        QCOMPARE(question.no, QStringLiteral("否(&N)"));
    }
};

QTEST_MAIN(QtTranslationTest)
#include "tst_qt_translation.moc"
