// Light-level preference weighting: at or below the low LV threshold each preference factor is
// scaled by its low-light factor, at or above the high threshold by its bright-light factor, and
// in between by a factor interpolated linearly between the two.
#include "awb_core/preference.h"

#include "awb_core/state.h"
#include "exact/exact.h"
#include "platform/platform.h"
#include "vyr3a/awb_records.h"

namespace {

const char* const kTag = kAwbCoreTag;
constexpr int kSources = 7;

const char* const kLines[kSources] = {
    "[%s] Tungsten_prefer apply LV Gain: %d %d %d LV prefer:R %d %d G %d %d B %d %d ",
    "[%s] WarmFL_prefer apply LV Gain: %d %d %d LV prefer:R %d %d G %d %d B %d %d ",
    "[%s] FL_prefer apply LV Gain: %d %d %d LV prefer:R %d %d G %d %d B %d %d ",
    "[%s] CWF_prefer apply LV Gain: %d %d %d LV prefer:R %d %d G %d %d B %d %d ",
    "[%s] Day_prefer apply LV Gain: %d %d %d LV prefer:R %d %d G %d %d B %d %d ",
    "[%s] Shade_prefer apply LV Gain: %d %d %d LV prefer:R %d %d G %d %d B %d %d ",
    "[%s] DayFL_prefer apply LV Gain: %d %d %d LV prefer:R %d %d G %d %d B %d %d ",
};

enum class Range { kBright, kDark, kMiddle };

// Factor between the thresholds. A pair whose bright factor lies below its low-light factor
// interpolates downwards with the same arithmetic, so the middle range joins lo to hi either way.
u32 interpolate(u32 lo, u32 hi, u32 d, u32 range) {
    if (hi >= lo) return lo + ex::udiv(ex::umul(hi - lo, d), range);
    return lo - ex::udiv(ex::umul(lo - hi, d), range);
}

}  // namespace

void Calculate_SyncWB_weight_baseLV(SYNC_AWB_PREFER_TUNING_STRUCT& rBase, SYNC_AWB_PREFER_TUNING_STRUCT& rOut) {
    const i32 d = ex::sub(gmain_curr_lv, glv_th_low);
    if (bDbgSyncAwb) VYR_LOG(kTag, "Current LV differ from LV_TH_LOW: %d", d);

    Range range = Range::kMiddle;
    if (gmain_curr_lv >= glv_th_high) {
        range = Range::kBright;
    } else if (gmain_curr_lv <= glv_th_low) {
        range = Range::kDark;
    }

    for (int k = 0; k < 3 * kSources; ++k) {
        const u32 b = SyncAwbPreferFlat(rBase, ex::u32(k));
        const u32 lo = gSyncWBPreferParam_lv.rLvPrefer[k].u4LowLV;
        const u32 hi = gSyncWBPreferParam_lv.rLvPrefer[k].u4HighLV;
        u32 out;
        switch (range) {
            case Range::kBright: out = ex::u32(ex::div(ex::mul(ex::s32(b), ex::s32(hi)), 512)); break;
            case Range::kDark: out = ex::u32(ex::div(ex::mul(ex::s32(b), ex::s32(lo)), 512)); break;
            default: out = ex::umul(b, interpolate(lo, hi, ex::u32(d), ex::u32(gprefer_lv_range))) >> 9; break;
        }
        SyncAwbPreferFlat(rOut, ex::u32(k)) = out;
    }

    if (bDbgSyncAwb) {
        for (int i = 0; i < kSources; ++i) {
            SYNC_AWB_PREFER_GAIN_T& g = SyncAwbPreferSource(rOut, ex::u32(i));
            const SYNC_AWB_LV_PREFER_PAIR_T* p = &gSyncWBPreferParam_lv.rLvPrefer[3 * i];
            vyr3a::platform::log(kTag, kLines[i], "Calculate_SyncWB_weight_baseLV", g.u4R, g.u4G, g.u4B, p[0].u4LowLV,
                                 p[0].u4HighLV, p[1].u4LowLV, p[1].u4HighLV, p[2].u4LowLV, p[2].u4HighLV);
        }
    }
}
