// The tools' failures as a user meets them: every bad output path, bad number, bad property,
// bad command line and unreadable input ends in one line "vyr3a-TOOL: WHAT : WHY" with exit
// status 1 (a runtime failure) or 2 (a usage error), and a path failure stops the tool before
// it has done any work: no table, no capture, no report.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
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
    struct Case {
        std::string cmd;
        int rc;
        std::string says;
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
    }
}

TEST(ToolsFailures, HelpOfEachToolNamesTheExitCodes) {
    for (const std::string& tool : {kSim, kReplay, kDbg}) {
        SCOPED_TRACE(tool);
        Outcome r = run(tool + " --help");
        EXPECT_EQ(r.rc, 0);
        EXPECT_NE(r.out.find("Exit status: 0 success, 1 a runtime failure (I/O, a bad input file), 2 a usage error."),
                  std::string::npos)
            << r.out;
    }
}
