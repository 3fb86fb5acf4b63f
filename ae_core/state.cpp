// AE core state and its initialisation: stores the core-ordered initialisation record,
// reads the AE debug properties, and turns the two cameras' colour calibration into the
// calibration offset between them in tenths of an EV.
#include "ae_core/state.h"

#include <cstring>

#include "exact/exact.h"
#include "platform/platform.h"

// Holds the globals the per-frame pass works from and fills them once at start-up. VyrAECoreInit
// has to run before the first frame: it clears the state, copies the caller's record and reduces
// the colour calibration to i4CalOffset, which GetAeSyncSetting adds to every EV difference.
// GetAeSyncDebugConfig is shared, called here and again by each pass, so the switches can change
// while running.
VYR_AE_CORE_STATE_STRUCT m_vyrAE;
// A plain byte copy of the caller's record: pointers inside it, such as pAeNvram, still refer to
// the caller's memory.
VYR_AE_INIT_STRUCT gVyr_ae_init_info;
// Set from the initialisation record, then pointed at each frame's input by VyrAECoreMain; only
// entries 0 and 1 are filled there.
SYNC_AE_NVRAM_STRUCT* m_pNVRAMS[4];
SYNC_AE_CAM_RESULT_STRUCT m_AE_Output[4];
u32 m_AE_SyncGain[4];
// Beyond logging, a nonzero value makes the luminance average take the plain loop, which also
// yields the channel sums for the log.
u32 bDbgSyncAe;

// 512 * 2^(i/10), rounded to the nearest integer.
const u32 gEvTbl[kEvTblSize] = {
    512,   549,   588,   630,   676,   724,   776,   832,   891,   955,   1024,  1097,  1176,  1261,  1351,  1448,
    1552,  1663,  1783,  1911,  2048,  2195,  2353,  2521,  2702,  2896,  3104,  3327,  3566,  3822,  4096,  4390,
    4705,  5043,  5405,  5793,  6208,  6654,  7132,  7643,  8192,  8780,  9410,  10086, 10809, 11585, 12417, 13308,
    14263, 15287, 16384, 17560, 18820, 20171, 21619, 23170, 24834, 26616, 28526, 30574, 32768,
};

namespace {

constexpr const char* kTag = "VYRSyncAeCore";

// Per-channel gain of one camera, 512 = 1.0x; neutral unless all six calibration values are set.
void camera_cal_gain(const SYNC_AE_CAM_INIT_STRUCT& cam, i32 gain[3]) {
    // One missing value neutralises all three channels, which avoids a partly corrected colour
    // balance and keeps a zero reference from becoming a divisor. Measured 300 against reference
    // 256 gives 300 * 512 / 256 = 600, about 1.17x.
    bool complete = true;
    for (int c = 0; c < 3; ++c) {
        if (cam.u4CalMeasured[c] == 0 || cam.u4CalReference[c] == 0) complete = false;
    }
    for (int c = 0; c < 3; ++c) {
        gain[c] = complete ? ex::div(ex::mul(ex::s32(cam.u4CalMeasured[c]), 512), ex::s32(cam.u4CalReference[c])) : 512;
    }
}

}  // namespace

void GetAeSyncDebugConfig() {
    // The values are picked up below by position, so a row added or moved here must be matched
    // there.
    vyr3a::platform::PropertyRead r[] = {
        {"debug.sync2a.enable", "0", 0},     {"debug.sync2a.dumptable", "0", 0}, {"debug.sync2a.dumpstat", "0", 0},
        {"debug.sync2a.forceae", "0", 0},    {"debug.sync2a.mode", "0", 0},      {"debug.sync2a.evdiff", "0", 0},
        {"debug.sync2a.regression", "1", 0}, {"debug.sync2a.forceexp", "0", 0},
    };
    vyr3a::platform::property_ints(r, static_cast<int>(sizeof r / sizeof r[0]));
    bDbgSyncAe = ex::u32(r[0].value);
    m_vyrAE.u4DumpTable = ex::u32(r[1].value);
    m_vyrAE.u4DumpStat = ex::u32(r[2].value);
    // Mode, EV difference and regression switch take effect only while this is nonzero; the forced
    // exposure time works independently of it.
    m_vyrAE.u4ForceAe = ex::u32(r[3].value);
    m_vyrAE.i4ForceMode = r[4].value;
    m_vyrAE.i4ForceEvDiff = r[5].value;
    m_vyrAE.u4RegrEn = ex::u32(r[6].value);
    m_vyrAE.u4ForceExp = ex::u32(r[7].value);
}

int VyrAECoreInit(VYR_AE_INIT_STRUCT* pInit) {
    VYR_LOG(kTag, "[%s] Enter VyrAECoreInit\n", "VyrAECoreInit");
    // Clearing must precede GetAeSyncDebugConfig, which stores its switches in this record. It
    // also provides the zero that i4CalOffset keeps when the search below finds no entry.
    std::memset(&m_vyrAE, 0, sizeof m_vyrAE);
    std::memcpy(&gVyr_ae_init_info, pInit, sizeof gVyr_ae_init_info);
    GetAeSyncDebugConfig();

    const VYR_AE_INIT_STRUCT& init = gVyr_ae_init_info;
    m_pNVRAMS[0] = init.rMainCam.pAeNvram;
    m_pNVRAMS[1] = init.rSubCam.pAeNvram;

    i32 mainGain[3];
    i32 subGain[3];
    camera_cal_gain(init.rMainCam, mainGain);
    camera_cal_gain(init.rSubCam, subGain);
    // Second camera relative to main, 4096 = 1.0x: gains 600 and 512 give 600 * 4096 / 512 = 4800.
    for (int c = 0; c < 3; ++c) m_vyrAE.i4CalGain[c] = ex::div(ex::mul(subGain[c], 4096), mainGain[c]);

    const i32 w0 = ex::s32(init.rMainCam.u4RGB2YCoef[0]);
    const i32 w1 = ex::s32(init.rMainCam.u4RGB2YCoef[1]);
    const i32 w2 = ex::s32(init.rMainCam.u4RGB2YCoef[2]);
    const i32 weighted = ex::add(ex::add(ex::mul(m_vyrAE.i4CalGain[0], w0), ex::mul(m_vyrAE.i4CalGain[1], w1)),
                                 ex::mul(m_vyrAE.i4CalGain[2], w2));
    // Dividing by the sum of the weights makes their scale irrelevant: three channel gains of 4096
    // give 4096.
    m_vyrAE.i4YGain = ex::div(weighted, ex::add(ex::add(w0, w1), w2));

    // The last entry (index 60) is deliberately not searched: a gain above entry 59 keeps 0.
    for (int i = 0; i < kEvTblSize - 1; ++i) {
        // The first entry not below the gain is taken, which rounds up to the next tenth of an EV.
        // A gain of 4800 passes 4705 and stops at 5043, index 33, for an offset of +3; 4096 stops
        // at index 30, for 0. Gains of 512 or less give -30.
        if (gEvTbl[i] >= ex::u32(m_vyrAE.i4YGain)) {
            m_vyrAE.i4CalOffset = i - 30;
            break;
        }
    }
    // GetAeSyncSetting adds this only when regression is on, so at zero the switch leaves the EV
    // difference unchanged.
    m_vyrAE.i4RegrOffset = 0;

    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] CamType Main %d  Sub %d", "VyrAECoreInit", ex::s32(init.rMainCam.u4CamType),
                ex::s32(init.rSubCam.u4CamType));
        VYR_LOG(kTag, "[%s] DumpStat %d  DumpTable %d  Force %d  ForceMode %d  EvDiff %d  RegrEn %d", "VyrAECoreInit",
                ex::s32(m_vyrAE.u4DumpStat), ex::s32(m_vyrAE.u4DumpTable), ex::s32(m_vyrAE.u4ForceAe),
                m_vyrAE.i4ForceMode, m_vyrAE.i4ForceEvDiff, ex::s32(m_vyrAE.u4RegrEn));
        VYR_LOG(kTag, "[%s] Main %d %d %d  Sub %d %d %d  CalGain %d %d %d", "VyrAECoreInit", mainGain[0], mainGain[1],
                mainGain[2], subGain[0], subGain[1], subGain[2], m_vyrAE.i4CalGain[0], m_vyrAE.i4CalGain[1],
                m_vyrAE.i4CalGain[2]);
        VYR_LOG(kTag, "[%s] RGB2YCoef %d %d %d  YGain  %d  CalOffset %d  RegrOffset %d", "VyrAECoreInit", w0, w1, w2,
                m_vyrAE.i4YGain, m_vyrAE.i4CalOffset, m_vyrAE.i4RegrOffset);
        VYR_LOG(kTag, "[%s] Leave VyrAECoreInit!\n", "VyrAECoreInit");
    }
    return 0;
}
