// The recorder's cost per frame on the HAL's thread: one AE and one AWB call of the
// reliability scenes, made on the library's instances directly, through the recorder's
// wrappers with recording off, and with recording on (every call copied into a slot; the
// writer thread compresses and writes meanwhile, as on a device). Each timed repetition makes
// fewer calls than there are slots and the writer drains the ring between repetitions, so no
// call is dropped; the run fails if one was. Prints the off and on costs against the direct
// calls at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "record/record_platform.h"
#include "tests/rel/scene.h"
#include "vyr3a/record.h"

namespace {

using namespace vyr3a_rel;

constexpr int kSlots = 300;
constexpr int kCallsPerRepetition = 250;

AeScene* g_ae_scene;
AwbScene* g_awb_scene;
AwbVariant g_variant;
XelSyncAe* g_ae_direct;
XelSyncAwb* g_awb_direct;
XelSyncAe* g_ae_wrapped;
XelSyncAwb* g_awb_wrapped;

void quiet_sink(void*, const char*, const char*) {}

void drain() {
    while (vyr3a::record::status().pending != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void frames(benchmark::State& state, XelSyncAe* ae, XelSyncAwb* awb, int record) {
    vyr3a_record::set_record_property(record);
    for (auto _ : state) {
        ae->SyncAeMain(&g_ae_scene->in, &g_ae_scene->out);
        awb->SyncAwbMain(&g_awb_scene->in, &g_awb_scene->out);
        benchmark::ClobberMemory();
    }
    // After the loop, not timed: the capture is handed over and the ring drained.
    vyr3a_record::set_record_property(0);
    ae->SyncAeMain(&g_ae_scene->in, &g_ae_scene->out);
    drain();
}

void BM_Direct(benchmark::State& s) { frames(s, g_ae_direct, g_awb_direct, 0); }

// The floor of recording: the direct calls plus one plain copy of every byte a recorded frame
// holds (the records, P-line tables, NVRAM records and both halves' statistics).
uint8_t g_copy[400 * 1024];
size_t copy_piece(size_t at, const void* p, size_t n) {
    std::memcpy(g_copy + at, p, n);
    return at + n;
}
void BM_DirectPlusCopy(benchmark::State& state) {
    for (auto _ : state) {
        size_t at = copy_piece(0, &g_ae_scene->in, sizeof g_ae_scene->in);
        for (const AeCamera& c : g_ae_scene->cam) {
            at = copy_piece(at, &c.pline, sizeof c.pline);
            at = copy_piece(at, c.table, sizeof(strEvSetting) * c.pline.u4IndexNum);
            at = copy_piece(at, &c.nvram, sizeof c.nvram);
            at = copy_piece(at, c.stats, 89 * kAeLineSize + 480);
        }
        at = copy_piece(at, &g_awb_scene->in, sizeof g_awb_scene->in);
        for (const AwbChildStats& c : g_awb_scene->child) at = copy_piece(at, c.v, sizeof c.v);
        benchmark::DoNotOptimize(at);
        g_ae_direct->SyncAeMain(&g_ae_scene->in, &g_ae_scene->out);
        g_awb_direct->SyncAwbMain(&g_awb_scene->in, &g_awb_scene->out);
        benchmark::ClobberMemory();
    }
}
void BM_WrapperOff(benchmark::State& s) { frames(s, g_ae_wrapped, g_awb_wrapped, 0); }
void BM_WrapperOn(benchmark::State& s) { frames(s, g_ae_wrapped, g_awb_wrapped, kSlots); }

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    vyr3a::platform::set_log_sink(quiet_sink, nullptr);
    // Captures are not kept: their directory cannot be created, and the recorder's lines saying
    // so go nowhere.
    ::setenv("VYR3A_DUMP_DIR", "/dev/null/vyr3a-record-bench", 1);
    ::setenv("VYR3A_LOG", "/dev/null", 1);
    g_ae_scene = new AeScene();
    g_awb_scene = new AwbScene();
    make_ae_scene(*g_ae_scene, AeVariant{}, 21);
    make_awb_scene(*g_awb_scene, g_variant, 31);
    make_ae_frame(*g_ae_scene, SYNC_AE_MODE_INDEX, 3, 21);
    make_awb_frame(*g_awb_scene, g_variant, 3, 31);
    g_ae_direct = XelSyncAe::createInstance();
    g_awb_direct = XelSyncAwb::createInstance();
    // The wrappers forward to the same singletons. Recording asked for at wrap() gets its
    // slots there, before any call and any timing.
    ::setenv("DEBUG_SYNC2A_RECORD", std::to_string(kSlots).c_str(), 1);
    g_ae_wrapped = vyr3a::record::wrap(XelSyncAe::createInstance());
    g_awb_wrapped = vyr3a::record::wrap(XelSyncAwb::createInstance());
    vyr3a_record::set_record_property(0);
    g_ae_wrapped->SyncAeInit(&g_ae_scene->init);
    g_awb_wrapped->SyncAwbInit(&g_awb_scene->init);

    for (auto* b : {benchmark::RegisterBenchmark("Record/direct", BM_Direct),
                    benchmark::RegisterBenchmark("Record/direct_plus_copy", BM_DirectPlusCopy),
                    benchmark::RegisterBenchmark("Record/wrapper_off", BM_WrapperOff),
                    benchmark::RegisterBenchmark("Record/wrapper_on", BM_WrapperOn)})
        b->Iterations(kCallsPerRepetition)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
    // The three kinds interleaved at random, as scripts/bench runs the passes.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double direct = reporter.medians["Record/direct"];
    if (direct > 0) {
        std::printf(
            "\nper frame (AE + AWB call), medians: direct %.2f us; recorder off %+.1f %%; on %+.1f %%; "
            "direct plus one copy of the frame's bytes %+.1f %%\n",
            direct, 100.0 * (reporter.medians["Record/wrapper_off"] / direct - 1),
            100.0 * (reporter.medians["Record/wrapper_on"] / direct - 1),
            100.0 * (reporter.medians["Record/direct_plus_copy"] / direct - 1));
    }
    g_ae_wrapped->destroyInstance();
    g_awb_wrapped->destroyInstance();
    drain();
    if (vyr3a::record::status().dropped != 0) {
        std::printf("the recorder dropped %u calls: the on figure does not count every copy\n",
                    vyr3a::record::status().dropped);
        return 1;
    }
    return 0;
}
