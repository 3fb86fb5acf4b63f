// Test builders for the AE half: a two-camera rig owning everything the framework's records
// point to (NVRAM, P-line records and tables, statistics buffers), with valid defaults so a
// test states only what it changes, plus helpers to reset the AE core's module state.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ae_core/exposure.h"
#include "ae_core/state.h"
#include "builders/record_builders.h"
#include "support/log_capture.h"
#include "vyr3a/ae_records.h"

namespace vyr3a_test {

// Every AE property, cleared (empty reads as its default) for the lifetime of the object.
inline std::vector<std::pair<std::string, std::string>> cleared_ae_properties() {
    std::vector<std::pair<std::string, std::string>> props;
    for (const char* k : kAeDebugProperties) props.emplace_back(k, "");
    return props;
}

// Entry i of camera c's default table: exposure rises with the index, gains stay in range,
// and the opaque bytes identify the entry.
inline strEvSetting default_entry(int c, int i) {
    strEvSetting e{};
    e.u4Eposuretime = static_cast<u32>(1000 + 100 * i + 7 * c);
    e.u4AfeGain = static_cast<u32>(1024 + 16 * i);
    e.u4IspGain = static_cast<u32>(1024 + 8 * i);
    e.reserved_at_12[0] = static_cast<u8>(c);
    e.reserved_at_12[1] = static_cast<u8>(i);
    e.reserved_at_12[2] = 0xAB;
    e.reserved_at_12[3] = 0xCD;
    return e;
}

inline strEvSetting ev(u32 exp, u32 afe, u32 isp) {
    strEvSetting e{};
    e.u4Eposuretime = exp;
    e.u4AfeGain = afe;
    e.u4IspGain = isp;
    return e;
}

struct Rig {
    static constexpr int kMaxEntries = 256;
    static constexpr u32 kLine = 480;  // bytes per statistics row

    SYNC_AE_NVRAM_STRUCT nvram[2]{};
    SYNC_AE_PLINE_INFO_STRUCT pline[2]{};
    strEvSetting table[2][kMaxEntries]{};
    std::vector<u8> aao[2];
    SYNC_AE_INPUT_INFO_STRUCT in[2]{};
    SYNC_AE_OUTPUT_INFO_STRUCT out[2]{};
    VYR_AE_INIT_STRUCT init{};

    Rig() {
        for (int c = 0; c < 2; ++c) {
            nvram[c].u4MinAfeGain = 1024;
            nvram[c].u4MaxAfeGain = 8192;
            nvram[c].u4IsoAt1x = 100;
            set_entries(c, 100);
            pline[c].i4MaxBV = 100;
            pline[c].i4MinBV = -50;
            pline[c].pEvSetting = table[c];
            aao[c].assign(kLine * 90, 0);
            in[c].Input.rEvSetting = table[c][40];
            in[c].Input.i4PlineIdx = 40;
            in[c].Input.u4CWValue = 100;
            in[c].Input.i4Bv = 50 + c;
            in[c].u4SyncGain = 1024;
            wire_ae_channel(in[c], &pline[c], aao[c].data(), kLine, &nvram[c]);
        }
        init.u4CamNum = 2;
        init.bEnRegression = 0;
        init.u4SyncPolicy = 0;
        for (int t = 0; t < 2; ++t)
            for (int k = 0; k < 30; ++k) init.i4NoiseRatio[t][k] = 1000 * (t + 1) + k;
        for (int c = 0; c < 2; ++c) {
            SYNC_AE_CAM_INIT_STRUCT& cam = c == 0 ? init.rMainCam : init.rSubCam;
            cam.pAeNvram = &nvram[c];
            for (int k = 0; k < 3; ++k) {
                cam.u4CalMeasured[k] = 100;
                cam.u4CalReference[k] = 100;
            }
            set_rgb_to_y(cam, 2990, 5870, 1140);
        }
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Camera c's table gets n default entries (n <= kMaxEntries).
    void set_entries(int c, int n) {
        for (int i = 0; i < kMaxEntries; ++i) table[c][i] = default_entry(c, i);
        pline[c].u4IndexNum = static_cast<u32>(n);
    }
    void fill_table(int c, int n, strEvSetting e) {
        for (int i = 0; i < n; ++i) table[c][i] = e;
        pline[c].u4IndexNum = static_cast<u32>(n);
    }
    // Statistics of camera c: every block (r, g, b).
    void fill_aao(int c, u8 r, u8 g, u8 b) {
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x) {
                u8* p = aao[c].data() + y * kLine + 4 * x;
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
    }
};

// Puts the AE core into the state it has right after loading (caches at 255, all else zero).
inline void reset_ae_core() {
    std::memset(&m_vyrAE, 0, sizeof m_vyrAE);
    std::memset(&gVyr_ae_init_info, 0, sizeof gVyr_ae_init_info);
    std::memset(m_pNVRAMS, 0, sizeof m_pNVRAMS);
    std::memset(m_AE_Output, 0, sizeof m_AE_Output);
    std::memset(m_AE_SyncGain, 0, sizeof m_AE_SyncGain);
    bDbgSyncAe = 0;
    std::memset(gSyncPlineTbl, 0, sizeof gSyncPlineTbl);
    for (int d = 0; d < kSyncPlineCams; ++d) {
        gLastPlineSyncMode[d] = 255;
        gLastPlineEvDiff[d] = 255;
    }
}

inline bool same_entry(const strEvSetting& a, const strEvSetting& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace vyr3a_test
