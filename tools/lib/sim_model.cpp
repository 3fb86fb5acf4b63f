// Camera, scene and light models of the simulator, and each camera's own AE and AWB.
// The models are simple on purpose: linear sensors with a 3 x 3 response, a colour matrix
// designed for daylight, a stepped light schedule; enough that the two cameras disagree the
// way real ones do (different sensitivities, responses, views and control loops).
#include "sim_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vyr3a_tools {

// Models two cameras looking at a synthetic scene under a changing light, and the exposure and
// white balance loops that each camera runs for itself. A rig must be built first, because the
// exposure table, BV range and colour matrix derived there are read by later steps. For a frame,
// the schedule gives the light, the raw render gives unclipped levels per microsecond at 1x gain,
// and the measurement applies an exposure setting and clips. The control loops then read those
// statistics and update their own state for a following frame. The render functions at the end
// turn applied settings into mean colours or a viewable picture.
Vec3 mul(const Mat3& a, const Vec3& v) {
    return {a.m[0][0] * v.r + a.m[0][1] * v.g + a.m[0][2] * v.b, a.m[1][0] * v.r + a.m[1][1] * v.g + a.m[1][2] * v.b,
            a.m[2][0] * v.r + a.m[2][1] * v.g + a.m[2][2] * v.b};
}

// Divides the adjugate by the determinant. An exactly singular matrix returns a
// default-constructed Mat3 instead of dividing by zero.
Mat3 inverse(const Mat3& a) {
    const auto& m = a.m;
    double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                 m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat3 r;
    if (det == 0) return r;
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

namespace {

// Scene luminance scale: an 18% grey at BV 5 reaches level ~50 with 10 ms at 1x.
constexpr double kSceneScale = 8.68e-4;
// The weights sum to 1, so a neutral colour keeps its level as luma.
constexpr double kYr = 0.299, kYg = 0.587, kYb = 0.114;

double luma(const Vec3& v) { return kYr * v.r + kYg * v.g + kYb * v.b; }

// Relies on wrapping 64-bit arithmetic. The same key gives the same result, which makes the noise
// repeatable from run to run.
uint64_t splitmix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Uniform in [-1, 1), from a hash of the key.
double noise(uint64_t key) { return static_cast<double>(splitmix(key) >> 11) * (2.0 / 9007199254740992.0) - 1.0; }

// Black-body power at one wavelength, without the constant factor in front: illuminant() uses only
// ratios, in which that factor cancels.
double planck(double lambda_nm, double t) {
    double l = lambda_nm * 1e-9;
    return 1.0 / (std::pow(l, 5) * (std::exp(1.4388e-2 / (l * t)) - 1.0));
}

// Derives the exposure table, BV range and colour matrix from the fields already set. It must run
// after the sensor response, sensitivity, limits and AE target have their final values; changing
// one of them later leaves the derived fields stale.
void finish_camera(CameraModel& c) {
    const double t0 = c.min_exp_us;
    // The largest total exposure, in microseconds at 1x gain, with 1024 standing for 1.0x in both
    // gains.
    const double tmax = static_cast<double>(c.max_exp_us) * c.max_afe / 1024.0 * c.max_isp / 1024.0;
    c.pline.clear();
    for (int i = 0; i < 200; ++i) {
        // Ten entries double the exposure, so one index is a tenth of an EV, the same unit as BV
        // here.
        double t = t0 * std::pow(2.0, i / 10.0);
        // The small tolerance keeps a last entry that floating-point error puts just above the
        // limit.
        if (t > tmax * 1.0001) break;
        // Exposure time is used up first, then AFE gain, then ISP gain for what remains. For the
        // main camera, entry 1 is 32.15 us: 32 us with AFE 1029 makes up the fraction. Entry 3 is
        // 36.93 us, which rounds up to 37; the gain would fall below 1.0x, so it is held at 1024.
        double exp = std::min<double>(std::round(t), c.max_exp_us);
        double gain = t / exp;
        uint32_t afe = static_cast<uint32_t>(std::clamp<double>(std::round(gain * 1024.0), c.min_afe, c.max_afe));
        uint32_t isp =
            static_cast<uint32_t>(std::clamp<double>(std::round(t / (exp * afe / 1024.0) * 1024.0), 1024, c.max_isp));
        strEvSetting e{};
        e.u4Eposuretime = static_cast<uint32_t>(exp);
        e.u4AfeGain = afe;
        e.u4IspGain = isp;
        c.pline.push_back(e);
    }
    // Index 0 brings an 18% grey to the AE target at the table's highest BV (golden sample).
    Vec3 white = mul(c.sensor, Vec3{1, 1, 1});
    // A mono sensor fills only the first row of its response, so its brightness is that row's sum
    // and not a luma.
    double yresp = c.mono ? white.r : luma(white);
    // Solves for the BV at which the shortest exposure puts an 18% grey on the target. For the
    // main camera, 46 / (0.18 * 8.68e-4 * 30) is about 9814, or 132.6 tenths of an EV, so max_bv
    // becomes 133. The module deviation is left out, as this describes the golden sample.
    double bv0 = 10.0 * std::log2(c.ae_target / (c.sensitivity * yresp * 0.18 * kSceneScale * t0));
    c.max_bv = static_cast<int32_t>(std::lround(bv0));
    // Index i thus stands for BV max_bv - i, and the last entry for min_bv.
    c.min_bv = c.max_bv - static_cast<int32_t>(c.pline.size()) + 1;
    if (c.mono) {
        c.ccm = Mat3{};
    } else {
        // Scaling each row to sum to 1 models the sensor after white balance, where white reads
        // (1, 1, 1). The inverse then restores scene colours and keeps greys grey. The colour
        // presets' rows already sum to 1, so the division matters only when a response is edited.
        Mat3 wb = c.sensor;
        for (int r = 0; r < 3; ++r) {
            double s = c.sensor.m[r][0] + c.sensor.m[r][1] + c.sensor.m[r][2];
            for (int k = 0; k < 3; ++k) wb.m[r][k] = c.sensor.m[r][k] / s;
        }
        c.ccm = inverse(wb);
    }
}

// One camera module of a preset: what finish_camera() derives the rest from. The fields left
// out (the AE target, the largest ISP gain, the NVRAM BV offset) keep CameraModel's values.
struct CameraPreset {
    const char* name;
    bool mono;
    double sensor[3][3];  // mono: row 0 is used, the others stay the identity's
    double sensitivity;
    Vec3 module_dev;
    double fov;
    uint32_t min_exp_us, max_exp_us, min_afe, max_afe, iso_at_1x;
    AWB_GAIN_T pregain1;
    double ae_deadband, ae_speed;
    int ae_max_step;
    double awb_speed;
};

// A preset: the second camera beside the main one and how the library is told to pair them.
struct RigPreset {
    CameraPreset sub;
    uint32_t fov_ratio_32, fix_map_ratio;
    int32_t matrix[9];
    uint32_t wp_sub_gr[2], wp_sub_gb[2];
    bool regression;
};

// Columns: name, mono, sensor response, sensitivity, module deviation, field of view,
// exposure time min/max [us], AFE gain min/max, ISO at 1x, pregain, AE deadband, AE speed,
// AE largest step, AWB speed.
// clang-format off
constexpr CameraPreset kMainCamera{
    "main", false, {{0.80, 0.17, 0.03}, {0.10, 0.80, 0.10}, {0.02, 0.18, 0.80}}, 1.0, {1.03, 1.00, 0.97}, 1.0,
    30, 33333, 1024, 16384, 100, {560, 512, 600}, 1.5, 0.5, 12, 0.25};

// The presets, in the order --help lists them. After the second camera: the AWB half's field
// of view ratio (x 32) and fixed-map switch, main pixels to the second camera's (3 x 3,
// homogeneous), the second camera's white-point bands G/R and G/B, the AE regression.
const RigPreset kRigPresets[] = {
    // A narrower, less sensitive Bayer module: x' = 1.5 (x - 960) + 960, y' = 1.5 (y - 720) + 720.
    {{"tele", false, {{0.72, 0.24, 0.04}, {0.12, 0.76, 0.12}, {0.04, 0.26, 0.70}}, 0.62, {0.94, 0.96, 0.99}, 1.0 / 1.5,
      50, 33333, 1024, 8192, 160, {540, 512, 640}, 2.5, 0.3, 8, 0.15},
     48, 1, {3, 0, -960, 0, 3, -720, 0, 0, 2}, {440, 688}, {279, 473}, false},
    // A wider, less sensitive module: it sees the whole of the main camera's view and more (more
    // of the window and the wall), so the main camera's statistics window maps inside its frame.
    // The fixed ratio (32 / 1.5) can only crop main's window, which already lies inside the
    // wider view; the matrix maps main's window into the ultra-wide frame instead:
    // x' = (x - 960) / 1.5 + 960, y' = (y - 720) / 1.5 + 720.
    {{"ultrawide", false, {{0.76, 0.20, 0.04}, {0.14, 0.74, 0.12}, {0.03, 0.22, 0.75}}, 0.55, {1.02, 0.97, 0.95}, 1.5,
      40, 33333, 1024, 8192, 180, {550, 512, 620}, 2.0, 0.35, 10, 0.2},
     21, 0, {2, 0, 960, 0, 2, 720, 0, 0, 3}, {410, 640}, {306, 519}, false},
    // A more sensitive monochrome module with the main camera's view.
    {{"mono", true, {{0.35, 0.55, 0.30}, {0, 1, 0}, {0, 0, 1}}, 1.8, {0.95, 0.95, 0.95}, 1.0,
      40, 33333, 1024, 12288, 250, {512, 512, 512}, 2.0, 0.35, 10, 0.15},
     32, 1, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {440, 688}, {279, 473}, true},
};
// clang-format on

CameraModel camera_from(const CameraPreset& p) {
    CameraModel c;
    c.name = p.name;
    c.mono = p.mono;
    std::memcpy(c.sensor.m, p.sensor, sizeof p.sensor);
    c.sensitivity = p.sensitivity;
    c.module_dev = p.module_dev;
    c.fov = p.fov;
    c.min_exp_us = p.min_exp_us;
    c.max_exp_us = p.max_exp_us;
    c.min_afe = p.min_afe;
    c.max_afe = p.max_afe;
    c.iso_at_1x = p.iso_at_1x;
    c.pregain1 = p.pregain1;
    c.ae_deadband = p.ae_deadband;
    c.ae_speed = p.ae_speed;
    c.ae_max_step = p.ae_max_step;
    c.awb_speed = p.awb_speed;
    return c;
}

}  // namespace

const std::vector<std::string>& rig_presets() {
    static const std::vector<std::string> v = [] {
        std::vector<std::string> names;
        for (const RigPreset& r : kRigPresets) names.push_back(r.sub.name);
        return names;
    }();
    return v;
}

bool make_rig(const std::string& preset, Rig& rig) {
    rig = Rig{};
    rig.preset = preset;
    rig.cam[0] = camera_from(kMainCamera);
    const RigPreset* p = nullptr;
    for (const RigPreset& r : kRigPresets)
        if (preset == r.sub.name) p = &r;
    if (p == nullptr) return false;
    rig.cam[1] = camera_from(p->sub);
    CameraModel& s = rig.cam[1];
    rig.fov_ratio_32 = p->fov_ratio_32;
    rig.fix_map_ratio = p->fix_map_ratio;
    std::memcpy(rig.matrix, p->matrix, sizeof p->matrix);
    std::memcpy(rig.wp_sub_gr, p->wp_sub_gr, sizeof p->wp_sub_gr);
    std::memcpy(rig.wp_sub_gb, p->wp_sub_gb, sizeof p->wp_sub_gb);
    rig.regression = p->regression;
    finish_camera(rig.cam[0]);
    finish_camera(rig.cam[1]);
    if (s.mono) {
        // The Bayer-mono pair is calibrated on the BV scale: the offsets make the library's
        // index difference (main max BV - mono max BV + offsets) the mono's real shift, less
        // two steps. The regression only ever raises the ISP gain above 1.0x, so the mono is
        // set a little dark and the regression brings it up.
        rig.init_bv_offset[1][0] = 2 * (rig.cam[0].max_bv - s.max_bv) + 2;
    }
    return true;
}

void golden_modules(Rig& rig) {
    for (auto& c : rig.cam) c.module_dev = Vec3{1, 1, 1};
}

Light Schedule::at(int frame) const {
    static const double kBv[5] = {60, 20, 85, 40, 95};
    static const double kCct[5] = {2800, 3400, 4200, 5200, 6500};
    if (fixed) return fixed_light;
    int seg = segment_of(frame);
    int start = segment_start(seg);
    int len = (seg < 4 ? segment_start(seg + 1) : frames) - start;
    Light l;
    l.bv = kBv[seg];
    l.cct = kCct[seg];
    if (seg > 0) {
        int ramp = std::max(1, std::min(15, len / 4));
        int k = frame - start;
        if (k < ramp) {
            double a = static_cast<double>(k + 1) / ramp;
            // Move evenly in mired, as a light source change looks to the eye.
            double m0 = 1e6 / kCct[seg - 1], m1 = 1e6 / kCct[seg];
            l.cct = 1e6 / (m0 + (m1 - m0) * a);
        }
    }
    return l;
}

int Schedule::segment_start(int segment) const {
    if (fixed) return 0;
    int len = std::max(1, frames / 5);
    return std::min(segment, 4) * len;
}

int Schedule::segment_of(int frame) const {
    if (fixed) return 0;
    int len = std::max(1, frames / 5);
    return std::min(4, frame / len);
}

bool Schedule::settled(int frame) const {
    if (fixed) return frame >= std::min(kSettleFrames, frames * 2 / 3);
    int seg = segment_of(frame);
    int start = segment_start(seg);
    int len = (seg < 4 ? segment_start(seg + 1) : frames) - start;
    int settle = std::min(kSettleFrames, len * 2 / 3);
    return frame - start >= settle;
}

// Keep in step with make_scene(): valid_scene() accepts what is listed here, while make_scene()
// returns null for a name it has no branch for.
const std::vector<std::string>& scene_presets() {
    static const std::vector<std::string> v{"studio", "flat"};
    return v;
}

bool valid_scene(const std::string& preset) {
    const auto& v = scene_presets();
    return std::find(v.begin(), v.end(), preset) != v.end();
}

namespace {

// The studio chart: rows x columns of cells over [U0, U1) x [V0, V1) of the main camera's
// view, each cell a patch with a border of background (a part of the cell's size) around it.
constexpr double kChartU0 = 0.2, kChartU1 = 0.8, kChartV0 = 0.22, kChartV1 = 0.78;
constexpr int kChartRows = 4, kChartCols = 6;
constexpr double kPatchBorder = 0.08;

// A uniform 18% grey.
class FlatScene final : public Scene {
public:
    std::string name() const override { return "flat"; }
    // The same value at each position, so differences in field of view cannot change what the
    // cameras measure.
    Vec3 reflectance(double, double) const override { return {0.18, 0.18, 0.18}; }
};

// A room with a chart: an orange wall and a bright window at the sides (the main camera's
// view only), ceiling and floor, and four rows of six patches (greys, colours) in the middle.
class StudioScene final : public Scene {
public:
    std::string name() const override { return "studio"; }
    Vec3 reflectance(double u, double v) const override;
};

}  // namespace

// The caller owns the scene and must check for null, which an unknown name gives.
std::unique_ptr<Scene> make_scene(const std::string& preset) {
    if (preset == "studio") return std::make_unique<StudioScene>();
    if (preset == "flat") return std::make_unique<FlatScene>();
    return nullptr;
}

Vec3 StudioScene::reflectance(double u, double v) const {
    if (u < 0.14) return {0.55, 0.28, 0.10};  // orange wall, seen by the main camera only
    if (u > 0.86) return {2.6, 2.7, 3.0};     // bright window, main camera only
    if (v < 0.13) return {0.75, 0.75, 0.72};  // ceiling
    if (v > 0.88) return {0.10, 0.08, 0.06};  // floor
    const Vec3 background{0.30, 0.30, 0.30};
    if (u < kChartU0 || u >= kChartU1 || v < kChartV0 || v >= kChartV1) return background;
    static const Vec3 kPatches[4][6] = {
        {{0.90, 0.90, 0.90},
         {0.60, 0.60, 0.60},
         {0.36, 0.36, 0.36},
         {0.19, 0.19, 0.19},
         {0.09, 0.09, 0.09},
         {0.04, 0.04, 0.04}},
        {{0.45, 0.08, 0.06},
         {0.10, 0.35, 0.10},
         {0.06, 0.08, 0.40},
         {0.70, 0.60, 0.08},
         {0.50, 0.12, 0.40},
         {0.08, 0.40, 0.50}},
        {{0.45, 0.30, 0.22},
         {0.20, 0.14, 0.10},
         {0.28, 0.32, 0.45},
         {0.15, 0.20, 0.08},
         {0.35, 0.33, 0.50},
         {0.30, 0.55, 0.45}},
        {{0.18, 0.18, 0.18},
         {0.50, 0.50, 0.50},
         {0.18, 0.18, 0.18},
         {0.30, 0.30, 0.30},
         {0.12, 0.12, 0.12},
         {0.70, 0.70, 0.70}},
    };
    double cu = (u - kChartU0) / (kChartU1 - kChartU0) * kChartCols;
    double cv = (v - kChartV0) / (kChartV1 - kChartV0) * kChartRows;
    int col = std::min(kChartCols - 1, static_cast<int>(cu)), row = std::min(kChartRows - 1, static_cast<int>(cv));
    double fu = cu - col, fv = cv - row;
    if (fu < kPatchBorder || fu > 1 - kPatchBorder || fv < kPatchBorder || fv > 1 - kPatchBorder) return background;
    return kPatches[row][col];
}

ViewArea studio_patch_area(int row, int col) {
    const double cw = (kChartU1 - kChartU0) / kChartCols, ch = (kChartV1 - kChartV0) / kChartRows;
    return {kChartU0 + cw * (col + kPatchBorder), kChartV0 + ch * (row + kPatchBorder),
            kChartU0 + cw * (col + 1 - kPatchBorder), kChartV0 + ch * (row + 1 - kPatchBorder)};
}

// Green is scaled to 1 at each temperature, so this carries colour only and brightness comes from
// the BV alone. The temperature must be above zero.
Vec3 illuminant(double cct) {
    // Relative spectral power at three wavelengths, normalised so that 6500 K is (1, 1, 1).
    auto raw = [](double t) { return Vec3{planck(610, t), planck(550, t), planck(465, t)}; };
    Vec3 d = raw(6500), l = raw(cct);
    Vec3 r{l.r / d.r, l.g / d.g, l.b / d.b};
    double n = r.g;
    return {r.r / n, r.g / n, r.b / n};
}

// Leaves the result unclipped and free of exposure, so one raw image can be measured and rendered
// with different settings.
void render_raw(const CameraModel& cam, const Scene& scene, const Light& light, uint64_t noise_seed, RawImage& out) {
    out.px.assign(kGridX * kGridY, Vec3{});
    const Vec3 ill = illuminant(light.cct);
    // Ten BV units double the light: 50 gives a factor of 32.
    const double level = std::pow(2.0, light.bv / 10.0) * kSceneScale;
    for (int y = 0; y < kGridY; ++y) {
        for (int x = 0; x < kGridX; ++x) {
            Vec3 acc;
            for (int sy = 0; sy < 2; ++sy) {
                for (int sx = 0; sx < 2; ++sx) {
                    // Four samples per cell, at a quarter and three quarters of its width and
                    // height, soften patch edges that cross a cell.
                    double cu = (x + 0.25 + 0.5 * sx) / kGridX, cv = (y + 0.25 + 0.5 * sy) / kGridY;
                    // The field of view scales around the frame centre, so all cameras look at the
                    // same middle point.
                    double u = 0.5 + (cu - 0.5) * cam.fov, v = 0.5 + (cv - 0.5) * cam.fov;
                    Vec3 rho = scene.reflectance(u, v);
                    Vec3 sc{rho.r * ill.r * level, rho.g * ill.g * level, rho.b * ill.b * level};
                    Vec3 resp = mul(cam.sensor, sc);
                    acc.r += resp.r, acc.g += resp.g, acc.b += resp.b;
                }
            }
            uint64_t key = noise_seed ^ (static_cast<uint64_t>(y * kGridX + x) << 1);
            // One factor for all three channels, up to 0.6% either way, so noise changes a cell's
            // brightness but not its colour.
            double n = 1.0 + 0.006 * noise(key);
            Vec3& p = out.px[y * kGridX + x];
            // The 0.25 averages the four samples summed above.
            double k = cam.sensitivity * 0.25 * n;
            if (cam.mono) {
                // A mono pixel is copied to three channels, which lets the later code treat both
                // sensor kinds alike.
                double w = acc.r * k * cam.module_dev.g;
                p = {w, w, w};
            } else {
                p = {acc.r * k * cam.module_dev.r, acc.g * k * cam.module_dev.g, acc.b * k * cam.module_dev.b};
            }
        }
    }
}

// Microseconds at 1x gain: 10000 us with AFE 2048 and ISP 1024 gives 20000. Converting to double
// first avoids a 32-bit overflow in the product.
double total_exposure(const strEvSetting& ev) {
    return static_cast<double>(ev.u4Eposuretime) * ev.u4AfeGain / 1024.0 * ev.u4IspGain / 1024.0;
}

namespace {
// A window of 80 x 60 cells. The grid must reach into it, because measure() divides by the number
// of cells found.
bool in_centre(int x, int y) { return x >= 20 && x < 100 && y >= 15 && y < 75; }
}  // namespace

// Fills both statistics buffers and the two averages that the loops read. The AE bytes hold plain
// levels, while the AWB cells also carry pregain1 and four fraction bits. The fourth entry of each
// cell stays zero.
void measure(const CameraModel& cam, const RawImage& raw, const strEvSetting& ev, Stats& st) {
    const double e = total_exposure(ev);
    st.aao.assign(kAeLineSize * kGridY, 0);
    st.child.assign(static_cast<size_t>(kGridX) * kGridY * 4, 0);
    const double pg[3] = {cam.pregain1.i4R / 512.0, cam.pregain1.i4G / 512.0, cam.pregain1.i4B / 512.0};
    double y_all = 0, y_centre = 0;
    int n_centre = 0, n_avg = 0;
    Vec3 avg;
    for (int y = 0; y < kGridY; ++y) {
        for (int x = 0; x < kGridX; ++x) {
            const Vec3& p = raw.px[y * kGridX + x];
            double lv[3] = {std::min(255.0, p.r * e), std::min(255.0, p.g * e), std::min(255.0, p.b * e)};
            uint8_t* a = &st.aao[y * kAeLineSize + 4 * x];
            uint16_t* c = &st.child[(static_cast<size_t>(y) * kGridX + x) * 4];
            for (int k = 0; k < 3; ++k) {
                a[k] = static_cast<uint8_t>(std::lround(lv[k]));
                // A red level of 46 on the main camera becomes 46 * 16 * 560 / 512 = 805. The
                // limit keeps the value within 12 bits, since the pregain can lift a clipped level
                // beyond it.
                c[k] = static_cast<uint16_t>(std::min(4095.0, std::round(lv[k] * 16.0 * pg[k])));
            }
            double yy = cam.mono ? lv[1] : kYr * lv[0] + kYg * lv[1] + kYb * lv[2];
            y_all += yy;
            if (in_centre(x, y)) y_centre += yy, ++n_centre;
            // Dark cells carry little colour information and cells near clipping have a false
            // colour, so both stay out of the average.
            if (lv[1] >= 8 && lv[0] < 240 && lv[1] < 240 && lv[2] < 240) {
                avg.r += lv[0], avg.g += lv[1], avg.b += lv[2];
                ++n_avg;
            }
        }
    }
    // The centre cells are also part of the overall mean, so they weigh more than three quarters.
    st.cw = 0.75 * (y_centre / n_centre) + 0.25 * (y_all / (kGridX * kGridY));
    // With no usable cell a neutral average is returned, which avoids a division by zero and
    // steers AWB towards unity gains.
    st.awb_avg = n_avg > 0 ? Vec3{avg.r / n_avg, avg.g / n_avg, avg.b / n_avg} : Vec3{1, 1, 1};
}

// Starts at the entry that suits the first light: for the main camera at BV 60, 133 - 60 = 73. The
// exposure table must not be empty.
void OwnAe::init(const CameraModel& cam, const Light& first) {
    int n = static_cast<int>(cam.pline.size());
    index = std::clamp(static_cast<int>(std::lround(cam.max_bv - first.bv)), 0, n - 1);
}

// Treats the statistics as taken at the current index, so the BV estimate is made before the index
// moves.
void OwnAe::step(const CameraModel& cam, const Stats& st) {
    const int n = static_cast<int>(cam.pline.size());
    // The floor keeps the logarithm finite for a black frame.
    double cw = std::max(st.cw, 0.25);
    double err = 10.0 * std::log2(cam.ae_target / cw);  // tenths of an EV, positive when too dark
    // With a target of 46, a level of 23 at index 73 is an error of 10, so the main camera
    // estimates BV 133 - 73 - 10 = 50.
    bv = static_cast<int32_t>(std::lround(cam.max_bv - index - err));
    delta_bv = static_cast<int32_t>(std::lround(-err));
    cw_value = static_cast<uint32_t>(std::lround(st.cw * 16.0));
    if (std::fabs(err) > cam.ae_deadband) {
        double s = err * cam.ae_speed;
        int k = static_cast<int>(std::lround(s));
        // A small error times a slow speed can round to zero, as 1.6 * 0.3 does. One step is
        // forced so that the loop cannot stall outside its deadband.
        if (k == 0) k = err > 0 ? 1 : -1;
        // Limits the change per call in both directions, so a large error is worked off over
        // several frames.
        k = std::clamp(k, -cam.ae_max_step, cam.ae_max_step);
        index = std::clamp(index + k, 0, n - 1);
    }
}

namespace {

struct LightSource {
    double cct;
};
// In the order of the preference tuning: Tungsten, WarmFL, FL, CWF, Day, Shade, DayFL.
const double kSourceCct[7] = {2850, 3000, 3500, 4100, 5500, 7500, 6500};
const double kModeEdges[6] = {3000, 3500, 4200, 4800, 5800, 7000};

// Counts the edges at or below the temperature, giving 0 to 6: 2999 K is mode 0 and 3000 K is mode
// 1.
int light_mode(double cct) {
    int m = 0;
    while (m < 6 && cct >= kModeEdges[m]) ++m;
    return m;
}

// Squared distance between two colours in log R/G and log B/G. Overall brightness cancels out, and
// all channels must be above zero.
double log_chroma_dist(const Vec3& a, const Vec3& b) {
    double dr = std::log(a.r / a.g) - std::log(b.r / b.g);
    double db = std::log(a.b / a.g) - std::log(b.b / b.g);
    return dr * dr + db * db;
}

}  // namespace

AWB_GAIN_T OwnAwb::gain512() const {
    return AWB_GAIN_T{static_cast<int32_t>(std::lround(gain.r * 512)), static_cast<int32_t>(std::lround(gain.g * 512)),
                      static_cast<int32_t>(std::lround(gain.b * 512))};
}

// Grey-world balance: the gains aim to make the average cell neutral, and the colour temperature
// is then read from the gains.
void OwnAwb::step(const CameraModel& cam, const Stats& st) {
    const Vec3& a = st.awb_avg;
    Vec3 t{a.g / std::max(a.r, 1e-6), 1.0, a.g / std::max(a.b, 1e-6)};
    // Dividing by the smallest gain keeps each one at 1.0 or above. An average of (60, 50, 25)
    // gives 0.83, 1, 2 and then 1, 1.2, 2.4.
    double m = std::min({t.r, t.g, t.b});
    t = {t.r / m, t.g / m, t.b / m};
    // The first call takes the target at once, since there is no earlier gain to blend with. Later
    // calls move only a fraction of the way.
    if (!started || cam.mono) {
        gain = t;
        started = true;
    } else {
        gain.r += (t.r - gain.r) * cam.awb_speed;
        gain.g += (t.g - gain.g) * cam.awb_speed;
        gain.b += (t.b - gain.b) * cam.awb_speed;
    }
    if (cam.mono) {
        gain = {1, 1, 1};
        cct = 5000;
        return;
    }
    // Colour temperature: the illuminant whose white the golden sensor would see closest to
    // the balanced average.
    Vec3 seen{1.0 / gain.r, 1.0 / gain.g, 1.0 / gain.b};
    double best = 1e30;
    // Searches in 50 K steps; on a tie the lower temperature stays, because only a smaller
    // distance replaces it.
    for (int k = 2000; k <= 10000; k += 50) {
        Vec3 w = mul(cam.sensor, illuminant(k));
        double d = log_chroma_dist(w, seen);
        if (d < best) best = d, cct = k;
    }
}

// Carries the main camera's balance to another camera, relative to green and corrected for the
// different pregain1. A main red gain of 2.0x for the tele becomes 512 * 2 * 560 / 540 = 1062. A
// green gain or own pregain that is not positive falls back to 512, which is 1.0x.
AWB_GAIN_T white_point_pregain2(const CameraModel& main, const CameraModel& cam, const AWB_GAIN_T& main_gain) {
    const double g = main_gain.i4G > 0 ? main_gain.i4G : 512;
    auto channel = [&](int32_t gain, int32_t main_pre, int32_t own_pre) {
        return own_pre > 0 ? static_cast<int32_t>(std::lround(512.0 * gain / g * main_pre / own_pre)) : 512;
    };
    return {channel(main_gain.i4R, main.pregain1.i4R, cam.pregain1.i4R),
            channel(main_gain.i4G, main.pregain1.i4G, cam.pregain1.i4G),
            channel(main_gain.i4B, main.pregain1.i4B, cam.pregain1.i4B)};
}

// Groups the cells that measure() wrote into parent blocks of 5 x 5 and keeps only those that look
// grey under the camera's current gains. The statistics and gains should therefore belong
// together.
void fill_awb_cam(const CameraModel& cam, const Stats& st, const OwnAwb& awb, int32_t lv, const AWB_GAIN_T& pregain2,
                  SYNC_AWB_CAM_INFO_STRUCT& c) {
    c.rPregain2 = pregain2;
    c.rPregain1 = cam.pregain1;
    c.rAwbGain = awb.gain512();
    c.i4CCT = awb.cct;
    c.i4AuxInfo = 0;
    c.i4LV = lv;
    const int mode = light_mode(awb.cct);
    const double pg[3] = {cam.pregain1.i4R / 512.0, cam.pregain1.i4G / 512.0, cam.pregain1.i4B / 512.0};
    int grey_parents = 0;
    for (int py = 0; py < kParentY; ++py) {
        for (int px = 0; px < kParentX; ++px) {
            int32_t sr = 0, sg = 0, sb = 0, n = 0;
            for (int cy = 0; cy < 5; ++cy) {
                for (int cx = 0; cx < 5; ++cx) {
                    const uint16_t* v = &st.child[(static_cast<size_t>(py * 5 + cy) * kGridX + (px * 5 + cx)) * 4];
                    // Takes out the pregain and the fraction bits, so the limits below compare the
                    // same levels as those in measure().
                    double r = v[0] / (16.0 * pg[0]), g = v[1] / (16.0 * pg[1]), b = v[2] / (16.0 * pg[2]);
                    if (g < 8 || r >= 240 || g >= 240 || b >= 240 || r <= 0 || b <= 0) continue;
                    // The test above rejects zero channels, which keeps these logarithms finite.
                    double lr = std::log(awb.gain.r * r / (awb.gain.g * g)),
                           lb = std::log(awb.gain.b * b / (awb.gain.g * g));
                    // A log ratio of 0.3 is a factor of about 1.35, so a cell may be off neutral
                    // by roughly that much after balancing.
                    if (std::fabs(lr) > 0.3 || std::fabs(lb) > 0.3) continue;
                    // The sums keep the pregain but drop the fraction bits, so each cell adds at
                    // most 255 per channel.
                    sr += v[0] >> 4, sg += v[1] >> 4, sb += v[2] >> 4, ++n;
                }
            }
            c.i4ParentBlkR[py][px] = sr;
            c.i4ParentBlkG[py][px] = sg;
            c.i4ParentBlkB[py][px] = sb;
            c.i4ParentBlkCount[py][px] = n;
            // An empty block also reads as mode 0, so the block count is what tells it from a real
            // mode 0.
            c.i4ParentBlkLightMode[py][px] = n > 0 ? mode : 0;
            if (n > 0) ++grey_parents;
        }
    }
    for (int m = 0; m < 8; ++m) c.i4LightModeP0[m] = 0;
    // The share of parent blocks with at least one grey cell, in whole percent rounded down.
    c.i4LightModeP0[mode] = grey_parents * 100 / (kParentX * kParentY);
    // Light-source probabilities: Gaussian in mired around the estimate, summing to 100.
    double w[7], sum = 0;
    for (int i = 0; i < 7; ++i) {
        // A distance of 25 mired lowers the weight to 1/e.
        double d = (1e6 / kSourceCct[i] - 1e6 / awb.cct) / 25.0;
        w[i] = std::exp(-d * d);
        sum += w[i];
    }
    uint32_t total = 0;
    int best = 0;
    for (int i = 0; i < 7; ++i) {
        c.u4LightSourceProb[i] = static_cast<uint32_t>(std::lround(100.0 * w[i] / sum));
        total += c.u4LightSourceProb[i];
        if (w[i] > w[best]) best = i;
    }
    if (total == 0) c.u4LightSourceProb[best] = 100;
    c.u4ParentBlkNumX = kParentX;
    c.u4ParentBlkNumY = kParentY;
    c.rCCM = CC_MATRIX_STRUCT{static_cast<float>(cam.ccm.m[0][0]), static_cast<float>(cam.ccm.m[0][1]),
                              static_cast<float>(cam.ccm.m[0][2]), static_cast<float>(cam.ccm.m[1][0]),
                              static_cast<float>(cam.ccm.m[1][1]), static_cast<float>(cam.ccm.m[1][2]),
                              static_cast<float>(cam.ccm.m[2][0]), static_cast<float>(cam.ccm.m[2][1]),
                              static_cast<float>(cam.ccm.m[2][2])};
}

// Averages only the part of the frame that both cameras see, so the two results can be compared
// directly.
Rendered render_overlap(const CameraModel& cam, const RawImage& raw, const Applied& ap, double overlap_fov) {
    const double e = total_exposure(ap.ev);
    // Half the shared view as a fraction of this camera's own frame. A shared view of 2/3 gives
    // 0.5 for the tele, the whole frame, and 0.33 for the main camera.
    const double hw = overlap_fov / (2.0 * cam.fov);
    const double g = ap.wb.i4G > 0 ? ap.wb.i4G : 512;
    const Vec3 wb{ap.wb.i4R / g, 1.0, ap.wb.i4B / g};
    Vec3 acc;
    double acc_y = 0;
    int n = 0;
    for (int y = 0; y < kGridY; ++y) {
        double cv = (y + 0.5) / kGridY;
        if (std::fabs(cv - 0.5) >= hw) continue;
        for (int x = 0; x < kGridX; ++x) {
            double cu = (x + 0.5) / kGridX;
            if (std::fabs(cu - 0.5) >= hw) continue;
            const Vec3& p = raw.px[y * kGridX + x];
            // Clipping comes before white balance and the colour matrix, as on a sensor, so
            // clipped areas can take on a colour cast.
            Vec3 l{std::min(255.0, p.r * e), std::min(255.0, p.g * e), std::min(255.0, p.b * e)};
            Vec3 o = cam.mono ? l : mul(cam.ccm, Vec3{l.r * wb.r, l.g, l.b * wb.b});
            acc.r += o.r, acc.g += o.g, acc.b += o.b;
            // Brightness is taken before the colour steps, so it reflects exposure and not the
            // white balance.
            acc_y += cam.mono ? l.g : luma(l);
            ++n;
        }
    }
    Rendered r;
    // An empty overlap leaves the result at its defaults.
    if (n > 0) r.rgb = {acc.r / n, acc.g / n, acc.b / n};
    if (n > 0) r.y = acc_y / n;
    return r;
}

void render_view(const CameraModel& cam, const Scene& scene, const Light& light, const Applied& ap, double half, int w,
                 int h, uint8_t* dst, size_t stride) {
    render_view_part(cam, scene, light, ap, half, w, h, 0, 0, w, h, dst, stride);
}

void render_view_part(const CameraModel& cam, const Scene& scene, const Light& light, const Applied& ap, double half,
                      int w, int h, int x0, int y0, int x1, int y1, uint8_t* dst, size_t stride) {
    const Vec3 ill = illuminant(light.cct);
    const double level = std::pow(2.0, light.bv / 10.0) * kSceneScale;
    const double e = total_exposure(ap.ev);
    const double g = ap.wb.i4G > 0 ? ap.wb.i4G : 512;
    const Vec3 wb{ap.wb.i4R / g, 1.0, ap.wb.i4B / g};
    const double k = cam.sensitivity * e;
    // Linear level 0..255 of the camera's output to sRGB for the screen, in steps of 1/16.
    static const std::vector<uint8_t> kEncode = [] {
        std::vector<uint8_t> t(255 * 16 + 1);
        for (size_t i = 0; i < t.size(); ++i) {
            double v = i / (255.0 * 16.0);
            v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
            t[i] = static_cast<uint8_t>(std::lround(v * 255.0));
        }
        return t;
    }();
    auto encode = [](double lin) {
        return kEncode[static_cast<size_t>(std::lround(std::clamp(lin, 0.0, 255.0) * 16.0))];
    };
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = dst + static_cast<size_t>(y - y0) * stride;
        const double cv = 0.5 + ((y + 0.5) / h - 0.5) * 2.0 * half;
        const double v = 0.5 + (cv - 0.5) * cam.fov;
        for (int x = x0; x < x1; ++x) {
            const double cu = 0.5 + ((x + 0.5) / w - 0.5) * 2.0 * half;
            const double u = 0.5 + (cu - 0.5) * cam.fov;
            const Vec3 rho = scene.reflectance(u, v);
            const Vec3 resp = mul(cam.sensor,
                                  Vec3{rho.r * ill.r * level, rho.g * ill.g * level, rho.b * ill.b * level});
            uint8_t* px = row + 3 * (x - x0);
            if (cam.mono) {
                const uint8_t m = encode(std::min(255.0, resp.r * k * cam.module_dev.g));
                px[0] = px[1] = px[2] = m;
                continue;
            }
            const Vec3 l{std::min(255.0, resp.r * k * cam.module_dev.r), std::min(255.0, resp.g * k * cam.module_dev.g),
                         std::min(255.0, resp.b * k * cam.module_dev.b)};
            const Vec3 o = mul(cam.ccm, Vec3{l.r * wb.r, l.g, l.b * wb.b});
            px[0] = encode(o.r), px[1] = encode(o.g), px[2] = encode(o.b);
        }
    }
}

}  // namespace vyr3a_tools
