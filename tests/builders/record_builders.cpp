// Record builders shared by the benchmarks, the fuzz targets and the reliability programs.
#include "tests/builders/record_builders.h"

#include "awb_core/state.h"
#include "platform/platform.h"

namespace vyr3a_test {

// Fills caller-owned AE and AWB records with plain field writes, and puts the platform's logging
// and debug properties into a quiet, default state. The accessors turn a camera index into a
// reference inside the record, so what is written through it lands in the caller's own scene.
// Pointers are stored as given, so the tables and buffers behind them must outlive the record's
// use.
const char* const kAeDebugProperties[8] = {"debug.sync2a.enable",     "debug.sync2a.dumptable", "debug.sync2a.dumpstat",
                                           "debug.sync2a.forceae",    "debug.sync2a.mode",      "debug.sync2a.evdiff",
                                           "debug.sync2a.regression", "debug.sync2a.forceexp"};
// A const array has internal linkage by default; the extern declaration in the header is what lets
// other sources link to it, so the two sizes must agree.
const char* const kAwbDebugProperties[2] = {"debug.sync2a.forceawb", "debug.sync2a.awbmode"};

// Any c other than 0 picks the sub camera.
SYNC_AE_CAM_INIT_STRUCT& ae_cam_init(SYNC_AE_INIT_INFO_STRUCT& init, int c) {
    return c == 0 ? init.rMainCam : init.rSubCam;
}
SYNC_AE_INPUT_INFO_STRUCT& ae_channel(SYNC_AE_INPUT_STRUCT& in, int c) { return c == 0 ? in.main_ch : in.sub_ch; }
SYNC_AE_OUTPUT_INFO_STRUCT& ae_result(SYNC_AE_OUTPUT_STRUCT& out, int c) { return c == 0 ? out.main_ch : out.sub_ch; }

// The maximum comes before the minimum, and both are int32_t, so swapped arguments still compile.
void set_pline(SYNC_AE_PLINE_INFO_STRUCT& p, strEvSetting* table, uint32_t n, int32_t max_bv, int32_t min_bv) {
    p.u4IndexNum = n;
    p.i4MaxBV = max_bv;
    p.i4MinBV = min_bv;
    p.pEvSetting = table;
}

void wire_ae_channel(SYNC_AE_INPUT_INFO_STRUCT& ch, SYNC_AE_PLINE_INFO_STRUCT* pline, void* stats, uint32_t line,
                     SYNC_AE_NVRAM_STRUCT* nvram) {
    ch.pPlineInfo = pline;
    ch.rAaoBuf.pAaoBuf = stats;
    ch.rAaoBuf.u4LineSize = line;
    ch.pAeNvram = nvram;
}

void set_rgb_to_y(SYNC_AE_CAM_INIT_STRUCT& c, uint32_t r, uint32_t g, uint32_t b) {
    c.u4RGB2YCoef[0] = r;
    c.u4RGB2YCoef[1] = g;
    c.u4RGB2YCoef[2] = b;
}

SYNC_AWB_CAM_INFO_STRUCT& awb_cam(SYNC_AWB_INPUT_INFO_STRUCT& in, int c) { return c == 0 ? in.rMainCam : in.rMain2Cam; }

void set_blend_thresholds(SYNC_AWB_INIT_INFO_STRUCT& init, int32_t p0, int32_t green, int32_t share, int32_t diff) {
    init.BlendTh[0] = p0;
    init.BlendTh[1] = green;
    init.BlendTh[2] = share;
    init.BlendTh[3] = diff;
}

uint32_t& prefer_word(SYNC_AWB_PREFER_TUNING_STRUCT& t, uint32_t k) { return SyncAwbPreferFlat(t, k); }

void set_awb_grid(SYNC_AWB_CAM_INFO_STRUCT& c, uint32_t nx, uint32_t ny, void* child) {
    c.u4ParentBlkNumX = nx;
    c.u4ParentBlkNumY = ny;
    c.pAaoBuf = child;
}

// The arrays are indexed row first: x = 3, y = 1 writes element [1][3]. Both must lie within the
// record's fixed arrays.
void set_parent_block(SYNC_AWB_CAM_INFO_STRUCT& c, uint32_t x, uint32_t y, int32_t r, int32_t g, int32_t b,
                      int32_t count, int32_t mode) {
    c.i4ParentBlkR[y][x] = r;
    c.i4ParentBlkG[y][x] = g;
    c.i4ParentBlkB[y][x] = b;
    c.i4ParentBlkCount[y][x] = count;
    c.i4ParentBlkLightMode[y][x] = mode;
}

namespace {
void discard(void*, const char*, const char*) {}
}  // namespace

// The sink ignores its arguments, so no user pointer is needed.
void discard_logs() { vyr3a::platform::set_log_sink(discard, nullptr); }

void clear_debug_properties() {
    // A null value unsets the property rather than storing a text.
    for (const char* k : kAeDebugProperties) vyr3a::platform::set_property(k, nullptr);
    for (const char* k : kAwbDebugProperties) vyr3a::platform::set_property(k, nullptr);
}

}  // namespace vyr3a_test
