// AE core state: the EV table, the calibration offset derived at initialisation, the debug
// properties and what a re-initialisation resets.
#include <gtest/gtest.h>

#include <cmath>

#include "ae_core/exposure.h"
#include "ae_core/state.h"
#include "support/ae_rig.h"
#include "support/log_capture.h"

namespace {

using vyr3a_test::LogCapture;
using vyr3a_test::Rig;
using vyr3a_test::ScopedProperties;

// The table has ten steps per doubling, starting from 512 at index 0, so index 30 holds 4096, the
// value calibration treats as a gain of one. Entry 29 is 512 * 2^2.9 = 3821.7 and is stored as
// 3822, so values are rounded, not truncated.
TEST(AeStateEvTable, HoldsTheRoundedPowersOfTwo) {
    for (int i = 0; i < kEvTblSize; ++i) {
        EXPECT_EQ(gEvTbl[i], static_cast<u32>(std::llround(512.0 * std::pow(2.0, i / 10.0)))) << i;
    }
    // Literal values keep this check independent of pow. They cluster around index 30, where the
    // calibration offset is 0, and at 59, the last entry the calibration search can settle on.
    struct {
        int i;
        u32 v;
    } examples[] = {{0, 512}, {1, 549}, {10, 1024}, {29, 3822}, {30, 4096}, {31, 4390}, {59, 30574}, {60, 32768}};
    for (auto e : examples) EXPECT_EQ(gEvTbl[e.i], e.v) << e.i;
}

// A channel's gain is measured * 512 / reference, and i4CalGain is the sub gain * 4096 / the main
// gain: 200 over 100 gives 1024 against main's 512, hence 8192. One zero reference puts the whole
// camera back at 512, so SubMissingOneValue expects 4096 even for its complete R channel. i4YGain
// is the mean of the three calibration gains, weighted by the main camera's coefficients.
struct CalCase {
    const char* name;
    u32 mainMeas[3], mainRef[3];
    u32 subMeas[3], subRef[3];
    u32 coef[3];
    // The offset is the index of the first table entry not below i4YGain, minus 30: 4097 lands on
    // entry 31 (4390) and gives 1, while 512 lands on entry 0 and gives -30. A gain above entry 59
    // gives 0 rather than 30. The gains are signed because a wrapped product can turn negative, as
    // in the last case.
    i32 calGain0, yGain, calOffset;
};

class AeStateCalibration : public ::testing::TestWithParam<CalCase> {};

TEST_P(AeStateCalibration, DerivesGainsAndOffset) {
    const CalCase& c = GetParam();
    // VyrAECoreInit reads the debug properties itself, so they have to be cleared before it runs.
    ScopedProperties props(vyr3a_test::cleared_ae_properties());
    vyr3a_test::reset_ae_core();
    Rig rig;
    for (int k = 0; k < 3; ++k) {
        rig.init.rMainCam.u4CalMeasured[k] = c.mainMeas[k];
        rig.init.rMainCam.u4CalReference[k] = c.mainRef[k];
        rig.init.rSubCam.u4CalMeasured[k] = c.subMeas[k];
        rig.init.rSubCam.u4CalReference[k] = c.subRef[k];
        rig.init.rMainCam.u4RGB2YCoef[k] = c.coef[k];
        // Using these weights would show up where the channels differ: Entry59 has gains of 30574,
        // 512 and 512, whose equal-weight mean is 10532 instead of the expected 30574.
        rig.init.rSubCam.u4RGB2YCoef[k] = 7;  // never used
    }
    VyrAECoreInit(&rig.init);
    EXPECT_EQ(m_vyrAE.i4CalGain[0], c.calGain0);
    EXPECT_EQ(m_vyrAE.i4YGain, c.yGain);
    EXPECT_EQ(m_vyrAE.i4CalOffset, c.calOffset);
    // The regression offset does not follow from calibration; it is 0 after initialisation
    // whatever the gains are.
    EXPECT_EQ(m_vyrAE.i4RegrOffset, 0);
}

// A main camera measured 8x its reference has gains of 4096, so i4CalGain equals the sub
// camera's own gain; with weights (1, 0, 0) i4YGain is its R gain.
INSTANTIATE_TEST_SUITE_P(
    AeState, AeStateCalibration,
    ::testing::Values(
        CalCase{"Neutral",
                {100, 100, 100},
                {100, 100, 100},
                {100, 100, 100},
                {100, 100, 100},
                {2990, 5870, 1140},
                4096,
                4096,
                0},
        CalCase{"SubTwice",
                {100, 100, 100},
                {100, 100, 100},
                {200, 200, 200},
                {100, 100, 100},
                {2990, 5870, 1140},
                8192,
                8192,
                10},
        CalCase{"SubMissingOneValue",
                {100, 100, 100},
                {100, 100, 100},
                {200, 200, 200},
                {100, 0, 100},
                {2990, 5870, 1140},
                4096,
                4096,
                0},
        CalCase{"OneAbove4096RoundsUp", {8, 8, 8}, {1, 1, 1}, {4097, 1, 1}, {512, 1, 1}, {1, 0, 0}, 4097, 4097, 1},
        CalCase{"Entry59", {8, 8, 8}, {1, 1, 1}, {30574, 1, 1}, {512, 1, 1}, {1, 0, 0}, 30574, 30574, 29},
        CalCase{"BeyondEntry59KeepsZero", {8, 8, 8}, {1, 1, 1}, {30575, 1, 1}, {512, 1, 1}, {1, 0, 0}, 30575, 30575, 0},
        CalCase{"AtOrBelow512", {8, 8, 8}, {1, 1, 1}, {512, 1, 1}, {512, 1, 1}, {1, 0, 0}, 512, 512, -30},
        CalCase{
            "ZeroWeights", {100, 100, 100}, {100, 100, 100}, {100, 100, 100}, {100, 100, 100}, {0, 0, 0}, 4096, 0, -30},
        // measured * 512 is a 32-bit product: 2^23 * 512 wraps to 0.
        CalCase{"MeasuredProductWraps",
                {100, 100, 100},
                {100, 100, 100},
                {8388608, 100, 100},
                {1, 100, 100},
                {1, 0, 0},
                0,
                0,
                -30},
        // 2^22 * 512 is INT_MIN as a signed product; the signed division gives gain -512, and
        // the unsigned table search finds no entry at least 0xFFFFF000.
        CalCase{"SignedDivisionUnsignedSearch",
                {100, 100, 100},
                {100, 100, 100},
                {4194304, 100, 100},
                {4194304, 100, 100},
                {1, 0, 0},
                -4096,
                -4096,
                0}),
    [](const ::testing::TestParamInfo<CalCase>& i) { return std::string(i.param.name); });

TEST(AeStateDebugConfig, DefaultsLeaveOnlyRegressionOn) {
    ScopedProperties props(vyr3a_test::cleared_ae_properties());
    // The fill makes each expected 0 or 1 below something GetAeSyncDebugConfig must have written,
    // not a value left from start-up.
    std::memset(&m_vyrAE, 0x5A, sizeof m_vyrAE);
    // The log switch is a global outside m_vyrAE, so the fill does not reach it and it needs its
    // own stale value.
    bDbgSyncAe = 9;
    GetAeSyncDebugConfig();
    EXPECT_EQ(bDbgSyncAe, 0u);
    EXPECT_EQ(m_vyrAE.u4DumpTable, 0u);
    EXPECT_EQ(m_vyrAE.u4DumpStat, 0u);
    EXPECT_EQ(m_vyrAE.u4ForceAe, 0u);
    EXPECT_EQ(m_vyrAE.i4ForceMode, 0);
    EXPECT_EQ(m_vyrAE.i4ForceEvDiff, 0);
    EXPECT_EQ(m_vyrAE.u4RegrEn, 1u);
    EXPECT_EQ(m_vyrAE.u4ForceExp, 0u);
}

TEST(AeStateDebugConfig, ReadsEachPropertyIntoItsField) {
    // Each numeric value differs from the others, so two properties swapped between fields would
    // be noticed. Mode and EV difference are negative to show that their sign survives, and
    // regression is 0 because its default is 1.
    ScopedProperties props({{"debug.sync2a.enable", "2"},
                            {"debug.sync2a.dumptable", "3"},
                            {"debug.sync2a.dumpstat", "4"},
                            {"debug.sync2a.forceae", "5"},
                            {"debug.sync2a.mode", "-6"},
                            {"debug.sync2a.evdiff", "-7"},
                            {"debug.sync2a.regression", "0"},
                            {"debug.sync2a.forceexp", "x9"}});
    GetAeSyncDebugConfig();
    EXPECT_EQ(bDbgSyncAe, 2u);
    EXPECT_EQ(m_vyrAE.u4DumpTable, 3u);
    EXPECT_EQ(m_vyrAE.u4DumpStat, 4u);
    EXPECT_EQ(m_vyrAE.u4ForceAe, 5u);
    EXPECT_EQ(m_vyrAE.i4ForceMode, -6);
    EXPECT_EQ(m_vyrAE.i4ForceEvDiff, -7);
    EXPECT_EQ(m_vyrAE.u4RegrEn, 0u);
    EXPECT_EQ(m_vyrAE.u4ForceExp, 0u);  // not a number
}

TEST(AeStateInit, LogsOnlyTheEnterLineWithTheSwitchOff) {
    ScopedProperties props(vyr3a_test::cleared_ae_properties());
    vyr3a_test::reset_ae_core();
    Rig rig;
    // The capture starts after the reset and the rig are done, so that the count below covers the
    // initialisation call alone.
    LogCapture log;
    VyrAECoreInit(&rig.init);
    // This must be an ASSERT, since the next lines index the first entry and an empty log would be
    // read out of range.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].tag, "VYRSyncAeCore");
    EXPECT_EQ(log.lines()[0].message, "[VyrAECoreInit] Enter VyrAECoreInit");
}

TEST(AeStateInit, LogsCalibrationWithTheSwitchOn) {
    ScopedProperties props(vyr3a_test::cleared_ae_properties());
    props.set("debug.sync2a.enable", "1");
    props.set("debug.sync2a.dumpstat", "1");
    props.set("debug.sync2a.evdiff", "-4");
    vyr3a_test::reset_ae_core();
    Rig rig;
    rig.init.rSubCam.u4CamType = 1;
    // With the rig's reference of 100, the sub gain becomes 200 * 512 / 100 = 1024. Against main's
    // 512 this gives 8192, which is table entry 40 and so CalOffset 10 in the lines expected
    // below.
    for (int k = 0; k < 3; ++k) rig.init.rSubCam.u4CalMeasured[k] = 200;
    LogCapture log;
    VyrAECoreInit(&rig.init);
    std::vector<std::string> want = {
        "[VyrAECoreInit] Enter VyrAECoreInit",
        "[VyrAECoreInit] CamType Main 0  Sub 1",
        "[VyrAECoreInit] DumpStat 1  DumpTable 0  Force 0  ForceMode 0  EvDiff -4  RegrEn 1",
        "[VyrAECoreInit] Main 512 512 512  Sub 1024 1024 1024  CalGain 8192 8192 8192",
        "[VyrAECoreInit] RGB2YCoef 2990 5870 1140  YGain  8192  CalOffset 10  RegrOffset 0",
        "[VyrAECoreInit] Leave VyrAECoreInit!",
    };
    EXPECT_EQ(log.messages("VYRSyncAeCore"), want);
    // The comparison above looks at one tag; the total shows that nothing was logged under
    // another.
    EXPECT_EQ(log.lines().size(), want.size());
}

TEST(AeStateInit, ReinitialisationResetsStateButNotResultsOrCaches) {
    ScopedProperties props(vyr3a_test::cleared_ae_properties());
    vyr3a_test::reset_ae_core();
    Rig rig;
    // Stale bytes everywhere in the state, padding included, make the zeros checked below the work
    // of the initialisation.
    std::memset(&m_vyrAE, 0x77, sizeof m_vyrAE);
    m_AE_Output[1].i4Bv = 1234;
    SYNC_AE_NVRAM_STRUCT extra{};
    // Initialisation fills slots 0 and 1 only, so a pointer in slot 2 has to survive it.
    m_pNVRAMS[2] = &extra;
    gLastPlineSyncMode[1] = 3;
    gLastPlineEvDiff[1] = -4;
    VyrAECoreInit(&rig.init);

    EXPECT_EQ(m_vyrAE.u4MasterDev, 0u);
    EXPECT_EQ(m_vyrAE.u4SyncGain[0], 0u);
    EXPECT_EQ(m_vyrAE.rUnionMaxBV.i4BV, 0);
    EXPECT_EQ(m_vyrAE.rUnionMaxBV.pPlineInfo, nullptr);
    EXPECT_EQ(m_vyrAE.i4SyncMode, 0);
    const u8* raw = reinterpret_cast<const u8*>(&m_vyrAE);
    // Clearing field by field would leave 0x77 here; the zero shows that the structure is wiped as
    // a block.
    EXPECT_EQ(raw[20], 0);  // the alignment gap is cleared too
    EXPECT_EQ(std::memcmp(&gVyr_ae_init_info, &rig.init, sizeof rig.init), 0);
    // The init info is copied by value, but the NVRAM blocks are kept by address. The caller's
    // blocks must therefore outlive the core's use of these pointers.
    EXPECT_EQ(m_pNVRAMS[0], &rig.nvram[0]);
    EXPECT_EQ(m_pNVRAMS[1], &rig.nvram[1]);
    EXPECT_EQ(m_pNVRAMS[2], &extra);
    EXPECT_EQ(m_AE_Output[1].i4Bv, 1234);
    EXPECT_EQ(gLastPlineSyncMode[1], 3);
    EXPECT_EQ(gLastPlineEvDiff[1], -4);
    // The slot points at a local of this test, so it is reset before that object goes out of scope
    // and leaves the global dangling.
    m_pNVRAMS[2] = nullptr;
}

// Load-time values need a fresh process: the threadsafe death-test style re-executes the
// test binary for the child.
TEST(AeStateLoadTimeDeathTest, CachesStartAt255AndStateAtZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Expectations failing in the child would not reach the parent, so the checks are folded into
    // one flag and handed over as the exit code.
    EXPECT_EXIT(
        {
            bool ok = true;
            for (int d = 0; d < kSyncPlineCams; ++d)
                ok = ok && gLastPlineSyncMode[d] == 255 && gLastPlineEvDiff[d] == 255;
            const u8* raw = reinterpret_cast<const u8*>(&m_vyrAE);
            for (size_t i = 0; i < sizeof m_vyrAE; ++i) ok = ok && raw[i] == 0;
            ok = ok && bDbgSyncAe == 0 && m_AE_SyncGain[0] == 0 && m_pNVRAMS[0] == nullptr;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
