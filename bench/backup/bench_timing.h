#pragma once
// The backup benchmarks' own table: one line a measure, its median against a target; the
// medians and the shared row format come from bench_table.h.

#include "bench_table.h"

#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace corvane::bench {

template <typename Work> double timeMs(Work&& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// target <= 0: a figure for reading only.
inline void printRow(const char* what, int runs, double median, double target)
{
    if (target <= 0) {
        std::printf("| %-52s | %5d | %10.3f | %8s | %-4s |\n", what, runs, median, "-", "");
        return;
    }
    std::printf("| %-52s | %5d | %10.3f | %8.1f | %-4s |\n", what, runs, median, target,
                median < target ? "ok" : "SLOW");
    valueRow(what, median, "ms", target, runs);
}

inline void printHeader()
{
    std::printf("| %-52s | %5s | %10s | %8s | %-4s |\n", "measure", "runs", "median ms", "target",
                "");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(7, '-').c_str(),
                std::string(12, '-').c_str(), std::string(10, '-').c_str(),
                std::string(6, '-').c_str());
}

} // namespace corvane::bench
