#pragma once

#include "bench_table.h"

#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace corvane::bench {

// Median of the samples in milliseconds.
inline double medianMs(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t mid = samples.size() / 2;
    return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
}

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
