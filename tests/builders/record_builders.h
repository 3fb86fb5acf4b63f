// Record builders shared by the benchmarks, the fuzz targets and the reliability programs:
// the deterministic generators their scenes draw from, the statistics-window layout, the
// P-line record, the camera-by-index accessors and the pointer wiring of one camera's records,
// the AWB thresholds, preference words and blocks, and the quiet platform set-up. Each builder
// sets only the fields it names, so every caller keeps the values (and the bytes) of its own
// scene.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vyr3a/ae_records.h"
#include "vyr3a/awb_records.h"

namespace vyr3a_test {

// ---- deterministic generators (the same sequence on every architecture) ----

// xorshift32 (13, 17, 5) from a non-zero state.
class Xorshift32 {
public:
    explicit Xorshift32(uint32_t state) : s_(state) {}
    uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    // Uniform in [lo, hi] (inclusive), for small ranges.
    int32_t range(int32_t lo, int32_t hi) {
        return lo + static_cast<int32_t>(next() % static_cast<uint32_t>(hi - lo + 1));
    }

private:
    uint32_t s_;
};

// Linear congruential generator (1664525, 1013904223), its top 24 bits.
struct Lcg {
    uint32_t s;
    uint32_t next() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    // A value within +-pct percent of v.
    int jitter(int v, int pct) { return v + (v * (static_cast<int>(next() % (2 * pct + 1)) - pct)) / 100; }
};

// ---- statistics windows (the AE and AWB configuration records share their field names) ----

struct AaoLayout {
    uint32_t width, height, offset_x, offset_y, block_w, block_h, blocks_x, blocks_y;
};

template <typename Cfg>
void set_aao_config(Cfg& c, const AaoLayout& l) {
    c.u4Width = l.width;
    c.u4Height = l.height;
    c.u4OffsetX = l.offset_x;
    c.u4OffsetY = l.offset_y;
    c.u4BlockWidth = l.block_w;
    c.u4BlockHeight = l.block_h;
    c.u4BlockNumX = l.blocks_x;
    c.u4BlockNumY = l.blocks_y;
}

// Both cameras' windows the same, and the projective matrix `scale` times the identity.
template <typename Trans>
void set_same_windows(Trans& t, const AaoLayout& l, int32_t scale) {
    set_aao_config(t.rMainAaoCfg, l);
    set_aao_config(t.rMain2AaoCfg, l);
    t.M11 = scale;
    t.M22 = scale;
    t.M33 = scale;
}

// ---- AE ----

// The debug properties the AE half reads.
extern const char* const kAeDebugProperties[8];

// Camera c (0 main, 1 the other) of the initialisation record, of the per-frame input and of
// the output.
SYNC_AE_CAM_INIT_STRUCT& ae_cam_init(SYNC_AE_INIT_INFO_STRUCT& init, int c);
SYNC_AE_INPUT_INFO_STRUCT& ae_channel(SYNC_AE_INPUT_STRUCT& in, int c);
SYNC_AE_OUTPUT_INFO_STRUCT& ae_result(SYNC_AE_OUTPUT_STRUCT& out, int c);

// The P-line record: `n` entries of `table`, the brightness range [min_bv, max_bv].
void set_pline(SYNC_AE_PLINE_INFO_STRUCT& p, strEvSetting* table, uint32_t n, int32_t max_bv, int32_t min_bv);

// What one input channel points to: its P-line, statistics (rows of `line` bytes) and NVRAM.
void wire_ae_channel(SYNC_AE_INPUT_INFO_STRUCT& ch, SYNC_AE_PLINE_INFO_STRUCT* pline, void* stats, uint32_t line,
                     SYNC_AE_NVRAM_STRUCT* nvram);

// The luminance weights of one camera (r, g, b).
void set_rgb_to_y(SYNC_AE_CAM_INIT_STRUCT& c, uint32_t r, uint32_t g, uint32_t b);

// ---- AWB ----

// The debug properties the AWB half reads.
extern const char* const kAwbDebugProperties[2];

// Camera c (0 main, 1 main2) of the per-frame input.
SYNC_AWB_CAM_INFO_STRUCT& awb_cam(SYNC_AWB_INPUT_INFO_STRUCT& in, int c);

// The four blending thresholds (light-mode P0, green level, block share in %, count difference).
void set_blend_thresholds(SYNC_AWB_INIT_INFO_STRUCT& init, int32_t p0, int32_t green, int32_t share, int32_t diff);

// Word k (0..20) of the preference tuning: light source k / 3, channel k % 3 (R, G, B).
uint32_t& prefer_word(SYNC_AWB_PREFER_TUNING_STRUCT& t, uint32_t k);

// A camera's parent grid and the child-block buffer it points to.
void set_awb_grid(SYNC_AWB_CAM_INFO_STRUCT& c, uint32_t nx, uint32_t ny, void* child);

// Parent block [y][x]: channel sums, count of child blocks and light mode.
void set_parent_block(SYNC_AWB_CAM_INFO_STRUCT& c, uint32_t x, uint32_t y, int32_t r, int32_t g, int32_t b,
                      int32_t count, int32_t mode);

// Child block k of a buffer of four u16 per block (R, G, B, a fourth value).
inline void set_child_block(uint16_t* buf, size_t k, uint16_t r, uint16_t g, uint16_t b, uint16_t fourth) {
    buf[4 * k + 0] = r;
    buf[4 * k + 1] = g;
    buf[4 * k + 2] = b;
    buf[4 * k + 3] = fourth;
}

// ---- platform ----

// Every log line goes to a sink that discards it (it is still formatted).
void discard_logs();
// Every debug property of both halves unset (each reads as its default).
void clear_debug_properties();

}  // namespace vyr3a_test
