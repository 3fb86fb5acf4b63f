// Deterministic, in-contract frame material for the reliability programs (identity
// transcript, two-thread run, allocation count, buffer-lifetime test): one object per half
// owns every record and buffer a frame points to, so a run allocates nothing after set-up.
#pragma once

#include <cstdint>
#include <cstring>

#include "exact/short_types.h"
#include "tests/builders/record_builders.h"
#include "vyr3a/ae_records.h"
#include "vyr3a/awb_records.h"

namespace vyr3a_rel {

// The scenes' generator: xorshift32, a seed of 0 replaced by a fixed non-zero state.
class Rng : public vyr3a_test::Xorshift32 {
public:
    explicit Rng(uint32_t seed) : Xorshift32(seed ? seed : 0x9e3779b9u) {}
};

constexpr uint32_t kAeLineSize = 480;  // 120 blocks of 4 bytes
constexpr uint32_t kAeStatBytes = kAeLineSize * 90;

// One AE camera as the framework holds it.
struct AeCamera {
    SYNC_AE_NVRAM_STRUCT nvram;
    SYNC_AE_PLINE_INFO_STRUCT pline;
    strEvSetting table[200];
    uint8_t stats[kAeStatBytes];
};

// Everything an AE initialisation and frame point to.
struct AeScene {
    AeCamera cam[2];
    SYNC_AE_INIT_INFO_STRUCT init;
    SYNC_AE_INPUT_STRUCT in;
    SYNC_AE_OUTPUT_STRUCT out;
};

struct AeVariant {
    uint32_t entries[2] = {150, 120};  // P-line sizes, 1..200
    uint32_t syncPolicy = 1;
    uint8_t regression = 1;
    uint32_t fixedSyncGain = 0;
    uint32_t subType = 0;  // 0 Bayer, 1 mono
    bool calibrated = true;
};

// Fills the cameras, the P-line tables, the NVRAM records and the initialisation record.
void make_ae_scene(AeScene& s, const AeVariant& v, uint32_t seed);
// Fills the per-frame input for frame `frame` (statistics, AE results, window geometry).
void make_ae_frame(AeScene& s, SYNC_AE_MODE_SELECTION mode, uint32_t frame, uint32_t seed);

// One AWB camera's child-block statistics: (5 * 24) x (5 * 18) blocks of four u16.
constexpr uint32_t kAwbChildCount = 120 * 90;
struct AwbChildStats {
    uint16_t v[kAwbChildCount * 4];
};

struct AwbScene {
    SYNC_AWB_INIT_INFO_STRUCT init;
    SYNC_AWB_INPUT_INFO_STRUCT in;
    SYNC_AWB_OUTPUT_INFO_STRUCT out;
    AwbChildStats child[2];
};

struct AwbVariant {
    uint32_t syncMode = 2;
    uint32_t gridX = 24, gridY = 18;  // parent grid of both cameras
    uint32_t fixMapRatio = 0;
    uint32_t fovRatio = 40;
    bool smooth = true;
    bool considerCcm = true;
};

void make_awb_scene(AwbScene& s, const AwbVariant& v, uint32_t seed);
void make_awb_frame(AwbScene& s, const AwbVariant& v, uint32_t frame, uint32_t seed);

}  // namespace vyr3a_rel
