// AE statistics-window mapping: projection of the main window, the six corner checks in
// order, block indices, and the log lines that are written on every pass.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ae_core/state.h"
#include "mapping/ae_window.h"
#include "support/log_capture.h"
#include "vyr3a/ae_mapping_records.h"

namespace {

// The eight values land in the struct by position: frame size, offset, block size, block count.
// Reordering the struct's fields would silently change the geometry of the tests.
SYNC_AE_AAO_CONFIG_STRUCT cfg(u32 w, u32 h, u32 ox, u32 oy, u32 bw, u32 bh, u32 nx, u32 ny) {
    return SYNC_AE_AAO_CONFIG_STRUCT{w, h, ox, oy, bw, bh, nx, ny};
}

// Both cameras: offset (16, 12), 4 x 4 blocks, 120 x 90 of them, frame 512 x 384, identity matrix.
SYNC_AE_LOCATION_TRANS_STRUCT standard_trans() {
    SYNC_AE_LOCATION_TRANS_STRUCT t;
    // Only the diagonal is set below, so the six off-diagonal elements rely on this zeroing to
    // make the matrix an identity.
    std::memset(&t, 0, sizeof t);
    t.rMainAaoCfg = cfg(512, 384, 16, 12, 4, 4, 120, 90);
    t.rMain2AaoCfg = cfg(512, 384, 16, 12, 4, 4, 120, 90);
    t.M11 = 1;
    t.M22 = 1;
    t.M33 = 1;
    return t;
}

// Pixel corners of a rectangle for both cameras, for direct checks of CalAEStatWinMapping.
SyncAE_LocationInfo_Input_Strurct loc_in(const SYNC_AE_LOCATION_TRANS_STRUCT& t, i32 l, i32 tp, i32 r, i32 b) {
    SyncAE_LocationInfo_Input_Strurct in;
    std::memset(&in, 0, sizeof in);
    in.rMainAaoCfg = t.rMainAaoCfg;
    in.rMain2AaoCfg = t.rMain2AaoCfg;
    // Both cameras start with the same corners. A test that needs a difference overwrites single
    // fields afterwards, so each case departs from one common rectangle.
    in.rMainLU = in.rMain2LU = {l, tp};
    in.rMainRU = in.rMain2RU = {r, tp};
    in.rMainLD = in.rMain2LD = {l, b};
    in.rMainRD = in.rMain2RD = {r, b};
    return in;
}

std::vector<std::string> input_check_lines(const char* main_x, const char* main2_x, const char* main_cfg,
                                           const char* main2_cfg) {
    // A direct CalAEStatWinMapping call logs these five lines first, so a failed check appears at
    // index 5. Through calAAO_AE_Mapping_Info four lines come before them, the function name and
    // three matrix rows, which moves the failure to index 9.
    return {"CalAEStatWinMapping input check", std::string("main: ") + main_x, std::string("main2: ") + main2_x,
            std::string("main AAO config ") + main_cfg, std::string("main2 AAO config ") + main2_cfg};
}

// The spelling "witdh" is part of the logged text. Lines are compared whole, so changing it here
// alone makes the comparison fail.
const char* kStdCfg = "witdh=512, height=384, offsetX=16, offsetY=12";

class AeWindowTest : public ::testing::TestWithParam<int> {
protected:
    // The mapping reads no switch: every case runs with the debug switches off and on.
    void SetUp() override {
        // The global flag and the property are switched together, so a dependence on either one
        // would show up as a difference between the two runs of a test.
        const bool on = GetParam() != 0;
        bDbgSyncAe = on ? 1u : 0u;
        props_.set("debug.sync2a.enable", on ? "1" : "0");
    }
    void TearDown() override { bDbgSyncAe = 0; }
    // Each captured line must carry the expected tag. The check is a non-fatal EXPECT, so the
    // messages are still returned and the caller's own comparison also runs.
    std::vector<std::string> msgs() const {
        for (const auto& l : log_.lines()) EXPECT_EQ(l.tag, "AppSyncAe") << l.message;
        return log_.messages();
    }
    vyr3a_test::ScopedProperties props_;
    // gtest builds a new fixture object for each test and parameter, so line indices start at zero
    // in each run. Tests that loop over cases must clear the capture themselves.
    vyr3a_test::LogCapture log_;
};

TEST_P(AeWindowTest, IdentityMatrixGivesTheSameBlockWindowForBothCameras) {
    SYNC_AE_LOCATION_TRANS_STRUCT t = standard_trans();
    SYNC_AE_AAO_MAPPING_INFO_STRUCT info;
    std::memset(&info, 0, sizeof info);
    calAAO_AE_Mapping_Info(&t, &info);

    // An index is (pixel - offset) / block size, rounded down: x gives (495 - 16) / 4 = 119 and y
    // gives (371 - 12) / 4 = 89. The order is LU, RU, LD, RD, matching the pointer arrays below.
    const SYNC_AE_POINT_T want[4] = {{0, 0}, {119, 0}, {0, 89}, {119, 89}};
    const SYNC_AE_POINT_T* got_main[4] = {&info.rMainLU, &info.rMainRU, &info.rMainLD, &info.rMainRD};
    const SYNC_AE_POINT_T* got_main2[4] = {&info.rMain2LU, &info.rMain2RU, &info.rMain2LD, &info.rMain2RD};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(got_main[k]->i4X, want[k].i4X) << k;
        EXPECT_EQ(got_main[k]->i4Y, want[k].i4Y) << k;
        EXPECT_EQ(got_main2[k]->i4X, want[k].i4X) << k;
        EXPECT_EQ(got_main2[k]->i4Y, want[k].i4Y) << k;
    }
    for (u8 b : info.reserved_at_32) EXPECT_EQ(b, 0);
    for (u8 b : info.reserved_at_192) EXPECT_EQ(b, 0);

    // Main window in pixels: LU (16, 12), RD (16 + 4 * 120 - 1, 12 + 4 * 90 - 1) = (495, 371).
    std::vector<std::string> want_log = {"calAAO_AE_Mapping_Info", "M11= 1, M12=0, M13=0", "M21= 0, M22=1, M23=0",
                                         "M31= 0, M32=0, M33=1"};
    // In these lines x1 to x4 are the x values of LU, RU, LD and RD, so the left edge appears as
    // x1 and x3 and the right edge as x2 and x4.
    for (auto& l : input_check_lines("x1=16, x2=495, x3=16, x4=495", "x1=16, x2=495, x3=16, x4=495", kStdCfg, kStdCfg))
        want_log.push_back(l);
    want_log.push_back("[calAAO_AE_Mapping_Info] Main LU:(0,0), Main2 LU:(0,0)");
    want_log.push_back("[calAAO_AE_Mapping_Info] Main RU:(119,0), Main2 RU:(119,0)");
    want_log.push_back("[calAAO_AE_Mapping_Info] Main LD:(0,89), Main2 LD:(0,89)");
    want_log.push_back("[calAAO_AE_Mapping_Info] Main RD:(119,89), Main2 RD:(119,89)");
    EXPECT_EQ(msgs(), want_log);
}

TEST_P(AeWindowTest, ZeroDivisorClearsTheWholeRecordAndStopsBeforeTheChecks) {
    SYNC_AE_LOCATION_TRANS_STRUCT t = standard_trans();
    // M31 and M32 are already 0, so the divisor M31 * x + M32 * y + M33 becomes 0 at all four
    // corners.
    t.M33 = 0;
    SYNC_AE_AAO_MAPPING_INFO_STRUCT info;
    // A non-zero fill makes the clearing visible in every byte, the reserved spans included; a
    // record zeroed beforehand would pass even if nothing were written.
    std::memset(&info, 0xA5, sizeof info);
    calAAO_AE_Mapping_Info(&t, &info);
    const u8* raw = reinterpret_cast<const u8*>(&info);
    for (size_t i = 0; i < sizeof info; ++i) ASSERT_EQ(raw[i], 0) << i;
    EXPECT_EQ(msgs(),
              (std::vector<std::string>{"calAAO_AE_Mapping_Info", "M11= 1, M12=0, M13=0", "M21= 0, M22=1, M23=0",
                                        "M31= 0, M32=0, M33=0", "AAO location mapping fail"}));
}

TEST_P(AeWindowTest, OneZeroDivisorAmongTheFourCornersIsEnough) {
    // d = x - 495 is zero only at the right-hand corners.
    SYNC_AE_LOCATION_TRANS_STRUCT t = standard_trans();
    // The left corners still have a usable divisor, 16 - 495 = -479, so the failure can come only
    // from the right-hand pair at 495 - 495 = 0.
    t.M31 = 1;
    t.M33 = -495;
    SYNC_AE_AAO_MAPPING_INFO_STRUCT info;
    std::memset(&info, 0xA5, sizeof info);
    calAAO_AE_Mapping_Info(&t, &info);
    const u8* raw = reinterpret_cast<const u8*>(&info);
    for (size_t i = 0; i < sizeof info; ++i) ASSERT_EQ(raw[i], 0) << i;
    EXPECT_EQ(msgs().back(), "AAO location mapping fail");
}

// Frame widths around the main window's right edge (495): check 5 lets main's RD.x equal the
// width but not RU.x; main2 (check 6) must keep both below its own width.
struct WidthCase {
    u32 main_width;
    u32 main2_width;
    const char* failure;  // nullptr: all checks pass
};

TEST_P(AeWindowTest, RightEdgeAgainstFrameWidth) {
    const WidthCase cases[] = {
        {495, 512, "CalAEStatWinMapping - main config out of boundary"},
        {496, 512, nullptr},
        {512, 495, "CalAEStatWinMapping - main2 config out of boundary"},
        {512, 496, nullptr},
    };
    for (const auto& c : cases) {
        // Without this the indices used below would count the lines of earlier cases too.
        log_.clear();
        SYNC_AE_LOCATION_TRANS_STRUCT t = standard_trans();
        t.rMainAaoCfg.u4Width = c.main_width;
        t.rMain2AaoCfg.u4Width = c.main2_width;
        SYNC_AE_AAO_MAPPING_INFO_STRUCT info;
        std::memset(&info, 0x5A, sizeof info);
        calAAO_AE_Mapping_Info(&t, &info);
        const std::vector<std::string> m = msgs();
        // A passing run logs 4 heading lines, 5 input lines and 4 corner lines, 13 in all; a
        // failed check inserts one more at index 9. The fatal assert protects the indexed reads
        // that follow.
        ASSERT_EQ(m.size(), c.failure ? 14u : 13u) << c.main_width << " " << c.main2_width;
        if (c.failure) {
            EXPECT_EQ(m[9], c.failure);
            // No block corners exist: the record's windows and the corner lines read zero,
            // and the spans the mapping never writes keep what they held.
            EXPECT_EQ(m[10], "[calAAO_AE_Mapping_Info] Main LU:(0,0), Main2 LU:(0,0)");
            EXPECT_EQ(m[13], "[calAAO_AE_Mapping_Info] Main RD:(0,0), Main2 RD:(0,0)");
            EXPECT_EQ(info.rMainRD.i4X, 0);
            EXPECT_EQ(info.rMain2RD.i4Y, 0);
            // This differs from a zero divisor, which clears the whole record: after a failed
            // check only the window fields are written, so the 0x5A fill survives in the reserved
            // spans.
            EXPECT_EQ(info.reserved_at_32[0], 0x5A);
            EXPECT_EQ(info.reserved_at_192[127], 0x5A);
        } else {
            // With no failure line in between, the last corner line moves up from index 13 to 12.
            EXPECT_EQ(m[12], "[calAAO_AE_Mapping_Info] Main RD:(119,89), Main2 RD:(119,89)");
            EXPECT_EQ(info.rMainRD.i4X, 119);
            EXPECT_EQ(info.rMain2RD.i4X, 119);
        }
    }
}

TEST_P(AeWindowTest, MainRightLowerOnTheWidthPassesWhileMain2FailsCheck6) {
    SYNC_AE_LOCATION_TRANS_STRUCT t = standard_trans();
    t.rMainAaoCfg.u4Width = 495;
    t.rMain2AaoCfg.u4Width = 495;
    // The right edge starts at 494, one below both widths, so each change to a single RD corner
    // below decides the outcome for its camera alone.
    SyncAE_LocationInfo_Input_Strurct in = loc_in(t, 16, 12, 494, 371);
    in.rMainRD.i4X = 495;  // on main's width: allowed
    SyncAE_LocationInfo_Output_Strurct out;
    std::memset(&out, 0x77, sizeof out);
    CalAEStatWinMapping(&in, &out);
    std::vector<std::string> m = msgs();
    ASSERT_EQ(m.size(), 5u);  // main passes, main2 passes too: its RD.x is 494
    // Rounding down gives 119 for both right corners: 479 / 4 and 478 / 4. The one-pixel
    // difference does not reach the block index.
    EXPECT_EQ(out.rMainRD.i4X, (495 - 16) / 4);
    EXPECT_EQ(out.rMainRU.i4X, (494 - 16) / 4);

    log_.clear();
    // Main's RD.x is still 495 from the first half, so the failure that follows belongs to main2
    // alone.
    in.rMain2RD.i4X = 495;  // on main2's width: rejected
    std::memset(&out, 0x77, sizeof out);
    CalAEStatWinMapping(&in, &out);
    m = msgs();
    ASSERT_EQ(m.size(), 6u);
    EXPECT_EQ(m[5], "CalAEStatWinMapping - main2 config out of boundary");
    const u8* raw = reinterpret_cast<const u8*>(&out);
    for (size_t i = 0; i < sizeof out; ++i) ASSERT_EQ(raw[i], 0x77) << "nothing written on failure";
}

// Each check in order, reached through direct corner input; the first failure ends the run.
struct CheckCase {
    const char* name;
    // Lambdas without captures convert to this plain function pointer, so a case cannot depend on
    // local state of the test; it edits only the input it is handed.
    void (*mutate)(SyncAE_LocationInfo_Input_Strurct&);
    const char* failure;
};

TEST_P(AeWindowTest, ChecksRunInOrderAndStopAtTheFirstFailure) {
    const CheckCase cases[] = {
        {"main LU right of RU", [](SyncAE_LocationInfo_Input_Strurct& in) { in.rMainLU.i4X = 500; },
         "CalAEStatWinMapping - main config error"},
        {"main upside down and main2 too: main reported",
         [](SyncAE_LocationInfo_Input_Strurct& in) {
             // The lower edge at 11 lies above the upper edge at 12 for both cameras. Only main's
             // error may be logged, which fixes the order of the two configuration checks.
             in.rMainLD.i4Y = 11;
             in.rMain2LD.i4Y = 11;
         },
         "CalAEStatWinMapping - main config error"},
        {"main2 RU below RD", [](SyncAE_LocationInfo_Input_Strurct& in) { in.rMain2RU.i4Y = 372; },
         "CalAEStatWinMapping - main2 config error"},
        {"main left of its offset", [](SyncAE_LocationInfo_Input_Strurct& in) { in.rMainAaoCfg.u4OffsetX = 17; },
         "CalAEStatWinMapping - main config out of boundary"},
        {"main negative left edge compares unsigned: passes check 3",
         [](SyncAE_LocationInfo_Input_Strurct& in) {
             // Signed, -1 is still left of 495, so the edge-order check passes. Compared unsigned
             // it is 4294967295, which is not below the offset 16, so the offset check passes as
             // well.
             in.rMainLU.i4X = -1;
             in.rMainLD.i4X = -1;
         },
         nullptr},
        {"main2 left of its offset", [](SyncAE_LocationInfo_Input_Strurct& in) { in.rMain2AaoCfg.u4OffsetX = 20; },
         "CalAEStatWinMapping - main2 config out of boundary"},
        {"main2 above its offset", [](SyncAE_LocationInfo_Input_Strurct& in) { in.rMain2AaoCfg.u4OffsetY = 13; },
         "CalAEStatWinMapping - main2 config out of boundary"},
        {"main bottom on the height", [](SyncAE_LocationInfo_Input_Strurct& in) { in.rMainAaoCfg.u4Height = 371; },
         "CalAEStatWinMapping - main config out of boundary"},
        {"main2 bottom on the height", [](SyncAE_LocationInfo_Input_Strurct& in) { in.rMain2AaoCfg.u4Height = 371; },
         "CalAEStatWinMapping - main2 config out of boundary"},
    };
    const SYNC_AE_LOCATION_TRANS_STRUCT t = standard_trans();
    for (const auto& c : cases) {
        log_.clear();
        // Input and output are rebuilt for each case, so edits do not add up. Unedited, this
        // rectangle passes all six checks.
        SyncAE_LocationInfo_Input_Strurct in = loc_in(t, 16, 12, 495, 371);
        c.mutate(in);
        SyncAE_LocationInfo_Output_Strurct out;
        std::memset(&out, 0x77, sizeof out);
        CalAEStatWinMapping(&in, &out);
        const std::vector<std::string> m = msgs();
        if (c.failure) {
            ASSERT_EQ(m.size(), 6u) << c.name;
            EXPECT_EQ(m[5], c.failure) << c.name;
            // Four fill bytes of 0x77 read as one i32 give 0x77777777, so this value means the
            // output was left untouched.
            EXPECT_EQ(out.rMainLU.i4X, 0x77777777) << c.name;
        } else {
            EXPECT_EQ(m.size(), 5u) << c.name;
            // This proves only that an index was written; the value computed from a left edge of
            // -1 is left open.
            EXPECT_NE(out.rMainLU.i4X, 0x77777777) << c.name;
        }
    }
}

TEST_P(AeWindowTest, EachCameraUsesItsOwnOffsetAndBlockSize) {
    SYNC_AE_LOCATION_TRANS_STRUCT t = standard_trans();
    // Main2 differs from main in offset and block width, so using main's values by mistake would
    // give other indices. A zero block size must produce index 0 and not reach the division.
    t.rMain2AaoCfg = cfg(1024, 768, 8, 6, 8, 0, 120, 90);  // block height 0: y index 0
    SyncAE_LocationInfo_Input_Strurct in = loc_in(t, 16, 12, 495, 371);
    in.rMain2LU = {40, 30};
    in.rMain2RU = {999, 30};
    in.rMain2LD = {40, 700};
    in.rMain2RD = {999, 700};
    SyncAE_LocationInfo_Output_Strurct out;
    std::memset(&out, 0, sizeof out);
    CalAEStatWinMapping(&in, &out);
    EXPECT_EQ(out.rMainRD.i4X, 119);
    EXPECT_EQ(out.rMainRD.i4Y, 89);
    EXPECT_EQ(out.rMain2LU.i4X, (40 - 8) / 8);
    // This is 991 / 8 = 123, beyond 119, the last of the 120 configured blocks: the mapping does
    // not limit an index to the block count.
    EXPECT_EQ(out.rMain2RD.i4X, (999 - 8) / 8);
    EXPECT_EQ(out.rMain2RD.i4Y, 0);
    EXPECT_EQ(out.rMain2LD.i4Y, 0);
    EXPECT_EQ(msgs()[4], "main2 AAO config witdh=1024, height=768, offsetX=8, offsetY=6");
}

TEST_P(AeWindowTest, ProjectiveDivisionIsUnsigned) {
    // main2 x = (x - 32) / 2: the left edge's numerator -16 divides as 0xFFFFFFF0 / 2.
    SYNC_AE_LOCATION_TRANS_STRUCT t = standard_trans();
    t.M11 = 1;
    t.M13 = -32;
    // M22 = 2 cancels M33 = 2, so y stays unchanged and only the x values can cause the error.
    t.M22 = 2;
    t.M33 = 2;
    SYNC_AE_AAO_MAPPING_INFO_STRUCT info;
    std::memset(&info, 0, sizeof info);
    calAAO_AE_Mapping_Info(&t, &info);
    const std::vector<std::string> m = msgs();
    ASSERT_GE(m.size(), 10u);
    EXPECT_EQ(m[4], "CalAEStatWinMapping input check");
    // 0xFFFFFFF0 / 2 is 2147483640, while the right edge gives (495 - 32) / 2 = 231. The left edge
    // is then right of the right one, which is why the configuration check fails and not the
    // boundary check.
    EXPECT_EQ(m[6], "main2: x1=2147483640, x2=231, x3=2147483640, x4=231");
    EXPECT_EQ(m[9], "CalAEStatWinMapping - main2 config error");
}

TEST_P(AeWindowTest, ScaledMatrixMapsIntoMain2Blocks) {
    // main2 = main / 2 (M33 = 2): main2's window (8, 6) .. (247, 185) in a 256 x 192 frame
    // with offset (8, 6) and 2 x 2 blocks.
    SYNC_AE_LOCATION_TRANS_STRUCT t = standard_trans();
    t.M33 = 2;
    t.rMain2AaoCfg = cfg(256, 192, 8, 6, 2, 2, 120, 90);
    SYNC_AE_AAO_MAPPING_INFO_STRUCT info;
    std::memset(&info, 0, sizeof info);
    calAAO_AE_Mapping_Info(&t, &info);
    EXPECT_EQ(msgs()[6], "main2: x1=8, x2=247, x3=8, x4=247");
    EXPECT_EQ(info.rMain2LU.i4X, 0);
    EXPECT_EQ(info.rMain2LU.i4Y, 0);
    // Halving rounds down before the block division: 495 / 2 = 247 and 371 / 2 = 185, then 239 / 2
    // = 119 and 179 / 2 = 89. Main2 reaches the same last block as main.
    EXPECT_EQ(info.rMain2RD.i4X, (247 - 8) / 2);
    EXPECT_EQ(info.rMain2RD.i4Y, (185 - 6) / 2);
    EXPECT_EQ(info.rMainRD.i4X, 119);
}

// The suffix generator must return a distinct name for each parameter; a further value in the list
// would need its own name, since anything non-zero yields DebugOn.
INSTANTIATE_TEST_SUITE_P(Switches, AeWindowTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "DebugOn" : "DebugOff"; });

}  // namespace
