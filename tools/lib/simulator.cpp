// The simulator's run: set-up, one frame at a time, and the settled-frame summary. Two
// worlds share the scene and the cameras' raw views: in the "free" world each camera applies
// its own AE and AWB; in the "sync" world the library's outputs are applied (the slave's AE
// adopts the synchronised index, the framework feeds the sync gain back). Only the sync world
// calls the library, exactly as a HAL would.
#include "simulator.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <ostream>
#include <utility>

#include "calibration.h"
#include "capture.h"
#include "debug_fields.h"
#include "photo_scene.h"
#include "sim_model.h"
#include "vyr3a/ae_records.h"
#include "vyr3a/awb_records.h"
#include "vyr3a/sync_ae.h"
#include "vyr3a/sync_awb.h"

namespace vyr3a_tools {

namespace {

// Runs a closed loop in which a frame is measured with the settings chosen one frame earlier, and
// its statistics then decide the settings for the next. The calls go in order: setup builds the
// rig, the records and the library instances, step runs one frame until done() is true, and finish
// closes the capture, releases the library and summarises. run_simulation drives that sequence and
// feeds ProgressTable. The state lives in Simulation::Impl, and the library's records hold raw
// pointers into it, so the tables and statistics buffers must stay in place while the library is
// in use.
struct CamData {
    SYNC_AE_PLINE_INFO_STRUCT pline{};
    SYNC_AE_NVRAM_STRUCT nvram{};
};

struct World {
    Applied applied[2];
    // Each camera's settings as decided at the end of the last frames (newest last), and what
    // it applied before its first decision took effect.
    std::deque<Applied> decided[2];
    Applied initial[2];
    OwnAe ae[2];
    OwnAwb awb[2];
    Stats st[2];
    uint32_t sync_gain[2] = {1024, 1024};
};

// The AE and AWB statistics configurations: the same fields, the whole frame in the grid.
template <class AaoConfig>
void fill_config(AaoConfig& c) {
    // The values are assigned by position, so both configuration types must declare their eight
    // fields in this order. The block size comes to 16 x 16 pixels: 1920 / 120 and 1440 / 90.
    c = {kFrameW,
         kFrameH,
         0,
         0,
         kFrameW / kGridX,
         kFrameH / kGridY,
         static_cast<uint32_t>(kGridX),
         static_cast<uint32_t>(kGridY)};
}

// Stores the addresses of cd's NVRAM records rather than copies, so cd must outlive every use of
// init, and its contents must be filled in before init is read.
void build_ae_init(const Rig& rig, const SimConfig& cfg, bool regression, CamData* cd, SYNC_AE_INIT_INFO_STRUCT& init) {
    std::memset(&init, 0, sizeof init);
    init.u4CamNum = 2;
    SYNC_AE_CAM_INIT_STRUCT* ci[2] = {&init.rMainCam, &init.rSubCam};
    for (int c = 0; c < 2; ++c) {
        const CameraModel& cam = rig.cam[c];
        ci[c]->pAeNvram = &cd[c].nvram;
        ci[c]->i4BVOffset[0] = rig.init_bv_offset[c][0];
        ci[c]->i4BVOffset[1] = rig.init_bv_offset[c][1];
        // The luminance weights of R, G and B in ten-thousandths; they add up to 10000, so a grey
        // keeps its level.
        ci[c]->u4RGB2YCoef[0] = 2990;
        ci[c]->u4RGB2YCoef[1] = 5870;
        ci[c]->u4RGB2YCoef[2] = 1140;
        // Calibration values: the per-channel gain each module needs to match its golden
        // sample (measured), against the golden sample's own (reference, 1.0).
        const double dev[3] = {cam.module_dev.r, cam.module_dev.g, cam.module_dev.b};
        for (int k = 0; k < 3; ++k) {
            // A channel that responds weakly needs more gain, hence the reciprocal: a deviation of
            // 0.95 gives 1053 against the reference of 1000, and a deviation of exactly 1 gives
            // 1000 for both.
            ci[c]->u4CalMeasured[k] = static_cast<uint32_t>(std::lround(1000.0 / dev[k]));
            ci[c]->u4CalReference[k] = 1000;
        }
        ci[c]->u4CamType = cam.mono ? 1 : 0;
    }
    init.bEnRegression = regression ? 1 : 0;
    init.u4FixedSyncGain = 0;
    init.u4SyncPolicy = static_cast<uint32_t>(cfg.ae_policy);
    // The two cameras get deliberately different curves, starting equal at 1024: main's climbs to
    // 1952 at entry 29 while the second camera's falls to 560.
    for (int k = 0; k < 30; ++k) {
        init.i4NoiseRatio[0][k] = 1024 + 32 * k;
        init.i4NoiseRatio[1][k] = 1024 - 16 * k;
    }
}

// Zeroes the record before filling it, so a field not set here reaches the library as 0. The rig
// supplies the view mapping and the second camera's white-point bands; the other tuning values are
// the same for every preset.
void build_awb_init(const Rig& rig, const SimConfig& cfg, SYNC_AWB_INIT_INFO_STRUCT& a) {
    std::memset(&a, 0, sizeof a);
    a.SyncScenario = 0;
    a.SyncMode = static_cast<uint32_t>(cfg.awb_method);
    a.rPPTuning = {1, 8, 240, 50, {0, 0}, 256};
    a.BlendTh[0] = 8, a.BlendTh[1] = 10, a.BlendTh[2] = 5, a.BlendTh[3] = kParentX * kParentY;
    // White-point bands, on statistics that carry main's white balance (white_point_pregain2):
    // main's ratios in percent around where main's balance puts its greys (the studio's orange
    // wall pulls main's grey world toward blue, G/B about 78 %, and a neutral grey stays
    // inside), main2's in 1/512 where that module's greys land (the rig's own band). Skin,
    // the coloured patches and the wall fall outside. An area hit ratio of 0 lets an area count
    // once both cameras have a white block in it (any other value asks for more than the 1200
    // child blocks an area holds, and keeps the white-point gain out of the mix); from 2 to 6
    // counting areas the white-point gain's weight rises from 0 to 100 %.
    a.rWPTuning.GR_ratio_main[0] = 80, a.rWPTuning.GR_ratio_main[1] = 125;
    a.rWPTuning.GB_ratio_main[0] = 62, a.rWPTuning.GB_ratio_main[1] = 105;
    a.rWPTuning.GR_ratio_th_sub[0] = rig.wp_sub_gr[0], a.rWPTuning.GR_ratio_th_sub[1] = rig.wp_sub_gr[1];
    a.rWPTuning.GB_ratio_th_sub[0] = rig.wp_sub_gb[0], a.rWPTuning.GB_ratio_th_sub[1] = rig.wp_sub_gb[1];
    a.rWPTuning.WP_area_hit_ratio = 0;
    a.rWPTuning.PP_ratio_table[0] = 2, a.rWPTuning.PP_ratio_table[1] = 6;
    // The lower and upper bounds share one scale of 16 x 512, giving 65536 and 1966080.
    a.rWPTuning.WP_Y_th[0] = 8u * 16u * 512u, a.rWPTuning.WP_Y_th[1] = 240u * 16u * 512u;
    a.isFixMapRatio = rig.fix_map_ratio;
    a.CamFovRatio = rig.fov_ratio_32;
    a.rSmoothTuning = {1, {1, 1, 2}};
    // Walks seven preference gains as if they were an array starting at Tungsten_prefer, so those
    // members must stay adjacent, of one type, with tungsten first. 512 is a gain of 1, which
    // leaves the preferences neutral.
    SYNC_AWB_PREFER_GAIN_T* p = &a.rPreferTuning.Tungsten_prefer;
    for (int i = 0; i < 7; ++i) p[i] = {512, 512, 512};
    // These are on the light-value scale feed_library uses, which is BV plus 50, so 40 and 120
    // correspond to BV -10 and 70 in tenths of an EV.
    a.rPreferLvTuning.LV_TH_LOW = 40;
    a.rPreferLvTuning.LV_TH_HIGH = 120;
    for (auto& pair : a.rPreferLvTuning.rLvPrefer) pair = {512, 512};
}

// The NVRAM and initialisation records of the rig.
void build_records(const Rig& rig, const SimConfig& cfg, bool regression, CamData* cd, SYNC_AE_INIT_INFO_STRUCT& ae,
                   SYNC_AWB_INIT_INFO_STRUCT& awb) {
    for (int c = 0; c < 2; ++c) {
        const CameraModel& cam = rig.cam[c];
        cd[c].nvram.u4MinAfeGain = cam.min_afe;
        cd[c].nvram.u4MaxAfeGain = cam.max_afe;
        cd[c].nvram.u4IsoAt1x = cam.iso_at_1x;
        cd[c].nvram.i4BVOffset = cam.nvram_bv_offset;
    }
    build_ae_init(rig, cfg, regression, cd, ae);
    build_awb_init(rig, cfg, awb);
}

// Describes one camera to the library's AE half. The P-line, NVRAM and statistics are passed by
// address, so w.st must not be measured again between this call and SyncAeMain.
void fill_ae_channel(const CameraModel& cam, CamData& cd, World& w, int c, SYNC_AE_INPUT_INFO_STRUCT& ch) {
    std::memset(&ch, 0, sizeof ch);
    const OwnAe& ae = w.ae[c];
    // This is the setting the camera's own AE has just stepped to, its proposal for the next
    // frame, and not the one in w.applied that produced the statistics. The index is used
    // unchecked, so it must lie within the P-line.
    const strEvSetting& e = cam.pline[ae.index];
    ch.Input.rEvSetting = e;
    ch.Input.u4CWValue = ae.cw_value;
    ch.Input.i4Bv = ae.bv;
    ch.Input.i4DeltaBV = ae.delta_bv;
    // Both gains count 1024 as 1x. ISO 100 at 1x with a sensor gain of 2048 and an ISP gain of
    // 1024 gives 200. Multiplying before each division keeps the fraction as long as possible;
    // what remains is truncated.
    ch.Input.u4ISO =
        static_cast<uint32_t>(static_cast<uint64_t>(cam.iso_at_1x) * e.u4AfeGain / 1024 * e.u4IspGain / 1024);
    ch.Input.i2FlareOffset = static_cast<int16_t>(c == 0 ? 3 : 5);
    ch.Input.i2FlareGain = static_cast<int16_t>(c == 0 ? 500 : 490);
    ch.Input.i4PlineIdx = ae.index;
    // The gain the library returned for the previous frame, or 1024 on the first frame.
    ch.u4SyncGain = w.sync_gain[c];
    ch.pPlineInfo = &cd.pline;
    ch.rAaoBuf.pAaoBuf = w.st[c].aao.data();
    ch.rAaoBuf.u4LineSize = kAeLineSize;
    ch.pAeNvram = &cd.nvram;
}

Stat stat_of(const std::vector<double>& v) {
    Stat s;
    s.median = percentile(v, 0.5);
    s.p90 = percentile(v, 0.9);
    double sum = 0;
    for (double x : v) sum += x;
    s.mean = v.empty() ? 0 : sum / v.size();
    return s;
}

// Measures how far the second camera's picture is from main's. Brightness is signed in EV: half of
// main's level gives -1. Colour compares the logarithms of R/G and B/G, so overall brightness
// cancels out; an R/G 10 % higher with equal B/G gives 100 x ln 1.1, about 9.5.
void compare(const Rendered& m, const Rendered& s, bool colour, FrameMetrics::World& out) {
    out.y[0] = m.y, out.y[1] = s.y;
    out.brightness_ratio = m.y > 0 ? s.y / m.y : 0;
    out.brightness_ev = out.brightness_ratio > 0 ? std::log2(out.brightness_ratio) : 0;
    // The divisions and logarithms need positive channels. A frame that fails this test gets 0,
    // the same value as a perfect match.
    if (colour && m.rgb.r > 0 && m.rgb.g > 0 && m.rgb.b > 0 && s.rgb.r > 0 && s.rgb.g > 0 && s.rgb.b > 0) {
        double dr = std::log(s.rgb.r / s.rgb.g) - std::log(m.rgb.r / m.rgb.g);
        double db = std::log(s.rgb.b / s.rgb.g) - std::log(m.rgb.b / m.rgb.g);
        out.colour_diff = 100.0 * std::sqrt(dr * dr + db * db);
    } else {
        out.colour_diff = 0;
    }
}

// Must run before the frame's AE step and before new settings are applied; it then records the
// index and gains the frame was really captured with.
void note_world(const World& w, FrameMetrics::World& out) {
    for (int c = 0; c < 2; ++c) {
        out.idx[c] = w.ae[c].index;
        out.exp[c] = w.applied[c].ev.u4Eposuretime;
        out.afe[c] = w.applied[c].ev.u4AfeGain;
        out.isp[c] = w.applied[c].ev.u4IspGain;
        out.wb[c] = w.applied[c].wb;
        out.sync_gain[c] = w.sync_gain[c];
    }
}

// A camera's new decision; what it applies next frame: each setting as decided its latency
// minus one frames ago (exposure time, sensor gain, ISP gain with the white balance).
void decide(World& w, int c, const Applied& d, const int* latency) {
    std::deque<Applied>& h = w.decided[c];
    h.push_back(d);
    if (h.size() > static_cast<size_t>(kMaxLatency)) h.pop_front();
    auto pick = [&](int lat) -> const Applied& {
        const size_t l = static_cast<size_t>(lat);
        return h.size() >= l ? h[h.size() - l] : w.initial[c];
    };
    Applied& a = w.applied[c];
    a.ev = pick(latency[0]).ev;
    a.ev.u4AfeGain = pick(latency[1]).ev.u4AfeGain;
    a.ev.u4IspGain = pick(latency[2]).ev.u4IspGain;
    a.wb = pick(latency[2]).wb;
}

// A camera that starts now: at its P-line entry for BV 7 with white balance 1x, whatever the
// light, and no decision in flight.
void start_camera(const CameraModel& cam, World& w, int c, const Light& light) {
    w.ae[c] = OwnAe{};
    w.ae[c].init(cam, Light{70, light.cct});
    w.awb[c] = OwnAwb{};
    w.applied[c] = Applied{};
    w.applied[c].ev = cam.pline[static_cast<size_t>(w.ae[c].index)];
    w.initial[c] = w.applied[c];
    w.decided[c].clear();
    w.sync_gain[c] = 1024;
}

// Gives each frame and camera its own repeatable noise. The frame number sits from bit 20 up and
// the camera at bit 52, so the two never overlap. The world is not part of the seed, since both
// worlds share the raw views.
uint64_t frame_seed(uint64_t seed, int frame, int cam) {
    return seed * 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(frame) << 20) ^ (static_cast<uint64_t>(cam) << 52);
}

// Main's own balance once the model's AWB has settled on the studio chart under one light, as
// the chart captures the line takes (60 frames at 7 EV): the main camera alone, with its own
// AE and AWB.
AWB_GAIN_T settled_main_gain(const CameraModel& cam, double cct) {
    const Light light{70, cct};
    const std::unique_ptr<Scene> scene = make_scene("studio");
    OwnAe ae;
    OwnAwb awb;
    ae.init(cam, light);
    RawImage raw;
    Stats st;
    for (int f = 0; f < 60; ++f) {
        render_raw(cam, *scene, light, frame_seed(1, f, 0), raw);
        measure(cam, raw, cam.pline[static_cast<size_t>(ae.index)], st);
        ae.step(cam, st);
        awb.step(cam, st);
    }
    return awb.gain512();
}

}  // namespace

// Interpolates linearly between the two nearest sorted values. For 1, 2, 3, 4 and q = 0.9 the
// position is 2.7, so the result is 3 x 0.3 + 4 x 0.7 = 3.7. The vector is taken by value because
// it gets sorted. The empty case must leave early, as size() - 1 would wrap around.
double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    double pos = q * (v.size() - 1);
    size_t i = static_cast<size_t>(pos);
    double f = pos - i;
    // At the last element there is no right-hand neighbour to blend with, which happens for q = 1
    // or a single value.
    return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

nlohmann::ordered_json model_calibration(const std::string& preset) {
    Rig rig;
    if (!make_rig(preset, rig)) return nullptr;
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["format"] = "vyr3a-tuning";
    j["version"] = 1;
    j["source"] = "vyr3a-sim model of rig " + preset;
    const char* cams[2] = {"rMainCam", "rSubCam"};
    const char* nv[2] = {"main", "sub"};
    const Vec3 ill = illuminant(5000);
    for (int c = 0; c < 2; ++c) {
        const CameraModel& cam = rig.cam[c];
        const Vec3& d = cam.module_dev;
        const double dev[3] = {d.r, d.g, d.b};
        nlohmann::ordered_json m = nlohmann::ordered_json::array(), r = m;
        for (int k = 0; k < 3; ++k) {
            m.push_back(static_cast<uint32_t>(std::lround(1000.0 / dev[k])));
            r.push_back(1000u);
        }
        j["ae_init"][cams[c]]["u4CalMeasured"] = m;
        j["ae_init"][cams[c]]["u4CalReference"] = r;
        // The module's luminance against its golden sample's under the flat field's light.
        const Vec3 s = mul(cam.sensor, ill);
        const double golden = cam.mono ? s.r : 0.299 * s.r + 0.587 * s.g + 0.114 * s.b;
        const double unit = cam.mono ? s.r * d.g : 0.299 * s.r * d.r + 0.587 * s.g * d.g + 0.114 * s.b * d.b;
        j["ae_nvram"][nv[c]]["i4BVOffset"] = static_cast<int32_t>(std::lround(-10.0 * std::log2(unit / golden)));
    }
    if (rig.cam[1].mono) return j;  // no white-point method for a mono second camera
    // The white-point windows: where a neutral grey lands on each camera's statistics (both
    // pre-gains applied; main: G * 100 / R and G * 100 / B, the second camera: * 512) under
    // the chart's three lights, with the main camera's balance as it settles on the chart.
    double lo[2][2] = {{1e30, 1e30}, {1e30, 1e30}}, hi[2][2] = {{0, 0}, {0, 0}};
    for (const int cct : kCalChartCct) {
        const AWB_GAIN_T main_gain = settled_main_gain(rig.cam[0], cct);
        for (int c = 0; c < 2; ++c) {
            const CameraModel& cam = rig.cam[c];
            const AWB_GAIN_T pg2 = white_point_pregain2(rig.cam[0], cam, main_gain);
            const Vec3 s = mul(cam.sensor, illuminant(cct));
            const double ch[3] = {s.r * cam.module_dev.r * cam.pregain1.i4R * pg2.i4R,
                                  s.g * cam.module_dev.g * cam.pregain1.i4G * pg2.i4G,
                                  s.b * cam.module_dev.b * cam.pregain1.i4B * pg2.i4B};
            const double scale = c == 0 ? 100 : 512;
            for (int i = 0; i < 2; ++i) {
                const double q = ch[1] * scale / ch[i == 0 ? 0 : 2];
                lo[c][i] = std::min(lo[c][i], q);
                hi[c][i] = std::max(hi[c][i], q);
            }
        }
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2; ++i)
            j["awb_init"]["rWPTuning"][kWhitePointKeys[c][i]] = white_point_window(lo[c][i], hi[c][i]);
    return j;
}

bool valid_rig(const std::string& rig) {
    const auto& v = rig_presets();
    return std::find(v.begin(), v.end(), rig) != v.end();
}

bool rig_records(const SimConfig& cfg, bool with_tunings, RigRecords& out, std::string& err) {
    Rig rig;
    if (!make_rig(cfg.rig, rig)) {
        err = "--rig " + cfg.rig + " : unknown rig preset";
        return false;
    }
    if (cfg.scene_sub) pair_geometry(rig);
    if (cfg.golden) golden_modules(rig);
    CamData cd[2];
    build_records(rig, cfg, cfg.regression < 0 ? rig.regression : cfg.regression != 0, cd, out.ae, *out.awb);
    for (int c = 0; c < 2; ++c) out.nvram[c] = cd[c].nvram;
    out.ae.rMainCam.pAeNvram = &out.nvram[0];
    out.ae.rSubCam.pAeNvram = &out.nvram[1];
    if (with_tunings)
        for (const TuningFile& t : cfg.tunings) apply_tuning(t, out.target());
    return true;
}

struct Simulation::Impl {
    SimConfig cfg;
    Rig rig;
    std::shared_ptr<const Scene> scene, scene_cam[2];
    Schedule sched;
    bool regression = false;
    double overlap[2] = {1, 1};  // per camera, the part of the main camera's view both see
    CamData cd[2];
    SYNC_AE_INIT_INFO_STRUCT ae_init{};
    std::unique_ptr<SYNC_AWB_INIT_INFO_STRUCT> awb_init = std::make_unique<SYNC_AWB_INIT_INFO_STRUCT>();
    CaptureWriter writer;
    bool recording = false;
    XelSyncAe* ae = nullptr;
    XelSyncAwb* awb = nullptr;
    World worlds[2];  // 0 free, 1 sync
    RawImage raw[2];
    SYNC_AE_INPUT_STRUCT ae_in{};
    SYNC_AE_OUTPUT_STRUCT ae_out{};
    std::unique_ptr<SYNC_AWB_INPUT_INFO_STRUCT> awb_in = std::make_unique<SYNC_AWB_INPUT_INFO_STRUCT>();
    SYNC_AWB_OUTPUT_INFO_STRUCT awb_out{};
    int next = 0;
    SimResult res;
    std::vector<uint8_t> patch_px;
    std::chrono::steady_clock::time_point t0;

    void release() {
        if (ae != nullptr) ae->destroyInstance();
        if (awb != nullptr) awb->destroyInstance();
        ae = nullptr;
        awb = nullptr;
    }
    ~Impl() { release(); }
    bool frame(std::string& err);
    void capture_views(int f, const Light& light);
    void measure_patches(const World& w, const Light& light, FrameMetrics::World& out);
    void feed_library(World& s);
};

Simulation::Simulation() : impl_(std::make_unique<Impl>()) {}
Simulation::~Simulation() = default;
bool Simulation::done() const { return impl_->next >= impl_->cfg.frames; }
const SimResult& Simulation::result() const { return impl_->res; }
SimResult& Simulation::result() { return impl_->res; }
// Reads the sync world. After a step this is the index adopted from the library for the coming
// frame.
int Simulation::sync_index(int cam) const { return impl_->worlds[1].ae[cam].index; }

bool Simulation::setup(const SimConfig& cfg, std::string& err) {
    impl_ = std::make_unique<Impl>();
    Impl& m = *impl_;
    m.t0 = std::chrono::steady_clock::now();
    m.cfg = cfg;
    if (!make_rig(cfg.rig, m.rig)) {
        err = "--rig " + cfg.rig + " : unknown rig preset";
        return false;
    }
    if (cfg.golden) golden_modules(m.rig);
    for (int k = 0; k < 3; ++k)
        if (cfg.latency[k] < 1 || cfg.latency[k] > kMaxLatency) {
            err = "--latency : each frame count must be 1 to " + std::to_string(kMaxLatency);
            return false;
        }
    if (cfg.sub_start < 0 || cfg.sub_start >= cfg.frames || (cfg.sub_stop >= 0 && cfg.sub_stop <= cfg.sub_start)) {
        err = "--sub-start / --sub-stop : the second camera's frames must lie inside the run";
        return false;
    }
    if (cfg.scene_sub) pair_geometry(m.rig);
    m.scene = cfg.scene_source ? cfg.scene_source : std::shared_ptr<const Scene>(make_scene(cfg.scene));
    if (!m.scene) {
        err = "--scene " + cfg.scene + " : unknown scene preset";
        return false;
    }
    const Rig& rig = m.rig;
    m.regression = cfg.regression < 0 ? rig.regression : cfg.regression != 0;
    m.sched.frames = cfg.frames;
    m.sched.fixed = cfg.fixed_light;
    m.sched.fixed_light = cfg.light;
    m.res.colour = !rig.cam[1].mono;
    m.res.sub_start = cfg.sub_start;
    m.scene_cam[0] = m.scene;
    m.scene_cam[1] = cfg.scene_sub ? cfg.scene_sub : m.scene;
    for (int c = 0; c < 2; ++c)
        m.overlap[c] = cfg.scene_sub ? rig.cam[c].fov : std::min(rig.cam[0].fov, rig.cam[1].fov);
    const std::string criteria_scene = cfg.scene_source || cfg.scene_sub ? "" : cfg.scene;
    m.res.criteria = criteria_setup(criteria_scene, rig.cam[1].mono, rig.cam[1].fov < rig.cam[0].fov);
    m.res.layout = chart_layout(criteria_scene == "studio", m.overlap[0], StepView::kViewW, StepView::kViewH);

    for (int c = 0; c < 2; ++c) {
        const CameraModel& cam = rig.cam[c];
        CamData& cd = m.cd[c];
        cd.pline.u4IndexNum = static_cast<uint32_t>(cam.pline.size());
        cd.pline.i4MaxBV = cam.max_bv;
        cd.pline.i4MinBV = cam.min_bv;
        cd.pline.pEvSetting = const_cast<strEvSetting*>(cam.pline.data());
    }
    build_records(rig, cfg, m.regression, m.cd, m.ae_init, *m.awb_init);
    // The tuning files change what the library is handed, nothing of the simulated cameras.
    const TuningTarget target{&m.ae_init, {&m.cd[0].nvram, &m.cd[1].nvram}, m.awb_init.get()};
    const nlohmann::ordered_json own = tuning_json(target, {}, "");
    for (const TuningFile& t : cfg.tunings) apply_tuning(t, target);
    m.res.tuning = tuning_json(target, current_properties(), "vyr3a-sim rig " + cfg.rig);
    m.res.tuning_changed = tuning_differences(own, m.res.tuning);

    m.recording = !cfg.record.empty();
    if (m.recording) {
        if (!m.writer.open(cfg.record, err) || !m.writer.write_properties(current_properties(), err) ||
            !m.writer.write_init(m.ae_init, *m.awb_init, err)) {
            err = "--record " + cfg.record + " : " + err;
            return false;
        }
    }
    m.ae = XelSyncAe::createInstance();
    m.awb = XelSyncAwb::createInstance();
    if (m.ae->SyncAeInit(&m.ae_init) != S_SYNC_OK) {
        err = "library : the AE half refused its initialisation record";
        return false;
    }
    if (m.awb->SyncAwbInit(m.awb_init.get()) != S_SYNC_OK) {
        err = "library : the AWB half refused its initialisation record";
        return false;
    }
    const Light first = m.sched.at(0);
    for (World& w : m.worlds) {
        for (int c = 0; c < 2; ++c) {
            w.ae[c].init(rig.cam[c], first);
            w.applied[c].ev = rig.cam[c].pline[w.ae[c].index];
            w.initial[c] = w.applied[c];
        }
    }
    return true;
}

// Builds both input records afresh from the state of one world. It must follow that world's
// measurements and its AE and AWB steps, because it passes on their results.
void Simulation::Impl::feed_library(World& s) {
    std::memset(&ae_in, 0, sizeof ae_in);
    ae_in.SyncAEMode = static_cast<SYNC_AE_MODE_SELECTION>(cfg.ae_mode);
    fill_config(ae_in.rLocationTrans.rMainAaoCfg);
    fill_config(ae_in.rLocationTrans.rMain2AaoCfg);
    // Copies nine 32-bit values starting at M11, so the matrix members must lie next to each other
    // in the same row order as rig.matrix.
    std::memcpy(&ae_in.rLocationTrans.M11, rig.matrix, sizeof rig.matrix);
    ae_in.Scenario = SYNC_AE_CAM_SCENARIO_DEFAULT;
    fill_ae_channel(rig.cam[0], cd[0], s, 0, ae_in.main_ch);
    fill_ae_channel(rig.cam[1], cd[1], s, 1, ae_in.sub_ch);

    std::memset(awb_in.get(), 0, sizeof *awb_in);
    awb_in->i4DisplayCam = 0;
    fill_config(awb_in->rLocationTrans.rMainAaoCfg);
    fill_config(awb_in->rLocationTrans.rMain2AaoCfg);
    std::memcpy(&awb_in->rLocationTrans.M11, rig.matrix, sizeof rig.matrix);
    awb_in->rLocationTrans.isFixMapRatio = rig.fix_map_ratio;
    awb_in->rLocationTrans.CamFovRatio = rig.fov_ratio_32;
    SYNC_AWB_CAM_INFO_STRUCT* ac[2] = {&awb_in->rMainCam, &awb_in->rMain2Cam};
    // Taken once from the main camera and used for both, so the two cameras' statistics carry the
    // same white balance.
    const AWB_GAIN_T main_gain = s.awb[0].gain512();
    for (int c = 0; c < 2; ++c) {
        // Light value is BV shifted by 5 EV, in tenths: a BV of 50 becomes 100.
        int32_t lv = s.ae[c].bv + 50;
        fill_awb_cam(rig.cam[c], s.st[c], s.awb[c], lv, white_point_pregain2(rig.cam[0], rig.cam[c], main_gain),
                     *ac[c]);
        ac[c]->pAaoBuf = s.st[c].child.data();
    }
}

bool Simulation::Impl::frame(std::string& err) {
    const int f = next;
    const Light light = sched.at(f);
    for (int c = 0; c < 2; ++c) render_raw(rig.cam[c], *scene_cam[c], light, frame_seed(cfg.seed, f, c), raw[c]);
    FrameMetrics fm;
    fm.frame = f;
    fm.time_s = f / cfg.fps;
    fm.bv = light.bv;
    fm.cct = light.cct;
    fm.step = sched.segment_of(f) + 1;
    // The second camera runs from --sub-start to --sub-stop; the library is called only then.
    fm.sub_on = f >= cfg.sub_start && (cfg.sub_stop < 0 || f < cfg.sub_stop);
    if (f == cfg.sub_start && f > 0) {
        if (ae->SyncAeInit(&ae_init) != S_SYNC_OK || awb->SyncAwbInit(awb_init.get()) != S_SYNC_OK) {
            err = "library : a half refused its initialisation record at --sub-start";
            return false;
        }
        for (World& w : worlds) start_camera(rig.cam[1], w, 1, light);
    }
    // A settled frame: the light has held still, and the second camera has run as long.
    fm.settled = sched.settled(f) && fm.sub_on && (cfg.sub_start == 0 || f - cfg.sub_start >= kSettleFrames);
    for (int wi = 0; wi < 2; ++wi) {
        World& w = worlds[wi];
        FrameMetrics::World& mw = wi == 0 ? fm.free : fm.sync;
        note_world(w, mw);
        Rendered r[2];
        for (int c = 0; c < 2; ++c) {
            measure(rig.cam[c], raw[c], w.applied[c].ev, w.st[c]);
            r[c] = render_overlap(rig.cam[c], raw[c], w.applied[c], overlap[c]);
        }
        if (fm.sub_on) {
            compare(r[0], r[1], res.colour, mw);
            if (res.criteria.any()) measure_patches(w, light, mw);
        }
        for (int c = 0; c < (fm.sub_on ? 2 : 1); ++c) {
            w.ae[c].step(rig.cam[c], w.st[c]);
            w.awb[c].step(rig.cam[c], w.st[c]);
        }
    }
    // The last frame of a light step that has settled: what both worlds' cameras rendered.
    if (fm.settled && (f + 1 == cfg.frames || sched.segment_of(f + 1) != sched.segment_of(f))) {
        res.step_ends.push_back({sched.segment_of(f) + 1, f});
        if (cfg.views) capture_views(f, light);
    }
    // Free world: each camera applies its own decision. Without the second camera, so does the
    // sync world's main camera.
    auto own = [&](World& w, int c) {
        Applied d;
        d.ev = rig.cam[c].pline[static_cast<size_t>(w.ae[c].index)];
        d.wb = w.awb[c].gain512();
        decide(w, c, d, cfg.latency);
    };
    for (int c = 0; c < (fm.sub_on ? 2 : 1); ++c) own(worlds[0], c);
    World& s = worlds[1];
    if (!fm.sub_on) {
        own(s, 0);
        res.frames.push_back(fm);
        ++next;
        return true;
    }
    // Sync world: the library decides.
    feed_library(s);
    // The capture holds the inputs as the library receives them, before it writes into the
    // AWB input.
    std::unique_ptr<SYNC_AWB_INPUT_INFO_STRUCT> awb_rec;
    SYNC_AE_INPUT_STRUCT ae_rec;
    if (recording) {
        awb_rec = std::make_unique<SYNC_AWB_INPUT_INFO_STRUCT>(*awb_in);
        ae_rec = ae_in;
    }
    std::memset(&ae_out, 0, sizeof ae_out);
    std::memset(&awb_out, 0, sizeof awb_out);
    ae->SyncAeMain(&ae_in, &ae_out);
    awb->SyncAwbMain(awb_in.get(), &awb_out);
    if (recording && !writer.write_frame(static_cast<uint32_t>(f), ae_rec, *awb_rec, &ae_out, &awb_out, err)) {
        err = "--record " + cfg.record + " : " + err;
        return false;
    }
    res.outputs_text.push_back(outputs_text(static_cast<uint32_t>(f), ae_out, awb_out));

    const SYNC_AE_OUTPUT_INFO_STRUCT* out[2] = {&ae_out.main_ch, &ae_out.sub_ch};
    const AWB_GAIN_T* wb[2] = {&awb_out.rMainAwbGain, &awb_out.rSubAwbGain};
    for (int c = 0; c < 2; ++c) {
        Applied d;
        d.ev = out[c]->rResult.rEvSetting;
        d.wb = *wb[c];
        decide(s, c, d, cfg.latency);
        s.sync_gain[c] = out[c]->u4SyncGain;
        int n = static_cast<int>(rig.cam[c].pline.size());
        s.ae[c].index = std::clamp(static_cast<int>(out[c]->rResult.i4PlineIdx), 0, n - 1);
    }
    res.frames.push_back(fm);
    ++next;
    return true;
}

// Paints four views on one canvas, sync world above and free world below, main camera on the left.
// Steps are numbered from 1 although segments count from 0.
void Simulation::Impl::capture_views(int f, const Light& light) {
    StepView v;
    v.step = sched.segment_of(f) + 1;
    v.frame = f;
    v.bv = light.bv;
    v.cct = light.cct;
    // Filling with 255 makes the gaps between the views white.
    v.rgb.assign(static_cast<size_t>(StepView::kWidth) * StepView::kHeight * 3, 255);
    const size_t stride = static_cast<size_t>(StepView::kWidth) * 3;
    for (int wi = 0; wi < 2; ++wi) {
        const World& w = worlds[wi == 0 ? 1 : 0];  // top row: the library's settings
        for (int c = 0; c < 2; ++c) {
            // Each column is one view plus one gap further right. With a gap of 8 and a view width
            // of 300 the columns would start at 8 and 316; rows follow the same pattern.
            const int x0 = StepView::kGap + c * (StepView::kViewW + StepView::kGap);
            const int y0 = StepView::kGap + wi * (StepView::kViewH + StepView::kGap);
            // Converts the shared region into a half-width of this camera's own view. With fields
            // of 1.0 and 0.5 and an overlap of 0.5, main renders its middle half (0.25) and the
            // second camera its whole view (0.5).
            const double half = overlap[c] / (2.0 * rig.cam[c].fov);
            // The pointer is the view's top left pixel at 3 bytes per pixel, and the stride is the
            // whole canvas's, so each row lands under the one before.
            render_view(rig.cam[c], *scene_cam[c], light, w.applied[c], half, StepView::kViewW, StepView::kViewH,
                        &v.rgb[static_cast<size_t>(y0) * stride + static_cast<size_t>(x0) * 3], stride);
        }
    }
    res.views.push_back(std::move(v));
}

// Each region of both cameras' views of the shared part, rendered as the step pictures render
// it (the same pixels), then the criteria on the pair.
void Simulation::Impl::measure_patches(const World& w, const Light& light, FrameMetrics::World& out) {
    std::vector<uint8_t>& px = patch_px;
    for (int c = 0; c < 2; ++c) {
        const double half = overlap[c] / (2.0 * rig.cam[c].fov);
        for (int p = 0; p < kPatchCount; ++p) {
            const PixelRect& r = res.layout.rect[p];
            if (r.empty()) continue;
            const size_t stride = static_cast<size_t>(r.x1 - r.x0) * 3;
            px.resize(stride * static_cast<size_t>(r.y1 - r.y0));
            render_view_part(rig.cam[c], *scene_cam[c], light, w.applied[c], half, StepView::kViewW, StepView::kViewH,
                             r.x0, r.y0, r.x1, r.y1, px.data(), stride);
            out.patch[c][p] = measure_patch(px.data(), stride, PixelRect{0, 0, r.x1 - r.x0, r.y1 - r.y0});
        }
    }
    out.verdicts = evaluate(res.criteria, out.patch[0], out.patch[1]);
}

bool Simulation::step(std::string& err) {
    if (done()) {
        err = "no frames left to run";
        return false;
    }
    return impl_->frame(err);
}

// Call it after the last step, since frame() needs the instances released here. A capture that
// fails to close returns early, without a summary.
bool Simulation::finish(std::string& err) {
    Impl& m = *impl_;
    if (m.recording && !m.writer.close(err)) {
        err = "--record " + m.cfg.record + " : " + err;
        return false;
    }
    m.release();
    summarise(m.res);
    // The time runs from the start of setup, so it includes building the records and initialising
    // the library.
    m.res.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m.t0).count();
    return true;
}

void summarise(SimResult& res) {
    std::vector<double> bs, bf, cs, cf;
    for (const FrameMetrics& fm : res.frames) {
        if (!fm.settled) continue;
        bs.push_back(std::fabs(fm.sync.brightness_ev));
        bf.push_back(std::fabs(fm.free.brightness_ev));
        cs.push_back(fm.sync.colour_diff);
        cf.push_back(fm.free.colour_diff);
    }
    res.settled_frames = static_cast<int>(bs.size());
    res.brightness_sync = stat_of(bs);
    res.brightness_free = stat_of(bf);
    res.colour_sync = stat_of(cs);
    res.colour_free = stat_of(cf);

    const int n = static_cast<int>(res.frames.size());
    for (int w = 0; w < 2; ++w) {
        auto world = [&](int f) -> const FrameMetrics::World& {
            return w == 0 ? res.frames[f].sync : res.frames[f].free;
        };
        // Convergence: the first frame from the start that opens a run of passing frames.
        res.converge_frames[w] = -1;
        int run = 0;
        for (int f = std::max(0, res.sub_start); f < n && res.frames[f].sub_on; ++f) {
            const Verdicts& v = world(f).verdicts;
            const bool any = std::any_of(std::begin(v.v), std::end(v.v), [](const Verdict& x) { return x.applies; });
            run = any && v.all_pass() ? run + 1 : 0;
            if (run == kConvergeRun) {
                res.converge_frames[w] = f - (kConvergeRun - 1) - res.sub_start;
                break;
            }
        }
        // Exposure changes and their reversals within each light step while both cameras run
        // (a reversal is an overshoot corrected: the feedback loop oscillating).
        res.exposure_changes[w] = res.exposure_reversals[w] = res.exposure_changes_settled[w] = 0;
        int last_dir[2] = {0, 0};
        for (int f = 1; f < n; ++f) {
            const FrameMetrics &cur = res.frames[f], &prev = res.frames[f - 1];
            if (!cur.sub_on || !prev.sub_on || cur.step != prev.step) {
                last_dir[0] = last_dir[1] = 0;
                continue;
            }
            bool changed = false;
            for (int c = 0; c < 2; ++c) {
                auto total = [&](int g) {
                    const FrameMetrics::World& x = world(g);
                    return static_cast<double>(x.exp[c]) * x.afe[c] * x.isp[c];
                };
                const double d = total(f) - total(f - 1);
                if (d == 0) continue;
                changed = true;
                const int dir = d > 0 ? 1 : -1;
                if (last_dir[c] != 0 && dir != last_dir[c]) ++res.exposure_reversals[w];
                last_dir[c] = dir;
            }
            if (changed) ++res.exposure_changes[w], res.exposure_changes_settled[w] += cur.settled ? 1 : 0;
        }
    }
}

ProgressTable::ProgressTable(const SimConfig& cfg, bool colour, std::ostream& out)
    : cfg_(cfg), colour_(colour), out_(out) {
    // Rounded and held to at least 1, because it is used as a divisor below.
    const int fps = std::max(1, static_cast<int>(std::lround(cfg.fps)));
    // A row covers a whole number of seconds, chosen to keep the table near 60 rows at most. At 30
    // fps, 300 frames last 10 s and give a row every 30 frames; 3600 frames last 120 s and give
    // one every 60.
    row_frames_ = fps * std::max(1, (cfg.frames / fps + 59) / 60);
    char h[200];
    std::snprintf(h, sizeof h, "%6s %5s %6s | %-17s | %-17s | %s\n", "t[s]", "BV", "CCT[K]", "brightness [EV]",
                  colour ? "colour diff [%]" : "colour diff", "index main/sub");
    out_ << h;
    std::snprintf(h, sizeof h, "%6s %5s %6s | %8s %8s | %8s %8s |\n", "", "", "", "sync", "free", "sync", "free");
    out_ << h;
}

// Expects every frame once, in order. Mismatches are averaged over the frames since the last row,
// while BV, colour temperature and indices are those of the latest frame.
void ProgressTable::add(const FrameMetrics& fm, const Simulation& sim) {
    acc_b_[0] += std::fabs(fm.sync.brightness_ev), acc_b_[1] += std::fabs(fm.free.brightness_ev);
    acc_c_[0] += fm.sync.colour_diff, acc_c_[1] += fm.free.colour_diff;
    ++acc_n_;
    const int f = fm.frame;
    // The last frame closes a row even when it is shorter than the others.
    if ((f + 1) % row_frames_ != 0 && f + 1 != cfg_.frames) return;
    // Wipes the progress line on stderr so that it doesn't run into the row on a shared terminal.
    if (cfg_.progress) std::fprintf(stderr, "\r\033[K"), std::fflush(stderr);
    char row[200];
    char cs[2][16];
    for (int k = 0; k < 2; ++k) {
        // Both forms are eight characters wide, which keeps the columns aligned when colour isn't
        // measured.
        if (colour_) std::snprintf(cs[k], sizeof cs[k], "%8.2f", acc_c_[k] / acc_n_);
        else
            std::snprintf(cs[k], sizeof cs[k], "%8s", "-");
    }
    // The time is that of the frame's end: frame 29 at 30 fps prints as 1.0.
    std::snprintf(row, sizeof row, "%6.1f %5.1f %6.0f | %8.3f %8.3f | %s %s | %d/%d\n", (f + 1) / cfg_.fps,
                  fm.bv / 10.0, fm.cct, acc_b_[0] / acc_n_, acc_b_[1] / acc_n_, cs[0], cs[1], sim.sync_index(0),
                  sim.sync_index(1));
    out_ << row;
    out_.flush();
    acc_b_[0] = acc_b_[1] = acc_c_[0] = acc_c_[1] = 0;
    acc_n_ = 0;
}

// Runs a whole simulation. res is written only on success; rows already printed stay in the table
// when a later frame fails.
bool run_simulation(const SimConfig& cfg, std::ostream& table, SimResult& res, std::string& err) {
    Simulation sim;
    if (!sim.setup(cfg, err)) return false;
    std::unique_ptr<ProgressTable> rows;
    // Created after setup because only then is it known whether colour is measured.
    if (cfg.table) rows = std::make_unique<ProgressTable>(cfg, sim.result().colour, table);
    while (!sim.done()) {
        if (!sim.step(err)) return false;
        const FrameMetrics& fm = sim.result().frames.back();
        if (cfg.progress && (fm.frame % 10 == 0 || fm.frame + 1 == cfg.frames)) {
            std::fprintf(stderr, "\r[vyr3a-sim] frame %d/%d", fm.frame + 1, cfg.frames);
            std::fflush(stderr);
        }
        if (rows) rows->add(fm, sim);
    }
    if (cfg.progress) std::fprintf(stderr, "\r\033[K"), std::fflush(stderr);
    if (!sim.finish(err)) return false;
    // Moving avoids copying the frames and pictures; sim is not used again after this.
    res = std::move(sim.result());
    return true;
}

}  // namespace vyr3a_tools
