// The report explains itself: the columns tools/REPORT_FORMAT.md documents are the header of
// frames.csv, in order; the one-frame offset it describes between frames.csv and outputs.txt
// holds; summary.json lists exactly the files the run left in the directory; the printed
// summary says "worse" where the library loses.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/report.h"
#include "tool_run.h"

using namespace vyr3a_tool_tests;

namespace {

std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> v;
    std::stringstream ss(line);
    std::string f;
    while (std::getline(ss, f, sep)) v.push_back(f);
    return v;
}

// The `name` cells of the first column of the table under "## `FILE`".
std::vector<std::string> documented_columns(const std::string& doc, const std::string& file) {
    std::vector<std::string> cols;
    std::stringstream ss(doc);
    std::string line;
    bool in = false;
    while (std::getline(ss, line)) {
        if (line.rfind("## ", 0) == 0) in = line.find("`" + file + "`") != std::string::npos;
        static const std::regex row("^\\| `([a-z0-9_]+)` \\|");
        std::smatch m;
        if (in && std::regex_search(line, m, row)) cols.push_back(m[1]);
    }
    return cols;
}

// Every file under `dir`, subdirectories' files as "SUB/NAME".
std::set<std::string> files_in(const std::string& dir, const std::string& prefix = "") {
    std::set<std::string> s;
    DIR* d = ::opendir(dir.c_str());
    for (dirent* e; d != nullptr && (e = ::readdir(d)) != nullptr;) {
        if (e->d_name[0] == '.') continue;
        const std::string name = e->d_name;
        std::set<std::string> sub = files_in(dir + "/" + name, prefix + name + "/");
        if (e->d_type == DT_DIR) s.insert(sub.begin(), sub.end());
        else
            s.insert(prefix + name);
    }
    if (d != nullptr) ::closedir(d);
    return s;
}

// The heading a file is documented under: numbered files by their pattern
// (views/step_3.png under views/step_<n>.png).
std::string documented_as(const std::string& f) {
    static const std::regex numbered("_[0-9]+\\.");
    return std::regex_replace(f, numbered, "_<n>.");
}

}  // namespace

TEST(ToolsReport, DocumentedColumnsAreTheCsvHeaderAndEveryFileIsListed) {
    const std::string d = scratch("report");
    Outcome r = run(kSim + " -q --no-progress -n 60 -o " + d);
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string doc = slurp(VYR3A_REPORT_FORMAT_MD);
    const std::string csv = slurp(d + "/frames.csv");
    EXPECT_EQ(documented_columns(doc, "frames.csv"), split(csv.substr(0, csv.find('\n')), ','));

    auto j = nlohmann::json::parse(slurp(d + "/summary.json"));
    std::set<std::string> listed;
    for (const auto& f : j["files"]) listed.insert(f.get<std::string>());
    EXPECT_EQ(listed, files_in(d));
    EXPECT_TRUE(listed.count("sync.log"));
    EXPECT_EQ(j["log"], d + "/sync.log");
    EXPECT_TRUE(listed.count("index.html"));
    EXPECT_TRUE(listed.count("views/step_5.png"));
    for (const std::string& f : listed) EXPECT_NE(doc.find("## `" + documented_as(f) + "`"), std::string::npos) << f;
}

TEST(ToolsReport, RowNPlusOneOfTheCsvAppliesTheOutputsOfFrameN) {
    const std::string d = scratch("offset");
    Outcome r = run(kSim + " -q --no-progress -n 40 -o " + d);
    ASSERT_EQ(r.rc, 0) << r.err;
    std::vector<std::string> rows = split(slurp(d + "/frames.csv"), '\n');
    std::vector<std::string> outs = split(slurp(d + "/outputs.txt"), '\n');
    ASSERT_EQ(rows.size(), 41u);
    ASSERT_EQ(outs.size(), 40u);
    std::map<std::string, size_t> col;
    std::vector<std::string> head = split(rows[0], ',');
    for (size_t i = 0; i < head.size(); ++i) col[head[i]] = i;
    static const std::regex ae(
        "main idx=(\\d+) exp=(\\d+) afe=(\\d+) isp=(\\d+) sync=(\\d+) .* sub idx=(\\d+) exp=(\\d+) "
        "afe=(\\d+) isp=(\\d+) sync=(\\d+) .* awb main=(\\d+),(\\d+),(\\d+) cct=\\d+ "
        "sub=(\\d+),(\\d+),(\\d+)");
    const char* names[] = {"sync_main_idx",       "sync_main_exp_us",   "sync_main_afe",   "sync_main_isp",
                           "sync_main_sync_gain", "sync_sub_idx",       "sync_sub_exp_us", "sync_sub_afe",
                           "sync_sub_isp",        "sync_sub_sync_gain", "sync_main_wb_r",  "sync_main_wb_g",
                           "sync_main_wb_b",      "sync_sub_wb_r",      "sync_sub_wb_g",   "sync_sub_wb_b"};
    for (size_t f = 0; f + 1 < outs.size(); ++f) {
        SCOPED_TRACE(outs[f]);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(outs[f], m, ae));
        std::vector<std::string> next = split(rows[f + 2], ',');  // rows[0] is the header
        for (size_t k = 0; k < 16; ++k) EXPECT_EQ(next[col[names[k]]], m[k + 1].str()) << names[k];
    }
}

TEST(ToolsReport, SummarySaysWorseWhereTheLibraryLoses) {
    EXPECT_EQ(vyr3a_tools::closeness(0.1, 0.5), "5.0x closer");
    EXPECT_EQ(vyr3a_tools::closeness(0.5, 0.25), "2.0x worse");
    EXPECT_EQ(vyr3a_tools::closeness(0.3, 0.3), "equal");
}

TEST(ToolsReport, CompareWritesOneDocumentedRowPerRunMatchingThePlainRuns) {
    const std::string d = scratch("compare");
    Outcome r = run(kSim + " --no-progress -n 60 --compare -o " + d);
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string doc = slurp(VYR3A_REPORT_FORMAT_MD);
    std::vector<std::string> lines = split(slurp(d + "/compare.csv"), '\n');
    ASSERT_EQ(lines.size(), 9u);  // header, free-running, four AE modes, three more AWB methods
    EXPECT_EQ(documented_columns(doc, "compare.csv"), split(lines[0], ','));
    EXPECT_EQ(lines[1].rfind("free-running,,,", 0), 0u);
    EXPECT_NE(r.out.find("ae=copy awb=0"), std::string::npos);
    // The AWB method 1 row holds the figures of a plain run with that method.
    Outcome p = run(kSim + " -q --no-progress -n 60 --awb-method 1 -o " + d + "/plain");
    ASSERT_EQ(p.rc, 0) << p.err;
    auto j = nlohmann::json::parse(slurp(d + "/plain/summary.json"));
    std::vector<std::string> row = split(lines[6], ',');
    ASSERT_EQ(row[0], "ae=index awb=1");
    EXPECT_NEAR(std::stod(row[4]), j["brightness_ev"]["sync"]["median"].get<double>(), 1e-5);
    EXPECT_NEAR(std::stod(row[6]), j["colour_diff_percent"]["sync"]["median"].get<double>(), 1e-4);
}

TEST(ToolsReport, ChartHasTimeTicksRoundValuesAndTheLightTrack) {
    const std::string d = scratch("chart");
    Outcome r = run(kSim + " -q --no-progress -o " + d);
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string svg = slurp(d + "/chart.svg");
    EXPECT_NE(svg.find("grey: the settling frames after each light step"), std::string::npos);
    EXPECT_NE(svg.find(">Scene light<"), std::string::npos);
    EXPECT_NE(svg.find(">colour temperature (K)<"), std::string::npos);
    // x ticks every 60 frames, two seconds at 30 fps, under each of the six panels.
    for (const char* tick : {">60</text>", ">2 s</text>", ">240</text>", ">8 s</text>"}) {
        size_t n = 0;
        for (size_t at = svg.find(tick); at != std::string::npos; at = svg.find(tick, at + 1)) ++n;
        EXPECT_EQ(n, 6u) << tick;
    }
    // Every y tick label is a round number: at most two decimals, or a power-of-ten step.
    static const std::regex label("text-anchor=\"end\">([^<]*)</text>");
    static const std::regex round("-?[0-9]+(\\.[0-9]{1,2})?");
    size_t labels = 0;
    for (std::sregex_iterator it(svg.begin(), svg.end(), label), end; it != end; ++it) {
        const std::string v = (*it)[1];
        if (v.find_first_not_of("0123456789.-") != std::string::npos) continue;  // legends
        ++labels;
        EXPECT_TRUE(std::regex_match(v, round)) << v;
    }
    EXPECT_GT(labels, 20u);
}
