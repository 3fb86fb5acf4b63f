// The log lines both halves write on every frame whatever the debug properties say (the
// integrator's guide lists them, "Log lines written on every frame"): with every switch off,
// in-contract frames of both halves give exactly these lines, per frame, in this order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/ae_rig.h"
#include "support/log_capture.h"
#include "tests/rel/scene.h"
#include "vyr3a/sync_ae.h"
#include "vyr3a/sync_awb.h"

namespace {

using vyr3a_test::LogCapture;

// A line with its numbers replaced by "N" and runs of spaces by one, so that the formats
// compare.
std::string shape(const vyr3a_test::LogLine& l) {
    // Starting with the tag and ": " means out is never empty, so the back() calls below are
    // valid. The trailing space also swallows any spaces that open the message.
    std::string out = l.tag + ": ";
    for (size_t i = 0; i < l.message.size(); ++i) {
        const char c = l.message[i];
        // A minus counts as part of a number only when a digit follows, so a dash between words
        // stays as text.
        if ((c >= '0' && c <= '9') ||
            (c == '-' && i + 1 < l.message.size() && l.message[i + 1] >= '0' && l.message[i + 1] <= '9')) {
            // No second N is added after an N, so "12-34" becomes a single "N". Digits inside
            // names are replaced too: "main2" turns into "mainN".
            if (out.empty() || out.back() != 'N') out += 'N';
            while (i + 1 < l.message.size() && l.message[i + 1] >= '0' && l.message[i + 1] <= '9') ++i;
        } else if (c == ' ') {
            if (out.back() != ' ') out += ' ';  // widths of padded numbers vary
        } else if (c != '\n') {
            out += c;
        }
    }
    return out;
}

// Runs both halves for two frames and returns the shaped lines of the second one only, because the
// capture is cleared before each frame's main calls.
std::vector<std::string> frame_lines(uint32_t awbMode, uint32_t fixMapRatio) {
    // Lives until the function returns, so the property settings cover init, both frames and the
    // teardown.
    vyr3a_test::ScopedProperties props{vyr3a_test::cleared_ae_properties()};
    for (const char* k : vyr3a_test::kAwbDebugProperties) props.set(k, "");
    auto ae = std::make_unique<vyr3a_rel::AeScene>();
    auto awb = std::make_unique<vyr3a_rel::AwbScene>();
    vyr3a_rel::AwbVariant av;
    av.syncMode = awbMode;
    av.fixMapRatio = fixMapRatio;
    vyr3a_rel::make_ae_scene(*ae, vyr3a_rel::AeVariant{}, 3);
    vyr3a_rel::make_awb_scene(*awb, av, 3);
    XelSyncAe* aeHalf = XelSyncAe::createInstance();
    XelSyncAwb* awbHalf = XelSyncAwb::createInstance();
    std::vector<std::string> lines;
    {
        // The inner scope ends the capture before the instances are destroyed, so teardown lines
        // cannot reach the result; the lines are shaped and copied out before that.
        LogCapture log;
        aeHalf->SyncAeInit(&ae->init);
        awbHalf->SyncAwbInit(&awb->init);
        for (uint32_t f = 0; f < 2; ++f) {
            vyr3a_rel::make_ae_frame(*ae, SYNC_AE_MODE_INDEX, f, 3);
            vyr3a_rel::make_awb_frame(*awb, av, f, 3);
            // Clearing after the scenes are built drops what init, the builders and the previous
            // frame logged.
            log.clear();
            // AE runs before AWB, and the expected list is joined in the same order.
            aeHalf->SyncAeMain(&ae->in, &ae->out);
            awbHalf->SyncAwbMain(&awb->in, &awb->out);
        }
        for (const auto& l : log.lines()) lines.push_back(shape(l));
    }
    aeHalf->destroyInstance();
    awbHalf->destroyInstance();
    return lines;
}

// Every frame, the AE half: the window mapping's lines and the two result lines.
const std::vector<std::string> kAeLines = {
    "AppSyncAe: calAAO_AE_Mapping_Info",
    "AppSyncAe: MN= N, MN=N, MN=N",
    "AppSyncAe: MN= N, MN=N, MN=N",
    "AppSyncAe: MN= N, MN=N, MN=N",
    "AppSyncAe: CalAEStatWinMapping input check",
    "AppSyncAe: main: xN=N, xN=N, xN=N, xN=N",
    "AppSyncAe: mainN: xN=N, xN=N, xN=N, xN=N",
    "AppSyncAe: main AAO config witdh=N, height=N, offsetX=N, offsetY=N",
    "AppSyncAe: mainN AAO config witdh=N, height=N, offsetX=N, offsetY=N",
    "AppSyncAe: [calAAO_AE_Mapping_Info] Main LU:(N,N), MainN LU:(N,N)",
    "AppSyncAe: [calAAO_AE_Mapping_Info] Main RU:(N,N), MainN RU:(N,N)",
    "AppSyncAe: [calAAO_AE_Mapping_Info] Main LD:(N,N), MainN LD:(N,N)",
    "AppSyncAe: [calAAO_AE_Mapping_Info] Main RD:(N,N), MainN RD:(N,N)",
    "VYRSyncAeCore: [VyrAECoreMain] ae_out[N] Bv N CWV N SyncG N Idx N Exp N Afe N Isp N FOff N FG N ISO N",
    "VYRSyncAeCore: [VyrAECoreMain] ae_out[N] Bv N CWV N SyncG N Idx N Exp N Afe N Isp N FOff N FG N ISO N",
};

// Builds the expected AWB lines in log order: four matrix lines when the matrix is calculated, six
// window-mapping lines, one blending line when blending runs, then five result lines.
std::vector<std::string> awb_lines(bool matrix, bool blending) {
    std::vector<std::string> l;
    if (matrix) {
        l = {"AppSyncAwb: calAAO_AWB_Mapping_Info", "AppSyncAwb: MN= N, MN=N, MN=N", "AppSyncAwb: MN= N, MN=N, MN=N",
             "AppSyncAwb: MN= N, MN=N, MN=N"};
    }
    for (const char* s :
         {"AppSyncAwb: CalAWBStatWinMapping input check", "AppSyncAwb: main: xN=N, xN=N, xN=N, xN=N",
          "AppSyncAwb: mainN: xN=N, xN=N, xN=N, xN=N",
          "AppSyncAwb: main AAO config witdh=N, height=N, offsetX=N, offsetY=N",
          "AppSyncAwb: mainN AAO config witdh=N, height=N, offsetX=N, offsetY=N", "AppSyncAwb: Do AAO mapping"}) {
        l.push_back(s);
    }
    // The position matters, since the lists are compared element by element: blending logs after
    // the mapping and before the master and slave gains.
    if (blending) l.push_back("VYRSyncAwbCore: [Blending]: IsFreeRun N Gain N N N");
    // The method number is masked to N, so the same lines serve both modes. The last entry keeps
    // its trailing space because shape() shortens runs of spaces but does not trim the end.
    for (const char* s : {"VYRSyncAwbCore: [VyrAwbCoreMain] Master Gain: N N N CCT N",
                          "VYRSyncAwbCore: [VyrAwbCoreMain] Slave Gain: N N N CCT N",
                          "VYRSyncAwbCore: [Method N]: IsFreeRun N without smooth Result Gain N N N",
                          "VYRSyncAwbCore: After smooth Result Gain N N N",
                          "VYRSyncAwbCore: [VyrAwbCoreMain] Do Smooth N result output Gain: N N N "}) {
        l.push_back(s);
    }
    return l;
}

TEST(AlwaysLogged, LinesOfEveryFrameWithEverySwitchOff) {
    // perFrame is the 15 AE lines plus the AWB ones: 4 + 6 + 1 + 5 = 16 gives 31, no blending line
    // gives 30, and a fixed ratio, which also drops the four matrix lines, gives 26.
    struct Case {
        const char* what;
        uint32_t awbMode, fixMapRatio;
        size_t perFrame;
    } cases[] = {
        {"calibrated matrix, advanced then blending", 1, 0, 31},
        {"calibrated matrix, advanced method", 0, 0, 30},
        {"fixed ratio, advanced method", 0, 1, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> got = frame_lines(c.awbMode, c.fixMapRatio);
        std::vector<std::string> want = kAeLines;
        // A fixMapRatio of 0 brings in the matrix lines, and mode 1 brings in the blending line.
        for (const std::string& s : awb_lines(c.fixMapRatio == 0, c.awbMode == 1)) want.push_back(s);
        // Checks the expected list itself against the hand-written count, so an edit to the lists
        // above cannot silently change the number of lines per frame.
        EXPECT_EQ(want.size(), c.perFrame);
        // Comparing whole vectors makes a missing, extra or reordered line fail.
        EXPECT_EQ(got, want);
    }
}

}  // namespace
