// What-if replay as a tuner meets it: a capture replayed under its own tuning changes no
// frame; under another tuning the report counts the frames that changed, as its per-frame
// table shows them; a batch gives one row per capture, linking each capture's report.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tool_run.h"

using namespace vyr3a_tool_tests;

namespace {

// Counts the data rows whose second field is exactly 1. In "12,1,0.5" the first comma is at
// position 2 and the three characters from there are ",1,", which counts; "12,10,0.5" gives ",10"
// and does not. The table needs a third column and a newline after its last row, as that newline
// is what brings the position to the end.
int changed_rows(const std::string& csv) {
    int n = 0;
    // Counting starts after the header row.
    size_t at = csv.find('\n') + 1;
    while (at < csv.size()) {
        const size_t comma = csv.find(',', at);
        n += csv.compare(comma, 3, ",1,") == 0;
        at = csv.find('\n', at) + 1;
    }
    return n;
}

}  // namespace

// The replay runs with no tuning file, with the capture's own tuning written out, and with white
// balance smoothing switched off. The first two must leave all 90 frames alone, which shows that
// the count in the third comes from the setting and not from replaying.
TEST(WhatIf, OwnTuningChangesNothingAndAnotherCountsWhatChanged) {
    const std::string d = scratch("what-if");
    ASSERT_EQ(run(kSim + " -q --no-progress -n 90 --record " + d + "/c.cap -o " + d + "/rec").rc, 0);
    ASSERT_EQ(run(kReplay + " " + d + "/c.cap --write-tuning " + d + "/own.json").rc, 0);
    spit(d + "/b.json",
         "{\"format\": \"vyr3a-tuning\", \"version\": 1, \"awb_init\": {\"rSmoothTuning\": "
         "{\"bEnSyncWBSmooth\": 0}}}");
    struct Case {
        // An empty name means that no --tuning option is given at all.
        std::string tuning;
        bool changes;
    } cases[] = {{"", false}, {d + "/own.json", false}, {d + "/b.json", true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tuning);
        // Each case writes to a directory of its own, so the checks can't read a report left by
        // the case before.
        const std::string out = d + "/r" + std::to_string(n++);
        Outcome r =
            run(kReplay + " " + d + "/c.cap" + (c.tuning.empty() ? "" : " --tuning " + c.tuning) + " -o " + out);
        ASSERT_EQ(r.rc, 0) << r.err;
        auto j = nlohmann::json::parse(slurp(out + "/summary.json"));
        const int changed = j["summary"]["frames_changed"].get<int>();
        EXPECT_EQ(j["summary"]["frames"], 90);
        // The summary's count is checked against a count made independently from the per-frame
        // table.
        EXPECT_EQ(changed, changed_rows(slurp(out + "/frames.csv")));
        if (!c.changes) {
            EXPECT_EQ(changed, 0);
            // Exactly zero is right here, with no tolerance: the same frames under the same tuning
            // must give the same gains.
            EXPECT_EQ(j["summary"]["sub_wb_b_percent"]["p90"], 0.0);
            EXPECT_EQ(j["tuning_changed"], nlohmann::json::array());
            continue;
        }
        EXPECT_GT(changed, 10);
        EXPECT_GT(j["summary"]["sub_wb_b_percent"]["p90"].get<double>(), 0.0);
        EXPECT_EQ(j["tuning_changed"], nlohmann::json::array({"awb_init.rSmoothTuning.bEnSyncWBSmooth: 1 -> 0"}));
        EXPECT_EQ(j["tuning_files"], nlohmann::json::array({c.tuning}));
        EXPECT_NE(slurp(out + "/index.html").find("awb_init.rSmoothTuning.bEnSyncWBSmooth"), std::string::npos);
        // The console line must carry the same count as the summary.
        EXPECT_NE(r.out.find(std::to_string(changed) + " of 90 frames changed"), std::string::npos) << r.out;
    }
}

// The two recordings differ in rig and length, so the frame counts 30 and 40 show which capture
// each row belongs to and that the rows keep the order of the command line. Each capture's report
// lies in a subdirectory named after its file without the extension: a.cap goes to a.
TEST(WhatIf, ABatchGivesOneRowPerCaptureLinkingItsReport) {
    const std::string d = scratch("what-if-batch");
    ASSERT_EQ(run(kSim + " -q --no-progress -n 30 --record " + d + "/a.cap -o " + d + "/ra").rc, 0);
    ASSERT_EQ(run(kSim + " -q --no-progress -n 40 --rig mono --record " + d + "/b.cap -o " + d + "/rb").rc, 0);
    spit(d + "/t.json", "{\"format\": \"vyr3a-tuning\", \"version\": 1, \"ae_init\": {\"bEnRegression\": 1}}");
    // As a batch is typed: the tuning first, then the captures.
    Outcome r = run(kReplay + " --tuning " + d + "/t.json " + d + "/a.cap " + d + "/b.cap -o " + d + "/batch");
    ASSERT_EQ(r.rc, 0) << r.err;
    auto j = nlohmann::json::parse(slurp(d + "/batch/summary.json"));
    ASSERT_EQ(j["captures"].size(), 2u);
    EXPECT_EQ(j["captures"][0]["report"], "a/index.html");
    EXPECT_EQ(j["captures"][1]["report"], "b/index.html");
    EXPECT_EQ(j["captures"][0]["frames"], 30);
    EXPECT_EQ(j["captures"][1]["frames"], 40);
    for (const char* sub : {"a", "b"}) {
        auto one = nlohmann::json::parse(slurp(d + "/batch/" + std::string(sub) + "/summary.json"));
        // The row of the batch and the capture's own report must agree; "a" is row 0 and "b" is
        // row 1.
        EXPECT_EQ(one["summary"]["frames_changed"], j["captures"][sub[0] == 'a' ? 0 : 1]["frames_changed"]);
    }
    const std::string page = slurp(d + "/batch/index.html");
    EXPECT_NE(page.find("href=\"a/index.html\""), std::string::npos);
    EXPECT_NE(page.find("href=\"b/index.html\""), std::string::npos);
    // Several captures without -o are refused.
    r = run(kReplay + " " + d + "/a.cap " + d + "/b.cap");
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.err, "vyr3a-replay: command line : several captures need -o DIR (a what-if batch)\n");
}

// The capture carries the dump property from its recording, and the replay is even given a dump
// directory through the environment. It must still write none, and must say that it left the
// property out.
TEST(WhatIf, ACaptureRecordedWithDumpsOnWritesNoDumps) {
    const std::string d = scratch("what-if-dumps");
    ASSERT_EQ(run(kSim + " -q --no-progress -n 12 --dump-dir " + d + "/rec-dumps --prop debug.sync2a.dumptable=1" +
                  " --record " + d + "/c.cap -o " + d + "/rec")
                  .rc,
              0);
    spit(d + "/b.json", "{\"format\": \"vyr3a-tuning\", \"version\": 1, \"ae_init\": {\"bEnRegression\": 1}}");
    Outcome r =
        run("VYR3A_DUMP_DIR=" + d + "/dumps " + kReplay + " " + d + "/c.cap --tuning " + d + "/b.json -o " + d + "/r");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.err.find("capture property debug.sync2a.dumptable=1 : warning: not applied"), std::string::npos)
        << r.err;
    // The test command returns 1 when the path doesn't exist, so the directory must not even have
    // been created.
    EXPECT_EQ(run("test -e " + d + "/dumps").rc, 1) << "a what-if replay wrote dumps";
}
