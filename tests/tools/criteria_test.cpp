// The match criteria: Y' and CIELAB against a table the suite's colour library computed, pairs
// of views failing exactly the criteria they should, the regions lying inside the patches the
// renderer draws, and the report's regions being the step pictures' pixels.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/match_criteria.h"
#include "lib/sim_model.h"
#include "lib/simulator.h"

using namespace vyr3a_tools;

namespace {

// Checks the match criteria from the bottom up: first the colour conversions and the region mean,
// then the verdicts on painted views, then the region rectangles against rendered charts, and last
// the figures of a whole simulator run against its pictures. The stages share one path, in which
// chart_layout gives rectangles, measure_patch turns the pixels inside them into a PatchValue, and
// evaluate compares the values of two cameras. Pixels are 8-bit RGB, row by row, and strides are
// in bytes.
constexpr int kW = StepView::kViewW, kH = StepView::kViewH;
using Rgb = std::array<uint8_t, 3>;

// A view-sized picture that starts as uniform grey 80, so a test paints only the regions it
// measures.
struct View {
    std::vector<uint8_t> px = std::vector<uint8_t>(static_cast<size_t>(kW) * kH * 3, 80);
    // x1 and y1 are exclusive: {0, 0, 1, 1} paints one pixel. Nothing is clipped, so the rectangle
    // must lie inside the view.
    void fill(const PixelRect& r, const Rgb& c) {
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                for (int k = 0; k < 3; ++k) px[(static_cast<size_t>(y) * kW + x) * 3 + k] = c[k];
    }
};

}  // namespace

// Generated once by tests/tools/data/known_colours.py (skimage.color.rgb2lab).
TEST(MatchCriteria, LumaAndLabOfKnownColours) {
    // Y' is 0.299 R + 0.587 G + 0.114 B on the 8-bit values: (3, 1, 2) gives 0.897 + 0.587 + 0.228
    // = 1.712. The near-black rows reach the linear segments of the sRGB and CIELAB curves, which
    // the brighter greys do not.
    struct Case {
        Rgb rgb;
        double y, l, a, b;
    } cases[] = {
        {{255, 0, 0}, 76.245000, 53.240588, 80.092308, 67.202751},
        {{0, 255, 0}, 149.685000, 87.735099, -86.183030, 83.179703},
        {{0, 0, 255}, 29.070000, 32.295673, 79.185591, -107.857300},
        {{255, 255, 255}, 255.000000, 100.000000, -0.002455, 0.004653},
        {{0, 0, 0}, 0.000000, 0.000000, 0.000000, 0.000000},
        {{128, 128, 128}, 128.000000, 53.585013, -0.001473, 0.002791},
        {{10, 10, 10}, 10.000000, 2.741735, -0.000174, 0.000330},
        {{3, 1, 2}, 1.712000, 0.410578, 0.662025, -0.194114},
        {{200, 150, 100}, 159.250000, 65.760061, 12.758895, 33.564737},
        {{46, 46, 46}, 46.000000, 18.937322, -0.000739, 0.001402},
        {{118, 118, 118}, 118.000000, 49.637014, -0.001389, 0.002633},
        {{5, 200, 30}, 122.315000, 70.477682, -70.717574, 64.912272},
        {{255, 255, 0}, 225.930000, 97.139507, -21.554681, 94.478122},
        {{90, 30, 160}, 62.760000, 28.485039, 52.091135, -58.662679},
    };
    for (const Case& c : cases) {
        const Lab lab = srgb8_to_lab(c.rgb.data());
        EXPECT_NEAR(luma_8bit(c.rgb.data()), c.y, 1e-6)
            << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
        // The tolerance is close to the table's six decimals, so even the small a* and b* of
        // white, -0.002455 and 0.004653, have to be reproduced. Rounding the conversion's matrix
        // or white point differently could fail here.
        EXPECT_NEAR(lab.l, c.l, 2e-6) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
        EXPECT_NEAR(lab.a, c.a, 2e-6) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
        EXPECT_NEAR(lab.b, c.b, 2e-6) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
    }
    // A region's value is the mean of its pixels' values, not the value of their mean.
    View v;
    // Red beside blue separates the two ways of averaging. The mean of their L* is 42.77, while
    // the L* of their mean colour is near 30. Y' is linear and gives 52.6575 either way, so the L*
    // check is the one that tells them apart.
    v.fill({0, 0, 1, 1}, {255, 0, 0});
    v.fill({1, 0, 2, 1}, {0, 0, 255});
    const PatchValue p = measure_patch(v.px.data(), kW * 3, {0, 0, 2, 1});
    EXPECT_NEAR(p.lab[0], (53.240588 + 32.295673) / 2, 1e-4);
    EXPECT_NEAR(p.y, (76.245 + 29.07) / 2, 1e-4);
}

// Each case: a pair of views (every region of a camera one colour), the rig and scene, and
// the criteria that must fail (with the region they fail worst at) and that must not apply.
TEST(MatchCriteria, ViewPairsFailExactlyTheirCriteria) {
    const Rgb grey{200, 200, 200}, grey5{210, 210, 210};  // Y' 200 and 210: 5 %
    // Each "5" colour is its partner with all three channels times 1.05, chosen to stay whole:
    // (40, 160, 60) becomes (42, 168, 63). Y' is then higher by 5 % without rounding error.
    const Rgb red{200, 40, 20}, red5{210, 42, 21}, green{40, 160, 60}, green5{42, 168, 63}, blue{20, 40, 180},
        blue5{21, 42, 189};
    const Rgb mid{118, 118, 118}, mid_tinted{118, 118, 112};  // a*b* 3.507 apart, Y' 0.684
    struct Case {
        const char* name;
        std::string scene;
        // Passed to criteria_setup, which picks the criteria and limits. With narrower set, the
        // same 5 % step that fails kSwitchY on the wide-ultrawide pair has to pass.
        bool mono, narrower;
        std::array<Rgb, kPatchCount> main, sub;  // centre, red, green, blue, grey
        std::set<int> fail;
        // -1 where nothing fails, and then never read. In the mono case all regions differ equally
        // and red is the one expected.
        int worst;  // of the first failing criterion
        // Criteria that must report themselves as not applying. kMatchY is not listed for the flat
        // scene, so there it applies and has to accept the 5 % step.
        std::set<int> absent;
    } cases[] = {
        {"identical views",
         "studio",
         false,
         false,
         {grey, red, green, blue, mid},
         {grey, red, green, blue, mid},
         {},
         -1,
         {}},
        {"Y' 5 % higher, wide-ultrawide",
         "studio",
         false,
         false,
         {grey, red, green, blue, grey},
         {grey5, red5, green5, blue5, grey5},
         {kSwitchY},
         kPatchGrey,
         {}},
        {"Y' 5 % higher, wide-tele",
         "studio",
         false,
         true,
         {grey, red, green, blue, grey},
         {grey5, red5, green5, blue5, grey5},
         {},
         -1,
         {}},
        {"grey a*b* 3.5 apart",
         "studio",
         false,
         false,
         {grey, red, green, blue, mid},
         {grey, red, green, blue, mid_tinted},
         {kSwitchChroma},
         kPatchGrey,
         {}},
        {"Y' 5 % higher, mono",
         "studio",
         true,
         false,
         {grey, grey, grey, grey, grey},
         {grey5, grey5, grey5, grey5, grey5},
         {kSwitchY},
         kPatchRed,
         {kMatchY, kSwitchChroma, kGreyL, kGreyAb}},
        {"Y' 5 % higher, flat",
         "flat",
         false,
         false,
         {grey, grey, grey, grey, grey},
         {grey5, grey5, grey5, grey5, grey5},
         {},
         -1,
         {kSwitchY, kSwitchChroma, kGreyL, kGreyAb}},
    };
    // One layout serves both views, so region p covers the same pixels in each.
    const ChartLayout layout = chart_layout(true, 1.0, kW, kH);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View m, s;
        PatchValue pm[kPatchCount], ps[kPatchCount];
        for (int p = 0; p < kPatchCount; ++p) {
            m.fill(layout.rect[p], c.main[p]);
            s.fill(layout.rect[p], c.sub[p]);
        }
        for (int p = 0; p < kPatchCount; ++p) {
            pm[p] = measure_patch(m.px.data(), kW * 3, layout.rect[p]);
            ps[p] = measure_patch(s.px.data(), kW * 3, layout.rect[p]);
        }
        const Verdicts v = evaluate(criteria_setup(c.scene, c.mono, c.narrower), pm, ps);
        bool first = true;
        for (int k = 0; k < kCriterionCount; ++k) {
            SCOPED_TRACE(criterion_name(k));
            EXPECT_EQ(v.v[k].applies, c.absent.count(k) == 0);
            // A criterion that does not apply has no expected pass, margin or worst region.
            if (!v.v[k].applies) continue;
            const bool fails = c.fail.count(k) != 0;
            EXPECT_EQ(v.v[k].pass, !fails);
            // The margin's sign must agree with the verdict: negative exactly when the criterion
            // fails, so a margin of zero belongs to a pass.
            EXPECT_EQ(v.v[k].margin < 0, fails) << v.v[k].margin;
            // Only the first failure in index order has its worst region checked, as a case names
            // just one.
            if (fails && first) {
                EXPECT_EQ(v.v[k].worst, c.worst);
                first = false;
            }
        }
        // Criteria that do not apply must not count as failures: the flat case has four of them
        // and still expects all_pass.
        EXPECT_EQ(v.all_pass(), c.fail.empty());
    }
}

// On every rig, each patch's rectangle lies inside the patch as both cameras render it: every
// pixel in it has the patch's colour, and so does at least one more pixel beyond each side,
// before the chart's background begins.
TEST(MatchCriteria, PatchRectanglesLieInsideTheRenderedPatches) {
    for (const std::string& preset : rig_presets()) {
        SCOPED_TRACE(preset);
        Rig rig;
        ASSERT_TRUE(make_rig(preset, rig));
        const std::unique_ptr<Scene> scene = make_scene("studio");
        // The narrower field of view is what both cameras can see, and the layout is computed for
        // it.
        const double overlap = std::min(rig.cam[0].fov, rig.cam[1].fov);
        const ChartLayout layout = chart_layout(true, overlap, kW, kH);
        for (int c = 0; c < 2; ++c) {
            Applied ap;
            // Takes the middle entry of the camera's own program line as its exposure.
            ap.ev = rig.cam[c].pline[rig.cam[c].pline.size() / 2];
            std::vector<uint8_t> px(static_cast<size_t>(kW) * kH * 3);
            // The factor overlap / (2 fov) is 0.5 for the camera with the narrower field and
            // smaller for the other: with fields of 1.0 and 0.5 it is 0.25 and 0.5. Both views
            // then frame the same part of the scene, so one layout fits both.
            render_view(rig.cam[c], *scene, Light{60, 5000}, ap, overlap / (2 * rig.cam[c].fov), kW, kH, px.data(),
                        kW * 3);
            auto at = [&](int x, int y) {
                const uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 3];
                return Rgb{p[0], p[1], p[2]};
            };
            // Starts at red, which leaves the centre region out of these checks.
            for (int p = kPatchRed; p < kPatchCount; ++p) {
                SCOPED_TRACE(patch_name(p));
                const PixelRect& r = layout.rect[p];
                // Also keeps the pixel loop below from passing on an empty rectangle.
                ASSERT_GE(r.x1 - r.x0, 10);
                ASSERT_GE(r.y1 - r.y0, 10);
                const Rgb colour = at(r.x0, r.y0);
                for (int y = r.y0; y < r.y1; ++y)
                    for (int x = r.x0; x < r.x1; ++x) ASSERT_EQ(at(x, y), colour) << x << "," << y;
                const int cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
                // Since x1 and y1 are exclusive, at(r.x1, cy) is already the first pixel beyond
                // the right side, whereas the left side needs x0 - 1. The same holds for y.
                EXPECT_EQ(at(r.x0 - 1, cy), colour);
                EXPECT_EQ(at(r.x1, cy), colour);
                EXPECT_EQ(at(cx, r.y0 - 1), colour);
                EXPECT_EQ(at(cx, r.y1), colour);
                // Walks right along the middle row from the first column outside the rectangle
                // until the colour changes.
                int x = r.x1;
                while (x < kW && at(x, cy) == colour) ++x;
                // Must come before the next read: at x == kW, at() would return the first pixel of
                // the following row.
                ASSERT_LT(x, kW);  // the patch ends inside the view: the background begins
                const Rgb background = at(x, cy);
                EXPECT_NE(background, colour);
            }
        }
    }
}

// The regions of a run are measured on the pixels the step pictures show.
TEST(MatchCriteria, RegionsAreTheStepPicturesPixels) {
    for (const char* rig : {"tele", "ultrawide"}) {
        SCOPED_TRACE(rig);
        SimConfig cfg;
        cfg.frames = 100;
        cfg.rig = rig;
        cfg.table = false;
        ::setenv("VYR3A_LOG", "/dev/null", 1);
        SimResult res;
        std::string err;
        std::ostringstream table;
        ASSERT_TRUE(run_simulation(cfg, table, res, err)) << err;
        // This and the next check keep the test from passing with nothing compared.
        ASSERT_TRUE(res.criteria.any());
        ASSERT_FALSE(res.views.empty());
        const size_t stride = static_cast<size_t>(StepView::kWidth) * 3;
        for (const StepView& v : res.views) {
            const FrameMetrics& f = res.frames[static_cast<size_t>(v.frame)];
            for (int row = 0; row < 2; ++row)
                for (int c = 0; c < 2; ++c) {
                    // The picture holds two rows of two views with a gap before each: column 0
                    // starts at kGap, column 1 at 2 kGap + kViewW.
                    const size_t x0 = StepView::kGap + c * (StepView::kViewW + StepView::kGap);
                    const size_t y0 = StepView::kGap + row * (StepView::kViewH + StepView::kGap);
                    // The layout's rectangles count from a view's own corner. Pointing at the
                    // panel's first pixel and stepping by the whole picture's stride lets them be
                    // used unchanged.
                    const uint8_t* panel = &v.rgb[y0 * stride + x0 * 3];
                    // The upper row shows the synchronised run, the lower one the free-running
                    // one.
                    const FrameMetrics::World& w = row == 0 ? f.sync : f.free;
                    for (int p = 0; p < kPatchCount; ++p) {
                        const PatchValue got = measure_patch(panel, stride, res.layout.rect[p]);
                        const PatchValue& want = w.patch[c][p];
                        // Exact equality is intended, with no tolerance: the same pixels measured
                        // the same way give identical values, so any difference means the report
                        // measured other pixels than the picture shows.
                        for (int k = 0; k < 3; ++k) EXPECT_EQ(got.rgb[k], want.rgb[k]) << v.step << " " << p;
                        EXPECT_EQ(got.lab[0], want.lab[0]);
                        EXPECT_EQ(got.y, want.y);
                    }
                }
        }
    }
}
