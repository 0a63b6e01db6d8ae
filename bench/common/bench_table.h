#pragma once
// What every benchmark shares: a row of scripts/bench.sh's one table, and the paired runs its
// ratios come from.
//
// A row goes to standard output as one tab-separated line starting "@row"; bench.sh collects
// them into its table, and everything else a benchmark prints goes to its log. A ratio row
// holds the median of the per-pair ratios (the tool's time over its peer's, the two run one
// right after the other, which of them goes first alternating), next to the medians of each.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace corvane::bench {

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

struct Paired
{
    double toolMs = 0;
    double peerMs = 0;
    double ratio = 0; // median of the per-pair ratios
    int pairs = 0;
    bool ok = true; // every run of both succeeded
};

// One run of a side: its wall time in ms, or a negative number when it failed.
using TimedRun = std::function<double()>;

inline double wallMs(const std::function<bool()>& run)
{
    const auto started = std::chrono::steady_clock::now();
    const bool ok = run();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    return ok ? ms : -1;
}

// `pairs` pairs after one warm-up run of each (the page cache, the server's first touch).
inline Paired paired(int pairs, const TimedRun& tool, const TimedRun& peer, bool warmUp = true)
{
    Paired result;
    result.pairs = pairs;
    if (warmUp) {
        result.ok = tool() >= 0 && result.ok;
        result.ok = peer() >= 0 && result.ok;
    }
    std::vector<double> toolMs, peerMs, ratios;
    for (int i = 0; i < pairs; ++i) {
        double t = 0, p = 0;
        if (i % 2 == 0) {
            t = tool();
            p = peer();
        } else {
            p = peer();
            t = tool();
        }
        if (t < 0 || p <= 0) {
            result.ok = false;
            continue;
        }
        toolMs.push_back(t);
        peerMs.push_back(p);
        ratios.push_back(t / p);
    }
    result.toolMs = median(toolMs);
    result.peerMs = median(peerMs);
    result.ratio = median(ratios);
    return result;
}

// measure: what the tool did; peer: what it is compared with.
inline void ratioRow(const std::string& measure, const std::string& peer, const Paired& p,
                     double target)
{
    std::printf("@row\tratio\t%s\t%s\t%.1f\t%.1f\t%.3f\t%.2f\t%d\t%s\n", measure.c_str(),
                peer.c_str(), p.toolMs, p.peerMs, p.ratio, target, p.pairs,
                !p.ok               ? "FAILED"
                : p.ratio <= target ? "ok"
                                    : "SLOW");
    std::fflush(stdout);
}

// A figure against a bound of its own (milliseconds, megabytes), not against a peer.
inline void valueRow(const std::string& measure, double value, const std::string& unit,
                     double target, int runs)
{
    std::printf("@row\tvalue\t%s\t-\t%.1f\t-\t%.3f\t%.1f %s\t%d\t%s\n", measure.c_str(), value,
                value, target, unit.c_str(), runs, value <= target ? "ok" : "SLOW");
    std::fflush(stdout);
}

} // namespace corvane::bench
