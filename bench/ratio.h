#pragma once
// Runs a program's Google benchmarks with the two sides taking turns (so a busy machine slows
// both alike) and prints the ratio of the medians of "ours" against "peer" with its goal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Collects every run of each benchmark for the medians.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                times[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
    }
    double Median(const std::string& name)
    {
        std::vector<double>& t = times[name];
        std::sort(t.begin(), t.end());
        return t.empty() ? 0 : t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
    }
    std::map<std::string, std::vector<double>> times;
};

// ours and peer name the benchmark functions; oursLabel and peerLabel are how the line names them.
inline void RunAndPrintRatio(int argc, char** argv, const char* program, const char* ours, const char* oursLabel,
                             const char* peer, const char* peerLabel, double goal)
{
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double a = reporter.Median(ours), b = reporter.Median(peer);
    if (a > 0 && b > 0)
        std::printf("%s: median %s %.1f ms, %s %.1f ms, ratio %.2f (goal: at most %.2f) %s\n", program, oursLabel, a,
                    peerLabel, b, a / b, goal, a / b <= goal ? "ok" : "OVER");
    benchmark::Shutdown();
}

} // namespace bench
