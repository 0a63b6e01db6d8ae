#include "core/server/blocking_runner.h"
#include "core/server/progress_sink.h"
#include "core/server/server_error.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace corvane;

TEST(BlockingRunner, RunsOnAWorkerWhileTheCallerKeepsProcessingEvents)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    const auto caller = std::this_thread::get_id();
    bool timerFired = false;
    QTimer::singleShot(0, &app, [&] { timerFired = true; });
    ProgressSink sink;
    std::vector<int> seen;
    QObject::connect(&sink, &ProgressSink::percentChanged, &app, [&](int p) {
        EXPECT_EQ(std::this_thread::get_id(), caller); // delivered in the caller's thread
        seen.push_back(p);
    });
    const std::thread::id worker = runBlocking([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sink.reportPercent(40);
        sink.reportPercent(30); // never backwards
        sink.reportPercent(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return std::this_thread::get_id();
    });
    EXPECT_NE(worker, caller);
    EXPECT_TRUE(timerFired);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (std::vector<int>{40, 100}));

    EXPECT_THROW(runBlocking([]() -> int { throw ServerError(QStringLiteral("x"), 5); }),
                 ServerError);
    int calls = 0;
    runBlocking([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    sink.reset();
    sink.reportPercent(10);
    EXPECT_EQ(sink.lastPercent(), 10);
}

TEST(BlockingRunner, WithoutAnApplicationCallsInline)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(runBlocking([] { return std::this_thread::get_id(); }), std::this_thread::get_id());
}
