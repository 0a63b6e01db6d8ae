#include "core/server/progress_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace corvane;

namespace {

// Two threads meet here after each round; the last to arrive runs `completion` while the other
// waits. Not std::barrier: MinGW's libstdc++ 12 std::barrier hangs under Wine within a few
// thousand rounds, where a mutex and a condition variable do not.
class RoundBarrier
{
public:
    explicit RoundBarrier(std::function<void()> completion) : m_completion(std::move(completion)) {}

    void arriveAndWait()
    {
        std::unique_lock lock(m_mutex);
        const long round = m_round;
        if (++m_arrived == 2) {
            m_arrived = 0;
            m_completion();
            ++m_round;
            m_roundDone.notify_all();
            return;
        }
        m_roundDone.wait(lock, [&] { return m_round != round; });
    }

private:
    std::function<void()> m_completion;
    std::mutex m_mutex;
    std::condition_variable m_roundDone;
    int m_arrived = 0;
    long m_round = 0;
};

} // namespace

// The command's own 3211 messages and the monitor's second connection report at once: a
// receiver must still never see the percentage go back.
TEST(ProgressSink, TwoReportingThreadsNeverShowThePercentGoingBack)
{
    ProgressSink sink;
    std::mutex seenMutex;
    std::vector<int> seen;
    QObject::connect(
        &sink, &ProgressSink::percentChanged, &sink,
        [&](int p) {
            const std::lock_guard lock(seenMutex);
            seen.push_back(p);
        },
        Qt::DirectConnection);
    constexpr int rounds = 300;
    int backwardRounds = 0;
    RoundBarrier roundDone([&] {
        if (!std::is_sorted(seen.begin(), seen.end()) ||
            std::adjacent_find(seen.begin(), seen.end()) != seen.end())
            ++backwardRounds;
        seen.clear();
        sink.reset();
    });
    auto reporter = [&] {
        for (int round = 0; round < rounds; ++round) {
            for (int percent = 0; percent <= 100; ++percent)
                sink.reportPercent(percent);
            roundDone.arriveAndWait();
        }
    };
    std::thread a(reporter);
    std::thread b(reporter);
    a.join();
    b.join();
    EXPECT_EQ(backwardRounds, 0);
}

TEST(ProgressSink, NeverGoesBackUntilReset)
{
    ProgressSink sink;
    std::vector<int> seen;
    QObject::connect(&sink, &ProgressSink::percentChanged, &sink,
                     [&](int p) { seen.push_back(p); });
    sink.reportPercent(40);
    sink.reportPercent(30);
    sink.reportPercent(140); // held to 100
    EXPECT_EQ(seen, (std::vector<int>{40, 100}));
    sink.reset();
    sink.reportPercent(10);
    EXPECT_EQ(sink.lastPercent(), 10);
}
