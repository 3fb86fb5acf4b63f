// Tuning files as a tuner meets them: every refusal is one line naming the file, the key and
// why; a value outside the guide's range is used with a warning; writing the rig's tuning and
// reading it back changes no output byte; a partial file changes only what it names; the
// properties layer in the documented order; the C++ export builds with the public headers and
// holds what the file holds; the format document's field table is the reader's own.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lib/tuning.h"
#include "tool_run.h"
#include "vyr3a/version.h"

using namespace vyr3a_tool_tests;

namespace {

// The body comes without outer braces, as members to follow the two header keys, and the comma is
// added only when there are any. An empty body therefore gives a valid file that names no setting,
// while "ae_init": {} becomes {"format": "vyr3a-tuning", "version": 1, "ae_init": {}}.
std::string tuning(const std::string& body) {
    return "{\"format\": \"vyr3a-tuning\", \"version\": 1" + std::string(body.empty() ? "" : ", ") + body + "}";
}

// Splits at each newline and keeps blank lines between others, but a final newline adds no empty
// entry: "a\n\nb\n" gives "a", "" and "b", and an empty string gives none. The refusal test relies
// on this to count messages.
std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> v;
    size_t at = 0;
    while (at < s.size()) {
        size_t nl = s.find('\n', at);
        // A last line without a newline runs to the end of the string; the next start is then past
        // the size, which ends the loop.
        if (nl == std::string::npos) nl = s.size();
        v.push_back(s.substr(at, nl - at));
        at = nl + 1;
    }
    return v;
}

// Compared as vectors, two differing reports make a failed check print only their first elements
// rather than both whole files.
std::vector<char> bytes(const std::string& path) {
    const std::string s = slurp(path);
    return std::vector<char>(s.begin(), s.end());
}

}  // namespace

// Each case goes through the simulator and the replay tool, so one expected text serves both and
// only the program name in front differs. The table covers unknown keys, wrong types, integers
// outside the field's C type, incomplete arrays, header faults, broken JSON and keys given twice.
TEST(Tuning, EachRefusalIsOneLineNamingTheFileTheKeyAndWhy) {
    const std::string d = scratch("tuning-refusals");
    struct Case {
        // The expected line need only be the start of what the tool prints. Byte positions count
        // from 1: in the malformed case the closing brace after the stray comma is the 41st
        // character of the text.
        std::string text, line;  // the file's text, the line expected after "vyr3a-sim: FILE : "
    } cases[] = {
        {tuning("\"awb_init\": {\"rPPTuning\": {\"u4YLowTH\": 8}}"), "awb_init.rPPTuning.u4YLowTH : unknown key"},
        {tuning("\"ae_init\": {\"u4CamNum\": 2}"), "ae_init.u4CamNum : unknown key"},
        {tuning("\"properties\": {\"debug.sync2a.dumpstat\": 1}"), "properties.debug.sync2a.dumpstat : unknown key"},
        {tuning("\"awb_init\": {\"rPPTuning\": {\"u4YLowTh\": \"8\"}}"),
         "awb_init.rPPTuning.u4YLowTh : must be an integer, not a string"},
        {tuning("\"awb_init\": {\"rPPTuning\": {\"u4YLowTh\": 8.5}}"),
         "awb_init.rPPTuning.u4YLowTh : must be an integer, not a number with a fraction or exponent"},
        {tuning("\"awb_init\": {\"rPPTuning\": 8}"), "awb_init.rPPTuning : must be an object, not a number"},
        {tuning("\"awb_init\": {\"rPPTuning\": {\"u4YLowTh\": -1}}"),
         "awb_init.rPPTuning.u4YLowTh : -1 does not fit uint32_t (0 to 4294967295)"},
        {tuning("\"awb_init\": {\"rWPTuning\": {\"WP_area_hit_ratio\": 256}}"),
         "awb_init.rWPTuning.WP_area_hit_ratio : 256 does not fit uint8_t (0 to 255)"},
        {tuning("\"ae_nvram\": {\"main\": {\"i4BVOffset\": 2147483648}}"),
         "ae_nvram.main.i4BVOffset : 2147483648 does not fit int32_t (-2147483648 to 2147483647)"},
        {tuning("\"awb_init\": {\"BlendTh\": [8, 10, 5]}"),
         "awb_init.BlendTh : must be an array of 4 integers (arrays are given complete), not 3 values"},
        {tuning("\"ae_init\": {\"i4NoiseRatio\": [[1], [2]]}"),
         "ae_init.i4NoiseRatio[0] : must be an array of 30 integers (arrays are given complete), not 1 values"},
        {tuning("\"awb_init\": {\"rWPTuning\": {\"PP_ratio_table\": [2, true]}}"),
         "awb_init.rWPTuning.PP_ratio_table[1] : must be an integer, not true or false"},
        {"{\"format\": \"vyr3a-tuning\", \"version\": 2}", "version : 2 is newer than this tool reads (1)"},
        {"{\"version\": 1}", "format : missing (a tuning file starts \"format\": \"vyr3a-tuning\")"},
        {"{\"format\": \"vyr3a-tuning\", \"version\": 1,}", "malformed JSON at byte 41"},
        {"[1]", "must be a JSON object, not an array"},
        {tuning("\"awb_init\": {\"rPPTuning\": {\"u4YLowTh\": 8, \"u4YLowTh\": 9}}"),
         "awb_init.rPPTuning.u4YLowTh : given twice"},
        {tuning("\"ae_init\": {}, \"ae_init\": {}"), "ae_init : given twice"},
    };
    // Every case gets its own file name, and that name is part of the message expected from both
    // tools.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string f = d + "/t" + std::to_string(n++) + ".json";
        spit(f, c.text);
        // All the cases name the same output directory, so if one case created it, the existence
        // check would fail for that case and for those after it.
        Outcome r = run(kSim + " -q --no-progress -n 2 --tuning " + f + " -o " + d + "/out");
        EXPECT_EQ(r.rc, 2);
        ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // "starts with" test: a message with anything in front of the program name fails.
        EXPECT_EQ(r.err.rfind("vyr3a-sim: " + f + " : " + c.line, 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty());
        // Refused before any work: no report directory.
        EXPECT_NE(run("test -e " + d + "/out").rc, 0);
        // Replay refuses the same file the same way (before it reads the capture).
        r = run(kReplay + " no-such.cap --tuning " + f);
        EXPECT_EQ(r.rc, 2);
        EXPECT_EQ(r.err.rfind("vyr3a-replay: " + f + " : " + c.line, 0), 0u) << r.err;
    }
}

// One value is above its upper bound (200 against 128) and one is a mode past the last one (7
// against 3). The run must still succeed, and the error output is compared whole, so a third
// message, a missing one or another order fails.
TEST(Tuning, ValuesOutsideTheGuidesRangeAreUsedWithAWarningQuotingTheRule) {
    const std::string d = scratch("tuning-warn");
    spit(d + "/t.json", tuning("\"awb_init\": {\"rPPTuning\": {\"u4YLowTh\": 200}, \"SyncMode\": 7}"));
    Outcome r = run(kSim + " -q --no-progress -n 5 --tuning " + d + "/t.json -o " + d + "/out");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.err, "vyr3a-sim: " + d +
                         "/t.json : awb_init.rPPTuning.u4YLowTh : warning: 200 is outside the guide's range (at most "
                         "128 (above is logged as a tuning error and still used)); used as given\n"
                         "vyr3a-sim: " +
                         d +
                         "/t.json : awb_init.SyncMode : warning: 7 is outside the guide's range (0..3; above 3 acts "
                         "as 3); used as given\n");
    auto j = nlohmann::json::parse(slurp(d + "/out/summary.json"));
    // The summary must record 200 as given, not 128: a value outside the guide's range is not
    // clamped on its way into the tuning.
    EXPECT_EQ(j["tuning"]["awb_init"]["rPPTuning"]["u4YLowTh"], 200);
}

// Run a takes the rig's built-in tuning and run b takes the same tuning through a file, with equal
// rig and frame count. Any field lost or altered in writing or reading would show up as a
// difference between the two reports.
TEST(Tuning, TheRigsTuningWrittenAndReadBackChangesNoOutputByte) {
    const std::string d = scratch("tuning-roundtrip");
    ASSERT_EQ(run(kSim + " --rig ultrawide --write-tuning " + d + "/rig.json").rc, 0);
    ASSERT_EQ(run(kSim + " -q --no-progress --rig ultrawide -n 90 -o " + d + "/a").rc, 0);
    Outcome r = run(kSim + " -q --no-progress --rig ultrawide -n 90 --tuning " + d + "/rig.json -o " + d + "/b");
    ASSERT_EQ(r.rc, 0) << r.err;
    // The rig's own values must pass the range checks without a single warning.
    EXPECT_TRUE(r.err.empty()) << r.err;
    // These four are compared byte for byte. The summaries can't be, because b's names the tuning
    // file it was given, so they are parsed and compared by key below.
    for (const char* f : {"frames.csv", "outputs.txt", "sync.log", "chart.svg"})
        EXPECT_EQ(bytes(d + "/a/" + f), bytes(d + "/b/" + f)) << f;
    auto a = nlohmann::json::parse(slurp(d + "/a/summary.json"));
    auto b = nlohmann::json::parse(slurp(d + "/b/summary.json"));
    EXPECT_EQ(a["tuning"], b["tuning"]);
    EXPECT_EQ(b["version"], VYR3A_VERSION_STRING);
    // A file that was read but changes nothing is listed under tuning_files and leaves
    // tuning_changed empty; the two keys answer different questions.
    EXPECT_EQ(b["tuning_changed"], nlohmann::json::array());
    EXPECT_EQ(b["tuning_files"], nlohmann::json::array({d + "/rig.json"}));
    // Written again from the file, the tuning is the same file.
    ASSERT_EQ(run(kSim + " --rig ultrawide --tuning " + d + "/rig.json --write-tuning " + d + "/again.json").rc, 0);
    EXPECT_EQ(slurp(d + "/rig.json"), slurp(d + "/again.json"));
}

// One capture is replayed twice, first under its own tuning and then with a single AWB key
// changed. The input frames are identical, so every difference in the results comes from that key.
TEST(Tuning, APartialFileChangesOnlyWhatItNames) {
    const std::string d = scratch("tuning-partial");
    ASSERT_EQ(run(kSim + " -q --no-progress -n 60 --record " + d + "/c.cap -o " + d + "/rec").rc, 0);
    spit(d + "/awb.json", tuning("\"awb_init\": {\"rPPTuning\": {\"u4YLowTh\": 60}}"));
    Outcome own = run(kReplay + " " + d + "/c.cap --json");
    Outcome awb = run(kReplay + " " + d + "/c.cap --json --tuning " + d + "/awb.json");
    ASSERT_EQ(own.rc, 0) << own.err;
    ASSERT_EQ(awb.rc, 0) << awb.err;
    auto a = nlohmann::json::parse(own.out), b = nlohmann::json::parse(awb.out);
    ASSERT_EQ(a.size(), 60u);
    ASSERT_EQ(b.size(), 60u);
    int awb_changed = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // The file names no AE setting, so the AE result must be equal in every frame, not just on
        // average.
        EXPECT_EQ(a[i]["ae"], b[i]["ae"]) << "frame " << i;
        // The comparison adds 1 for a frame whose AWB result differs and 0 otherwise.
        awb_changed += a[i]["awb"] != b[i]["awb"];
    }
    // More than half of the 60 frames must differ. This shows that the key took effect, without
    // requiring that it matters in every frame.
    EXPECT_GT(awb_changed, 30);
    // The simulator's page and summary name the one key that differs from the rig's own.
    Outcome r = run(kSim + " -q --no-progress -n 20 --tuning " + d + "/awb.json -o " + d + "/sim");
    ASSERT_EQ(r.rc, 0) << r.err;
    auto j = nlohmann::json::parse(slurp(d + "/sim/summary.json"));
    // The text gives the rig's own value first and the file's second; the array has one entry
    // because the other settings kept their values.
    EXPECT_EQ(j["tuning_changed"], nlohmann::json::array({"awb_init.rPPTuning.u4YLowTh: 8 -> 60"}));
    EXPECT_NE(slurp(d + "/sim/index.html").find("awb_init.rPPTuning.u4YLowTh"), std::string::npos);
}

// The tuning is taken once from the capture and once straight from the rig that recorded it. The
// two must agree, and replaying with the extracted file must give the recorded outputs again.
TEST(Tuning, TheCapturesOwnTuningReproducesTheRecordedOutputs) {
    const std::string d = scratch("tuning-own");
    ASSERT_EQ(run(kSim + " -q --no-progress --rig mono -n 40 --record " + d + "/c.cap -o " + d + "/rec").rc, 0);
    ASSERT_EQ(run(kReplay + " " + d + "/c.cap --write-tuning " + d + "/own.json").rc, 0);
    ASSERT_EQ(run(kSim + " --rig mono --write-tuning " + d + "/rig.json").rc, 0);
    auto own = nlohmann::json::parse(slurp(d + "/own.json")), rig = nlohmann::json::parse(slurp(d + "/rig.json"));
    // The source entry is taken out of both objects so that the comparison covers the tuning
    // alone.
    own.erase("source"), rig.erase("source");
    EXPECT_EQ(own, rig);  // a capture becomes the tuning file of what recorded it
    Outcome r = run(kReplay + " " + d + "/c.cap -q --verify --tuning " + d + "/own.json");
    EXPECT_EQ(r.rc, 0) << r.err;
    // The success line goes to the error stream and is printed even with -q; matching it exactly
    // also proves that nothing else was reported.
    EXPECT_EQ(r.err, "vyr3a-replay: all 40 frames reproduce the recorded outputs\n");
}

// Later layers override earlier ones, name by name. In the third case evdiff is 1 in one.json, 2
// in two.json, 4 in the environment and 5 on the command line, so 5 wins with --prop as its
// source, while forceae keeps the 1 that only one.json gives.
TEST(Tuning, PropertiesLayerRigTuningFilesEnvironmentThenProp) {
    const std::string d = scratch("tuning-props");
    spit(d + "/one.json", tuning("\"properties\": {\"debug.sync2a.evdiff\": 1, \"debug.sync2a.forceae\": 1}"));
    // A property value may be written as a string or as a number; evdiff uses the first form here
    // and mode the second.
    spit(d + "/two.json", tuning("\"properties\": {\"debug.sync2a.evdiff\": \"2\", \"debug.sync2a.mode\": 3}"));
    // The order of the two options matters: two.json comes last, so its evdiff replaces the one
    // from one.json.
    const std::string sim = kSim + " -q --no-progress -n 2 --tuning " + d + "/one.json --tuning " + d + "/two.json";
    struct Case {
        std::string env, prop;
        std::map<std::string, std::pair<std::string, std::string>> want;  // name -> value, source
    } cases[] = {
        {"",
         "",
         {{"debug.sync2a.evdiff", {"2", "tuning " + d + "/two.json"}},
          {"debug.sync2a.forceae", {"1", "tuning " + d + "/one.json"}},
          {"debug.sync2a.mode", {"3", "tuning " + d + "/two.json"}}}},
        {"DEBUG_SYNC2A_EVDIFF=4 DEBUG_SYNC2A_ENABLE=1",
         "",
         {{"debug.sync2a.evdiff", {"4", "environment"}},
          {"debug.sync2a.enable", {"1", "environment"}},
          {"debug.sync2a.forceae", {"1", "tuning " + d + "/one.json"}},
          {"debug.sync2a.mode", {"3", "tuning " + d + "/two.json"}}}},
        {"DEBUG_SYNC2A_EVDIFF=4",
         "--prop debug.sync2a.evdiff=5 --prop debug.sync2a.mode=0",
         {{"debug.sync2a.evdiff", {"5", "--prop"}},
          {"debug.sync2a.forceae", {"1", "tuning " + d + "/one.json"}},
          {"debug.sync2a.mode", {"0", "--prop"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env + " " + c.prop);
        // The variables are set for this one command only, so no case leaks into the next. An
        // environment name is the property's name in capitals with the dots turned into
        // underscores.
        Outcome r = run("env " + c.env + " " + sim + " " + c.prop + " -o " + d + "/out");
        ASSERT_EQ(r.rc, 0) << r.err;
        auto j = nlohmann::json::parse(slurp(d + "/out/summary.json"));
        // The complete maps are compared, so a property that nobody asked for fails the case just
        // as a missing one does.
        std::map<std::string, std::pair<std::string, std::string>> got;
        for (const auto& p : j["properties"])
            got[p["name"].get<std::string>()] = {p["value"].get<std::string>(), p["source"].get<std::string>()};
        EXPECT_EQ(got, c.want);
        // The properties the library saw are those the tuning records.
        for (const auto& w : c.want) {
            // The tuning may hold a property as a JSON string or as an integer. Both are turned
            // into text before they are compared with the value expected.
            const auto& v = j["tuning"]["properties"][w.first];
            EXPECT_EQ(v.is_string() ? v.get<std::string>() : std::to_string(v.get<int>()), w.second.first);
        }
    }
    // Replay: the capture's own, the tuning files', the environment's only with --keep-env.
    ASSERT_EQ(run("env DEBUG_SYNC2A_EVDIFF=7 " + kSim + " -q --no-progress -n 3 --record " + d + "/c.cap -o " + d +
                  "/rec")
                  .rc,
              0);
    // Three values compete for evdiff here: 7 stored in the capture, 1 in one.json and 9 in the
    // environment. Without --keep-env the 9 is only warned about, and the file's 1 replaces the
    // capture's 7.
    Outcome r = run("env DEBUG_SYNC2A_EVDIFF=9 " + kReplay + " " + d + "/c.cap -q --tuning " + d +
                    "/one.json --write-tuning " + d + "/r.json");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.err.find("vyr3a-replay: DEBUG_SYNC2A_EVDIFF=9 : warning: not applied"), std::string::npos) << r.err;
    // The second search starts one character past the first hit, so finding nothing means that the
    // variable was named exactly once.
    EXPECT_EQ(r.err.find("DEBUG_SYNC2A_EVDIFF=9", r.err.find("DEBUG_SYNC2A_EVDIFF=9") + 1), std::string::npos)
        << "named once: " << r.err;
    auto t = nlohmann::json::parse(slurp(d + "/r.json"));
    EXPECT_EQ(t["properties"], nlohmann::json({{"debug.sync2a.evdiff", 1}, {"debug.sync2a.forceae", 1}}));
    // With --keep-env the same variable is applied on top of the tuning file, so 9 wins, and there
    // is nothing left to warn about.
    r = run("env DEBUG_SYNC2A_EVDIFF=9 " + kReplay + " " + d + "/c.cap -q --keep-env --tuning " + d +
            "/one.json --write-tuning " + d + "/r.json");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    t = nlohmann::json::parse(slurp(d + "/r.json"));
    EXPECT_EQ(t["properties"], nlohmann::json({{"debug.sync2a.evdiff", 9}, {"debug.sync2a.forceae", 1}}));
}

// The tuning goes the whole way round: JSON file, exported C++ source, compiled program, raw
// record bytes, and back to JSON. The result must equal what the tool wrote directly from the same
// settings.
TEST(Tuning, TheCExportBuildsWithThePublicHeadersAndHoldsTheFile) {
    const std::string d = scratch("tuning-export");
    // The values sit at the ends of their types: the largest uint32_t and the smallest int32_t.
    // The latter is awkward as a C++ literal, since 2147483648 doesn't fit an int before the minus
    // is applied. The property "1x" checks that text which is no number survives as text.
    spit(d + "/t.json", tuning("\"properties\": {\"debug.sync2a.evdiff\": 3, \"debug.sync2a.forceexp\": \"1x\"}, "
                               "\"ae_nvram\": {\"sub\": {\"u4MaxAfeGain\": 4294967295, \"i4BVOffset\": -2147483648}}"));
    Outcome r = run(kSim + " --rig mono --tuning " + d + "/t.json --write-tuning " + d + "/all.json --export-c " + d +
                    "/tuning.cpp");
    ASSERT_EQ(r.rc, 0) << r.err;
    // With -Werror and -pedantic any warning about the exported source, such as one for a badly
    // written literal, fails the build and so the test.
    r = run(std::string(VYR3A_CXX) + " -std=c++17 -Wall -Wextra -Werror -pedantic " + VYR3A_EXPORT_INCLUDES + " " + d +
            "/tuning.cpp " + VYR3A_EXPORT_CHECK + " -o " + d + "/check");
    ASSERT_EQ(r.rc, 0) << r.err;
    r = run(d + "/check " + d);
    ASSERT_EQ(r.rc, 0) << r.err;
    // The NVRAM pointers copied into ae are addresses from the check program's process and mean
    // nothing here. The two NVRAM records therefore have files of their own and are handed over
    // beside ae.
    SYNC_AE_INIT_INFO_STRUCT ae{};
    SYNC_AE_NVRAM_STRUCT nv[2]{};
    auto awb = std::make_unique<SYNC_AWB_INIT_INFO_STRUCT>();
    const std::string ae_b = slurp(d + "/ae.bin"), nv0 = slurp(d + "/nvram_main.bin"),
                      nv1 = slurp(d + "/nvram_sub.bin"), awb_b = slurp(d + "/awb.bin");
    // The sizes are asserted before copying: a shorter file would make memcpy read past the end of
    // its string, and a different size would mean the two programs disagree on the layout.
    ASSERT_EQ(ae_b.size(), sizeof ae);
    ASSERT_EQ(nv0.size(), sizeof nv[0]);
    ASSERT_EQ(nv1.size(), sizeof nv[1]);
    ASSERT_EQ(awb_b.size(), sizeof *awb);
    std::memcpy(&ae, ae_b.data(), sizeof ae);
    std::memcpy(&nv[0], nv0.data(), sizeof nv[0]);
    std::memcpy(&nv[1], nv1.data(), sizeof nv[1]);
    std::memcpy(awb.get(), awb_b.data(), sizeof *awb);
    vyr3a_tools::PropertyList props;
    // A line is split at its first '=', so a value may itself contain that character.
    for (const std::string& l : lines(slurp(d + "/props.txt")))
        props.emplace_back(l.substr(0, l.find('=')), l.substr(l.find('=') + 1));
    auto file = nlohmann::ordered_json::parse(slurp(d + "/all.json"));
    const vyr3a_tools::TuningTarget t{&ae, {&nv[0], &nv[1]}, awb.get()};
    // The records hold no source text, so it is taken from the file under test. These are ordered
    // objects, so the order of the keys counts in the comparison as well as their values.
    EXPECT_EQ(vyr3a_tools::tuning_json(t, props, file["source"].get<std::string>()), file);
    EXPECT_EQ(file["ae_nvram"]["sub"]["u4MaxAfeGain"], 4294967295u);
    EXPECT_EQ(file["properties"]["debug.sync2a.forceexp"], "1x");
    EXPECT_EQ(ae.u4CamNum, 2u);  // identity fields come from the rig
    EXPECT_EQ(ae.rSubCam.u4CamType, 1u);
}

// The document's table has to equal, character for character, the one generated from the reader's
// field list, so a field can't be added or changed without updating the document.
TEST(Tuning, TheFormatDocumentsFieldTableIsTheReadersOwn) {
    const std::string doc = slurp(VYR3A_TUNING_FORMAT_MD);
    const std::string begin = "<!-- field table: made from tools/lib/tuning.cpp -->\n",
                      end = "<!-- end of field table -->";
    const size_t b = doc.find(begin), e = doc.find(end);
    // Both markers must be present before the text between them is cut out; otherwise the length
    // below would be computed from npos.
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(e, std::string::npos);
    const std::string table = vyr3a_tools::tuning_field_table();
    if (doc.substr(b + begin.size(), e - b - begin.size()) != table) {
        // On a mismatch the generated table is saved, ready to be put between the two markers.
        spit("tuning_field_table.md", table);
        ADD_FAILURE() << "tools/TUNING_FORMAT.md's field table differs from the reader's; the reader's table is in "
                         "tuning_field_table.md in the test's directory";
    }
}
