// Shared by the recorder's test programs: both halves wrapped by the recorder and driven with
// the reliability scenes, and a wait for the writer thread.
#pragma once

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/rel/scene.h"
#include "vyr3a/ae_debug_record.h"
#include "vyr3a/awb_debug_record.h"
#include "vyr3a/record.h"

namespace vyr3a_record_test {

// Waits (at most 20 s) until the writer thread has written every capture handed over;
// false on a timeout.
inline bool wait_for_writer() {
    for (int i = 0; i < 2000; ++i) {
        if (vyr3a::record::status().pending == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("the writer thread did not finish\n");
    return false;
}

// A session through the recorder: both halves' scenes (seeds 7 and 9, the ones run_frame
// builds frames with), both instances wrapped and each half initialised. The caller destroys
// the instances and deletes the scenes.
struct WrappedSession {
    vyr3a_rel::AeScene* a;
    vyr3a_rel::AwbScene* w;
    vyr3a_rel::AwbVariant v;
    XelSyncAe* ae;
    XelSyncAwb* awb;
};

inline WrappedSession start_session() {
    WrappedSession s{new vyr3a_rel::AeScene(), new vyr3a_rel::AwbScene(), vyr3a_rel::AwbVariant{}, nullptr, nullptr};
    vyr3a_rel::make_ae_scene(*s.a, vyr3a_rel::AeVariant{}, 7);
    vyr3a_rel::make_awb_scene(*s.w, s.v, 9);
    s.ae = vyr3a::record::wrap(XelSyncAe::createInstance());
    s.awb = vyr3a::record::wrap(XelSyncAwb::createInstance());
    s.ae->SyncAeInit(&s.a->init);
    s.awb->SyncAwbInit(&s.w->init);
    return s;
}

// One frame of each half through the wrappers, with the debug records asked for.
inline void run_frame(XelSyncAe* ae, vyr3a_rel::AeScene& a, XelSyncAwb* awb, vyr3a_rel::AwbScene& w,
                      const vyr3a_rel::AwbVariant& v, uint32_t f) {
    vyr3a_rel::make_ae_frame(a, static_cast<SYNC_AE_MODE_SELECTION>(f % 4), f, 7);
    vyr3a_rel::make_awb_frame(w, v, f, 9);
    ae->SyncAeMain(&a.in, &a.out);
    awb->SyncAwbMain(&w.in, &w.out);
}

}  // namespace vyr3a_record_test
