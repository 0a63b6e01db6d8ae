// A check run stopped from the dialog's close box, through the runner: the run ends at its next
// stop point, between two tables, and the report says so. The close comes every way a person
// sends it: the dialog's close(), Esc, a close from the window system and, under a real X server
// with a window manager (the "desktop" label), the window manager's own close.

#include "core/check/check_run.h"
#include "core/session/server_session.h"
#include "core/text/product_texts.h"
#include "test_bed.h"
#include "ui/operation_runner.h"
#include "window_close.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace corvane::testing;

class CheckRunStopTest : public QObject
{
    Q_OBJECT
private slots:
    void closeBoxDuringARunStopsItBetweenTables_data();
    void closeBoxDuringARunStopsItBetweenTables();
};

namespace {

// As the wizard's pages do: Esc clicks the close button, which a run disables.
class PageLikeDialog final : public QDialog
{
public:
    PageLikeDialog() { m_close.setEnabled(false); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            if (m_close.isEnabled())
                m_close.click();
            return;
        }
        QDialog::keyPressEvent(event);
    }

private:
    QPushButton m_close{this};
};

} // namespace

void CheckRunStopTest::closeBoxDuringARunStopsItBetweenTables_data()
{
    QTest::addColumn<CloseBy>("how");
    const std::pair<const char*, CloseBy> ways[] = {
        {"close()", CloseBy::Close},
        {"Esc", CloseBy::Escape},
        {"window system close", CloseBy::WindowSystem},
        {"window manager close", CloseBy::WindowManager}};
    for (const auto& [name, how] : ways) {
        if (canCloseBy(how))
            QTest::newRow(name) << how;
    }
}

void CheckRunStopTest::closeBoxDuringARunStopsItBetweenTables()
{
    QFETCH(CloseBy, how);
    TestBed bed;
    QVERIFY(bed.trySql("CREATE DATABASE [ZT_A]").ok);
    CheckRunRequest request;
    request.databaseName = QStringLiteral("ZT_A");
    request.rebuildIndexes = true;
    request.checkIntegrity = true;
    for (int i = 1; i <= 6; ++i) {
        const QString table = QStringLiteral("T%1").arg(i);
        const QString create = QStringLiteral("CREATE TABLE dbo.%1 (id int NOT NULL PRIMARY KEY)");
        QVERIFY(bed.trySql(utf8(create.arg(table)), "ZT_A").ok);
        request.tableNames.append(table);
    }
    // Each rebuild takes a while, so the close box comes while the first ones run (a window
    // manager's close takes a round trip through it).
    bed.sandbox().runControl(how == CloseBy::WindowManager ? "SANDBOX DELAY N'ALTER INDEX%' 1000"
                                                           : "SANDBOX DELAY N'ALTER INDEX%' 200");
    const auto session = bed.connectSession();

    PageLikeDialog dialog;
    dialog.setWindowTitle(QStringLiteral("corvane-check-run-stop"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ui::OperationRunner runner(&dialog);
    QSignalSpy closeRequests(&runner, &ui::OperationRunner::closeRequested);
    connect(&runner, &ui::OperationRunner::closeRequested, &runner,
            &ui::OperationRunner::requestStop);
    // The close box is pressed once the first rebuild has begun, however slow the machine.
    CheckRunObserver observer;
    observer.steps = [&](const CheckRunStep& step) {
        if (step.kind == CheckRunStep::Kind::Rebuild && step.number == 1)
            QMetaObject::invokeMethod(
                &dialog, [&] { sendClose(how, &dialog); }, Qt::QueuedConnection);
    };
    const CheckRunResult result = runner.run([&](std::stop_token stop) {
        return runChecks(*session, request, systemClock(), observer, stop);
    });

    QVERIFY(result.stopped);
    QVERIFY(result.tablesRebuilt >= 1);
    QVERIFY(result.tablesRebuilt < 6);
    QVERIFY(!result.integrityClean.has_value());
    QVERIFY(result.report.startsWith(texts::runStopped));
    QCOMPARE(closeRequests.count(), 1);
    QVERIFY(dialog.isVisible()); // the dialog decides what the close box does after the run
}

QTEST_MAIN(CheckRunStopTest)
#include "tst_check_run_stop.moc"
