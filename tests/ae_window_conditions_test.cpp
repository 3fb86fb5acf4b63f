// AE statistics-window checks one condition at a time: each of the four comparisons of every
// check, the signed ordering against the unsigned bounds, and which check reports first when
// several would fail.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mapping/ae_window.h"
#include "support/log_capture.h"
#include "vyr3a/ae_mapping_records.h"

namespace {

// Both cameras: frame 512 x 384, offset (16, 12), 4 x 4 blocks; window (16, 12) .. (495, 371).
SyncAE_LocationInfo_Input_Strurct standard_corners() {
    SyncAE_LocationInfo_Input_Strurct in;
    std::memset(&in, 0, sizeof in);
    // The 120 x 90 blocks of 4 x 4 end at 16 + 480 = 496 and 12 + 360 = 372, both exclusive, which
    // gives the last pixels 495 and 371 used for the corners below.
    in.rMainAaoCfg = SYNC_AE_AAO_CONFIG_STRUCT{512, 384, 16, 12, 4, 4, 120, 90};
    in.rMain2AaoCfg = in.rMainAaoCfg;
    in.rMainLU = in.rMain2LU = {16, 12};
    in.rMainRU = in.rMain2RU = {495, 12};
    in.rMainLD = in.rMain2LD = {16, 371};
    in.rMainRD = in.rMain2RD = {495, 371};
    return in;
}

// Holds references into one input struct, so a write through a member changes that camera's corner
// in place. The input has to outlive the Corners built from it.
struct Corners {
    SYNC_AE_POINT_T& lu;
    SYNC_AE_POINT_T& ru;
    SYNC_AE_POINT_T& ld;
    SYNC_AE_POINT_T& rd;
};
Corners corners_of(SyncAE_LocationInfo_Input_Strurct& in, int cam) {
    if (cam == 0) return Corners{in.rMainLU, in.rMainRU, in.rMainLD, in.rMainRD};
    return Corners{in.rMain2LU, in.rMain2RU, in.rMain2LD, in.rMain2RD};
}

enum Outcome { kPass, kOrder, kBound };

// An edit can pass for one camera and fail for the other, hence two outcomes: RD.x = 512 passes
// for main but is out of bounds for main2. The edit is a plain function pointer, so its lambda
// cannot capture anything.
struct ConditionCase {
    const char* name;
    void (*mutate)(Corners&);
    Outcome main_outcome;   // when applied to main's corners
    Outcome main2_outcome;  // when applied to main2's corners
};

TEST(AeWindowConditions, EachComparisonOfEachCheck) {
    // Edits such as 372 against 371, 496 against 495 or 15 against the offset 16 miss by one,
    // which pins each comparison to its exact edge.
    const ConditionCase cases[] = {
        {"RU.y below RD.y", [](Corners& c) { c.ru.i4Y = 372; }, kOrder, kOrder},
        {"LU.y below LD.y", [](Corners& c) { c.lu.i4Y = 372; }, kOrder, kOrder},
        {"LU.x right of RU.x", [](Corners& c) { c.lu.i4X = 496; }, kOrder, kOrder},
        {"LD.x right of RD.x", [](Corners& c) { c.ld.i4X = 496; }, kOrder, kOrder},
        // Ordering is signed; RU.y meets no bound afterwards.
        {"RU.y negative", [](Corners& c) { c.ru.i4Y = -1; }, kPass, kPass},
        {"LU.x left of the offset", [](Corners& c) { c.lu.i4X = 15; }, kBound, kBound},
        {"LD.x left of the offset", [](Corners& c) { c.ld.i4X = 15; }, kBound, kBound},
        {"LU.y above the offset", [](Corners& c) { c.lu.i4Y = 11; }, kBound, kBound},
        {"only LD.y above the offset (LU.y negative reads large unsigned)",
         [](Corners& c) {
             // With LU.y left at 12, LD.y = 11 would already fail the ordering. -5 is below 11
             // when signed, yet reads as 4294967291 against the offset 12, so LD.y alone trips the
             // bound.
             c.lu.i4Y = -5;
             c.ld.i4Y = 11;
         },
         kBound, kBound},
        {"RU.x on the width", [](Corners& c) { c.ru.i4X = 512; }, kBound, kBound},
        {"RU.x negative reads large unsigned",
         [](Corners& c) {
             // LU.x has to drop below RU.x = -1 to keep the signed order. As unsigned, -2 clears
             // the offset 16, and -1 becomes 4294967295, far beyond the width 512.
             c.lu.i4X = -2;
             c.ru.i4X = -1;
         },
         kBound, kBound},
        {"RD.x on the width", [](Corners& c) { c.rd.i4X = 512; }, kPass, kBound},
        {"RD.x beyond the width", [](Corners& c) { c.rd.i4X = 513; }, kBound, kBound},
        {"LD.y on the height", [](Corners& c) { c.ld.i4Y = 384; }, kBound, kBound},
        {"RD.y on the height", [](Corners& c) { c.rd.i4Y = 384; }, kBound, kBound},
        {"RD.y just inside", [](Corners& c) { c.rd.i4Y = 383; }, kPass, kPass},
    };
    for (const auto& c : cases) {
        for (int cam = 0; cam < 2; ++cam) {
            vyr3a_test::LogCapture log;
            SyncAE_LocationInfo_Input_Strurct in = standard_corners();
            // One camera is edited at a time and the other keeps its standard corners, so the
            // camera named in the log must be the edited one.
            Corners k = corners_of(in, cam);
            c.mutate(k);
            SyncAE_LocationInfo_Output_Strurct out;
            // The fill pattern shows whether the call wrote the output: an untouched 32-bit field
            // still reads 0x77777777.
            std::memset(&out, 0x77, sizeof out);
            CalAEStatWinMapping(&in, &out);
            const std::vector<std::string> m = log.messages("AppSyncAe");
            const Outcome want = cam == 0 ? c.main_outcome : c.main2_outcome;
            const std::string who = cam == 0 ? "main" : "main2";
            if (want == kPass) {
                // Five lines are logged for accepted input too; a failed check adds its own as the
                // sixth, at index 5.
                EXPECT_EQ(m.size(), 5u) << c.name << " / " << who;
                // The passing edits leave main's LU at (16, 12), so its block column is (16 - 16)
                // / 4 = 0, which also proves the fill was overwritten.
                EXPECT_EQ(out.rMainLU.i4X, 0) << c.name << " / " << who;
                continue;
            }
            const std::string line = "CalAEStatWinMapping - " + who +
                                     (want == kOrder ? " config error" : " config out of boundary");
            // Has to be an ASSERT, since m[5] is read next; a failure here ends the whole test,
            // not just this case.
            ASSERT_EQ(m.size(), 6u) << c.name << " / " << who;
            EXPECT_EQ(m[5], line) << c.name << " / " << who;
            EXPECT_EQ(out.rMainLU.i4X, 0x77777777) << c.name << " / " << who;
        }
    }
}

TEST(AeWindowConditions, TheEarlierCheckReportsWhenSeveralFail) {
    struct Case {
        const char* name;
        void (*mutate)(SyncAE_LocationInfo_Input_Strurct&);
        const char* line;
    } cases[] = {
        {"main2 ordering (check 2) before main's offset (check 3)",
         [](SyncAE_LocationInfo_Input_Strurct& in) {
             // 15 is still left of RU.x = 495, so main keeps its order and fails only at its
             // offset, while main2's 496 breaks the ordering. The two failures differ in both
             // camera and wording.
             in.rMainLU.i4X = 15;
             in.rMain2LU.i4X = 496;
         },
         "CalAEStatWinMapping - main2 config error"},
        {"main2's offset (check 4) before main's width (check 5)",
         [](SyncAE_LocationInfo_Input_Strurct& in) {
             // Both failures end in "config out of boundary", so only the camera name in the line
             // tells which check came first.
             in.rMainRU.i4X = 512;
             in.rMain2LU.i4X = 15;
         },
         "CalAEStatWinMapping - main2 config out of boundary"},
        {"main's width (check 5) before main2's width (check 6)",
         [](SyncAE_LocationInfo_Input_Strurct& in) {
             in.rMainRU.i4X = 512;
             in.rMain2RU.i4X = 512;
         },
         "CalAEStatWinMapping - main config out of boundary"},
    };
    for (const auto& c : cases) {
        vyr3a_test::LogCapture log;
        SyncAE_LocationInfo_Input_Strurct in = standard_corners();
        c.mutate(in);
        SyncAE_LocationInfo_Output_Strurct out;
        std::memset(&out, 0, sizeof out);
        CalAEStatWinMapping(&in, &out);
        const std::vector<std::string> m = log.messages();
        ASSERT_EQ(m.size(), 6u) << c.name;
        EXPECT_EQ(m[5], c.line) << c.name;
    }
}

TEST(AeWindowConditions, NegativeTopRightGivesAWrappedBlockIndex) {
    // RU.y = -1 passes every check; its block row is (0xFFFFFFFF - 12) / 4, taken unsigned.
    SyncAE_LocationInfo_Input_Strurct in = standard_corners();
    in.rMain2RU.i4Y = -1;
    SyncAE_LocationInfo_Output_Strurct out;
    std::memset(&out, 0, sizeof out);
    CalAEStatWinMapping(&in, &out);
    // 4294967283 / 4 truncates to 1073741820, which still fits a signed 32-bit field and so reads
    // back positive.
    EXPECT_EQ(out.rMain2RU.i4Y, 1073741820);
    // The column is unaffected by the bad row: (495 - 16) / 4 = 119, the last of 120.
    EXPECT_EQ(out.rMain2RU.i4X, 119);
    EXPECT_EQ(out.rMainRU.i4Y, 0);
}

}  // namespace
