// The simulated dual-camera rig and its scene: camera models (sensor response, sensitivity,
// P-line table, NVRAM limits, colour matrix), a procedural patch scene under a light that
// changes over time, and each camera's own AE and AWB. Everything here is the simulator's
// stand-in for a device; the library only ever sees the records built from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vyr3a/ae_records.h"
#include "vyr3a/awb_records.h"

namespace vyr3a_tools {

struct Vec3 {
    double r = 0, g = 0, b = 0;
};

struct Mat3 {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

Vec3 mul(const Mat3& a, const Vec3& v);
Mat3 inverse(const Mat3& a);

// Statistics geometry shared by both cameras: 120 x 90 AE blocks and 120 x 90 AWB child
// blocks (24 x 18 parent blocks of 5 x 5) over a 1920 x 1440 frame.
constexpr int kGridX = 120;
constexpr int kGridY = 90;
constexpr int kParentX = 24;
constexpr int kParentY = 18;
constexpr uint32_t kFrameW = 1920;
constexpr uint32_t kFrameH = 1440;
constexpr uint32_t kAeLineSize = kGridX * 4;

struct CameraModel {
    std::string name;
    bool mono = false;
    double sensitivity = 1.0;  // nominal sensitivity of the camera model (its golden sample)
    Vec3 module_dev{1, 1, 1};  // this module's per-channel deviation from its golden sample
    Mat3 sensor;               // camera RGB response to scene RGB (mono: row 0 is used)
    double fov = 1.0;          // part of the main camera's field of view this camera sees
    uint32_t min_exp_us = 30, max_exp_us = 33333;
    uint32_t min_afe = 1024, max_afe = 16384, max_isp = 1024;
    uint32_t iso_at_1x = 100;
    int32_t nvram_bv_offset = 0;
    AWB_GAIN_T pregain1{512, 512, 512};
    double ae_target = 46.0;   // 8-bit centre-weighted luminance the AE aims at
    double ae_deadband = 1.5;  // tenths of an EV the AE tolerates before it steps
    double ae_speed = 0.5;     // part of the error corrected per frame
    int ae_max_step = 12;      // largest index step per frame
    double awb_speed = 0.25;   // part of the grey-world gain change taken per frame

    // Derived by finish_camera().
    std::vector<strEvSetting> pline;
    int32_t max_bv = 0, min_bv = 0;
    Mat3 ccm;
};

struct Rig {
    std::string preset;
    CameraModel cam[2];
    int32_t init_bv_offset[2][2] = {{0, 0}, {0, 0}};
    bool regression = false;
    uint32_t fov_ratio_32 = 32;  // CamFovRatio of the AWB half
    uint32_t fix_map_ratio = 1;  // isFixMapRatio: 1 crops main's window by the ratio, 0 maps it by the matrix
    int32_t matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // White-point bands of the second camera (G * 512 / R and G * 512 / B, exclusive bounds):
    // where this module's grey patches land once its statistics carry main's white balance
    // (see white_point_pregain2), the main camera's band moved by the module's own response.
    uint32_t wp_sub_gr[2] = {440, 688};
    uint32_t wp_sub_gb[2] = {279, 473};
};

// Known presets: "tele" (a Bayer second camera with a 1.5x narrower view), "ultrawide" (a Bayer
// second camera with a 1.5x wider view) and "mono".
bool make_rig(const std::string& preset, Rig& rig);
const std::vector<std::string>& rig_presets();
// The rig's golden samples: both modules without their own deviation (module_dev 1), as the
// reference a calibration line measures once.
void golden_modules(Rig& rig);

struct Light {
    double bv = 50;     // scene brightness, tenths of an EV
    double cct = 5000;  // colour temperature, kelvin
};

// Frames the light must hold (and a camera that starts late must run) before a frame counts
// as settled.
constexpr int kSettleFrames = 40;

// Light schedule: five segments, each opening with a brightness step of several EV while the
// colour temperature moves from tungsten to daylight over its first frames.
struct Schedule {
    int frames = 300;
    bool fixed = false;  // one light for the whole run (fixed_light), settled after kSettleFrames
    Light fixed_light;
    Light at(int frame) const;
    int segment_of(int frame) const;
    int segment_start(int segment) const;
    // True once the light has held still long enough for both AEs to settle.
    bool settled(int frame) const;
};

// What the cameras look at. A scene source answers the reflectance at any point of the main
// camera's view; the built-in presets are procedural, other sources (a photograph, say) only
// need to implement this interface and be handed to the simulator.
class Scene {
public:
    virtual ~Scene() = default;
    virtual std::string name() const = 0;
    // Reflectance at (u, v) of the main camera's view, both 0..1 (values above 1: emitters).
    virtual Vec3 reflectance(double u, double v) const = 0;
};
// A part [u0, u1) x [v0, v1) of the main camera's view.
struct ViewArea {
    double u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};
// The studio chart's patch in row 0..3, column 0..5: row 0 the greys from white, row 1 red,
// green, blue, yellow, magenta, cyan, row 3 starting with an 18% grey.
ViewArea studio_patch_area(int row, int col);

// The built-in presets ("studio", "flat"); null for any other name.
std::unique_ptr<Scene> make_scene(const std::string& preset);
bool valid_scene(const std::string& preset);
const std::vector<std::string>& scene_presets();

Vec3 illuminant(double cct);

// One camera's view of the scene for one frame: per block, the 8-bit level each channel
// reaches per unit of total exposure (microseconds x gain), before clipping.
struct RawImage {
    std::vector<Vec3> px;  // kGridX * kGridY, row by row
};
void render_raw(const CameraModel& cam, const Scene& scene, const Light& light, uint64_t noise_seed, RawImage& out);

// What one camera applies: exposure time, sensor gain, ISP gain (1024 = 1x), WB gains (512 = 1).
struct Applied {
    strEvSetting ev{};
    AWB_GAIN_T wb{512, 512, 512};
};
double total_exposure(const strEvSetting& ev);

// Statistics of one frame rendered with the applied exposure.
struct Stats {
    std::vector<uint8_t> aao;     // 90 rows of kAeLineSize bytes
    std::vector<uint16_t> child;  // 4 values per child block, row by row
    double cw = 0;                // centre-weighted 8-bit luminance
    Vec3 awb_avg;                 // grey-world average of unclipped blocks, pre-gain removed
};
void measure(const CameraModel& cam, const RawImage& raw, const strEvSetting& ev, Stats& st);

// Each camera's own AE: steps its P-line index toward the target luminance.
struct OwnAe {
    int index = 0;
    int32_t bv = 0;
    int32_t delta_bv = 0;
    uint32_t cw_value = 0;
    void init(const CameraModel& cam, const Light& first);
    void step(const CameraModel& cam, const Stats& st);
};

// Each camera's own AWB: grey-world gains with temporal smoothing, plus the light-source
// estimates the AWB records carry.
struct OwnAwb {
    Vec3 gain{1, 1, 1};
    bool started = false;
    int32_t cct = 5000;
    AWB_GAIN_T gain512() const;
    void step(const CameraModel& cam, const Stats& st);
};

// The second pre-gain (rPregain2) the rig's stack gives a camera's statistics: main's white
// balance (as main's AWB states it, green at 512) on top of main's first pre-gain, converted
// to this camera's statistics, which carry its own first pre-gain. Both cameras' statistics
// then stand at the same overall gain, so a white patch lands where main's balance puts it on
// both, and the white-point method's ratio of main's white sums (gain applied twice) to
// main2's (once) is the gain that renders main2's whites as main's.
AWB_GAIN_T white_point_pregain2(const CameraModel& main, const CameraModel& cam, const AWB_GAIN_T& main_gain);

// Fill one camera's AWB block of the input record (everything but pAaoBuf).
void fill_awb_cam(const CameraModel& cam, const Stats& st, const OwnAwb& awb, int32_t lv, const AWB_GAIN_T& pregain2,
                  SYNC_AWB_CAM_INFO_STRUCT& c);

// Rendered output of the region both cameras see: mean linear RGB after white balance (gains
// normalised to green) and colour matrix, and the mean luminance of the exposed image before
// white balance (what both AEs and the library's regression measure; a mono camera's level).
struct Rendered {
    Vec3 rgb;
    double y = 0;
};
Rendered render_overlap(const CameraModel& cam, const RawImage& raw, const Applied& ap, double overlap_fov);

// The picture one camera renders of the middle part of its view (half-width `half` of its
// view, 0.5 the whole) at w x h pixels with the applied exposure and white balance, as 8-bit
// sRGB (the AE target level shows as an 18% grey); noise-free. `dst` holds rows of `stride`
// bytes.
void render_view(const CameraModel& cam, const Scene& scene, const Light& light, const Applied& ap, double half, int w,
                 int h, uint8_t* dst, size_t stride);
// The pixels [x0, x1) x [y0, y1) of that picture, exactly as render_view gives them; `dst`
// points at the part's top-left pixel.
void render_view_part(const CameraModel& cam, const Scene& scene, const Light& light, const Applied& ap, double half,
                      int w, int h, int x0, int y0, int x1, int y1, uint8_t* dst, size_t stride);

}  // namespace vyr3a_tools
