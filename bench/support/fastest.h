// The benchmarks' measure of a call: its fastest time, as a shared host's
// noise only ever slows a call.
#pragma once

#include <algorithm>
#include <chrono>

// The fastest of nCalls calls of fn, in microseconds, after two untimed ones
// that warm the caches.
template <typename Fn>
double BenchFastest(Fn&& fn, int nCalls)
{
    using Clock = std::chrono::steady_clock;
    fn();
    fn();
    double dBest = 1e30;
    for (int i = 0; i < nCalls; i++) {
        const auto tStart = Clock::now();
        fn();
        dBest = std::min(dBest, std::chrono::duration<double, std::micro>(Clock::now() - tStart).count());
    }
    return dBest;
}
