// Drives the AE half and the AWB half at the same time from two threads, each for the given
// number of frames with the debug switches on (dumps off), asking for the debug records as
// it goes. Built with ThreadSanitizer in CI: the halves share no mutable state, so any
// report is a fault.
// Usage: vyr3a_two_threads [frames]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/platform.h"
#include "tests/rel/scene.h"
#include "vyr3a/ae_debug_record.h"
#include "vyr3a/awb_debug_record.h"
#include "vyr3a/sync_ae.h"
#include "vyr3a/sync_awb.h"

namespace {

using namespace vyr3a_rel;

std::atomic<unsigned long> g_lines[2];
std::atomic<unsigned long> g_bytes{0};

// Counts the lines per half and touches every byte, so the formatted text is really read.
void sink(void*, const char* tag, const char* message) {
    bool awb = std::strstr(tag, "Awb") != nullptr;
    g_lines[awb ? 1 : 0].fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(std::strlen(message), std::memory_order_relaxed);
}

void run_ae(unsigned frames, unsigned long* checksum) {
    AeScene* s = new AeScene();
    AeVariant v;
    make_ae_scene(*s, v, 3);
    XelSyncAe* ae = XelSyncAe::createInstance();
    ae->SyncAeInit(&s->init);
    unsigned long sum = 0;
    for (unsigned f = 0; f < frames; ++f) {
        make_ae_frame(*s, static_cast<SYNC_AE_MODE_SELECTION>(f % 5), f, 3);
        ae->SyncAeMain(&s->in, &s->out);
        sum += s->out.sub_ch.rResult.rEvSetting.u4Eposuretime + s->out.sub_ch.u4SyncGain;
        if (f % 16 == 0) {
            dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T dbg;
            ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_DEBUG_INFO, &dbg, nullptr);
            sum += dbg.Tag[3].u4FieldValue;
        }
        if (f % 500 == 499) ae->SyncAeInit(&s->init);
    }
    ae->destroyInstance();
    delete s;
    *checksum = sum;
}

void run_awb(unsigned frames, unsigned long* checksum) {
    AwbScene* s = new AwbScene();
    AwbVariant v;
    make_awb_scene(*s, v, 5);
    XelSyncAwb* awb = XelSyncAwb::createInstance();
    awb->SyncAwbInit(&s->init);
    unsigned long sum = 0;
    for (unsigned f = 0; f < frames; ++f) {
        // The frame content changes every 8 frames; rebuilding costs more than a pass.
        if (f % 8 == 0) make_awb_frame(*s, v, f / 8, 5);
        awb->SyncAwbMain(&s->in, &s->out);
        sum += static_cast<unsigned long>(s->out.rSubAwbGain.i4R + s->out.rSubAwbGain.i4B);
        if (f % 16 == 0) {
            dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T dbg;
            awb->SyncAwbFeatureCtrl(SYNC_AWB_FEATURE_GET_DEBUG_INFO, &dbg, nullptr);
            sum += dbg.Tag[5].u4FieldValue;
        }
        if (f % 500 == 499) {
            // Every method in turn, each with its own initialisation.
            s->init.SyncMode = (s->init.SyncMode + 1) % 4;
            awb->SyncAwbInit(&s->init);
        }
    }
    awb->destroyInstance();
    delete s;
    *checksum = sum;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned frames = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 3000;
    // Properties are set before the threads start; the library only reads them.
    vyr3a::platform::set_property("debug.sync2a.enable", "1");
    vyr3a::platform::set_log_sink(sink, nullptr);
    unsigned long sums[2] = {0, 0};
    std::thread ae(run_ae, frames, &sums[0]);
    std::thread awb(run_awb, frames, &sums[1]);
    ae.join();
    awb.join();
    vyr3a::platform::set_log_sink(nullptr, nullptr);
    std::printf(
        "two threads: %u AE frames and %u AWB frames concurrently, %lu AE and %lu AWB log lines "
        "(%lu bytes), checksums %lu %lu\n",
        frames, frames, g_lines[0].load(), g_lines[1].load(), g_bytes.load(), sums[0], sums[1]);
    return 0;
}
