// The device-log reader line by line: each logcat line form and what it counts as, and how
// frames are put together when the two halves' lines interleave or a session is cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/device_log.h"

using namespace vyr3a_tools;

namespace {

// The two cameras' lines differ in brightness, sync gain, exposure, Afe, Isp and ISO, so a value
// stored under the wrong camera shows up in the checks.
const std::string kAe0 =
    "[VyrAECoreMain] ae_out[0] Bv 71  CWV 1566  SyncG 1024  Idx 68  Exp 3343  Afe 1024  Isp 1024  "
    "FOff 3  FG 500 ISO 100";
const std::string kAe1 =
    "[VyrAECoreMain] ae_out[1] Bv 68  CWV 1258  SyncG 1100  Idx 68  Exp 5572  Afe 2048  Isp 1030  "
    "FOff 3  FG 500 ISO 160";
// These five lines make up the AWB half of one frame. The G gain goes 825, 826, 827 from
// unsmoothed to smoothed to final output, so a value read from the wrong line is noticed. The
// uneven spacing and the trailing blank have to parse as well.
const std::vector<std::string> kAwb = {"[VyrAwbCoreMain] Master Gain:  512  919 2014  CCT 2400",
                                       "[VyrAwbCoreMain] Slave  Gain:  512  733 1210  CCT 2900",
                                       "[Method 0]: IsFreeRun 0  without smooth Result Gain  512  825 1477",
                                       "After smooth Result Gain  512  826 1478",
                                       "[VyrAwbCoreMain] Do Smooth 1 result output Gain:  512  827 1479 "};

// A new reader for each call keeps counts and frames from carrying over between cases; finish()
// hands back the statistics, sessions and frames together.
LogRead read(const std::vector<std::string>& lines) {
    DeviceLogReader r;
    for (const std::string& l : lines) r.line(l);
    return r.finish();
}

}  // namespace

TEST(DeviceLog, EachLineFormCountsAsItShould) {
    // The first four counts tell which line form matched, the last four what became of the
    // content, and the two are independent. A per-frame line cut short still counts as brief and
    // as a library line, yet also as unparsable and not as a frame line. Text in none of the four
    // forms is unparsable, except the logcat marker, which is foreign.
    struct Case {
        const char* name;
        std::string line;
        size_t threadtime, time, brief, host, library, frame, foreign, unparsable;
    } cases[] = {
        {"threadtime", "12-25 10:00:00.007  3100  3117 D VYRSyncAeCore: " + kAe0, 1, 0, 0, 0, 1, 1, 0, 0},
        {"threadtime with year", "2026-12-25 10:00:00.007  3100  3117 D VYRSyncAeCore: " + kAe0, 1, 0, 0, 0, 1, 1, 0,
         0},
        {"time", "12-25 10:00:00.007 D/VYRSyncAeCore( 3100): " + kAe0, 0, 1, 0, 0, 1, 1, 0, 0},
        {"brief", "D/VYRSyncAeCore( 3100): " + kAe0, 0, 0, 1, 0, 1, 1, 0, 0},
        {"host", "D/VYRSyncAeCore: " + kAe0, 0, 0, 0, 1, 1, 1, 0, 0},
        {"carriage return", "D/VYRSyncAeCore( 3100): " + kAe0 + "\r", 0, 0, 1, 0, 1, 1, 0, 0},
        {"other tag, padded", "12-25 10:00:00.007   702   719 W Zygote  : Camera 0: closed", 1, 0, 0, 0, 0, 0, 1, 0},
        {"other tag, brief", "I/ActivityManager(  812): Start proc 4711: com.example", 0, 0, 1, 0, 0, 0, 1, 0},
        {"library, not per frame", "D/AppSyncAe( 3100): main: x1=0, x2=1919", 0, 0, 1, 0, 1, 0, 0, 0},
        {"logcat marker", "--------- beginning of main", 0, 0, 0, 0, 0, 0, 1, 0},
        {"not a log line", "ae_out[0] Bv 71  CWV", 0, 0, 0, 0, 0, 0, 0, 1},
        {"date, no message", "12-25 10:00:00.007 garbage", 0, 0, 0, 0, 0, 0, 0, 1},
        {"per-frame line cut short", "D/VYRSyncAeCore( 3100): [VyrAECoreMain] ae_out[0] Bv 71  CWV", 0, 0, 1, 0, 1, 0,
         0, 1},
        {"per-frame line, camera 2",
         "D/VYRSyncAeCore: [VyrAECoreMain] ae_out[2] Bv 1 CWV 1 SyncG 1 Idx 1 Exp 1 Afe 1 Isp 1 FOff 1 FG 1 ISO 1", 0,
         0, 0, 1, 1, 0, 0, 1},
        {"number too long", "D/VYRSyncAwbCore: After smooth Result Gain 512 512 5120000000000000", 0, 0, 0, 1, 1, 0, 0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogRead r = read({c.line});
        const LogStats& s = r.stats;
        EXPECT_EQ(s.lines, 1u);
        EXPECT_EQ(s.threadtime, c.threadtime);
        EXPECT_EQ(s.time, c.time);
        EXPECT_EQ(s.brief, c.brief);
        EXPECT_EQ(s.host, c.host);
        EXPECT_EQ(s.library_lines, c.library);
        EXPECT_EQ(s.frame_lines, c.frame);
        EXPECT_EQ(s.foreign_lines, c.foreign);
        EXPECT_EQ(s.unparsable, c.unparsable);
        EXPECT_EQ(s.unparsable_examples.size(), c.unparsable);
        // Each case that expects a frame line carries kAe0, so one set of values serves them all.
        if (c.frame == 1) {
            // Stops here if no frame came out, since the lines below index frames[0].
            ASSERT_EQ(r.frames.size(), 1u);
            const LogAeCam& a = r.frames[0].ae[0];
            EXPECT_TRUE(a.present);
            EXPECT_EQ(a.bv, 71);
            EXPECT_EQ(a.cw_value, 1566u);
            EXPECT_EQ(a.exp_us, 3343u);
            // ISO is the last number on the line, so in the carriage return case this also shows
            // that the trailing \r does not spoil it.
            EXPECT_EQ(a.iso, 100u);
            // One camera's line is enough to open a frame; the other camera simply stays absent.
            EXPECT_FALSE(r.frames[0].ae[1].present);
        }
    }
}

TEST(DeviceLog, HalvesPairByOrderAndSessionsSplitAtInitialisation) {
    // Session 0 begins before the log; the AWB half of frame 0 logs before its AE half (two
    // threads); frame 1 has only its AE lines. Then the camera is reopened.
    std::vector<std::string> lines;
    for (const std::string& m : kAwb) lines.push_back("D/VYRSyncAwbCore: " + m);
    lines.push_back("D/VYRSyncAeCore: " + kAe0);
    lines.push_back("D/VYRSyncAeCore: " + kAe1);
    // Frame 0 already has a line for camera 0, so this second one has to begin frame 1.
    lines.push_back("D/VYRSyncAeCore: " + kAe0);
    lines.push_back("D/VYRSyncAeCore: " + kAe1);
    // Both halves announce their initialisation, but the two lines together must open a single new
    // session.
    lines.push_back("D/VYRSyncAeCore: [VyrAECoreInit] Enter VyrAECoreInit");
    lines.push_back("D/VYRSyncAwbCore: [VyrAwbCoreInit] Enter VyrAwbCoreInit");
    lines.push_back("D/VYRSyncAeCore: " + kAe0);
    lines.push_back("D/VYRSyncAeCore: " + kAe1);
    for (const std::string& m : kAwb) lines.push_back("D/VYRSyncAwbCore: " + m);
    LogRead r = read(lines);
    ASSERT_EQ(r.sessions.size(), 2u);
    EXPECT_FALSE(r.sessions[0].initialised);
    EXPECT_TRUE(r.sessions[1].initialised);
    EXPECT_EQ(r.sessions[0].frames, 2);
    EXPECT_EQ(r.sessions[1].frames, 1);
    EXPECT_EQ(r.sessions[1].first_line, 10u);
    ASSERT_EQ(r.frames.size(), 3u);
    EXPECT_TRUE(r.frames[0].complete());
    EXPECT_EQ(r.frames[0].line, 1u);  // its first line is the AWB half's
    // Both cameras' AE lines are there, but without the AWB half the frame is not complete.
    EXPECT_FALSE(r.frames[1].complete());
    EXPECT_TRUE(r.frames[1].ae[0].present && r.frames[1].ae[1].present);
    EXPECT_TRUE(r.frames[2].complete());
    EXPECT_EQ(r.frames[2].session, 1);
    // Frame numbers restart in each session, while r.frames runs on across sessions: its entry 2
    // is frame 0 of session 1.
    EXPECT_EQ(r.frames[2].frame, 0);
    // Indices 0, 1 and 2 are R, G and B. R is 512 in all five lines and could not tell them apart,
    // so the checks use G and B.
    const LogAwb& w = r.frames[2].awb;
    EXPECT_EQ(w.master_gain[1], 919);
    EXPECT_EQ(w.master_cct, 2400);
    EXPECT_EQ(w.slave_in_gain[2], 1210);
    EXPECT_EQ(w.slave_cct, 2900);
    EXPECT_EQ(w.unsmoothed[1], 825);
    EXPECT_EQ(w.smoothed[2], 1478);
    EXPECT_EQ(w.smooth_on, 1);
    // slave_gain is the final output from the last AWB line, whereas slave_in_gain above comes
    // from the "Slave  Gain" line.
    EXPECT_EQ(w.slave_gain[1], 827);
    EXPECT_EQ(r.frames[2].ae[1].sync_gain, 1100u);
    EXPECT_EQ(r.frames[2].ae[1].afe, 2048u);
    EXPECT_EQ(r.frames[2].ae[1].isp, 1030u);
}
