// The recorder with both halves on two threads: each half runs through its wrapper on a thread
// of its own while the main thread switches recording on and off and flushes. Built with
// ThreadSanitizer in CI (scripts/ci-tsan): the rings, the hand-over and the writer thread must
// show no race. Every capture handed over must be written.
// Usage: vyr3a_record_two_threads CAPTURE_DIR [frames]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/platform.h"
#include "record/record_platform.h"
#include "tests/record/record_scene.h"

namespace {

using namespace vyr3a_rel;

void quiet_sink(void*, const char*, const char*) {}
std::atomic<int> g_running{2};

void run_ae(unsigned frames) {
    AeScene* s = new AeScene();
    make_ae_scene(*s, AeVariant{}, 3);
    XelSyncAe* ae = vyr3a::record::wrap(XelSyncAe::createInstance());
    ae->SyncAeInit(&s->init);
    for (unsigned f = 0; f < frames; ++f) {
        make_ae_frame(*s, static_cast<SYNC_AE_MODE_SELECTION>(f % 4), f, 3);
        ae->SyncAeMain(&s->in, &s->out);
        if (f % 16 == 0) {
            dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T dbg;
            ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_DEBUG_INFO, &dbg, nullptr);
        }
        if (f % 100 == 99) ae->SyncAeInit(&s->init);
    }
    ae->destroyInstance();
    delete s;
    g_running.fetch_sub(1);
}

void run_awb(unsigned frames) {
    AwbScene* s = new AwbScene();
    AwbVariant v;
    make_awb_scene(*s, v, 5);
    XelSyncAwb* awb = vyr3a::record::wrap(XelSyncAwb::createInstance());
    awb->SyncAwbInit(&s->init);
    for (unsigned f = 0; f < frames; ++f) {
        if (f % 8 == 0) make_awb_frame(*s, v, f / 8, 5);
        awb->SyncAwbMain(&s->in, &s->out);
        if (f % 16 == 0) {
            dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T dbg;
            awb->SyncAwbFeatureCtrl(SYNC_AWB_FEATURE_GET_DEBUG_INFO, &dbg, nullptr);
        }
    }
    awb->destroyInstance();
    delete s;
    g_running.fetch_sub(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const unsigned frames = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 400;
    // The environment is set before the threads start; recording is switched through the
    // recorder's in-process property (the environment cannot change under running threads).
    ::setenv("VYR3A_DUMP_DIR", argv[1], 1);
    ::setenv("DEBUG_SYNC2A_RECORD", "16", 1);
    vyr3a::platform::set_log_sink(quiet_sink, nullptr);
    std::thread ae(run_ae, frames);
    std::thread awb(run_awb, frames);
    for (unsigned i = 0; g_running.load() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        if (i % 10 == 4) vyr3a_record::set_record_property(0);
        if (i % 10 == 6) vyr3a_record::set_record_property(16);
        if (i % 10 == 8) vyr3a::record::flush();
    }
    ae.join();
    awb.join();
    const bool done = vyr3a_record_test::wait_for_writer();
    const vyr3a::record::Status s = vyr3a::record::status();
    vyr3a::platform::set_log_sink(nullptr, nullptr);
    std::printf("two threads through the recorder: %u frames each, %u captures written, %u failed\n", frames,
                s.captures_written, s.write_failures);
    return done && s.captures_written > 0 && s.write_failures == 0 ? 0 : 1;
}
