// Benchmark driver: registers every pass and its floor with Google Benchmark, then prints the
// ratio pass / floor of the medians. With "--frames=NAME:N" it instead runs N frames of one case
// after one warm-up frame, for the instruction counts taken under callgrind (scripts/bench).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/frames.h"

namespace {

using vyr3a_bench::Case;

// Console output as usual, plus the median real time of every benchmark kept by name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions o) : benchmark::ConsoleReporter(o) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                medians_[r.run_name.function_name] = r.GetAdjustedRealTime();
            } else if (r.run_type == Run::RT_Iteration && r.repetitions <= 1) {
                single_[r.run_name.function_name] = r.GetAdjustedRealTime();
            }
        }
    }

    // One line per pass, or step of a pass, and each floor of that pass (the floor's last name
    // part when not "floor").
    void PrintRatios(const Case* cs, std::size_t n) const {
        std::printf("\n%-22s %14s %14s %8s\n", "pass", "pass (us)", "floor (us)", "ratio");
        for (std::size_t i = 0; i < n; ++i) {
            if (cs[i].floor) continue;
            for (std::size_t j = 0; j < n; ++j) {
                if (!cs[j].floor || std::strcmp(cs[j].pair, cs[i].pair) != 0) continue;
                double p = 0, f = 0;
                if (!lookup(cs[i].name, p) || !lookup(cs[j].name, f)) continue;
                const char* kind = std::strrchr(cs[j].name, '/');
                const bool plain = kind == nullptr || std::strcmp(kind, "/floor") == 0;
                std::printf("%-22s %14.3f %14.3f %8.2f%s%s\n", cs[i].name, p, f, f > 0 ? p / f : 0.0,
                            plain ? "" : "  vs ", plain ? "" : kind + 1);
            }
        }
        std::printf("(medians of real time per frame; ratio = pass / floor)\n");
    }

private:
    bool lookup(const std::string& name, double& v) const {
        auto it = medians_.find(name);
        if (it != medians_.end()) {
            v = it->second;
            return true;
        }
        it = single_.find(name);
        if (it != single_.end()) {
            v = it->second;
            return true;
        }
        return false;
    }
    std::map<std::string, double> medians_;
    std::map<std::string, double> single_;
};

}  // namespace

int main(int argc, char** argv) {
    vyr3a_bench::quiet_platform();
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--frames=", 9) == 0) return vyr3a_bench::run_frames_named(argv[i] + 9);
        if (std::strcmp(argv[i], "--list") == 0) {
            vyr3a_bench::print_case_names();
            return 0;
        }
    }

    std::size_t n = 0;
    const Case* cs = vyr3a_bench::cases(&n);
    for (std::size_t i = 0; i < n; ++i) {
        const Case c = cs[i];
        benchmark::RegisterBenchmark(c.name,
                                     [c](benchmark::State& st) {
                                         c.setup();
                                         c.frame();
                                         for (auto _ : st) c.frame();
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(isatty(1) ? benchmark::ConsoleReporter::OO_ColorTabular
                                     : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(cs, n);
    benchmark::Shutdown();
    return 0;
}
