// The GUI base's runner: one use case off the UI thread, progress queued back, a close request
// reported instead of swallowed, and a stop that reaches the use case.

#include "core/server/progress_sink.h"
#include "core/server/server_error.h"
#include "ui/busy_guard.h"
#include "ui/operation_runner.h"

#include <QApplication>
#include <QPushButton>

#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using namespace corvane;
using namespace corvane::ui;
using namespace std::chrono_literals;

class OperationRunnerTest : public QObject
{
    Q_OBJECT
private slots:
    void runsOnAWorkerWhileEventsAndProgressArrive();
    void rethrowsWhatTheWorkThrew();
    void closeRequestIsRefusedAndReported();
    void aStopRequestReachesTheWork();
    void aWindowOpenedDuringTheRunClosesAsUsual();
    void aQuestionFromTheWorkIsAnsweredOnTheUiThreadWithoutTheHourglass();
    void inputToTheWindowsOpenAtTheStartIsDroppedDuringARun();
    void aBackgroundReadHandsItsResultToTheUiThread();
    void aBackgroundReadNeverOverlapsARunOrAnotherRead();
};

void OperationRunnerTest::runsOnAWorkerWhileEventsAndProgressArrive()
{
    QDialog dialog;
    OperationRunner runner(&dialog);
    const auto caller = std::this_thread::get_id();
    bool timerFired = false;
    QTimer::singleShot(0, &dialog, [&] { timerFired = true; });
    ProgressSink sink;
    std::vector<int> seen;
    bool deliveredInCaller = true;
    connect(&sink, &ProgressSink::percentChanged, &dialog, [&](int p) {
        deliveredInCaller = deliveredInCaller && std::this_thread::get_id() == caller;
        seen.push_back(p);
    });
    const std::thread::id worker = runner.run([&](std::stop_token) {
        std::this_thread::sleep_for(100ms);
        sink.reportPercent(40);
        sink.reportPercent(100);
        std::this_thread::sleep_for(50ms);
        return std::this_thread::get_id();
    });
    QVERIFY(worker != caller);
    QVERIFY(timerFired);
    QVERIFY(!runner.isRunning());
    QCoreApplication::processEvents();
    QCOMPARE(seen, (std::vector<int>{40, 100}));
    QVERIFY(deliveredInCaller);
}

void OperationRunnerTest::rethrowsWhatTheWorkThrew()
{
    QDialog dialog;
    OperationRunner runner(&dialog);
    bool thrown = false;
    try {
        runner.run([](std::stop_token) -> int { throw ServerError(QStringLiteral("x"), 5); });
    } catch (const ServerError& error) {
        thrown = error.number() == 5;
    }
    QVERIFY(thrown);
    QVERIFY(!runner.isRunning());
    int calls = 0;
    runner.run([&](std::stop_token) { ++calls; });
    QCOMPARE(calls, 1);
}

void OperationRunnerTest::closeRequestIsRefusedAndReported()
{
    QDialog dialog;
    dialog.show();
    OperationRunner runner(&dialog);
    QSignalSpy closeRequests(&runner, &OperationRunner::closeRequested);
    QTimer::singleShot(50, &dialog, [&] { dialog.close(); });
    runner.run([](std::stop_token) { std::this_thread::sleep_for(300ms); });
    QCoreApplication::processEvents();
    QVERIFY(dialog.isVisible());
    QCOMPARE(closeRequests.count(), 1);
    // Once the run is over the close box closes again.
    dialog.close();
    QVERIFY(!dialog.isVisible());
}

void OperationRunnerTest::aStopRequestReachesTheWork()
{
    QDialog dialog;
    dialog.show();
    OperationRunner runner(&dialog);
    // The dialog's answer to its close box: stop the run.
    connect(&runner, &OperationRunner::closeRequested, &runner, &OperationRunner::requestStop);
    QTimer::singleShot(50, &dialog, [&] { dialog.close(); });
    std::atomic<int> steps = 0;
    const bool stopped = runner.run([&](std::stop_token stop) {
        for (int i = 0; i < 500; ++i) {
            if (stop.stop_requested())
                return true;
            ++steps;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    });
    QVERIFY(stopped);
    QVERIFY(steps < 500);
    QVERIFY(runner.stopRequested());
    // The next run starts with a fresh token.
    QVERIFY(!runner.run([](std::stop_token stop) { return stop.stop_requested(); }));
}

// The question a dialog asks from its close box during a run must be able to close.
void OperationRunnerTest::aWindowOpenedDuringTheRunClosesAsUsual()
{
    QDialog dialog;
    dialog.show();
    OperationRunner runner(&dialog);
    bool questionClosed = false;
    QTimer::singleShot(50, &dialog, [&] {
        QDialog question(&dialog);
        QTimer::singleShot(50, &question, [&question] { question.close(); });
        question.exec();
        questionClosed = true;
    });
    runner.run([](std::stop_token) { std::this_thread::sleep_for(600ms); });
    QVERIFY(questionClosed);
    QVERIFY(dialog.isVisible());
}

// A use case asks its Decisions from the worker: the question runs on the UI thread, the worker
// waits for its answer, and the click's hourglass and disabled button are put back meanwhile.
void OperationRunnerTest::aQuestionFromTheWorkIsAnsweredOnTheUiThreadWithoutTheHourglass()
{
    QDialog dialog;
    QPushButton button(&dialog);
    dialog.show();
    OperationRunner runner(&dialog);
    const auto uiThread = std::this_thread::get_id();
    std::vector<std::string> seen;
    BusyGuard busy(&button);
    const int answered = runner.run(
        [&](std::stop_token) {
            int sum = 0;
            for (int i = 1; i <= 2; ++i) {
                sum += runner.ask([&] {
                    seen.push_back(std::this_thread::get_id() == uiThread ? "ui" : "worker");
                    seen.push_back(QApplication::overrideCursor() ? "hourglass" : "pointer");
                    seen.push_back(button.isEnabled() ? "enabled" : "disabled");
                    return i * 10;
                });
                // Between the questions the click is busy again.
                seen.push_back(button.isEnabled() ? "enabled" : "disabled");
            }
            return sum;
        },
        &busy);
    QCOMPARE(answered, 30);
    const std::vector<std::string> oneQuestion{"ui", "pointer", "enabled", "disabled"};
    std::vector<std::string> expected = oneQuestion;
    expected.insert(expected.end(), oneQuestion.begin(), oneQuestion.end());
    QCOMPARE(seen, expected);
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QVERIFY(!button.isEnabled());
    busy.release();
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // Asked on the UI thread outside a run, the question is simply called.
    QCOMPARE(runner.ask([] { return 7; }), 7);
}

// The run's loop takes every event, so the windows open when it started must not act on a click
// or a key meanwhile; a window the run opens (its question) takes them as usual.
void OperationRunnerTest::inputToTheWindowsOpenAtTheStartIsDroppedDuringARun()
{
    QDialog dialog;
    QPushButton held(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    OperationRunner runner(&dialog);
    int heldClicks = 0;
    int questionClicks = 0;
    connect(&held, &QPushButton::clicked, &dialog, [&] { ++heldClicks; });
    QTimer::singleShot(50, &dialog, [&] {
        QTest::mouseClick(&held, Qt::LeftButton);
        QTest::keyClick(&held, Qt::Key_Space);
        QDialog question(&dialog);
        QPushButton answer(&question);
        connect(&answer, &QPushButton::clicked, &question, [&] {
            ++questionClicks;
            question.accept();
        });
        QTimer::singleShot(50, &question, [&] { QTest::mouseClick(&answer, Qt::LeftButton); });
        question.exec();
    });
    runner.run([](std::stop_token) { std::this_thread::sleep_for(400ms); });
    QCOMPARE(heldClicks, 0);
    QCOMPARE(questionClicks, 1);
    // After the run the button works again.
    QTest::mouseClick(&held, Qt::LeftButton);
    QCOMPARE(heldClicks, 1);
}

void OperationRunnerTest::aBackgroundReadHandsItsResultToTheUiThread()
{
    QDialog dialog;
    OperationRunner runner(&dialog);
    const auto uiThread = std::this_thread::get_id();
    std::optional<int> delivered;
    bool onUiThread = false;
    runner.runThen(
        [&](std::stop_token) {
            std::this_thread::sleep_for(50ms);
            return std::this_thread::get_id() == uiThread ? -1 : 42;
        },
        [&](int result) {
            delivered = result;
            onUiThread = std::this_thread::get_id() == uiThread;
        });
    // Nothing waits for it: the caller goes on at once.
    QVERIFY(!delivered.has_value());
    QVERIFY(runner.isBusyInBackground());
    QTRY_VERIFY(delivered.has_value());
    QCOMPARE(*delivered, 42);
    QVERIFY(onUiThread);
    QVERIFY(!runner.isBusyInBackground());
}

// The read shares the run's connection: a newer read or a run stops it first (its statement
// cancelled through the token), and a stopped read says nothing. A read asked for during a run
// starts after it.
void OperationRunnerTest::aBackgroundReadNeverOverlapsARunOrAnotherRead()
{
    QDialog dialog;
    OperationRunner runner(&dialog);
    std::atomic<int> inFlight = 0;
    std::atomic<bool> overlapped = false;
    const auto slowRead = [&](int value) {
        return [&, value](std::stop_token stop) {
            if (++inFlight > 1)
                overlapped = true;
            for (int i = 0; i < 200 && !stop.stop_requested(); ++i)
                std::this_thread::sleep_for(5ms);
            --inFlight;
            return stop.stop_requested() ? -value : value;
        };
    };
    std::vector<int> delivered;
    const auto record = [&](int value) { delivered.push_back(value); };
    runner.runThen(slowRead(1), record);
    runner.runThen(slowRead(2), record);
    const bool ranAlone = runner.run([&](std::stop_token) {
        const bool alone = inFlight == 0;
        // Asked for from within the run (as a queued row change would): waits for its end.
        QMetaObject::invokeMethod(
            &dialog, [&] { runner.runThen(slowRead(3), record); }, Qt::BlockingQueuedConnection);
        std::this_thread::sleep_for(30ms);
        return alone && inFlight == 0;
    });
    QVERIFY(ranAlone);
    QVERIFY(runner.isBusyInBackground());
    QTRY_VERIFY(!runner.isBusyInBackground());
    QCOMPARE(delivered, std::vector<int>{3});
    QVERIFY(!overlapped);

    // Stopped by hand (the page closes): no result, and nothing left running.
    runner.runThen(slowRead(4), record);
    runner.stopBackground();
    QVERIFY(!runner.isBusyInBackground());
    QCoreApplication::processEvents();
    QCOMPARE(delivered, std::vector<int>{3});
}

QTEST_MAIN(OperationRunnerTest)
#include "tst_operation_runner.moc"
