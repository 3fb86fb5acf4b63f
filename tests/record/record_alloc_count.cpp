// No allocation on the HAL's thread while the recorder records: both halves run through the
// wrappers with recording on (a small ring, so some calls are dropped as well), switched off
// and on again and flushed between frames; every call is counted in a window of its own
// thread (the writer thread allocates freely). At the end the writer must have written a
// capture, so the calls were really copied.
// Usage: vyr3a_record_alloc_count CAPTURE_DIR
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "tests/record/record_scene.h"
#include "tests/rel/alloc_hooks.h"

namespace {

using namespace vyr3a_rel;

void quiet_sink(void*, const char*, const char*) {}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    ::setenv("VYR3A_DUMP_DIR", argv[1], 1);
    ::setenv("DEBUG_SYNC2A_RECORD", "8", 1);
    vyr3a::platform::set_log_sink(quiet_sink, nullptr);
    const auto [a, w, v, ae, awb] = vyr3a_record_test::start_session();
    unsigned long allocations = 0;
    unsigned frames = 0;
    for (uint32_t f = 0; f < 120; ++f, ++frames) {
        if (f == 40) ::setenv("DEBUG_SYNC2A_RECORD", "0", 1);
        if (f == 50) ::setenv("DEBUG_SYNC2A_RECORD", "8", 1);
        make_ae_frame(*a, static_cast<SYNC_AE_MODE_SELECTION>(f % 4), f, 7);
        make_awb_frame(*w, v, f, 9);
        dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T ae_dbg;
        dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T awb_dbg;
        alloc_window_begin();
        ae->SyncAeMain(&a->in, &a->out);
        awb->SyncAwbMain(&w->in, &w->out);
        ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_DEBUG_INFO, &ae_dbg, nullptr);
        awb->SyncAwbFeatureCtrl(SYNC_AWB_FEATURE_GET_DEBUG_INFO, &awb_dbg, nullptr);
        if (f == 80) vyr3a::record::flush();
        allocations += alloc_window_end();
    }
    alloc_window_begin();
    ae->destroyInstance();
    awb->destroyInstance();
    allocations += alloc_window_end();
    const bool written = vyr3a_record_test::wait_for_writer();
    const vyr3a::record::Status s = vyr3a::record::status();
    vyr3a::platform::set_log_sink(nullptr, nullptr);
    delete a;
    delete w;
    std::printf("%u frames of both halves through the recorder: %lu allocations, %u captures written, %u slots\n",
                frames, allocations, s.captures_written, s.slots);
    if (allocations != 0 || !written || s.captures_written < 2 || s.write_failures != 0) {
        std::printf("allocation while recording: FAILED\n");
        return 1;
    }
    std::printf("no allocation while recording\n");
    return 0;
}
