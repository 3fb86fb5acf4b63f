// The calibration line on captures the simulator records: from a module's and its golden
// sample's flat fields and the chart under three lights, vyr3a-calibrate recovers the rig's
// calibration values and writes white-point windows the library accepts; a capture that is not
// a flat field, or lacks a light the line needs, is refused with one line and exit status 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "lib/simulator.h"
#include "tool_run.h"

using namespace vyr3a_tool_tests;

namespace {

const std::string kCalibrate = VYR3A_CALIBRATE_EXE;

// Records one capture of `rig` under a fixed light; the path of the capture.
std::string record(const std::string& dir, const std::string& rig, const std::string& name, const std::string& args) {
    const std::string cap = dir + "/" + rig + "-" + name + ".cap";
    const Outcome r = run(kSim + " --rig " + rig + " --frames 60 -q --no-progress " + args + " -o " + dir + "/r-" +
                          rig + "-" + name + " --record " + cap);
    EXPECT_EQ(r.rc, 0) << r.err;
    return cap;
}

struct Captures {
    std::string flat, golden, chart[3];
};

Captures record_line(const std::string& dir, const std::string& rig) {
    Captures c;
    c.flat = record(dir, rig, "flat", "--scene flat --light 5000,7");
    c.golden = record(dir, rig, "golden", "--scene flat --light 5000,7 --golden");
    const char* lights[3] = {"2800", "4000", "6500"};
    for (int i = 0; i < 3; ++i) c.chart[i] = record(dir, rig, lights[i], std::string("--light ") + lights[i] + ",7");
    return c;
}

std::string charts(const Captures& c, int n = 3) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " --chart " + c.chart[i];
    return s;
}

// The rig's calibration values recovered to 0.5 % (the noise of ten frames of statistics and
// the rounding of the golden sample's and the unit's responses), its BV offsets to one tenth
// of an EV and its white-point windows to 2 %, for a camera behind a narrower and one behind
// a wider lens.
TEST(Calibration, RecoversTheModulesCalibrationValues) {
    for (const std::string rig : {"tele", "ultrawide"}) {
        SCOPED_TRACE(rig);
        const std::string dir = scratch("cal_" + rig);
        const Captures c = record_line(dir, rig);
        const std::string out = dir + "/cal.json";
        const Outcome r = run(kCalibrate + " --flat " + c.flat + " --golden " + c.golden + charts(c) + " -o " + out);
        ASSERT_EQ(r.rc, 0) << r.err;
        const nlohmann::json j = nlohmann::json::parse(slurp(out));
        // What a perfect line would measure, from the rig's model.
        const nlohmann::json want = vyr3a_tools::model_calibration(rig);
        for (const char* cam : {"rMainCam", "rSubCam"})
            for (int k = 0; k < 3; ++k) {
                const double w = want["ae_init"][cam]["u4CalMeasured"][k].get<double>();
                EXPECT_NEAR(j["ae_init"][cam]["u4CalMeasured"][k].get<double>(), w, 0.005 * w) << cam;
                EXPECT_EQ(j["ae_init"][cam]["u4CalReference"][k], want["ae_init"][cam]["u4CalReference"][k]);
            }
        // BV offsets to a tenth of an EV (the cameras' AE tolerates more than that).
        for (const char* cam : {"main", "sub"})
            EXPECT_NEAR(j["ae_nvram"][cam]["i4BVOffset"].get<int>(), want["ae_nvram"][cam]["i4BVOffset"].get<int>(), 1)
                << cam;
        // White-point windows within 2 % of the model's at each end (the line sees noisy
        // blocks, and its band's ends are their extremes).
        for (const char* key : {"GR_ratio_main", "GB_ratio_main", "GR_ratio_th_sub", "GB_ratio_th_sub"}) {
            const auto& w = j["awb_init"]["rWPTuning"][key];
            const auto& t = want["awb_init"]["rWPTuning"][key];
            EXPECT_LT(w[0].get<int>() + 5, w[1].get<int>()) << key;
            for (int k = 0; k < 2; ++k)
                EXPECT_NEAR(w[k].get<double>(), t[k].get<double>(), 0.02 * t[k].get<double>()) << key;
        }
        // The file is a tuning file the simulator takes.
        const Outcome s =
            run(kSim + " --rig " + rig + " --frames 60 -q --no-progress --tuning " + out + " -o " + dir + "/r-tuned");
        EXPECT_EQ(s.rc, 0) << s.err;
        EXPECT_EQ(s.err, "");
    }
}

// Captures unfit for the line: each refused with exit 2 and one line naming the capture.
TEST(Calibration, RefusesCapturesUnfitForTheLine) {
    const std::string dir = scratch("cal_refuse");
    const Captures c = record_line(dir, "tele");
    const std::string warm_flat = record(dir, "tele", "flat2800", "--scene flat --light 2800,7");
    const std::string tail = " -o " + dir + "/x.json";
    const struct {
        std::string args, line;
    } cases[] = {
        {"--flat " + c.chart[1] + " --golden " + c.golden + charts(c),
         "vyr3a-calibrate: " + c.chart[1] + " : not a flat field: the main camera's green varies by"},
        {"--flat " + warm_flat + " --golden " + c.golden + charts(c),
         "vyr3a-calibrate: " + warm_flat + " : lit at about"},
        {"--flat " + c.flat + " --golden " + c.golden + charts(c, 2),
         "vyr3a-calibrate: --chart : no capture under 6500 K (the white-point windows need the chart under 2800, "
         "4000 and 6500 K)"},
        {"--flat " + c.flat + " --golden " + c.golden + charts(c) + " --chart " + c.chart[2],
         "vyr3a-calibrate: " + c.chart[2] + " : a second chart capture under 6500 K"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.args);
        const Outcome r = run(kCalibrate + " " + k.args + tail);
        EXPECT_EQ(r.rc, 2);
        EXPECT_EQ(r.err.rfind(k.line, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
