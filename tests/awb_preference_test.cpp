// Light-level preference weighting: the three LV ranges with their inclusive thresholds, the
// truncating interpolation, per-entry pairs, a pair whose bright factor is below its low-light
// one, and the log lines.
#include <gtest/gtest.h>

#include "awb_core/preference.h"
#include "support/awb_input.h"
#include "support/log_capture.h"

namespace {

// These tests call the weighting directly, so the fixture sets the globals that a pass would
// otherwise prepare.
class AwbPreference : public ::testing::Test {
protected:
    void SetUp() override {
        vyr3a_test::ResetAwbState();
        vyr3a_test::SetAllPrefer(base, 512);
        for (auto& p : gSyncWBPreferParam_lv.rLvPrefer) p = SYNC_AWB_LV_PREFER_PAIR_T{512, 1024};
        glv_th_low = 50;
        glv_th_high = 150;
        // The range must equal the high threshold minus the low one; the weighting takes it as
        // given for its divisor.
        gprefer_lv_range = 100;
    }
    u32 Run(i32 lv, u32 k = 0) {
        // The light value goes in through a global, so it has to be set before the call.
        gmain_curr_lv = lv;
        // The fill would expose an entry that the weighting skips.
        std::memset(&out, 0xAB, sizeof(out));
        Calculate_SyncWB_weight_baseLV(base, out);
        return SyncAwbPreferFlat(out, k);
    }
    SYNC_AWB_PREFER_TUNING_STRUCT base{};
    SYNC_AWB_PREFER_TUNING_STRUCT out{};
};

TEST_F(AwbPreference, RangesAndInterpolation) {
    struct Case {
        i32 lv;
        u32 factor;
    };
    for (const Case& c : {Case{-1000, 512}, Case{50, 512}, Case{51, 517}, Case{100, 768}, Case{101, 773},
                          Case{149, 1018}, Case{150, 1024}, Case{100000, 1024}}) {
        // Between the thresholds the factor is 512 + 512 * (lv - 50) / 100. For 101 that is 512 +
        // 261 = 773, with 261.12 truncated.
        for (u32 k = 0; k < 21; ++k) EXPECT_EQ(Run(c.lv, k), c.factor) << "lv " << c.lv << " entry " << k;
    }
}

TEST_F(AwbPreference, UnitPairsKeepTheBaseTable) {
    for (auto& p : gSyncWBPreferParam_lv.rLvPrefer) p = SYNC_AWB_LV_PREFER_PAIR_T{512, 512};
    for (u32 k = 0; k < 21; ++k) SyncAwbPreferFlat(base, k) = 400 + 10 * k;
    // The values cover both end ranges, the low and high thresholds themselves, and the
    // interpolated middle.
    for (i32 lv : {0, 50, 99, 150, 200}) {
        Run(lv);
        for (u32 k = 0; k < 21; ++k) EXPECT_EQ(SyncAwbPreferFlat(out, k), 400 + 10 * k) << lv;
    }
}

TEST_F(AwbPreference, EveryEntryUsesItsOwnPair) {
    for (u32 k = 0; k < 21; ++k) gSyncWBPreferParam_lv.rLvPrefer[k] = SYNC_AWB_LV_PREFER_PAIR_T{256 + k, 1024 + k};
    // A base of 1024 doubles the pair's factor: 1024 * 276 / 512 = 552.
    SyncAwbPreferFlat(base, 20) = 1024;
    Run(0);
    EXPECT_EQ(SyncAwbPreferFlat(out, 3), 259u * 512 / 512);
    EXPECT_EQ(SyncAwbPreferFlat(out, 20), 2u * 276);
    Run(200);
    EXPECT_EQ(SyncAwbPreferFlat(out, 7), 1031u);
    Run(100);  // f = lo + (hi - lo) * 50 / 100
    // The pair for entry 5 is 261 and 1029, so the factor is 261 + 384 = 645.
    EXPECT_EQ(SyncAwbPreferFlat(out, 5), (512u * (261 + (768 * 50) / 100)) >> 9);
}

TEST_F(AwbPreference, DecreasingPairInterpolatesDownwards) {
    gSyncWBPreferParam_lv.rLvPrefer[4] = SYNC_AWB_LV_PREFER_PAIR_T{1024, 512};
    EXPECT_EQ(Run(50, 4), 1024u);
    EXPECT_EQ(Run(100, 4), 768u);
    // The step is -512 * 51 / 100 = -261.12, truncated towards zero to -261, which gives 763;
    // rounding down would give 762. The difference has to be signed, as an unsigned one would
    // wrap.
    EXPECT_EQ(Run(101, 4), 763u);
    EXPECT_EQ(Run(150, 4), 512u);
}

TEST_F(AwbPreference, SignedProductsOutsideTheMiddleRange) {
    SyncAwbPreferFlat(base, 0) = 0x80000000u;  // read as a negative factor in the signed ranges
    gSyncWBPreferParam_lv.rLvPrefer[0] = SYNC_AWB_LV_PREFER_PAIR_T{1, 1};
    // -2147483648 * 1 / 512 = -4194304; unsigned arithmetic would give the positive value.
    EXPECT_EQ(Run(0, 0), static_cast<u32>(-4194304));
}

TEST_F(AwbPreference, LogLines) {
    // Each entry has its own pair, so a channel or light source in the wrong place changes the
    // text.
    for (u32 k = 0; k < 21; ++k) gSyncWBPreferParam_lv.rLvPrefer[k] = SYNC_AWB_LV_PREFER_PAIR_T{500 + k, 600 + k};
    {
        vyr3a_test::LogCapture log;
        Run(101);
        EXPECT_TRUE(log.lines().empty());
    }
    vyr3a_test::LogCapture log;
    // The switch is set directly because no pass runs here to read the property.
    bDbgSyncAwb = 1;
    Run(40);
    const std::vector<std::string> expected = {
        "Current LV differ from LV_TH_LOW: -10",
        "[Calculate_SyncWB_weight_baseLV] Tungsten_prefer apply LV Gain: 500 501 502 LV prefer:R 500 600 G 501 601 B 502 602 ",
        "[Calculate_SyncWB_weight_baseLV] WarmFL_prefer apply LV Gain: 503 504 505 LV prefer:R 503 603 G 504 604 B 505 605 ",
        "[Calculate_SyncWB_weight_baseLV] FL_prefer apply LV Gain: 506 507 508 LV prefer:R 506 606 G 507 607 B 508 608 ",
        "[Calculate_SyncWB_weight_baseLV] CWF_prefer apply LV Gain: 509 510 511 LV prefer:R 509 609 G 510 610 B 511 611 ",
        "[Calculate_SyncWB_weight_baseLV] Day_prefer apply LV Gain: 512 513 514 LV prefer:R 512 612 G 513 613 B 514 614 ",
        "[Calculate_SyncWB_weight_baseLV] Shade_prefer apply LV Gain: 515 516 517 LV prefer:R 515 615 G 516 616 B 517 617 ",
        "[Calculate_SyncWB_weight_baseLV] DayFL_prefer apply LV Gain: 518 519 520 LV prefer:R 518 618 G 519 619 B 520 620 ",
    };
    EXPECT_EQ(log.messages("VYRSyncAwbCore"), expected);
}

}  // namespace
