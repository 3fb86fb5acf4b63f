// AWB statistics-window mapping: fixed-ratio and matrix windows, the zero-divisor failure,
// every check group with its line, the default boundary, main2's doubled offset on its right
// and bottom edges, and the corner lines that only the interface debug switch enables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "awb_core/state.h"
#include "mapping/awb_window.h"
#include "support/log_capture.h"

namespace {

using vyr3a_test::LogCapture;

// Builds statistics configurations and mapping inputs, runs the mapping on them and compares block
// corners and log lines with values worked out by hand. The first tests go through
// calAAO_AWB_Mapping_Info, which gets pixel corners from a fixed ratio or from a matrix. The later
// ones hand pixel corners straight to CalAWBStatWinMapping, which checks them and turns them into
// block indices. The debug switches are globals that keep their value from one test to the next
// until assigned again, and a LogCapture has to exist before the call whose lines it checks.
SYNC_AWB_AAO_CONFIG_STRUCT Cfg(u32 w, u32 h, u32 ox = 0, u32 oy = 0, u32 bw = 1, u32 bh = 1, u32 nx = 0, u32 ny = 0) {
    return SYNC_AWB_AAO_CONFIG_STRUCT{w, h, ox, oy, bw, bh, nx, ny};
}

// The ratio counts in steps of 1/32, so 32 is 1.0 and 64 is 2.0. The memset leaves the matrix at
// zero, which does no harm because isFixMapRatio selects the ratio path.
SYNC_AWB_LOCATION_TRANS_STRUCT FixedTrans(u32 ratio) {
    SYNC_AWB_LOCATION_TRANS_STRUCT t;
    std::memset(&t, 0, sizeof(t));
    t.rMainAaoCfg = Cfg(640, 480);
    t.rMain2AaoCfg = Cfg(640, 480);
    t.isFixMapRatio = 1;
    t.CamFovRatio = ratio;
    return t;
}

// Takes its input by value so that a temporary such as FixedTrans(32) has an address to pass on.
// The record starts zeroed, so bytes the mapping leaves alone read as zero.
SYNC_AWB_AAO_MAPPING_INFO_STRUCT MapWindows(SYNC_AWB_LOCATION_TRANS_STRUCT t) {
    SYNC_AWB_AAO_MAPPING_INFO_STRUCT m;
    std::memset(&m, 0, sizeof(m));
    calAAO_AWB_Mapping_Info(&t, &m);
    return m;
}

void ExpectPt(const SYNC_AWB_POINT_T& p, i32 x, i32 y, const char* what) {
    EXPECT_EQ(p.i4X, x) << what;
    EXPECT_EQ(p.i4Y, y) << what;
}

bool ReservedZero(const SYNC_AWB_AAO_MAPPING_INFO_STRUCT& m) {
    for (u8 b : m.reserved_at_32)
        if (b) return false;
    for (u8 b : m.reserved_at_192)
        if (b) return false;
    return true;
}

// The default boundary is a grid of 120 by 90 blocks, given to both cameras together whichever of
// them failed its checks.
void ExpectDefault(const SYNC_AWB_AAO_MAPPING_INFO_STRUCT& m) {
    ExpectPt(m.rMainLU, 0, 0, "main LU");
    ExpectPt(m.rMainRU, 120, 0, "main RU");
    ExpectPt(m.rMainLD, 0, 90, "main LD");
    ExpectPt(m.rMainRD, 120, 90, "main RD");
    ExpectPt(m.rMain2LU, 0, 0, "main2 LU");
    ExpectPt(m.rMain2RU, 120, 0, "main2 RU");
    ExpectPt(m.rMain2LD, 0, 90, "main2 LD");
    ExpectPt(m.rMain2RD, 120, 90, "main2 RD");
}

// With 1-pixel blocks and no offsets the block corners are the pixel corners.
TEST(AwbWindow, FixedRatioOneIsTheWholeFrame) {
    // With the switch on, four corner lines would follow the mapping line and the exact list below
    // would not match.
    bDbgAppSyncAwb = 0;
    LogCapture log;
    auto m = MapWindows(FixedTrans(32));
    ExpectPt(m.rMainLU, 0, 0, "LU");
    ExpectPt(m.rMainRU, 639, 0, "RU");
    ExpectPt(m.rMainLD, 0, 479, "LD");
    ExpectPt(m.rMainRD, 639, 479, "RD");
    ExpectPt(m.rMain2LU, 0, 0, "main2 LU");
    ExpectPt(m.rMain2RD, 639, 479, "main2 RD");
    EXPECT_TRUE(ReservedZero(m));
    const std::vector<std::string> want = {
        "CalAWBStatWinMapping input check",
        "main: x1=0, x2=639, x3=0, x4=639",
        "main2: x1=0, x2=639, x3=0, x4=639",
        "main AAO config witdh=640, height=480, offsetX=0, offsetY=0",
        "main2 AAO config witdh=640, height=480, offsetX=0, offsetY=0",
        "Do AAO mapping",
    };
    EXPECT_EQ(log.messages("AppSyncAwb"), want);
    // Compares the count over all tags, so a line logged under another tag fails the test too.
    EXPECT_EQ(log.lines().size(), want.size());
}

TEST(AwbWindow, FixedRatioTwoCropsTheCentre) {
    auto m = MapWindows(FixedTrans(64));
    // Ratio 2.0 halves the window to 320 x 240. The left edge is (640 - 320) / 2 = 160 and the
    // right edge is 160 + 320 - 1 = 479; vertically the same rule gives 120 and 359.
    ExpectPt(m.rMainLU, 160, 120, "LU");
    ExpectPt(m.rMainRU, 479, 120, "RU");
    ExpectPt(m.rMainLD, 160, 359, "LD");
    ExpectPt(m.rMainRD, 479, 359, "RD");
}

TEST(AwbWindow, FixedRatioInBlocksAndMain2FromItsOwnConfig) {
    auto t = FixedTrans(64);
    t.rMainAaoCfg = Cfg(640, 480, 0, 0, 16, 12);
    // Main2 differs from main in size, offset and block height, so a mix-up of the two
    // configurations would show in the indices. The ratio crops main only; main2 keeps its full
    // frame.
    t.rMain2AaoCfg = Cfg(672, 500, 16, 10, 16, 10);
    auto m = MapWindows(t);
    ExpectPt(m.rMainLU, 10, 10, "LU");  // (160 / 16, 120 / 12)
    ExpectPt(m.rMainRD, 29, 29, "RD");  // (479 / 16, 359 / 12)
    ExpectPt(m.rMain2LU, 0, 0, "main2 LU");
    ExpectPt(m.rMain2RU, 39, 0, "main2 RU");  // (671 - 32) / 16
    ExpectPt(m.rMain2LD, 0, 47, "main2 LD");  // (499 - 20) / 10
    ExpectPt(m.rMain2RD, 39, 47, "main2 RD");
}

// A ratio of 0 or below 1.0 makes implausible corners: default boundary.
TEST(AwbWindow, FixedRatioOutOfRangeGivesDefault) {
    struct Case {
        u32 ratio;
        std::vector<std::string> failLines;
    };
    // Ratio 0 trips only the corner-order check, while 16, which is 0.5, asks for a window of 1280
    // pixels in a 640-pixel frame and fails the boundary check as well.
    const Case cases[] = {
        {0, {"CalAWBStatWinMapping - main config error"}},
        // x0 = (640 - 1280) / 2 wraps to about 2^31, so x0 + w - 1 is negative when signed.
        {16, {"CalAWBStatWinMapping - main config error", "CalAWBStatWinMapping 3 - main config out of boundary"}},
    };
    for (const auto& c : cases) {
        LogCapture log;
        auto m = MapWindows(FixedTrans(c.ratio));
        ExpectDefault(m);
        auto msgs = log.messages("AppSyncAwb");
        // Skips the five lines logged before the checks: the input check heading, two corner lines
        // and two configuration lines.
        std::vector<std::string> tail(msgs.begin() + 5, msgs.end());
        auto want = c.failLines;
        want.push_back("No main AAO mapping using default boundary");
        EXPECT_EQ(tail, want) << "ratio " << c.ratio;
    }
}

SYNC_AWB_LOCATION_TRANS_STRUCT MatrixTrans() {
    SYNC_AWB_LOCATION_TRANS_STRUCT t;
    std::memset(&t, 0, sizeof(t));
    // The window ends at offset + blocks * block size - 1, so 8 + 39 * 16 - 1 = 631 and 6 + 39 *
    // 12 - 1 = 473.
    t.rMainAaoCfg = Cfg(640, 480, 8, 6, 16, 12, 39, 39);  // window 8..631 x 6..473
    t.rMain2AaoCfg = Cfg(640, 480, 4, 3, 16, 12, 39, 39);
    // The identity matrix keeps main's pixel corners for main2. isFixMapRatio stays 0 from the
    // memset, which selects the matrix path.
    t.M11 = t.M22 = t.M33 = 1;
    return t;
}

TEST(AwbWindow, MatrixIdentityMapsMainOntoMain2) {
    bDbgAppSyncAwb = 0;
    LogCapture log;
    auto m = MapWindows(MatrixTrans());
    ExpectPt(m.rMainLU, 0, 0, "LU");
    ExpectPt(m.rMainRD, 38, 38, "RD");        // (631 - 8) / 16, (473 - 6) / 12
    ExpectPt(m.rMain2LU, 0, 0, "main2 LU");   // (8 - 4) / 16, (6 - 3) / 12
    // Main2's offset of 4 is taken off twice on the right edge, hence the 8; 623 / 16 truncates to
    // 38.
    ExpectPt(m.rMain2RU, 38, 0, "main2 RU");  // (631 - 8) / 16
    ExpectPt(m.rMain2LD, 0, 38, "main2 LD");  // (473 - 6) / 12
    auto msgs = log.messages("AppSyncAwb");
    // Stops the test here if there are too few lines, because the slice below needs six.
    ASSERT_GE(msgs.size(), 6u);
    const std::vector<std::string> head(msgs.begin(), msgs.begin() + 6);
    const std::vector<std::string> want = {
        "calAAO_AWB_Mapping_Info",
        "M11= 1, M12=0, M13=0",
        "M21= 0, M22=1, M23=0",
        "M31= 0, M32=0, M33=1",
        "CalAWBStatWinMapping input check",
        "main: x1=8, x2=631, x3=8, x4=631",
    };
    EXPECT_EQ(head, want);
    EXPECT_EQ(msgs.back(), "Do AAO mapping");
}

TEST(AwbWindow, MatrixScalesAndDividesUnsigned) {
    auto t = MatrixTrans();
    // The rows stay as they were, 2 * 6 / 2 = 6 and 2 * 473 / 2 = 473, so only the columns can
    // push main2 out of its frame.
    t.M13 = -16;  // x' = (x - 16) / 2, y' = 2y / 2
    t.M22 = 2;
    t.M33 = 2;
    LogCapture log;
    auto m = MapWindows(t);
    // LU: (8 - 16) wraps and divides unsigned: 0xFFFFFFF8 / 2 = 2147483644. RU: (631 - 16) / 2 = 307.
    EXPECT_TRUE(log.contains("main2: x1=2147483644, x2=307, x3=2147483644, x4=307"));
    EXPECT_TRUE(log.contains("No main AAO mapping using default boundary"));
    // Main's own corners are plausible here, yet a failure of main2 alone replaces main's result
    // as well.
    ExpectDefault(m);
}

TEST(AwbWindow, MatrixZeroDivisorLeavesAllZeroRecord) {
    auto t = MatrixTrans();
    t.M31 = t.M32 = t.M33 = 0;
    SYNC_AWB_AAO_MAPPING_INFO_STRUCT m;
    // Fills the record with a non-zero pattern, so the zeros compared below must have been written
    // by the call.
    std::memset(&m, 0xab, sizeof(m));
    bDbgAppSyncAwb = 1;
    LogCapture log;
    calAAO_AWB_Mapping_Info(&t, &m);
    const SYNC_AWB_AAO_MAPPING_INFO_STRUCT zero{};
    EXPECT_EQ(0, std::memcmp(&m, &zero, sizeof(m)));
    const std::vector<std::string> want = {
        "calAAO_AWB_Mapping_Info", "M11= 1, M12=0, M13=0",      "M21= 0, M22=1, M23=0",
        "M31= 0, M32=0, M33=0",    "AAO location mapping fail",
    };
    // The exact list shows that a zero divisor ends the call before the input check, and that no
    // corner lines follow although the switch is on.
    EXPECT_EQ(log.messages("AppSyncAwb"), want);
}

// Only one corner's divisor is zero (M31*x + M33 = 0 at x = 8): still a failure.
TEST(AwbWindow, MatrixOneZeroDivisorFails) {
    auto t = MatrixTrans();
    t.M31 = 1;
    // The divisor is x - 8: zero on the left edge, but 631 - 8 = 623 on the right.
    t.M33 = -8;
    LogCapture log;
    auto m = MapWindows(t);
    // RD would be (120, 90) under the default boundary, so zero here tells a failed matrix apart
    // from failed window checks.
    ExpectPt(m.rMainRD, 0, 0, "RD");
    EXPECT_TRUE(log.contains("AAO location mapping fail"));
    EXPECT_FALSE(log.contains("CalAWBStatWinMapping input check"));
}

TEST(AwbWindow, CornerLinesOnlyWithInterfaceDebugSwitch) {
    for (u32 dbg : {0u, 1u}) {
        bDbgAppSyncAwb = dbg;
        bDbgSyncAwb = 1;  // the core switch plays no part here
        LogCapture log;
        MapWindows(FixedTrans(64));
        auto msgs = log.messages("AppSyncAwb");
        if (dbg == 0) {
            EXPECT_EQ(msgs.back(), "Do AAO mapping");
            EXPECT_EQ(msgs.size(), 6u);
        } else {
            // The corner lines come after the six usual ones; without this check the slice from
            // index 6 could run past the end.
            ASSERT_EQ(msgs.size(), 10u);
            const std::vector<std::string> tail(msgs.begin() + 6, msgs.end());
            const std::vector<std::string> want = {
                "[calAAO_AWB_Mapping_Info] Main LU:(160,120), Main2 LU:(0,0)",
                "[calAAO_AWB_Mapping_Info] Main RU:(479,120), Main2 RU:(639,0)",
                "[calAAO_AWB_Mapping_Info] Main LD:(160,359), Main2 LD:(0,479)",
                "[calAAO_AWB_Mapping_Info] Main RD:(479,359), Main2 RD:(639,479)",
            };
            EXPECT_EQ(tail, want);
        }
    }
}

// ---- CalAWBStatWinMapping on its own ----

SyncAWB_LocationInfo_Input_Strurct GoodInput() {
    // A base input that passes each check group, in pixel corners rather than block indices. Left
    // and top edges sit exactly on the offsets and right and bottom edges lie inside the frame, so
    // a case can break one rule by moving one or two values.
    SyncAWB_LocationInfo_Input_Strurct in;
    std::memset(&in, 0, sizeof(in));
    in.rMainAaoCfg = Cfg(640, 480, 16, 12, 16, 12);
    in.rMain2AaoCfg = Cfg(672, 500, 16, 12, 16, 12);
    in.rMainLU = {16, 12};
    in.rMainRU = {639, 12};
    in.rMainLD = {16, 479};
    in.rMainRD = {639, 479};
    in.rMain2LU = {16, 12};
    in.rMain2RU = {655, 12};
    in.rMain2LD = {16, 499};
    in.rMain2RD = {655, 499};
    return in;
}

// The edit is a plain function pointer, so the lambdas in the table must not capture anything.
struct CheckCase {
    const char* name;
    void (*edit)(SyncAWB_LocationInfo_Input_Strurct&);
    std::vector<std::string> failLines;  // empty: mapping done
};

TEST(AwbWindow, CheckGroups) {
    const std::string g1 = "CalAWBStatWinMapping 1 - main config out of boundary";
    const std::string g2 = "CalAWBStatWinMapping 2 - main2 config out of boundary";
    const std::string g3 = "CalAWBStatWinMapping 3 - main config out of boundary";
    const std::string g4 = "CalAWBStatWinMapping 4 - main2 config out of boundary";
    const std::string mo = "CalAWBStatWinMapping - main config error";
    const std::string so = "CalAWBStatWinMapping - main2 config error";
    // The expected lines keep the order in which they are logged: both order errors first, then
    // groups 1 to 4. One failure does not stop the later checks, as the last case shows.
    const CheckCase cases[] = {
        {"plausible", [](SyncAWB_LocationInfo_Input_Strurct&) {}, {}},
        {"main RD.x on the width passes group 3",
         [](SyncAWB_LocationInfo_Input_Strurct& i) { i.rMainRD.i4X = 640; },
         {}},
        {"main RU.x on the width fails group 3",
         [](SyncAWB_LocationInfo_Input_Strurct& i) {
             // The case above shows that RD.x = 640 passes by itself, so the failure here comes
             // from RU.x, which must stay below the width.
             i.rMainRU.i4X = 640;
             i.rMainRD.i4X = 640;
         },
         {g3}},
        {"main LD.y on the height",
         [](SyncAWB_LocationInfo_Input_Strurct& i) {
             i.rMainLD.i4Y = 480;
             i.rMainRD.i4Y = 480;
         },
         {g3}},
        {"main2 RD.x on the width fails group 4",
         [](SyncAWB_LocationInfo_Input_Strurct& i) { i.rMain2RD.i4X = 672; },
         {g4}},
        {"main2 RU.x on the width",
         [](SyncAWB_LocationInfo_Input_Strurct& i) {
             // Both right corners are out of bounds, yet group 4 logs its line once.
             i.rMain2RU.i4X = 672;
             i.rMain2RD.i4X = 672;
         },
         {g4}},
        {"main2 RD.y on the height", [](SyncAWB_LocationInfo_Input_Strurct& i) { i.rMain2RD.i4Y = 500; }, {g4}},
        {"main LU.x before the offset", [](SyncAWB_LocationInfo_Input_Strurct& i) { i.rMainLU.i4X = 15; }, {g1}},
        {"main RU.y before the offset", [](SyncAWB_LocationInfo_Input_Strurct& i) { i.rMainRU.i4Y = 11; }, {g1}},
        {"main2 LD.x before the offset", [](SyncAWB_LocationInfo_Input_Strurct& i) { i.rMain2LD.i4X = 3; }, {g2}},
        {"main order: RU.y below RD.y",
         [](SyncAWB_LocationInfo_Input_Strurct& i) {
             // Both rows lie between the offset 12 and the height 480, so the order check fails
             // alone.
             i.rMainRU.i4Y = 470;
             i.rMainRD.i4Y = 460;
         },
         {mo}},
        {"main2 order: LU.x right of RU.x", [](SyncAWB_LocationInfo_Input_Strurct& i) { i.rMain2LU.i4X = 660; }, {so}},
        // A negative corner is large when compared unsigned with the bounds.
        {"negative main RD.x", [](SyncAWB_LocationInfo_Input_Strurct& i) { i.rMainRD.i4X = -1; }, {mo, g3}},
        {"every group",
         [](SyncAWB_LocationInfo_Input_Strurct& i) {
             // Each edit breaks a rule of its own: LU.x 5 is before offset 16, RD.y 5 is above
             // RU.y 12, RU.x 700 is past 640, and main2 is broken in the same three ways.
             i.rMainLU.i4X = 5;
             i.rMainRD.i4Y = 5;
             i.rMainRU.i4X = 700;
             i.rMain2LU.i4Y = 600;
             i.rMain2LD.i4X = 3;
             i.rMain2RU.i4X = 700;
         },
         {mo, so, g1, g2, g3, g4}},
    };
    for (const auto& c : cases) {
        auto in = GoodInput();
        c.edit(in);
        SyncAWB_LocationInfo_Output_Strurct out;
        // A non-zero fill, so that the default corners must come from the call and not from
        // leftover memory.
        std::memset(&out, 0x5c, sizeof(out));
        LogCapture log;
        CalAWBStatWinMapping(&in, &out);
        auto msgs = log.messages("AppSyncAwb");
        ASSERT_GE(msgs.size(), 6u) << c.name;
        const std::vector<std::string> tail(msgs.begin() + 5, msgs.end());
        std::vector<std::string> want = c.failLines;
        if (want.empty()) {
            want.push_back("Do AAO mapping");
        } else {
            want.push_back("No main AAO mapping using default boundary");
            SYNC_AWB_AAO_MAPPING_INFO_STRUCT m{};
            // Copies four points of 8 bytes each in one go, which relies on the corners being
            // adjacent and in the same order in both structures. It lets ExpectDefault check this
            // output type too.
            std::memcpy(&m.rMainLU, &out.rMainLU, 32);
            std::memcpy(&m.rMain2LU, &out.rMain2LU, 32);
            ExpectDefault(m);
        }
        EXPECT_EQ(tail, want) << c.name;
    }
}

TEST(AwbWindow, Main2RightAndBottomSubtractTheOffsetTwice) {
    auto in = GoodInput();
    SyncAWB_LocationInfo_Output_Strurct out;
    LogCapture log;
    CalAWBStatWinMapping(&in, &out);
    ExpectPt(out.rMain2LU, 0, 0, "main2 LU");
    // Subtracting the offset once would give (655 - 16) / 16 = 39, so the expected 38 pins the
    // doubled offset.
    ExpectPt(out.rMain2RU, 38, 0, "main2 RU");  // (655 - 32) / 16
    ExpectPt(out.rMain2LD, 0, 39, "main2 LD");  // (499 - 24) / 12
    ExpectPt(out.rMain2RD, 38, 39, "main2 RD");
    // Main subtracts its offset once everywhere.
    ExpectPt(out.rMainLU, 0, 0, "main LU");
    ExpectPt(out.rMainRU, 38, 0, "main RU");   // (639 - 16) / 16
    ExpectPt(out.rMainRD, 38, 38, "main RD");  // (479 - 12) / 12
    const std::vector<std::string> head = {
        "CalAWBStatWinMapping input check",
        "main: x1=16, x2=639, x3=16, x4=639",
        "main2: x1=16, x2=655, x3=16, x4=655",
        "main AAO config witdh=640, height=480, offsetX=16, offsetY=12",
        "main2 AAO config witdh=672, height=500, offsetX=16, offsetY=12",
        "Do AAO mapping",
    };
    EXPECT_EQ(log.messages("AppSyncAwb"), head);
}

TEST(AwbWindow, ZeroBlockSizeGivesIndexZero) {
    auto in = GoodInput();
    in.rMainAaoCfg.u4BlockWidth = 0;
    in.rMain2AaoCfg.u4BlockHeight = 0;
    SyncAWB_LocationInfo_Output_Strurct out;
    CalAWBStatWinMapping(&in, &out);
    // A zero block width gives column 0 while the row still divides normally, (479 - 12) / 12 =
    // 38. Main2 has the zero in its height, so there the row is 0.
    ExpectPt(out.rMainRD, 0, 38, "main RD");
    ExpectPt(out.rMain2RD, 38, 0, "main2 RD");
}

// Main2's doubled offset wraps below zero and divides unsigned when its edge is near the offset.
TEST(AwbWindow, Main2DoubledOffsetWraps) {
    auto in = GoodInput();
    in.rMain2AaoCfg.u4OffsetX = 400;
    // The left corners move along with the offset; left at 16 they would lie before it and the
    // default boundary would replace the result under test.
    in.rMain2LU.i4X = 400;
    in.rMain2LD.i4X = 400;
    in.rMain2RU.i4X = 500;
    in.rMain2RD.i4X = 500;
    SyncAWB_LocationInfo_Output_Strurct out;
    CalAWBStatWinMapping(&in, &out);
    // The checks see the pixel corner 500, which is inside the frame, so the wrapped index is
    // delivered as it is: (2^32 - 300) / 16 = 268435437.
    EXPECT_EQ(out.rMain2RD.i4X, static_cast<i32>((500u - 800u) / 16u));
    EXPECT_EQ(out.rMain2LU.i4X, 0);
}

}  // namespace
