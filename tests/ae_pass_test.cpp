// The AE pass: master choice and common BV range, sync mode / EV difference / regression per
// camera (forced and computed), noise ratios, the second camera's flare and ISO, the forced
// exposure time, camera counts, and the log lines with the switch off and on.
#include <gtest/gtest.h>

#include "ae_core/debug_info.h"
#include "ae_core/exposure.h"
#include "ae_core/pass.h"
#include "ae_core/state.h"
#include "support/ae_rig.h"
#include "support/log_capture.h"

namespace {

using vyr3a_test::ev;
using vyr3a_test::LogCapture;
using vyr3a_test::Rig;
using vyr3a_test::same_entry;
using vyr3a_test::ScopedProperties;

// Members are built before SetUp runs, so a test body starts with a fresh Rig, cleared properties
// and a reset core. init() and pass() are separate calls so that a test can edit rig.init before
// the first and the inputs, NVRAM and tables between passes. Properties read at initialisation
// must be set before init().
class AePass : public ::testing::Test {
protected:
    // The core keeps its results in globals such as m_vyrAE and gLastPlineSyncMode, which outlive
    // a fixture. Without the reset, one test's master or forced mode would leak into the next.
    void SetUp() override { vyr3a_test::reset_ae_core(); }
    void init() { VyrAECoreInit(&rig.init); }
    // Runs one whole pass over both cameras' inputs and leaves the results in rig.out. The mode
    // argument is a request: ForcedSettingsReceiveCalibrationOffset shows a property replacing it.
    void pass(SYNC_AE_MODE_SELECTION mode = SYNC_AE_MODE_INDEX) {
        VyrAECoreMain(SYNC_AE_CAM_SCENARIO_DEFAULT, mode, nullptr, rig.in, rig.out);
    }
    void debug_on() { props.set("debug.sync2a.enable", "1"); }
    ScopedProperties props{vyr3a_test::cleared_ae_properties()};
    Rig rig;
};

TEST_F(AePass, PolicyZeroKeepsCameraZeroMaster) {
    debug_on();
    init();
    // Planted after init() as a marker. If policy 0 wrote the whole bound instead of its BV value,
    // the 7 would be gone at the check below.
    m_vyrAE.rUnionMaxBV.u4Dev = 7;
    rig.set_entries(0, 150);  // would make camera 1 master under policy 1
    LogCapture log;
    pass();
    EXPECT_EQ(m_vyrAE.u4MasterDev, 0u);
    // Under policy 0 no camera's limits narrow the range, so it stays open from -65535 to 65535
    // whatever the tables hold.
    EXPECT_EQ(m_vyrAE.rUnionMinBV.i4BV, -65535);
    EXPECT_EQ(m_vyrAE.rUnionMaxBV.i4BV, 65535);
    EXPECT_EQ(m_vyrAE.rUnionMaxBV.u4Dev, 7u);  // only the bound itself is set
    for (const auto& m : log.messages()) EXPECT_EQ(m.find("Union DR"), std::string::npos) << m;
    // The master's exposure passes through from its input, while the second camera's is looked up
    // in its own table: index 40 plus an EV difference of 0 gives entry 40.
    EXPECT_TRUE(same_entry(rig.out[0].rResult.rEvSetting, rig.in[0].Input.rEvSetting));
    EXPECT_TRUE(same_entry(rig.out[1].rResult.rEvSetting, rig.table[1][40]));
}

TEST_F(AePass, PolicyOnePicksFewestEntriesAndCommonBvRange) {
    debug_on();
    rig.init.u4SyncPolicy = 1;
    init();
    rig.set_entries(0, 120);
    rig.set_entries(1, 100);
    // A camera's BV limits count after its NVRAM offset is subtracted. Camera 0 covers -50 - 10 =
    // -60 to 100 - 10 = 90, and camera 1 covers -40 + 5 = -35 to 90 + 5 = 95. The common range is
    // the smaller maximum, 90 from camera 0, and the larger minimum, -35 from camera 1, so the two
    // bounds name different cameras.
    rig.pline[0].i4MaxBV = 100;
    rig.pline[0].i4MinBV = -50;
    rig.nvram[0].i4BVOffset = 10;
    rig.pline[1].i4MaxBV = 90;
    rig.pline[1].i4MinBV = -40;
    rig.nvram[1].i4BVOffset = -5;
    // Differs from the default 40 so that the result shows whose index was used: the master's 30
    // plus the difference of 5 gives entry 35 in camera 0's table.
    rig.in[1].Input.i4PlineIdx = 30;
    LogCapture log;
    pass();
    EXPECT_EQ(m_vyrAE.u4MasterDev, 1u);
    EXPECT_EQ(m_vyrAE.rUnionMaxBV.i4BV, 90);
    EXPECT_EQ(m_vyrAE.rUnionMaxBV.u4Dev, 0u);
    EXPECT_EQ(m_vyrAE.rUnionMaxBV.pPlineInfo, &rig.pline[0]);
    EXPECT_EQ(m_vyrAE.rUnionMinBV.i4BV, -35);
    EXPECT_EQ(m_vyrAE.rUnionMinBV.u4Dev, 1u);
    EXPECT_TRUE(log.contains("[GetAeSyncPolicy] Union DR Min/Max BV -35/90"));
    // Camera 1 passes through; camera 0 follows it with EV difference (95 - 90) = 5 of camera 1
    // relative to camera 0, whichever is master.
    EXPECT_TRUE(same_entry(rig.out[1].rResult.rEvSetting, rig.in[1].Input.rEvSetting));
    EXPECT_EQ(rig.out[0].rResult.i4PlineIdx, 35);
    EXPECT_TRUE(same_entry(rig.out[0].rResult.rEvSetting, rig.table[0][35]));

    // Camera 1 still has 100 entries from above, so both counts are now equal and the lower camera
    // number must win.
    rig.set_entries(0, 100);
    pass();
    EXPECT_EQ(m_vyrAE.u4MasterDev, 0u);  // tie: camera 0
}

TEST_F(AePass, ForcedSettingsReceiveCalibrationOffset) {
    // All three properties are set before init(). With forcing on, the mode and EV difference come
    // from these values and not from the pass argument or the BV limits.
    props.set("debug.sync2a.forceae", "1");
    props.set("debug.sync2a.mode", "3");
    props.set("debug.sync2a.evdiff", "5");
    debug_on();
    for (int k = 0; k < 3; ++k) rig.init.rSubCam.u4CalMeasured[k] = 115;  // i4YGain 4704: offset 2
    init();
    ASSERT_EQ(m_vyrAE.i4CalOffset, 2);
    LogCapture log;
    // Asks for index mode on purpose: the 3 expected below can come only from the property.
    pass(SYNC_AE_MODE_INDEX);
    EXPECT_EQ(m_vyrAE.i4SyncMode, 3);
    EXPECT_EQ(gLastPlineSyncMode[1], 3);
    // The forced 5 plus the calibration offset 2. Both maximum BVs are 100, so a computed
    // difference would have contributed 0. The master keeps 0 even while forcing is on.
    EXPECT_EQ(gLastPlineEvDiff[1], 7);
    EXPECT_EQ(gLastPlineEvDiff[0], 0);
    EXPECT_TRUE(log.contains("[GetAeSyncSetting] Dev 1  SyncMode 3  EvDiff 7  Regression 1"));
    EXPECT_TRUE(log.contains("[GetAeSyncSetting] MaxBV Main 100  Sub 100  BVOffset Main 0  Sub 0  RegrOffset 0"));
}

TEST_F(AePass, EvDifferenceIsHeldAndZeroForMaster) {
    init();
    // The difference is (sub maximum - sub offset) - (main maximum - main offset), held to
    // -30..30. With main at 100, a sub maximum of 145 gives 45, held to 30; 50 gives -50, held to
    // -30; 112 with offset -3 gives 115 - 100 = 15, inside the range.
    struct {
        i32 subMax, subOffset, want;
    } cases[] = {{145, 0, 30}, {50, 0, -30}, {100, 0, 0}, {112, -3, 15}};
    for (auto c : cases) {
        rig.pline[1].i4MaxBV = c.subMax;
        rig.nvram[1].i4BVOffset = c.subOffset;
        pass();
        EXPECT_EQ(gLastPlineEvDiff[1], c.want) << c.subMax;
        EXPECT_EQ(gLastPlineEvDiff[0], 0);
        // Both cameras start at index 40, so the held difference moves the second camera between
        // entries 10 and 70 of its table.
        EXPECT_EQ(rig.out[1].rResult.i4PlineIdx, 40 + c.want);
    }
}

TEST_F(AePass, BayerMainMonoSubUsesCalibratedBvOffsets) {
    debug_on();
    // Camera type 1 on the second camera selects the other EV formula, which takes entry 0 of the
    // calibrated offsets. Entry 1 (33 and 44) shows up only in the log line.
    rig.init.rSubCam.u4CamType = 1;
    rig.init.rMainCam.i4BVOffset[0] = 3;
    rig.init.rMainCam.i4BVOffset[1] = 33;
    rig.init.rSubCam.i4BVOffset[0] = -4;
    rig.init.rSubCam.i4BVOffset[1] = 44;
    init();
    // The sign runs opposite to the Bayer pair: here a lower sub maximum raises the difference.
    // The other formula would give (90 - 70) - 100 = -80 with the offset set below, so a mix-up
    // cannot pass unnoticed.
    rig.pline[1].i4MaxBV = 90;
    rig.nvram[1].i4BVOffset = 70;  // not used by this formula
    LogCapture log;
    pass();
    EXPECT_EQ(gLastPlineEvDiff[1], 17);  // 3 + 100 - 90 + 4
    EXPECT_TRUE(log.contains("[GetAeSyncSetting] MaxBV Main 100  Sub 90 BVOffset Main 3 33  Sub -4 44  RegrOffset 0"));
    EXPECT_TRUE(log.contains("[GetAeSyncSetting] Dev 1  SyncMode 0  EvDiff 17  Regression 0"));
}

TEST_F(AePass, ForcedBayerMainMonoSubReportsNvramOffsets) {
    props.set("debug.sync2a.forceae", "1");
    props.set("debug.sync2a.evdiff", "-4");
    debug_on();
    rig.init.rSubCam.u4CamType = 1;
    // Set so that a log line printing the calibrated offset would show 3. With a forced difference
    // the line carries the NVRAM offsets 6 and 8 instead, even for this camera type.
    rig.init.rMainCam.i4BVOffset[0] = 3;
    init();
    rig.nvram[0].i4BVOffset = 6;
    rig.nvram[1].i4BVOffset = 8;
    LogCapture log;
    pass();
    EXPECT_EQ(gLastPlineEvDiff[1], -4);
    EXPECT_TRUE(log.contains("[GetAeSyncSetting] MaxBV Main 100  Sub 100  BVOffset Main 6  Sub 8  RegrOffset 0"));
}

TEST_F(AePass, RegressionSwitchIsTheInitialisationByte) {
    // Regression is turned on by this byte alone; no property is set. The second camera's CW value
    // is half the master's, so its gain doubles: 1024 * 100 / 50 = 2048, and the ISP gain becomes
    // 2048 * 2048 / 1024 = 4096. The sync gain must land in both the output record and m_vyrAE,
    // with the master left at 1024.
    rig.init.bEnRegression = 1;
    init();
    rig.in[0].Input.u4CWValue = 100;
    rig.in[1].Input.u4CWValue = 50;
    rig.table[1][40].u4IspGain = 2048;
    pass();
    EXPECT_EQ(rig.out[1].rResult.rEvSetting.u4IspGain, 4096u);
    EXPECT_EQ(rig.out[1].u4SyncGain, 2048u);
    EXPECT_EQ(m_vyrAE.u4SyncGain[1], 2048u);
    EXPECT_EQ(rig.out[0].u4SyncGain, 1024u);
    EXPECT_EQ(m_vyrAE.u4SyncGain[0], 1024u);
}

TEST_F(AePass, NoiseRatiosFollowHeldDeltaBv) {
    debug_on();
    init();
    // Delta BV selects one of 30 noise entries, so it is held to 0..29: -5 and -100 read entry 0,
    // 40 reads entry 29. The rig's values encode the position, 1000 + index in the first row and
    // 2000 + index in the second, so a wrong row or index is visible in the number.
    struct {
        i32 dbv0, dbv1;
        int idx0, idx1;
    } cases[] = {{-5, 29, 0, 29}, {40, 12, 29, 12}, {0, -100, 0, 0}};
    for (auto c : cases) {
        rig.in[0].Input.i4DeltaBV = c.dbv0;
        rig.in[1].Input.i4DeltaBV = c.dbv1;
        // Opened inside the loop so that a line logged for an earlier case cannot satisfy the
        // checks of a later one.
        LogCapture log;
        pass();
        EXPECT_EQ(rig.out[0].rResult.i4CurNoiseRatio[0], 1000 + c.idx0);
        EXPECT_EQ(rig.out[0].rResult.i4CurNoiseRatio[1], 2000 + c.idx0);
        EXPECT_EQ(rig.out[1].rResult.i4CurNoiseRatio[0], 1000 + c.idx1);
        EXPECT_EQ(rig.out[1].rResult.i4CurNoiseRatio[1], 2000 + c.idx1);
        EXPECT_EQ(rig.out[1].rResult.i4DeltaBV, c.dbv0);  // camera 0's delta BV on both
        char want[2][96];
        // The log prints delta BV before it is held: the second case shows 40 next to 1029 and
        // 2029.
        std::snprintf(want[0], sizeof want[0], "[VyrAECoreMain] deltabv[0]:%d %d %d", c.dbv0, 1000 + c.idx0,
                      2000 + c.idx0);
        std::snprintf(want[1], sizeof want[1], "[VyrAECoreMain] deltabv[1]:%d %d %d", c.dbv1, 1000 + c.idx1,
                      2000 + c.idx1);
        EXPECT_TRUE(log.contains(want[0])) << want[0];
        EXPECT_TRUE(log.contains(want[1])) << want[1];
    }
}

TEST_F(AePass, SecondCameraTakesFlareAndGetsIso) {
    init();
    // The two cameras get different flare values so that a copy from camera 0 can be told from a
    // value left in place. The ISO 4321 fits no gain product used here, which shows that camera
    // 0's is passed through and not computed.
    rig.in[0].Input.i2FlareOffset = -7;
    rig.in[0].Input.i2FlareGain = 300;
    rig.in[0].Input.u4ISO = 4321;
    rig.in[1].Input.i2FlareOffset = 1;
    rig.in[1].Input.i2FlareGain = 2;
    rig.nvram[1].u4IsoAt1x = 100;
    rig.table[1][40] = ev(5000, 2048, 1536);
    pass();
    EXPECT_EQ(rig.out[1].rResult.i2FlareOffset, -7);
    EXPECT_EQ(rig.out[1].rResult.i2FlareGain, 300);
    EXPECT_EQ(rig.out[1].rResult.u4ISO, 300u);  // (2048 * 1536 / 1024) * 100 / 1024
    EXPECT_EQ(rig.out[0].rResult.u4ISO, 4321u);
    // m_AE_Output is taken before the second camera is completed.
    EXPECT_EQ(m_AE_Output[1].i2FlareOffset, 1);
    EXPECT_TRUE(same_entry(m_AE_Output[1].rEvSetting, rig.table[1][40]));

    rig.table[1][40] = ev(5000, 65536, 65536);  // the gain product wraps to 0
    pass();
    EXPECT_EQ(rig.out[1].rResult.u4ISO, 0u);
}

TEST_F(AePass, ForcedExposureTimeAppliesLast) {
    // The forced time replaces the exposure time of both cameras after mapping and ISO. Gains stay
    // as mapped, the ISO is still 2048 * 1024 / 1024 * 100 / 1024 = 200, and m_AE_Output, filled
    // earlier, keeps the table's 5000.
    props.set("debug.sync2a.forceexp", "33");
    debug_on();
    init();
    rig.table[1][40] = ev(5000, 2048, 1024);
    LogCapture log;
    pass();
    EXPECT_EQ(rig.out[0].rResult.rEvSetting.u4Eposuretime, 33u);
    EXPECT_EQ(rig.out[1].rResult.rEvSetting.u4Eposuretime, 33u);
    EXPECT_EQ(rig.out[1].rResult.rEvSetting.u4AfeGain, 2048u);
    EXPECT_EQ(rig.out[1].rResult.u4ISO, 200u);
    EXPECT_EQ(m_AE_Output[1].rEvSetting.u4Eposuretime, 5000u);
    EXPECT_TRUE(log.contains("[VyrAECoreMain] force expsure time:33"));
}

TEST_F(AePass, SwitchOffLogsOnlyResultLines) {
    init();
    rig.in[0].Input.u4CWValue = 77;
    rig.in[0].Input.i2FlareOffset = -3;
    // The lowest 16-bit value, which must print with its sign and reach the second camera's line
    // unchanged.
    rig.in[0].Input.i2FlareGain = -32768;
    rig.in[0].Input.u4ISO = 400;
    LogCapture log;
    pass();
    const auto& s = rig.table[1][40];
    char line1[256];
    std::snprintf(line1, sizeof line1,
                  "[VyrAECoreMain] ae_out[1] Bv 51  CWV 100  SyncG 1024  Idx 40  Exp %u  Afe %u  Isp %u  FOff -3  FG "
                  "-32768 ISO %u",
                  s.u4Eposuretime, s.u4AfeGain, s.u4IspGain, (s.u4AfeGain * s.u4IspGain / 1024u) * 100u / 1024u);
    std::vector<std::string> want = {
        "[VyrAECoreMain] ae_out[0] Bv 50  CWV 77  SyncG 1024  Idx 40  Exp 5000  Afe 1664  Isp 1344  FOff -3  FG -32768 "
        "ISO 400",
        line1};
    // Compares the complete list, so one extra line with the switch off fails the test.
    EXPECT_EQ(log.messages(), want);
    EXPECT_EQ(log.lines()[0].tag, "VYRSyncAeCore");
}

TEST_F(AePass, SwitchOnLogsInOrderOnceTablesAreCurrent) {
    debug_on();
    init();
    pass();  // generates both tables
    LogCapture log;
    pass();
    auto msgs = log.messages();
    // The order mirrors the pass: camera 0's noise ratios, then camera 1's setting, mapping and
    // noise ratios, then the two result lines. The count is fixed because the first pass already
    // produced the table output.
    ASSERT_EQ(msgs.size(), 10u);
    EXPECT_EQ(msgs[0], "[VyrAECoreMain] deltabv[0]:0 1000 2000");
    EXPECT_EQ(msgs[1], "[GetAeSyncSetting] MaxBV Main 100  Sub 100  BVOffset Main 0  Sub 0  RegrOffset 0");
    EXPECT_EQ(msgs[2], "[GetAeSyncSetting] Dev 1  SyncMode 0  EvDiff 0  Regression 0");
    // rfind with position 0 tests for a prefix. It is used where the rest of the line holds a
    // buffer address or values this test does not pin down.
    EXPECT_EQ(msgs[3].rfind("[GetAeSyncSetting] AAO Main 0x", 0), 0u) << msgs[3];
    EXPECT_NE(msgs[3].find(" LineSize 480   Sub 0x"), std::string::npos) << msgs[3];
    EXPECT_EQ(msgs[4].rfind("[VyrAECoreCalculate] Master Dev 0  index 40", 0), 0u);
    EXPECT_EQ(msgs[5].rfind("[VyrAECoreCalculate] Slave  Dev 1  index 40", 0), 0u);
    EXPECT_EQ(msgs[6].rfind("[VyrAECoreProcess] First Sync : Exp 5007", 0), 0u);
    EXPECT_EQ(msgs[7], "[VyrAECoreMain] deltabv[1]:0 1000 2000");
    EXPECT_EQ(msgs[8].rfind("[VyrAECoreMain] ae_out[0]", 0), 0u);
    EXPECT_EQ(msgs[9].rfind("[VyrAECoreMain] ae_out[1]", 0), 0u);
}

TEST_F(AePass, CoreSwitchIsReadAtEveryPass) {
    init();
    {
        LogCapture log;
        pass();
        EXPECT_EQ(log.lines().size(), 2u + 0u);  // tables generated silently
    }
    // Turned on after init() and without a second one, so the line expected below proves that the
    // pass reads the property itself.
    debug_on();
    LogCapture log;
    pass();
    EXPECT_TRUE(log.contains("[VyrAECoreMain] deltabv[0]:0 1000 2000"));
}

TEST_F(AePass, RefreshesNvramPointersFromTheInput) {
    init();
    // Copies keep everything but the address and the ISO equal. With unity gains the second
    // camera's ISO equals u4IsoAt1x, so 200 shows that the pass used the new record and not the
    // one given to init().
    SYNC_AE_NVRAM_STRUCT other[2] = {rig.nvram[0], rig.nvram[1]};
    other[1].u4IsoAt1x = 200;
    rig.in[0].pAeNvram = &other[0];
    rig.in[1].pAeNvram = &other[1];
    rig.table[1][40] = ev(5000, 1024, 1024);
    pass();
    EXPECT_EQ(m_pNVRAMS[0], &other[0]);
    EXPECT_EQ(m_pNVRAMS[1], &other[1]);
    EXPECT_EQ(rig.out[1].rResult.u4ISO, 200u);
}

TEST_F(AePass, CameraCountAboveTwoCountsAsTwo) {
    rig.init.u4CamNum = 3;
    init();
    pass();
    SYNC_AE_OUTPUT_INFO_STRUCT withThree[2];
    std::memcpy(withThree, rig.out, sizeof withThree);
    // Changes the stored count directly, without another init(), because the pass reads it from
    // this global. rig.out has two records, so treating 3 as 3 would run past them.
    gVyr_ae_init_info.u4CamNum = 2;
    pass();
    EXPECT_EQ(std::memcmp(withThree, rig.out, sizeof withThree), 0);

    // The largest count together with policy 1, whose master search runs over the cameras, so this
    // search needs the limit of two as well.
    gVyr_ae_init_info.u4CamNum = 0xFFFFFFFFu;
    gVyr_ae_init_info.u4SyncPolicy = 1;
    pass();
    EXPECT_LT(m_vyrAE.u4MasterDev, 2u);
    dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T dbg{};
    VyrAeCoreGetDebugInfo(&dbg);
    EXPECT_EQ(dbg.Tag[1].u4FieldValue, 0xFFFFFFFFu);  // the stored value is reported
}

TEST_F(AePass, FewerCamerasFillOnlyTheSecondCamerasCompletion) {
    rig.init.u4CamNum = 1;
    init();
    // Cleared so that a zero after the pass means nothing was written. With one camera, camera 1
    // gets no exposure, yet the closing step still copies camera 0's flare gain to it.
    std::memset(rig.out, 0, sizeof rig.out);
    rig.in[0].Input.i2FlareGain = 12;
    pass();
    EXPECT_TRUE(same_entry(rig.out[0].rResult.rEvSetting, rig.in[0].Input.rEvSetting));
    EXPECT_EQ(rig.out[1].rResult.i2FlareGain, 12);
    EXPECT_EQ(rig.out[1].rResult.rEvSetting.u4AfeGain, 0u);
    EXPECT_EQ(gLastPlineSyncMode[1], 255);  // camera 1 never had a turn

    // With no cameras even that closing step is skipped: the input still holds flare gain 12, but
    // the second output stays 0.
    gVyr_ae_init_info.u4CamNum = 0;
    std::memset(rig.out, 0, sizeof rig.out);
    pass();
    EXPECT_EQ(rig.out[0].rResult.rEvSetting.u4AfeGain, 0u);
    EXPECT_EQ(rig.out[1].rResult.i2FlareGain, 0);
}

}  // namespace
