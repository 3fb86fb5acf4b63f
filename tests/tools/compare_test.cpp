// vyr3a-compare as a tuner meets it: a run compared with itself is the same everywhere, for a
// simulator report, a what-if report and a batch; a changed tuning is named among the settings
// that differ and its effect gets the verdict the rule gives; reports of two kinds are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/ab_compare.h"
#include "tool_run.h"

using namespace vyr3a_tool_tests;

namespace {

// Drives the simulator, the replay tool and vyr3a-compare by command line and judges them by exit
// status, printed text and the files they leave. Each test builds its reports under one scratch
// directory, hands pairs of them to the compare tool and reads compare.csv back through rows_of.
// The steps depend on their order: a replay needs the capture an earlier simulator run recorded,
// and a comparison needs both report directories in place.
const std::string kCompare = VYR3A_COMPARE_EXE;

// compare.csv's rows after the header, split at commas.
std::vector<std::vector<std::string>> rows_of(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    size_t at = csv.find('\n') + 1;
    while (at < csv.size()) {
        const size_t nl = csv.find('\n', at);
        // One field is open before any character is read and each comma opens another, so empty
        // fields are kept: "a,,b," gives four, the second and the last empty. Quotes get no
        // special treatment.
        std::vector<std::string> f(1);
        for (char c : csv.substr(at, nl - at)) {
            if (c == ',') f.emplace_back();
            else
                f.back().push_back(c);
        }
        rows.push_back(f);
        at = nl + 1;
    }
    return rows;
}

}  // namespace

TEST(Compare, ARunAgainstItselfIsTheSameEverywhere) {
    const std::string d = scratch("compare-self");
    ASSERT_EQ(run(kSim + " -q --no-progress -n 60 --record " + d + "/c.cap -o " + d + "/sim").rc, 0);
    spit(d + "/b.json", "{\"format\": \"vyr3a-tuning\", \"version\": 1, \"awb_init\": {\"SyncMode\": 2}}");
    ASSERT_EQ(run(kReplay + " " + d + "/c.cap --tuning " + d + "/b.json -o " + d + "/wi").rc, 0);
    // Naming the same capture twice is enough to get a batch report.
    ASSERT_EQ(run(kReplay + " " + d + "/c.cap " + d + "/c.cap --tuning " + d + "/b.json -o " + d + "/batch").rc, 0);
    for (const char* r : {"sim", "wi", "batch"}) {
        SCOPED_TRACE(r);
        const std::string run_dir = d + "/" + r, out = d + "/cmp-" + r;
        Outcome o = run(kCompare + " " + run_dir + " " + run_dir + " -o " + out);
        ASSERT_EQ(o.rc, 0) << o.err;
        // The space before the 0 matters: without it "10 better" would match as well. The "; " in
        // the next check does the same for the settings count.
        EXPECT_NE(o.out.find(" 0 better, 0 worse, "), std::string::npos) << o.out;
        EXPECT_NE(o.out.find("; 0 settings differ"), std::string::npos) << o.out;
        const std::string csv = slurp(out + "/compare.csv");
        EXPECT_EQ(csv.substr(0, csv.find('\n')), "metric,unit,a,b,change,verdict");
        const auto rows = rows_of(csv);
        // Guards the loop below, which would pass without checking anything if the table came out
        // empty.
        EXPECT_GT(rows.size(), 8u);
        for (const auto& row : rows) {
            ASSERT_EQ(row.size(), 6u);
            EXPECT_EQ(row[5], "same") << row[0];
            // Compared as text, so the two columns must agree in every printed digit.
            EXPECT_EQ(row[2], row[3]) << row[0];
        }
        EXPECT_NE(slurp(out + "/index.html").find("A and B ran with the same settings"), std::string::npos);
    }
}

TEST(Compare, AChangedTuningIsNamedAndJudgedByTheRule) {
    const std::string d = scratch("compare-ab");
    spit(d + "/reg.json", "{\"format\": \"vyr3a-tuning\", \"version\": 1, \"ae_init\": {\"bEnRegression\": 1}}");
    ASSERT_EQ(run(kSim + " -q --no-progress -n 120 -o " + d + "/a").rc, 0);
    ASSERT_EQ(run(kSim + " -q --no-progress -n 120 --tuning " + d + "/reg.json -o " + d + "/b").rc, 0);
    Outcome o = run(kCompare + " " + d + "/a " + d + "/b -o " + d + "/cmp");
    ASSERT_EQ(o.rc, 0) << o.err;
    const std::string page = slurp(d + "/cmp/index.html");
    EXPECT_NE(page.find("ae_init.bEnRegression"), std::string::npos);
    EXPECT_NE(page.find("0.005 EV"), std::string::npos);  // the rule is on the page
    for (const auto& row : rows_of(slurp(d + "/cmp/compare.csv"))) {
        const double a = std::stod(row[2]), b = std::stod(row[3]);
        // The verdict is worked out again from the printed a and b, so the figures in the file
        // must carry enough digits to lead to the verdict beside them.
        EXPECT_EQ(row[5], vyr3a_tools::ab_verdict(row[1], a, b)) << row[0];
        // Rows whose name starts with this prefix must stay put although the setting changed.
        if (row[0].rfind("brightness_ev.free.", 0) == 0) {
            EXPECT_EQ(row[5], "same") << row[0];
        }
    }
    // The rule at its edges.
    struct Case {
        const char* unit;
        double a, b;
        const char* verdict;
    } cases[] = {{"EV", 0.100, 0.105, "same"}, {"EV", 0.100, 0.1051, "worse"}, {"EV", 0.100, 0.0949, "better"},
                 {"%", 1.0, 1.1, "same"},      {"%", 1.0, 0.89, "better"},     {"ratio", 2.0, 2.01, "better"},
                 {"count", 3, 3, "same"},      {"count", 3, 4, "differs"}};
    // A step of 0.005 EV, from 0.100 to 0.105, is still "same", while 0.1051 is "worse" and 0.0949
    // "better", so less is better for EV. A ratio is better when it rises, and a count has no
    // better side, only "differs".
    for (const Case& c : cases) EXPECT_EQ(vyr3a_tools::ab_verdict(c.unit, c.a, c.b), c.verdict) << c.unit << c.b;
    // Reports of two kinds, and a directory that is no report, are refused.
    ASSERT_EQ(run(kSim + " -q --no-progress -n 5 --record " + d + "/c.cap -o " + d + "/rec").rc, 0);
    ASSERT_EQ(run(kReplay + " " + d + "/c.cap -o " + d + "/wi").rc, 0);
    o = run(kCompare + " " + d + "/a " + d + "/wi -o " + d + "/mixed");
    EXPECT_EQ(o.rc, 2);
    EXPECT_EQ(o.err, "vyr3a-compare: " + d + "/wi : a what-if report cannot be compared with a simulator report\n");
    // The scratch directory holds reports but is none itself. That exits with 1, unlike the 2 for
    // a pair of mismatched kinds.
    o = run(kCompare + " " + d + " " + d + "/a -o " + d + "/none");
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.err.rfind("vyr3a-compare: " + d + "/summary.json : cannot open", 0), 0u) << o.err;
}
