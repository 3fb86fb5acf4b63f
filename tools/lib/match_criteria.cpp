// The multi-camera match criteria: conversions, regions and verdicts.
#include "match_criteria.h"

#include <algorithm>
#include <cmath>

#include "sim_model.h"

namespace vyr3a_tools {

namespace {

// sRGB to XYZ and the D65 2-degree white, as the suite's colour library holds them.
constexpr double kXyzFromRgb[3][3] = {{0.412453, 0.357580, 0.180423},
                                      {0.212671, 0.715160, 0.072169},
                                      {0.019334, 0.119193, 0.950227}};
// Each row of the matrix above sums to nearly the matching entry here, so equal R, G and B give a*
// and b* close to 0. Changing one without the other would tint every grey.
constexpr double kWhite[3] = {0.95047, 1.0, 1.08883};

// The chart's red, green, blue and mid-grey (18 %) patches: row and column.
constexpr int kPatchCell[kPatchCount][2] = {{-1, -1}, {1, 0}, {1, 1}, {1, 2}, {3, 0}};
// Share of a patch trimmed from each side before measuring, which leaves the middle 60 % in both
// directions and keeps edge pixels out of the means.
constexpr double kInset = 0.2;

// Undoes the sRGB curve for a value in 0..1: 128 / 255 = 0.502 decodes to about 0.216.
double decode(double v) { return v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92; }
// The straight part near zero avoids the cube root's endless slope there. At t = 0 it gives
// 16/116, which makes L* exactly 0 for black.
double lab_f(double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; }

// The first view pixel whose centre lies at or after main-view coordinate `u`.
double pixel_pos(double u, double span, int n) { return ((u - 0.5) / span + 0.5) * n - 0.5; }

// A value equal to its limit passes. The margin is negative on a failure: 5 against a limit of 4
// gives -1.
Verdict verdict_of(double value, double limit, int8_t worst) {
    Verdict v;
    v.applies = true;
    v.value = value;
    v.limit = limit;
    v.margin = limit - value;
    v.pass = value <= limit;
    v.worst = worst;
    return v;
}

// Of per-patch (value, limit) pairs, the one with the smallest margin.
struct Worst {
    double value = 0, limit = 0;
    int8_t patch = -1;
    void take(int8_t p, double val, double lim) {
        // Limits differ between patches, so the largest difference need not be the worst: 2.5
        // against 3 leaves 0.5 and outranks 8 against 10, which leaves 2. If the smallest margin
        // is not negative, every patch passes. The negative patch number means nothing is taken
        // yet, and a tie keeps the earlier patch.
        if (patch < 0 || lim - val < limit - value) value = val, limit = lim, patch = p;
    }
    Verdict verdict() const { return verdict_of(value, limit, patch); }
};

}  // namespace

// Weighs the encoded bytes, in R, G, B order, without decoding them first. The weights sum to 1,
// so a grey of 100 gives 100.
double luma_8bit(const uint8_t* px) { return 0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2]; }

Lab srgb8_to_lab(const uint8_t* px) {
    const double lin[3] = {decode(px[0] / 255.0), decode(px[1] / 255.0), decode(px[2] / 255.0)};
    double f[3];
    for (int i = 0; i < 3; ++i) {
        const double xyz = kXyzFromRgb[i][0] * lin[0] + kXyzFromRgb[i][1] * lin[1] + kXyzFromRgb[i][2] * lin[2];
        f[i] = lab_f(xyz / kWhite[i]);
    }
    return {116.0 * f[1] - 16.0, 500.0 * (f[0] - f[1]), 200.0 * (f[1] - f[2])};
}

const char* patch_name(int id) {
    static const char* kNames[kPatchCount] = {"centre", "red", "green", "blue", "grey"};
    return id >= 0 && id < kPatchCount ? kNames[id] : "-";
}

// Averages over packed 3-byte pixels, with stride in bytes and x1, y1 exclusive. Lab is computed
// for each pixel and then averaged; since the conversion is not linear, converting the mean colour
// would give another result on a noisy patch.
PatchValue measure_patch(const uint8_t* view, size_t stride, const PixelRect& r) {
    double sum[7] = {0, 0, 0, 0, 0, 0, 0};
    for (int y = r.y0; y < r.y1; ++y) {
        const uint8_t* row = view + static_cast<size_t>(y) * stride;
        for (int x = r.x0; x < r.x1; ++x) {
            const uint8_t* px = row + 3 * static_cast<size_t>(x);
            const Lab lab = srgb8_to_lab(px);
            const double v[7] = {double(px[0]), double(px[1]), double(px[2]), luma_8bit(px), lab.l, lab.a, lab.b};
            for (int k = 0; k < 7; ++k) sum[k] += v[k];
        }
    }
    PatchValue p;
    // An empty rectangle divides its zero sums by 1 and yields zeros instead of NaN.
    const double n = r.empty() ? 1.0 : static_cast<double>(r.x1 - r.x0) * (r.y1 - r.y0);
    for (int k = 0; k < 3; ++k) p.rgb[k] = static_cast<float>(sum[k] / n);
    p.y = static_cast<float>(sum[3] / n);
    for (int k = 0; k < 3; ++k) p.lab[k] = static_cast<float>(sum[4 + k] / n);
    return p;
}

ChartLayout chart_layout(bool chart, double span, int w, int h) {
    ChartLayout c;
    c.chart = chart;
    // The centre region is never narrower than one pixel. For 640 x 480 it is 40 x 30, covering x
    // 300..339 and y 225..254.
    const int cw = std::max(1, w / 16), ch = std::max(1, h / 16);
    c.rect[kPatchCentre] = {(w - cw) / 2, (h - ch) / 2, (w - cw) / 2 + cw, (h - ch) / 2 + ch};
    if (!chart) return c;
    for (int p = kPatchRed; p < kPatchCount; ++p) {
        const ViewArea a = studio_patch_area(kPatchCell[p][0], kPatchCell[p][1]);
        const double du = (a.u1 - a.u0) * kInset, dv = (a.v1 - a.v0) * kInset;
        PixelRect& r = c.rect[p];
        // A pixel belongs to the patch when its centre lies within the trimmed area. With span 1
        // and width 640, an area from 0.25 to 0.5 maps to 159.5 and 319.5, so x0 = 160 and the
        // exclusive x1 = 320.
        r.x0 = static_cast<int>(std::ceil(pixel_pos(a.u0 + du, span, w)));
        r.x1 = static_cast<int>(std::floor(pixel_pos(a.u1 - du, span, w))) + 1;
        r.y0 = static_cast<int>(std::ceil(pixel_pos(a.v0 + dv, span, h)));
        r.y1 = static_cast<int>(std::floor(pixel_pos(a.v1 - dv, span, h))) + 1;
        // The start is clamped first because it is the lower bound for the end. A patch outside a
        // narrow view thus shrinks to zero width rather than a negative one.
        r.x0 = std::clamp(r.x0, 0, w), r.x1 = std::clamp(r.x1, r.x0, w);
        r.y0 = std::clamp(r.y0, 0, h), r.y1 = std::clamp(r.y1, r.y0, h);
    }
    return c;
}

const char* criterion_name(int id) {
    static const char* kNames[kCriterionCount] = {"match_y", "switch_y", "switch_chroma", "grey_l", "grey_ab"};
    return id >= 0 && id < kCriterionCount ? kNames[id] : "-";
}

const char* criterion_test(int id) {
    static const char* kTests[kCriterionCount] = {"test_multi_camera_match", "test_multi_camera_switch",
                                                  "test_multi_camera_switch", "test_multi_camera_switch (newest)",
                                                  "test_multi_camera_switch (newest)"};
    return id >= 0 && id < kCriterionCount ? kTests[id] : "-";
}

const char* criterion_rule(int id) {
    static const char* kRules[kCriterionCount] = {
        "Y' mean of the centre 1/16 x 1/16: np.isclose(max, min, rtol=0.06)",
        "Y' mean of each patch: math.isclose(a, b, rel_tol, abs_tol) on the 0-255 scale",
        "chroma difference sqrt(da*^2 + db*^2): <= 10 on the colour patches, <= 3 on the grey",
        "L* difference of the mid-grey patch: <= 4", "mean a*b* difference of the grey patches: <= 4"};
    return id >= 0 && id < kCriterionCount ? kRules[id] : "-";
}

bool CriteriaSetup::any() const {
    return std::any_of(std::begin(applies), std::end(applies), [](bool b) { return b; });
}

CriteriaSetup criteria_setup(const std::string& scene, bool mono, bool narrower) {
    CriteriaSetup s;
    if (narrower) s.switch_rel = 0.15, s.switch_abs = 15, s.switch_pair = "wide-tele";
    const bool chart = scene == "studio";
    // A mono second camera drops the centre match and the colour criteria; on the chart it keeps
    // the brightness comparison of the patches.
    if (chart || scene == "flat") s.applies[kMatchY] = !mono;
    if (chart) {
        s.applies[kSwitchY] = true;
        s.applies[kSwitchChroma] = s.applies[kGreyL] = s.applies[kGreyAb] = !mono;
    }
    if (!chart && scene != "flat") s.note = "no criteria on a photograph";
    else if (mono)
        s.note = chart ? "mono second camera: the match test skips it, and no colour criteria"
                       : "mono second camera: the match test skips it";
    else if (!chart)
        s.note = "no chart: the match test only";
    return s;
}

bool Verdicts::all_pass() const {
    // Criteria that do not apply count as passed, so a setup with none at all gives true;
    // CriteriaSetup::any() tells that case from a real pass.
    return std::all_of(std::begin(v), std::end(v), [](const Verdict& x) { return !x.applies || x.pass; });
}

Verdicts evaluate(const CriteriaSetup& setup, const PatchValue* main, const PatchValue* sub) {
    Verdicts out;
    if (setup.applies[kMatchY]) {
        const double a = main[kPatchCentre].y, b = sub[kPatchCentre].y;
        const double hi = std::max(a, b), lo = std::min(a, b);
        // The tolerance is relative to the darker value, as np.isclose scales by its second
        // argument, with its default 1e-8 added. 106 against 100 passes at a limit of 6, while 100
        // against 94 fails, as the limit is then 5.64.
        out.v[kMatchY] = verdict_of(hi - lo, 1e-8 + 0.06 * std::fabs(lo), kPatchCentre);
    }
    auto dab = [&](int p) {
        return std::hypot(double(main[p].lab[1]) - sub[p].lab[1], double(main[p].lab[2]) - sub[p].lab[2]);
    };
    if (setup.applies[kSwitchY]) {
        Worst w;
        for (int8_t p = kPatchRed; p < kPatchCount; ++p) {
            const double a = main[p].y, b = sub[p].y;
            // The limit is a share of the brighter value but at least switch_abs. With 0.15 and
            // 15, 200 against 180 has a limit of 30 and passes; 40 against 20 falls back to 15 and
            // fails by 5.
            w.take(p, std::fabs(a - b),
                   std::max(setup.switch_rel * std::max(std::fabs(a), std::fabs(b)), setup.switch_abs));
        }
        out.v[kSwitchY] = w.verdict();
    }
    if (setup.applies[kSwitchChroma]) {
        Worst w;
        for (int8_t p = kPatchRed; p < kPatchCount; ++p) w.take(p, dab(p), p == kPatchGrey ? 3.0 : 10.0);
        out.v[kSwitchChroma] = w.verdict();
    }
    if (setup.applies[kGreyL])
        out.v[kGreyL] = verdict_of(std::fabs(double(main[kPatchGrey].lab[0]) - sub[kPatchGrey].lab[0]), 4.0,
                                   kPatchGrey);
    // The grey patch is judged by the same distance as in the chroma criterion but with a wider
    // limit, so a difference of 3.5 passes here and fails there.
    if (setup.applies[kGreyAb]) out.v[kGreyAb] = verdict_of(dab(kPatchGrey), 4.0, kPatchGrey);
    return out;
}

}  // namespace vyr3a_tools
