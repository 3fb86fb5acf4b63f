// The tools' failures as a user meets them: every bad output path, bad number, bad property,
// bad command line and unreadable input ends in one line "vyr3a-TOOL: WHAT : WHY" with exit
// status 1 (a runtime failure) or 2 (a usage error), and a path failure stops the tool before
// it has done any work: no table, no capture, no report, and nothing an earlier check made.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tool_run.h"

using namespace vyr3a_tool_tests;

namespace {

bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

}  // namespace

TEST(ToolsFailures, EachBadInputEndsInOneLineAndTheRightStatusBeforeAnyWork) {
    const std::string d = scratch("failures");
    const std::string file = d + "/afile";  // a regular file: nothing can be created under it
    spit(file, "x");
    const std::string cap = d + "/cap.bin", out = d + "/out";
    // Every simulator case also asks for a capture and a report; neither may appear.
    const std::string sim = kSim + " --no-progress --record " + cap + " -o " + out + " ";
    // Output checks that pass create what they check (a log file, a dump directory): a later
    // failing check takes them back.
    const std::string made_log = d + "/made.log", made_dump = d + "/made-dumps";
    struct Case {
        std::string cmd;
        int rc;
        std::string says;
        std::string absent = "";  // created by an earlier check, gone after the failure
    } cases[] = {
        {sim + "--log " + file + "/l.log", 1,
         "vyr3a-sim: --log " + file + "/l.log : cannot open for appending: Not a directory"},
        {"env VYR3A_LOG=" + file + "/z.log " + sim, 1,
         "vyr3a-sim: VYR3A_LOG=" + file + "/z.log : cannot open for appending"},
        {sim + "--log " + d, 1, "vyr3a-sim: --log " + d + " : is a directory"},
        {sim + "--dump-dir " + file + "/dumps --prop debug.sync2a.dumptable=1 --prop debug.sync2a.dumpstat=1", 1,
         "vyr3a-sim: --dump-dir " + file + "/dumps : " + file + " is not a directory"},
        {kSim + " --no-progress --record " + cap + " -o " + file, 1,
         "vyr3a-sim: -o " + file + " : exists and is not a directory"},
        {kSim + " --no-progress -o " + out + " --record " + d, 1, "vyr3a-sim: --record " + d + " : is a directory"},
        {kSim + " --no-progress -o " + out + " --record " + file + "/c.bin", 1,
         "vyr3a-sim: --record " + file + "/c.bin : cannot create"},
        {kSim + " --no-progress -o " + out + " --log " + made_log + " --dump-dir " + made_dump + "/a/b --record " +
             file + "/c.bin",
         1, "vyr3a-sim: --record " + file + "/c.bin : cannot create", made_dump},
        {kSim + " --no-progress --record " + cap + " --log " + made_log + " -o " + file, 1,
         "vyr3a-sim: -o " + file + " : exists and is not a directory", made_log},
        {kReplay + " --log " + made_log + " --save-debug " + made_dump + " " + file + "/c.bin", 1,
         "vyr3a-replay: " + file + "/c.bin : cannot open: Not a directory", made_dump},
        {sim + "--prop debug.sync2a.nosuch=1", 2,
         "vyr3a-sim: --prop debug.sync2a.nosuch=1 : unknown property debug.sync2a.nosuch; known: debug.sync2a.enable, "},
        {sim + "--compare", 2, "vyr3a-sim: --record " + cap + " : cannot be combined with --compare"},
        {sim + "--prop enable=1", 2, "vyr3a-sim: --prop enable=1 : needs debug.sync2a.NAME=VALUE"},
        {sim + "--seed -1", 2, "vyr3a-sim: --seed -1 : must not be negative"},
        {sim + "--seed 12345678901234567890123", 2, "vyr3a-sim: --seed 12345678901234567890123 : too large"},
        {sim + "--frames abc", 2, "vyr3a-sim: --frames abc : not a number"},
        {sim + "--frames 12x", 2, "vyr3a-sim: --frames 12x : not a number"},
        {sim + "--frames +5", 2, "vyr3a-sim: --frames +5 : not a number (no sign allowed)"},
        {sim + "--frames 0", 2, "vyr3a-sim: --frames 0 : out of range (1 to 1000000)"},
        {sim + "--frames 99999999999999999999", 2, "vyr3a-sim: --frames 99999999999999999999 : too large"},
        {sim + "--awb-method 4", 2, "vyr3a-sim: --awb-method 4 : out of range (0 to 3)"},
        {sim + "--latency 3,2", 2, "vyr3a-sim: --latency 3,2 : must be three frame counts EXP,GAIN,ISP"},
        {sim + "--latency 3,9,1", 2, "vyr3a-sim: --latency 3,9,1 : out of range (1 to 8)"},
        {sim + "--sub-start 10 --sub-stop 10", 2, "vyr3a-sim: --sub-stop 10 : out of range (11 to 300)"},
        {sim + "--ae-mode fast", 2, "vyr3a-sim: --ae-mode fast : must be index, exptime, gain, copy or 0-3"},
        {sim + "--rig nosuch", 2, "vyr3a-sim: command line : --rig: nosuch not in"},
        {sim + "--bogus", 2, "vyr3a-sim: command line : The following argument was not expected: --bogus"},
        {kReplay + " " + d, 1, "vyr3a-replay: " + d + " : is a directory"},
        {kReplay + " /dev/null", 1, "vyr3a-replay: /dev/null : not a regular file"},
        {kReplay + " " + d + "/missing.bin", 1, "vyr3a-replay: " + d + "/missing.bin : cannot open: No such file"},
        {kReplay + " --log " + file + "/l.log " + file, 1,
         "vyr3a-replay: --log " + file + "/l.log : cannot open for appending"},
        {kReplay + " --save-debug " + file + " " + file, 1,
         "vyr3a-replay: --save-debug " + file + " : exists and is not a directory"},
        {kReplay, 2, "vyr3a-replay: command line : capture is required"},
        {kDbg + " " + d, 1, "vyr3a-dbg: " + d + " : is a directory"},
        {kDbg + " " + d + "/missing.bin", 1, "vyr3a-dbg: " + d + "/missing.bin : cannot open: No such file"},
        {kDbg + " /dev/zero", 1, "vyr3a-dbg: /dev/zero : more than 1048576 bytes, not a debug record"},
        {kDbg + " --type both " + file, 2, "vyr3a-dbg: command line : --type: both not in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        Outcome r = run(c.cmd);
        EXPECT_EQ(r.rc, c.rc) << r.err;
        EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(exists(cap));
        EXPECT_FALSE(exists(out + "/frames.csv"));
        EXPECT_FALSE(exists(file + "/l.log"));
        EXPECT_FALSE(exists(made_log));
        if (!c.absent.empty()) {
            EXPECT_FALSE(exists(c.absent));
        }
    }
}

TEST(ToolsFailures, AWriteThatFailsDuringTheRunEndsInOneLine) {
    // Writes that fail once the work has started (a full device, a file-size limit standing
    // for a full file system, standard output redirected to a full device) are one line
    // "vyr3a-TOOL: FILE : cannot write: WHY" and exit status 1, never a success (standard
    // output gives its reason when the failure shows at the end; the stream does not keep
    // the reason of an earlier failed write).
    const std::string d = scratch("write-failures");
    const std::string full = std::strerror(ENOSPC), big = std::strerror(EFBIG);
    const std::string quiet = " -q --no-progress -n 20 --log /dev/null ";
    Outcome made =
        run(kSim + " -q --no-progress -n 20 --log " + d + "/ok.log -o " + d + "/ok --record " + d + "/ok.cap");
    ASSERT_EQ(made.rc, 0) << made.err;
    Outcome dbg = run(kReplay + " -q --save-debug " + d + "/dbg " + d + "/ok.cap");
    ASSERT_EQ(dbg.rc, 0) << dbg.err;
    // A step view that cannot be written: a directory stands where its picture goes.
    ASSERT_EQ(std::system(("mkdir -p " + d + "/r7/views/step_1.png").c_str()), 0);
    // `ulimit -f` counts 512-byte blocks in the POSIX shell the tests run.
    const struct {
        std::string cmd, says;
    } cases[] = {
        {kSim + quiet + "-o " + d + "/r1 --record /dev/full", "vyr3a-sim: --record /dev/full : cannot write: " + full},
        {"ulimit -f 8; " + kSim + quiet + "-o " + d + "/r2",
         "vyr3a-sim: " + d + "/r2/frames.csv : cannot write: " + big},
        {"ulimit -f 8; " + kSim + quiet + "-o " + d + "/r3 --record " + d + "/r3.cap",
         "vyr3a-sim: --record " + d + "/r3.cap : cannot write: " + big},
        {kSim + quiet + "-o " + d + "/r7", "vyr3a-sim: " + d + "/r7/views/step_1.png : cannot write: "},
        {"(" + kSim + " --no-progress -n 5 --log /dev/null -o " + d + "/r4 >/dev/full)",
         "vyr3a-sim: standard output : cannot write"},
        {"(" + kSim + " --no-progress -n 5 --compare --log /dev/null -o " + d + "/r5 >/dev/full)",
         "vyr3a-sim: standard output : cannot write"},
        {"(" + kReplay + " " + d + "/ok.cap >/dev/full)", "vyr3a-replay: standard output : cannot write"},
        {"ulimit -f 1; " + kReplay + " -q --save-debug " + d + "/r6 " + d + "/ok.cap",
         "vyr3a-replay: --save-debug " + d + "/r6/frame_000000_awb.bin : cannot write: " + big},
        {"(" + kDbg + " " + d + "/dbg/frame_000000_awb.bin >/dev/full)", "vyr3a-dbg: standard output : cannot write"},
        {"ulimit -f 1; " + kLog + " -q " + d + "/ok.log -o " + d + "/l1",
         "vyr3a-log: " + d + "/l1/frames.csv : cannot write: " + big},
        {"(" + kLog + " " + d + "/ok.log -o " + d + "/l2 >/dev/full)", "vyr3a-log: standard output : cannot write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        Outcome r = run(c.cmd);
        EXPECT_EQ(r.rc, 1) << r.err;
        EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(ToolsFailures, HelpOfEachToolNamesTheExitCodes) {
    for (const std::string& tool : {kSim, kReplay, kDbg, kLog}) {
        SCOPED_TRACE(tool);
        Outcome r = run(tool + " --help");
        EXPECT_EQ(r.rc, 0);
        EXPECT_NE(r.out.find("Exit status: 0 success, 1 a runtime failure (I/O, a bad input file), 2 a usage error."),
                  std::string::npos)
            << r.out;
    }
}
