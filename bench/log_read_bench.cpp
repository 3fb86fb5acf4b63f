// Reading a device log back: 100,000 lines of logcat threadtime output, the library's lines
// of every frame (as many as a default simulator run writes, about 27 a frame) among other
// processes' lines, through vyr3a-log's reader. One iteration reads the whole log.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "lib/device_log.h"

namespace {

// Returns exactly `lines` log lines once `lines` is at least 2, since the two init lines go in
// unconditionally and each later put is guarded by `n < lines`. A full frame is 30 lines, so
// 100,000 lines hold 3333 full frames and a last one cut off after 8 AAO lines.
std::string make_log(int lines) {
    std::string s;
    // An estimate of 110 bytes a line, so that appending seldom reallocates; a low guess costs
    // time, not correctness.
    s.reserve(static_cast<size_t>(lines) * 110);
    char b[400];
    int n = 0, frame = 0;
    auto put = [&](const char* tag, const char* msg) {
        int ms = n * 3;
        std::snprintf(b, sizeof b, "12-25 10:%02d:%02d.%03d  3100  3117 D %-8s: %s\n", (ms / 60000) % 60,
                      (ms / 1000) % 60, ms % 1000, tag, msg);
        s += b;
        ++n;
    };
    char m[300];
    put("VYRSyncAeCore", "[VyrAECoreInit] Enter VyrAECoreInit");
    put("VYRSyncAwbCore", "[VyrAwbCoreInit] Enter VyrAwbCoreInit");
    while (n < lines) {
        for (int k = 0; k < 14 && n < lines; ++k)
            put("AppSyncAe", "main AAO config witdh=1920, height=1440, offsetX=0, offsetY=0");
        for (int c = 0; c < 2 && n < lines; ++c) {
            // The remainders have different periods, so the numbers vary from frame to frame yet
            // repeat identically on every run.
            std::snprintf(
                m, sizeof m,
                "[VyrAECoreMain] ae_out[%d] Bv %d  CWV %d  SyncG 1024  Idx %d  Exp %d  Afe 1024  Isp 1024  FOff 3  "
                "FG 500 ISO %d",
                c, 60 + frame % 40, 1200 + frame % 300, 60 + frame % 20, 3000 + frame % 5000, 100 + 60 * c);
            put("VYRSyncAeCore", m);
        }
        for (int k = 0; k < 6 && n < lines; ++k) put("AppSyncAwb", "main: x1=320, x2=1599, x3=320, x4=1599");
        std::snprintf(m, sizeof m, "[VyrAwbCoreMain] Master Gain:  512  %d %d  CCT %d", 900 + frame % 50,
                      2000 - frame % 90, 2400 + frame % 100);
        if (n < lines) put("VYRSyncAwbCore", m);
        if (n < lines) put("VYRSyncAwbCore", "[VyrAwbCoreMain] Slave  Gain:  512  733 1210  CCT 2900");
        if (n < lines) put("VYRSyncAwbCore", "[Method 0]: IsFreeRun 0  without smooth Result Gain  512  825 1477");
        if (n < lines) put("VYRSyncAwbCore", "After smooth Result Gain  512  825 1477");
        if (n < lines) put("VYRSyncAwbCore", "[VyrAwbCoreMain] Do Smooth 1 result output Gain:  512  825 1477 ");
        // Three lines under a tag other than the library's, on top of its 27.
        for (int k = 0; k < 3 && n < lines; ++k) put("CameraService", "Camera 0: frame delivered to the client");
        ++frame;
    }
    return s;
}

void BM_ReadDeviceLog(benchmark::State& state) {
    // Built once, outside the timed loop.
    const std::string text = make_log(static_cast<int>(state.range(0)));
    size_t frames = 0;
    for (auto _ : state) {
        // Reading uses up the stream, so each iteration needs a new one; its copy of the text is
        // part of the measured time.
        std::istringstream in(text);
        vyr3a_tools::LogRead log;
        std::string err;
        vyr3a_tools::read_device_log(in, log, err);
        frames = log.frames.size();
        benchmark::DoNotOptimize(log.frames.data());
    }
    state.counters["frames"] = static_cast<double>(frames);
    // Counts lines, so the item rate is lines per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadDeviceLog)->Name("Tools/ReadDeviceLog")->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
