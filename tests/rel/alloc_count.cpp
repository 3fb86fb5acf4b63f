// Counts heap allocations during frames after initialisation: malloc and its relatives and
// every operator new are interposed here and counted while a window is open. Both halves
// run every AE sync mode and every AWB method, with the debug switches off and then on
// (dumps off), asking for the debug records and the mapping-index lookup as well, and AWB
// frames without child buffers. Any allocation inside a window fails the test.
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/platform.h"
#include "tests/rel/scene.h"
#include "vyr3a/ae_debug_record.h"
#include "vyr3a/awb_debug_record.h"
#include "vyr3a/sync_ae.h"
#include "vyr3a/sync_awb.h"

// The C library's own entry points. The replacements below forward to them, since calling malloc
// from inside malloc would recurse.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);

namespace {
// Both atomics are constant-initialised, so they are valid even for allocations made during
// start-up, before any constructor has run.
std::atomic<bool> g_counting{false};
std::atomic<unsigned long> g_allocs{0};
// Runs inside every counted allocation, so it must not allocate. Relaxed order is enough because
// the counter guards no other data.
inline void note() {
    if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
    note();
    return __libc_malloc(n);
}
void* calloc(size_t a, size_t b) {
    note();
    return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n) {
    note();
    return __libc_realloc(p, n);
}
void* memalign(size_t a, size_t n) {
    note();
    return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n) {
    note();
    return __libc_memalign(a, n);
}
// Reports failure by its return value and leaves *out untouched in that case.
int posix_memalign(void** out, size_t a, size_t n) {
    note();
    void* p = __libc_memalign(a, n);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
// Releases are not counted. Every replacement takes its memory from the same C library heap, so
// this one function can release all of it.
void free(void* p) { __libc_free(p); }
}

// Goes straight to __libc_malloc and not through malloc above, so one new counts once. A size of
// zero asks for one byte, because new must return a non-null pointer; the array forms delegate
// here and are also counted once.
void* operator new(size_t n) {
    note();
    void* p = __libc_malloc(n ? n : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    note();
    return __libc_malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }

namespace {

using namespace vyr3a_rel;

void quiet_sink(void*, const char*, const char*) {}

// The counter is cleared while counting is still off, so a window starts from zero. The return
// value carries nothing.
unsigned long window_begin() {
    g_allocs.store(0);
    g_counting.store(true);
    return 0;
}
// Counting stops before the total is read, so later work, such as the printf in check, is not
// included.
unsigned long window_end() {
    g_counting.store(false);
    return g_allocs.load();
}

int failures = 0;

void check(const char* what, unsigned long n, unsigned frames) {
    std::printf("%-44s %5u frames  %lu allocations\n", what, frames, n);
    if (n != 0) ++failures;
}

// The scene must already have been through make_ae_scene, since s.init is used as it stands.
// Initialisation runs before the first window and may allocate.
void ae_run(AeScene& s, const char* what) {
    XelSyncAe* ae = XelSyncAe::createInstance();
    ae->SyncAeInit(&s.init);
    // Frames are built outside the window; only the library's calls are counted.
    unsigned long total = 0;
    unsigned frames = 0;
    for (unsigned f = 0; f < 60; ++f, ++frames) {
        // f % 5 selects the mode, so the 60 frames give each of the five modes 12 turns, and
        // neighbouring frames switch mode.
        make_ae_frame(s, static_cast<SYNC_AE_MODE_SELECTION>(f % 5), f, 21);
        dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T dbg;
        SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT q;
        std::memset(&q, 0, sizeof q);
        q.i4MasterIdx = static_cast<i32>(f);
        q.pMasterPlineInfo = &s.cam[0].pline;
        q.pSlavePlineInfo = &s.cam[1].pline;
        SYNC_AE_DIRECT_MAP_RESULT_STRUCT r;
        window_begin();
        ae->SyncAeMain(&s.in, &s.out);
        ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_DEBUG_INFO, &dbg, nullptr);
        ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_MAPPING_INDEX, &q, &r);
        total += window_end();
    }
    check(what, total, frames);
}

void awb_run(AwbScene& s, const char* what) {
    XelSyncAwb* awb = XelSyncAwb::createInstance();
    unsigned long total = 0;
    unsigned frames = 0;
    for (uint32_t method = 0; method < 5; ++method) {
        AwbVariant v;
        v.syncMode = method;
        make_awb_scene(s, v, 31 + method);
        // The method is part of the init data, so each one needs a new init. It stays outside the
        // windows; five methods of six frames make 30 frames.
        awb->SyncAwbInit(&s.init);
        for (unsigned f = 0; f < 6; ++f, ++frames) {
            // Wires both child buffers again for every frame, so the pointers must be cleared
            // after it. Frames 0 to 3 have both buffers, frame 4 lacks the main one and frame 5
            // lacks both.
            make_awb_frame(s, v, f, 31);
            // The last frames without child buffers (main's, then both).
            if (f >= 4) s.in.rMainCam.pAaoBuf = nullptr;
            if (f >= 5) s.in.rMain2Cam.pAaoBuf = nullptr;
            dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T dbg;
            window_begin();
            awb->SyncAwbMain(&s.in, &s.out);
            awb->SyncAwbFeatureCtrl(SYNC_AWB_FEATURE_GET_DEBUG_INFO, &dbg, nullptr);
            total += window_end();
        }
    }
    check(what, total, frames);
}

}  // namespace

int main() {
    vyr3a::platform::set_log_sink(quiet_sink, nullptr);
    AeScene* ae = new AeScene();
    AwbScene* awb = new AwbScene();
    // The AE scene is built once and serves both AE runs; awb_run rebuilds its own scene for each
    // method.
    make_ae_scene(*ae, AeVariant{}, 21);

    // A null value clears the property, so the first two runs do not depend on a setting made
    // earlier.
    vyr3a::platform::set_property("debug.sync2a.enable", nullptr);
    ae_run(*ae, "AE frames, debug switches off");
    awb_run(*awb, "AWB frames, debug switches off");

    vyr3a::platform::set_property("debug.sync2a.enable", "1");
    ae_run(*ae, "AE frames, debug switches on");
    awb_run(*awb, "AWB frames, debug switches on");

    XelSyncAe::createInstance()->destroyInstance();
    XelSyncAwb::createInstance()->destroyInstance();
    delete ae;
    delete awb;
    vyr3a::platform::set_log_sink(nullptr, nullptr);
    // Tested after all four runs, so every count is printed even when the first run has already
    // failed.
    if (failures != 0) {
        std::printf("allocation during frames: FAILED\n");
        return 1;
    }
    std::printf("no allocation during frames\n");
    return 0;
}
