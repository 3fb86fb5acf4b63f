// Tests of photographs as scenes, on real pictures from Debian's python3-skimage package: a
// photograph run and a stereo-pair run of vyr3a-sim, their pictures of the shared view, and
// the refusal of pictures that are not PNG or JPEG or are damaged, before any work is done.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lib/picture.h"

using namespace vyr3a_tools;

namespace {

const std::string kDir = VYR3A_TEST_PICTURES;
const std::string kSim = VYR3A_SIM_EXE;

std::string at(const std::string& f) { return kDir + "/" + f; }

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

int sh(const std::string& cmd) {
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string scratch(const std::string& name) {
    std::string d = "scene_scratch_" + std::to_string(::getpid()) + "_" + name;
    sh("rm -rf " + d);
    return d;
}

// Luminance of a picture's part on a 32 x 24 grid.
std::vector<double> luma_grid(const Picture& p, double u0, double v0, double u1, double v1) {
    std::vector<double> g = picture_grid(p, u0, v0, u1, v1, 32, 24), y(32 * 24);
    for (size_t i = 0; i < y.size(); ++i) y[i] = 0.299 * g[3 * i] + 0.587 * g[3 * i + 1] + 0.114 * g[3 * i + 2];
    return y;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
    ma /= a.size(), mb /= b.size();
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb), saa += (a[i] - ma) * (a[i] - ma), sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

// The four panels of a view picture: row 0 with the library's settings, row 1 free-running;
// column 0 main camera, column 1 second camera.
struct Panels {
    Picture pic;
    std::vector<double> luma(int row, int col) const {
        const double W = 664, H = 504;
        const double x0 = 8 + col * 328, y0 = 8 + row * 248;
        return luma_grid(pic, x0 / W, y0 / H, (x0 + 320) / W, (y0 + 240) / H);
    }
    double mean(int row, int col) const {
        double s = 0;
        for (double v : luma(row, col)) s += v;
        return s / (32 * 24);
    }
};

Panels load_view(const std::string& path) {
    Panels p;
    std::string err;
    EXPECT_TRUE(load_picture(path, p.pic, err)) << err;
    EXPECT_EQ(p.pic.width, 664);
    EXPECT_EQ(p.pic.height, 504);
    return p;
}

}  // namespace

TEST(SceneImage, PhotographRunShowsBothCamerasTheirPartAndSyncCloser) {
    const std::string d = scratch("photo");
    ASSERT_EQ(sh(kSim + " -q --no-progress --scene-image " + at("chelsea.png") + " -o " + d + " >/dev/null"), 0);
    auto j = nlohmann::json::parse(slurp(d + "/summary.json"));
    EXPECT_EQ(j["config"]["scene"], "photograph chelsea.png");
    // As on the built-in scene, the library brings the cameras closer than free-running.
    double bs = j["brightness_ev"]["sync"]["median"], bf = j["brightness_ev"]["free"]["median"];
    double cs = j["colour_diff_percent"]["sync"]["median"], cf = j["colour_diff_percent"]["free"]["median"];
    EXPECT_LT(bs * 1.5, bf);
    EXPECT_LT(cs * 3, cf);
    Picture photo;
    std::string err;
    ASSERT_TRUE(load_picture(at("chelsea.png"), photo, err)) << err;
    // Tele rig: the second camera sees the middle two thirds of the picture, which is the view
    // both share; both panels of each row show that part, not the whole picture.
    const std::vector<double> middle = luma_grid(photo, 1.0 / 6, 1.0 / 6, 5.0 / 6, 5.0 / 6),
                              whole = luma_grid(photo, 0, 0, 1, 1);
    double top_mismatch = 0, bottom_mismatch = 0;
    for (int step = 1; step <= 5; ++step) {
        SCOPED_TRACE(step);
        const std::string f = "views/step_" + std::to_string(step) + ".png";
        EXPECT_NE(std::find(j["files"].begin(), j["files"].end(), f), j["files"].end());
        Panels v = load_view(d + "/" + f);
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col) {
                EXPECT_GT(correlation(v.luma(row, col), middle), 0.97);
                EXPECT_LT(correlation(v.luma(row, col), whole), 0.9);
            }
        top_mismatch += std::fabs(std::log2(v.mean(0, 1) / v.mean(0, 0)));
        bottom_mismatch += std::fabs(std::log2(v.mean(1, 1) / v.mean(1, 0)));
    }
    // The pictures show what the figures say: closer brightness with the library's settings.
    EXPECT_LT(top_mismatch * 1.5, bottom_mismatch);
}

TEST(SceneImage, StereoPairGivesEachCameraItsOwnPicture) {
    const std::string d = scratch("pair");
    ASSERT_EQ(sh(kSim + " -q --no-progress --scene-pair " + at("motorcycle_left.png") + " " +
                 at("motorcycle_right.png") + " -o " + d + " >/dev/null"),
              0);
    auto j = nlohmann::json::parse(slurp(d + "/summary.json"));
    EXPECT_EQ(j["config"]["scene"], "stereo pair motorcycle_left.png + motorcycle_right.png");
    EXPECT_LT(j["brightness_ev"]["sync"]["median"].get<double>(), 0.2);
    Picture left, right;
    std::string err;
    ASSERT_TRUE(load_picture(at("motorcycle_left.png"), left, err)) << err;
    ASSERT_TRUE(load_picture(at("motorcycle_right.png"), right, err)) << err;
    const std::vector<double> l = luma_grid(left, 0, 0, 1, 1), r = luma_grid(right, 0, 0, 1, 1);
    Panels v = load_view(d + "/views/step_3.png");
    for (int row = 0; row < 2; ++row) {
        // Each camera sees the whole of its own picture: the main panel is the left picture
        // more than the right one, the second camera's the other way round (parallax).
        EXPECT_GT(correlation(v.luma(row, 0), l), 0.97);
        EXPECT_GT(correlation(v.luma(row, 0), l), correlation(v.luma(row, 0), r) + 0.01);
        EXPECT_GT(correlation(v.luma(row, 1), r), 0.97);
        EXPECT_GT(correlation(v.luma(row, 1), r), correlation(v.luma(row, 1), l) + 0.01);
    }
    // Two cameras of one view: the library is told so, and its window mapping passes.
    EXPECT_EQ(slurp(d + "/sync.log").find("config error"), std::string::npos);
}

TEST(SceneImage, EveryKindOfPictureRunsAndBadOnesAreRefusedBeforeWork) {
    // A grey PNG, a JPEG, a palette PNG and an RGBA PNG, on both rigs.
    for (const char* f : {"camera.png", "rocket.jpg", "green_palette.png", "logo.png"}) {
        for (const char* rig : {"tele", "mono"}) {
            SCOPED_TRACE(std::string(f) + " " + rig);
            const std::string d = scratch("kind");
            ASSERT_EQ(sh(kSim + " -q --no-progress -n 50 --rig " + rig + " --scene-image " + at(f) + " -o " + d +
                         " >/dev/null"),
                      0);
            struct stat st {};
            EXPECT_EQ(::stat((d + "/views/step_5.png").c_str(), &st), 0);
        }
    }
    struct Case {
        std::string args, message;
        int rc;
    } cases[] = {
        {"--scene-image " + at("no_time_for_that_tiny.gif"),
         "vyr3a-sim: --scene-image " + at("no_time_for_that_tiny.gif") + " : not a PNG or JPEG file", 1},
        {"--scene-image " + at("multipage.tif"),
         "vyr3a-sim: --scene-image " + at("multipage.tif") + " : not a PNG or JPEG file", 1},
        {"--scene-image " + at("truncated.jpg"),
         "vyr3a-sim: --scene-image " + at("truncated.jpg") + " : corrupt or truncated JPEG file", 1},
        {"--scene-pair " + at("chelsea.png") + " " + at("truncated.jpg"),
         "vyr3a-sim: --scene-pair " + at("truncated.jpg") + " : corrupt or truncated JPEG file", 1},
        {"--scene-image " + kDir, "vyr3a-sim: --scene-image " + kDir + " : not a regular file", 1},
        {"--scene flat --scene-image " + at("chelsea.png"), "vyr3a-sim: command line : --scene excludes --scene-image",
         2},
        {"--scene-image " + at("chelsea.png") + " --scene-pair " + at("chelsea.png") + " " + at("coffee.png"),
         "vyr3a-sim: command line : --scene-image excludes --scene-pair", 2},
        {"--scene-pair " + at("chelsea.png"), "vyr3a-sim: command line : --scene-pair", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string d = scratch("bad");
        EXPECT_EQ(sh(kSim + " -q --no-progress " + c.args + " -o " + d + " >" + d + ".txt 2>&1"), c.rc);
        const std::string out = slurp(d + ".txt");
        EXPECT_EQ(out.rfind(c.message, 0), 0u) << out;
        struct stat st {};
        EXPECT_NE(::stat(d.c_str(), &st), 0) << "the report directory was made";
        std::remove((d + ".txt").c_str());
    }
}
