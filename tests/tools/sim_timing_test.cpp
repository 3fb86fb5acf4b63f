// When the simulator's settings take effect: a sensor's latency (each setting applied the
// frames it names after the library's answer) and a second camera that starts late and stops
// early (no library call outside its frames, its start at BV 7 with white balance 1x, and the
// frames to converge counted from its start).
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "lib/simulator.h"

using namespace vyr3a_tools;

namespace {

struct Outputs {
    int frame = -1;
    uint32_t exp[2] = {0, 0}, afe[2] = {0, 0}, isp[2] = {0, 0};
    int wb[2][3] = {{0, 0, 0}, {0, 0, 0}};
};

// One line of the library's outputs in the replay tool's text form.
Outputs parse(const std::string& line) {
    static const std::regex ae("(main|sub) idx=-?[0-9]+ exp=([0-9]+) afe=([0-9]+) isp=([0-9]+)");
    static const std::regex awb("awb main=([0-9]+),([0-9]+),([0-9]+) cct=-?[0-9]+ sub=([0-9]+),([0-9]+),([0-9]+)");
    Outputs o;
    o.frame = std::stoi(line.substr(6));
    int c = 0;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), ae); it != std::sregex_iterator() && c < 2; ++it, ++c)
        o.exp[c] = std::stoul((*it)[2]), o.afe[c] = std::stoul((*it)[3]), o.isp[c] = std::stoul((*it)[4]);
    std::smatch m;
    if (std::regex_search(line, m, awb))
        for (int k = 0; k < 6; ++k) o.wb[k / 3][k % 3] = std::stoi(m[k + 1]);
    return o;
}

SimResult run(SimConfig cfg) {
    ::setenv("VYR3A_LOG", "/dev/null", 1);
    cfg.table = false;
    SimResult res;
    std::string err;
    std::ostringstream table;
    EXPECT_TRUE(run_simulation(cfg, table, res, err)) << err;
    return res;
}

}  // namespace

// Each setting of frame F is the library's answer of frame F - latency; white balance goes
// with the ISP gain. Latency 1 everywhere is the frame-after behaviour of the default run.
TEST(SimTiming, EachSettingAppliesItsLatencyAfterTheAnswer) {
    struct Case {
        int latency[3];
        int sub_start;
    } cases[] = {{{1, 1, 1}, 0}, {{3, 2, 1}, 0}, {{2, 4, 3}, 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.latency[0]) + "," + std::to_string(c.latency[1]) + "," +
                     std::to_string(c.latency[2]) + " from " + std::to_string(c.sub_start));
        SimConfig cfg;
        cfg.frames = 150;
        cfg.sub_start = c.sub_start;
        for (int k = 0; k < 3; ++k) cfg.latency[k] = c.latency[k];
        const SimResult res = run(cfg);
        ASSERT_EQ(res.outputs_text.size(), static_cast<size_t>(cfg.frames - c.sub_start));
        std::vector<Outputs> out;
        for (const std::string& l : res.outputs_text) out.push_back(parse(l));
        int checked = 0;
        for (int f = c.sub_start + 8; f < cfg.frames; ++f) {
            const FrameMetrics::World& s = res.frames[static_cast<size_t>(f)].sync;
            auto answer = [&](int lat) -> const Outputs& {
                const Outputs& o = out[static_cast<size_t>(f - lat - c.sub_start)];
                EXPECT_EQ(o.frame, f - lat);
                return o;
            };
            for (int cam = 0; cam < 2; ++cam) {
                EXPECT_EQ(s.exp[cam], answer(c.latency[0]).exp[cam]) << f;
                EXPECT_EQ(s.afe[cam], answer(c.latency[1]).afe[cam]) << f;
                EXPECT_EQ(s.isp[cam], answer(c.latency[2]).isp[cam]) << f;
                EXPECT_EQ(s.wb[cam].i4R, answer(c.latency[2]).wb[cam][0]) << f;
                EXPECT_EQ(s.wb[cam].i4B, answer(c.latency[2]).wb[cam][2]) << f;
            }
            ++checked;
        }
        EXPECT_GT(checked, 50);
    }
}

// Before --sub-start and from --sub-stop the library is not called and nothing counts; at the
// start the second camera stands at its P-line entry for BV 7 with white balance 1x in both
// worlds; the frames to converge open the first run of five frames where every criterion holds.
TEST(SimTiming, ASecondCameraThatStartsLate) {
    SimConfig cfg;
    cfg.frames = 300;
    cfg.sub_start = 130;
    cfg.sub_stop = 260;
    cfg.latency[0] = 3, cfg.latency[1] = 2;
    const SimResult res = run(cfg);
    ASSERT_EQ(res.outputs_text.size(), 130u);
    EXPECT_EQ(parse(res.outputs_text.front()).frame, 130);
    EXPECT_EQ(parse(res.outputs_text.back()).frame, 259);
    Rig rig;
    ASSERT_TRUE(make_rig(cfg.rig, rig));
    OwnAe at_bv7;
    at_bv7.init(rig.cam[1], Light{70, 5000});
    const strEvSetting& e = rig.cam[1].pline[static_cast<size_t>(at_bv7.index)];
    for (const FrameMetrics::World* w : {&res.frames[130].sync, &res.frames[130].free}) {
        EXPECT_EQ(w->exp[1], e.u4Eposuretime);
        EXPECT_EQ(w->afe[1], e.u4AfeGain);
        EXPECT_EQ(w->isp[1], e.u4IspGain);
        EXPECT_EQ(w->wb[1].i4R, 512);
        EXPECT_EQ(w->wb[1].i4G, 512);
        EXPECT_EQ(w->wb[1].i4B, 512);
    }
    for (const FrameMetrics& f : res.frames) {
        EXPECT_EQ(f.sub_on, f.frame >= 130 && f.frame < 260) << f.frame;
        if (f.settled) {
            EXPECT_GE(f.frame, 130 + kSettleFrames);
        }
        if (!f.sub_on) {
            EXPECT_FALSE(f.settled || f.sync.verdicts.v[kMatchY].applies) << f.frame;
        }
    }
    for (const SimResult::StepEnd& s : res.step_ends) EXPECT_LT(s.frame, 260);
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(w == 0 ? "sync" : "free");
        auto holds = [&](int f) {
            const FrameMetrics& m = res.frames[static_cast<size_t>(f)];
            return m.sub_on && (w == 0 ? m.sync : m.free).verdicts.all_pass();
        };
        int first = -1;
        for (int f = 130; first < 0 && f + kConvergeRun <= 260; ++f) {
            bool all = true;
            for (int k = 0; k < kConvergeRun; ++k) all = all && holds(f + k);
            if (all) first = f;
        }
        EXPECT_EQ(res.converge_frames[w], first < 0 ? -1 : first - 130);
    }
    EXPECT_GE(res.converge_frames[0], 0);  // with sync the pair converges
}

// A latency or a second camera's frames outside what the run can hold are refused at set-up.
TEST(SimTiming, RefusesTimingOutsideTheRun) {
    struct Case {
        int latency[3];
        int sub_start, sub_stop;
    } cases[] = {{{0, 1, 1}, 0, -1},
                 {{1, 1, kMaxLatency + 1}, 0, -1},
                 {{1, 1, 1}, 60, -1},
                 {{1, 1, 1}, -1, -1},
                 {{1, 1, 1}, 20, 20}};
    for (const Case& c : cases) {
        SimConfig cfg;
        cfg.frames = 60;
        for (int k = 0; k < 3; ++k) cfg.latency[k] = c.latency[k];
        cfg.sub_start = c.sub_start;
        cfg.sub_stop = c.sub_stop;
        Simulation sim;
        std::string err;
        EXPECT_FALSE(sim.setup(cfg, err)) << c.latency[0] << "," << c.latency[2] << " " << c.sub_start;
        EXPECT_FALSE(err.empty());
    }
}
