// AE debug-information record: every entry's tag and source, the zero tail, signed values as
// their bit patterns, and that reading it changes nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "ae_core/debug_info.h"
#include "ae_core/state.h"
#include "vyr3a/ae_records.h"

namespace {

using dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T;

// Checks the record that VyrAeCoreGetDebugInfo builds from the global AE state. SetUp zeroes the
// globals that the expected values come from, because they outlive a single test, and fill_state
// then loads known values where a test needs them. Each record is filled with a byte pattern
// before the call, so with a non-zero pattern an entry or tail byte that the function leaves
// unwritten shows up in the comparison.
class AeDebugInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&m_vyrAE, 0, sizeof m_vyrAE);
        std::memset(&gVyr_ae_init_info, 0, sizeof gVyr_ae_init_info);
        std::memset(m_AE_Output, 0, sizeof m_AE_Output);
    }
    // Distinct values everywhere the record reads, so a swapped source shows.
    void fill_state() {
        gVyr_ae_init_info.u4CamNum = 2;
        gVyr_ae_init_info.u4SyncPolicy = 1;
        m_vyrAE.i4SyncMode = 3;
        m_vyrAE.rUnionMinBV.i4BV = -40;
        m_vyrAE.rUnionMaxBV.i4BV = 150;
        m_vyrAE.u4MasterDev = 1;
        m_vyrAE.i4CalGain[0] = 4100;
        m_vyrAE.i4CalGain[1] = 4200;
        m_vyrAE.i4CalGain[2] = 4300;
        m_vyrAE.i4YGain = 4250;
        m_vyrAE.i4CalOffset = -3;
        m_vyrAE.i4RegrOffset = 7;
        m_vyrAE.u4SyncGain[0] = 1024;
        m_vyrAE.u4SyncGain[1] = 1398;
        m_vyrAE.u4SyncGain[2] = 999;  // not reported
        for (int c = 0; c < 2; ++c) {
            m_AE_Output[c].i4PlineIdx = 60 + c;
            m_AE_Output[c].rEvSetting.u4Eposuretime = 33000 + c;
            m_AE_Output[c].rEvSetting.u4AfeGain = 2048 + c;
            m_AE_Output[c].rEvSetting.u4IspGain = 1100 + c;
            m_AE_Output[c].u4CWValue = 500 + c;
        }
        m_AE_Output[2].i4PlineIdx = 77;  // not reported
    }
};

TEST_F(AeDebugInfoTest, EntriesInOrder) {
    fill_state();
    VYR_AE_DEBUG_INFO_T rec;
    std::memset(&rec, 0xFF, sizeof rec);
    VyrAeCoreGetDebugInfo(&rec);
    // Entry 0 is 2 even when the state is all zero, so it does not come from u4CamNum, which is
    // entry 1. Entries 13 to 18 belong to camera 0 and 19 to 24 repeat the same six for camera 1:
    // P-line index, AFE gain, exposure time, ISP gain, CW value, sync gain.
    const u32 want[25] = {2,  2,    3,     1,    u32(-40), 150,  1,  4100, 4200,  4300, 4250, 0xFFFFFFFDu, 7,
                          60, 2048, 33000, 1100, 500,      1024, 61, 2049, 33001, 1101, 501,  1398};
    for (u32 k = 0; k < 25; ++k) {
        EXPECT_EQ(rec.Tag[k].u4FieldID, 0x01000000u + k) << k;
        EXPECT_EQ(rec.Tag[k].u4FieldValue, want[k]) << k;
    }
    const u8* raw = reinterpret_cast<const u8*>(&rec);
    // The 25 used entries of 8 bytes end at byte 200 and 35 entries end at 280, so this range is
    // the ten unused entries.
    for (size_t i = 200; i < 280; ++i) ASSERT_EQ(raw[i], 0) << i;
    // Entry 11 (calibration offset -3) as the framework reads the bytes: tag then value.
    const u8 entry11[8] = {0x0B, 0, 0, 0x01, 0xFD, 0xFF, 0xFF, 0xFF};
    // Entry 11 starts at 11 * 8 = 88. Its tag 0x0100000B is expected low byte first, which holds
    // on a little-endian target.
    EXPECT_EQ(std::memcmp(raw + 88, entry11, 8), 0);
}

TEST_F(AeDebugInfoTest, BeforeInitialisationOnlyEntryZeroHoldsAValue) {
    VYR_AE_DEBUG_INFO_T rec;
    std::memset(&rec, 0x11, sizeof rec);
    VyrAeCoreGetDebugInfo(&rec);
    EXPECT_EQ(rec.Tag[0].u4FieldValue, 2u);
    for (u32 k = 1; k < 25; ++k) {
        EXPECT_EQ(rec.Tag[k].u4FieldID, 0x01000000u + k);
        EXPECT_EQ(rec.Tag[k].u4FieldValue, 0u) << k;
    }
    for (u32 k = 25; k < 35; ++k) {
        EXPECT_EQ(rec.Tag[k].u4FieldID, 0u) << k;
        EXPECT_EQ(rec.Tag[k].u4FieldValue, 0u) << k;
    }
}

TEST_F(AeDebugInfoTest, ReadingTwiceGivesTheSameRecordAndChangesNoState) {
    fill_state();
    VYR_AE_CORE_STATE_STRUCT state = m_vyrAE;
    VYR_AE_DEBUG_INFO_T a, b;
    std::memset(&a, 0x00, sizeof a);
    // The fill differs from that of the first record, so a byte left unwritten by the call would
    // make the two records differ.
    std::memset(&b, 0xAB, sizeof b);
    VyrAeCoreGetDebugInfo(&a);
    VyrAeCoreGetDebugInfo(&b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(std::memcmp(&state, &m_vyrAE, sizeof state), 0);
}

}  // namespace
