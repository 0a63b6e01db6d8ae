// The prompter's boxes as a person sees them at one and a half times the size: a short text's
// box leaves the window manager room for the whole title, and a wrapped path keeps the
// underscores of its last line.
#include "modal_helpers.h"
#include "ui/qt_prompter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QTest>

using corvane::ui::QtPrompter;

namespace {

struct SeenBox
{
    QString title;
    QSize size;
    QSize labelSize;
    bool wrapped = false;
    int labelRows = 0;  // device pixel rows of the label as shown
    int lowestInk = -1; // the lowest inked device pixel row of its text drawn without a bound
};

// The lowest row holding a dark pixel, or -1.
int lowestInkedRow(const QImage& image)
{
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 160)
                return y;
    return -1;
}

// Reads the box that opens next, then closes it.
corvane::testing::ModalScript inspectNextBox(SeenBox& seen)
{
    return corvane::testing::whenModalOpens([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        seen.title = box->windowTitle();
        seen.size = box->size();
        seen.labelSize = label->size();
        seen.wrapped = label->wordWrap();
        seen.labelRows = label->grab().toImage().height();
        // The same label drawn from its top with room to spare: where its ink really ends.
        const QSize shown = label->size();
        const Qt::Alignment alignment = label->alignment();
        label->setMinimumSize(0, 0);
        label->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->resize(shown.width(), shown.height() + 40);
        seen.lowestInk = lowestInkedRow(label->grab().toImage());
        label->setAlignment(alignment);
        box->accept();
    });
}

} // namespace

class MessageBoxFitTest : public QObject
{
    Q_OBJECT

private slots:
    void aShortTextsBoxShowsItsWholeTitle()
    {
        QtPrompter prompter;
        SeenBox seen;
        {
            auto box = inspectNextBox(seen);
            prompter.information(nullptr, QStringLiteral("好"));
            CORVANE_VERIFY_MODAL(box);
        }
        QCOMPARE(seen.title, QStringLiteral("信息提示"));
        // The title in a bold title bar face, beside the window's icon and up to three buttons.
        QFont font = QApplication::font("QMdiSubWindowTitleBar");
        font.setBold(true);
        const int square = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
        const int needed = QFontMetrics(font).horizontalAdvance(seen.title) + 4 * square;
        QVERIFY2(seen.size.width() >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(seen.size.width()).arg(needed)));
    }

    void aWrappedPathKeepsItsUnderscores()
    {
        QtPrompter prompter;
        SeenBox seen;
        {
            auto box = inspectNextBox(seen);
            prompter.information(
                nullptr,
                QStringLiteral("恢复成功!\r\n恢复前的数据库已经备份到 C:\\Program Files\\Microsoft "
                               "SQL Server\\MSSQL15.MSSQLSERVER\\MSSQL\\Backup\\big_scale_before_"
                               "restore_0102192126.bak"));
            CORVANE_VERIFY_MODAL(box);
        }
        QVERIFY(seen.wrapped);
        QVERIFY(seen.lowestInk > 0);
        // A clear pixel row below the last line's underscores.
        QVERIFY2(seen.lowestInk < seen.labelRows - 1,
                 qPrintable(QStringLiteral("ink down to row %1 of %2")
                                .arg(seen.lowestInk)
                                .arg(seen.labelRows)));
    }
};

int main(int argc, char** argv)
{
    // What the user saw went wrong at a fractional scale.
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    MessageBoxFitTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_message_box_fit.moc"
