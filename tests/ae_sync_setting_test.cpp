// Per-camera sync settings of the AE pass: which regression switch applies (initialisation
// byte or forced property), which offsets enter the EV difference and that they enter before
// the hold to -30..30, the sync mode kept or forced, and the master's turn.
#include <gtest/gtest.h>

#include "ae_core/pass.h"
#include "ae_core/state.h"
#include "support/ae_rig.h"
#include "support/log_capture.h"

namespace {

using vyr3a_test::LogCapture;
using vyr3a_test::Rig;

struct SettingCase {
    const char* name;
    u32 forceAe;
    u8 enRegression;  // initialisation byte
    u32 regrEn;       // forced regression switch
    i32 forceEvDiff;
    i32 subMax;  // camera 1's max BV; camera 0's is 100, NVRAM offsets 0
    int wantRegression;
    int wantEvDiff;
    int wantMode;
};

// Calibration offset 2 and regression offset 4 throughout; the mode handed in is 1, the
// forced mode 3.
class AeSyncSetting : public ::testing::TestWithParam<SettingCase> {
protected:
    void SetUp() override {
        vyr3a_test::reset_ae_core();
        gVyr_ae_init_info = rig.init;
        m_pNVRAMS[0] = &rig.nvram[0];
        m_pNVRAMS[1] = &rig.nvram[1];
        m_vyrAE.u4MasterDev = 0;
        m_vyrAE.i4CalOffset = 2;
        m_vyrAE.i4RegrOffset = 4;
        m_vyrAE.i4ForceMode = 3;
    }
    Rig rig;
};

TEST_P(AeSyncSetting, SettlesModeEvDifferenceAndRegression) {
    const SettingCase& c = GetParam();
    m_vyrAE.u4ForceAe = c.forceAe;
    m_vyrAE.u4RegrEn = c.regrEn;
    m_vyrAE.i4ForceEvDiff = c.forceEvDiff;
    gVyr_ae_init_info.bEnRegression = c.enRegression;
    rig.pline[1].i4MaxBV = c.subMax;

    int syncMode = 1, evDiff = 99, regression = 99;
    GetAeSyncSetting(1, rig.in, syncMode, evDiff, regression);
    EXPECT_EQ(regression, c.wantRegression);
    EXPECT_EQ(evDiff, c.wantEvDiff);
    EXPECT_EQ(syncMode, c.wantMode);
    EXPECT_EQ(m_vyrAE.i4SyncMode, c.wantMode);
}

INSTANTIATE_TEST_SUITE_P(AeSyncSetting, AeSyncSetting,
                         ::testing::Values(
                             // Not forced: the initialisation byte decides, the forced switch is ignored.
                             SettingCase{"InitByteOnForcedSwitchOff", 0, 1, 0, 0, 105, 1, 5 + 2 + 4, 1},
                             SettingCase{"InitByteOffForcedSwitchOn", 0, 0, 1, 0, 105, 0, 5 + 2, 1},
                             // Forced: the property switch decides, and the forced EV difference gets both offsets.
                             SettingCase{"ForcedSwitchOff", 1, 1, 0, -6, 105, 0, -6 + 2, 3},
                             SettingCase{"ForcedSwitchNonZero", 1, 0, 3, -6, 105, 3, -6 + 2 + 4, 3},
                             // The offsets enter before the hold: 28 + 6 is held at 30, -33 + 6 is -27 (not -24).
                             SettingCase{"HeldAfterOffsetsHigh", 0, 1, 0, 0, 128, 1, 30, 1},
                             SettingCase{"HeldAfterOffsetsLow", 0, 1, 0, 0, 67, 1, -27, 1},
                             SettingCase{"ForcedHeldAfterOffsets", 1, 0, 1, -40, 100, 1, -30, 3}),
                         [](const ::testing::TestParamInfo<SettingCase>& i) { return std::string(i.param.name); });

TEST_F(AeSyncSetting, MasterTurnRecordsModeButGetsNoDifferenceAndNoLog) {
    bDbgSyncAe = 1;
    m_vyrAE.u4ForceAe = 1;
    m_vyrAE.i4ForceEvDiff = 12;
    m_vyrAE.u4MasterDev = 1;
    LogCapture log;
    int syncMode = 0, evDiff = 99, regression = 99;
    GetAeSyncSetting(1, rig.in, syncMode, evDiff, regression);
    EXPECT_EQ(evDiff, 0);
    EXPECT_EQ(syncMode, 3);
    EXPECT_EQ(m_vyrAE.i4SyncMode, 3);
    EXPECT_EQ(regression, 0);  // "debug.sync2a.regression" as stored: 0 here
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
