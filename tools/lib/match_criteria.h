// The multi-camera match criteria of the public camera compatibility test suite, computed the
// suite's way on the simulator's 8-bit sRGB views: Y' = 0.299 R' + 0.587 G' + 0.114 B' and
// CIELAB (sRGB decoded with 0.04045 and 2.4, D65 2-degree white, threshold 0.008856) per
// pixel, then averaged over a region; the regions are the centre 1/16 x 1/16 of the view and
// the chart's red, green, blue and mid-grey patches, each inset by 20 % of its size on every
// side; the verdicts of one pair of views are the match test's and the lens-switch test's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vyr3a_tools {

struct Lab {
    double l = 0, a = 0, b = 0;
};

// Y' of one 8-bit R'G'B' pixel, 0..255.
double luma_8bit(const uint8_t* px);
// CIELAB of one 8-bit sRGB pixel, as the suite's colour library computes it.
Lab srgb8_to_lab(const uint8_t* px);

// Pixels [x0, x1) x [y0, y1) of a view.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The regions measured: the match test's centre and the chart's four patches.
enum PatchId : int8_t { kPatchCentre, kPatchRed, kPatchGreen, kPatchBlue, kPatchGrey, kPatchCount };
const char* patch_name(int id);

// One region's means over its pixels: R' G' B' and Y' on the 0-255 scale, L* a* b*.
struct PatchValue {
    float rgb[3] = {0, 0, 0};
    float y = 0;
    float lab[3] = {0, 0, 0};
};
// `view` points at the view's top-left pixel, rows `stride` bytes apart.
PatchValue measure_patch(const uint8_t* view, size_t stride, const PixelRect& r);

// The regions of a w x h view of the main camera's view part [0.5 - span / 2, 0.5 + span / 2]
// in both directions (span 1: the whole view). Without a chart only the centre is set.
struct ChartLayout {
    bool chart = false;
    PixelRect rect[kPatchCount];
};
ChartLayout chart_layout(bool chart, double span, int w, int h);

enum CriterionId : int8_t { kMatchY, kSwitchY, kSwitchChroma, kGreyL, kGreyAb, kCriterionCount };
const char* criterion_name(int id);  // "match_y", "switch_y", "switch_chroma", "grey_l", "grey_ab"
const char* criterion_test(int id);  // the suite's test it belongs to
const char* criterion_rule(int id);  // what it measures and its limit, in words

// Which criteria apply to a rig and scene, and the lens-switch luminance limits.
struct CriteriaSetup {
    bool applies[kCriterionCount] = {false, false, false, false, false};
    double switch_rel = 0.04, switch_abs = 7;  // math.isclose(rel_tol, abs_tol), 0-255 scale
    std::string switch_pair = "wide-ultrawide";
    std::string note;  // why criteria do not apply, when some do not
    bool any() const;
};
// `scene`: "studio" (the chart: every criterion), "flat" (the match test only), anything else
// (a photograph: none). A mono second camera leaves only the luminance criteria, and the match
// test skips mono cameras. `narrower`: the second camera sees less than the main one (the
// wide-tele limits, else the wide-ultra-wide ones).
CriteriaSetup criteria_setup(const std::string& scene, bool mono, bool narrower);

// One criterion on one pair of views: passes when value <= limit; margin = limit - value at
// the worst patch (the one with the smallest margin).
struct Verdict {
    bool applies = false, pass = true;
    int8_t worst = -1;  // PatchId
    double value = 0, limit = 0, margin = 0;
};
struct Verdicts {
    Verdict v[kCriterionCount];
    bool all_pass() const;
};
Verdicts evaluate(const CriteriaSetup& setup, const PatchValue* main, const PatchValue* sub);

}  // namespace vyr3a_tools
