// The dual-camera simulation: every frame renders both cameras' statistics, runs each
// camera's own AE and AWB, hands both halves of the library their inputs, and measures how
// well the two cameras' outputs agree with the library's settings and free-running.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "match_criteria.h"
#include "sim_model.h"
#include "tuning.h"
#include "vyr3a/awb_records.h"

namespace vyr3a_tools {

// The most frames a setting may take to apply (--latency).
constexpr int kMaxLatency = 8;

struct SimConfig {
    int frames = 300;
    double fps = 30.0;
    std::string rig = "tele";
    std::string scene = "studio";               // preset name, or the source's name for reports
    std::shared_ptr<const Scene> scene_source;  // when set, used instead of the preset
    std::shared_ptr<const Scene> scene_sub;     // the second camera's own scene (a stereo pair:
                                                // each camera's whole view is the shared one)
    bool views = true;                          // render each settled light step's pictures
    int ae_mode = 0;                            // SYNC_AE_MODE_SELECTION
    int ae_policy = 0;                          // u4SyncPolicy
    int awb_method = 0;                         // SyncMode of the AWB tuning
    int regression = -1;                        // -1: the rig's choice, 0 off, 1 on
    uint64_t seed = 1;
    std::string record;     // capture file, empty for none
    bool table = true;      // per-second table on stdout
    bool progress = false;  // progress line on stderr
    // Tuning files applied over the rig's records, in order (what the library is handed only;
    // the simulated cameras stay as they are), and where each debug property came from.
    std::vector<TuningFile> tunings;
    std::vector<PropertySource> property_sources;
    int latency[3] = {1, 1, 1};  // frames until exposure time, sensor gain and ISP gain (with
                                 // the white balance) take effect, 1 to kMaxLatency
    int sub_start = 0;           // first frame of the second camera (and of library calls)
    int sub_stop = -1;           // the frame its calls end at, -1 for never
    bool fixed_light = false;    // one light for the whole run instead of the five steps
    Light light;                 // that light (--light CCT,EV)
    bool golden = false;         // both modules at their golden sample (no module deviation)
};


struct FrameMetrics {
    struct World {
        int idx[2] = {0, 0};
        uint32_t exp[2] = {0, 0}, afe[2] = {0, 0}, isp[2] = {0, 0}, sync_gain[2] = {1024, 1024};
        AWB_GAIN_T wb[2] = {{512, 512, 512}, {512, 512, 512}};
        double y[2] = {0, 0};
        double brightness_ratio = 1;  // sub / main over the shared view
        double brightness_ev = 0;     // log2 of the ratio
        double colour_diff = 0;       // chroma distance, percent (Bayer pairs only)
        // The match criteria's regions of each camera's view (main, sub) and their verdicts
        // (set when SimResult::criteria applies any).
        PatchValue patch[2][kPatchCount];
        Verdicts verdicts;
    };
    int frame = 0;
    double time_s = 0;
    double bv = 0, cct = 0;
    int step = 1;  // the light step, from 1
    bool settled = false;
    bool sub_on = true;  // the second camera runs (and the library is called) this frame
    World sync, free;
};

struct Stat {
    double median = 0, p90 = 0, mean = 0;
};

// What both cameras rendered of the view they share at the last frame of one light step
// (once settled), with the library's settings (top row) and free-running (bottom row), main
// camera left: four panels of kViewW x kViewH pixels, 8-bit RGB.
struct StepView {
    static constexpr int kViewW = 320, kViewH = 240, kGap = 8;
    static constexpr int kWidth = 2 * kViewW + 3 * kGap, kHeight = 2 * kViewH + 3 * kGap;
    int step = 0;  // 1 for the first light
    int frame = 0;
    double bv = 0, cct = 0;
    std::vector<uint8_t> rgb;  // kWidth x kHeight x 3
};

struct SimResult {
    std::vector<FrameMetrics> frames;
    std::vector<std::string> outputs_text;  // the library's per-frame outputs, replay's text form
    bool colour = true;                     // false when the second camera is mono
    int settled_frames = 0;
    Stat brightness_sync, brightness_free;  // |EV| over the settled frames
    Stat colour_sync, colour_free;          // percent over the settled frames
    double wall_seconds = 0;
    std::vector<StepView> views;              // one per light step that settled
    nlohmann::ordered_json tuning;            // the effective tuning the library was handed
    std::vector<std::string> tuning_changed;  // keys that differ from the rig's own
    CriteriaSetup criteria;                   // which match criteria apply to this rig and scene
    ChartLayout layout;                       // their regions in each view (StepView::kViewW x kViewH)
    struct StepEnd {
        int step = 0;  // 1 for the first light
        int frame = 0;
    };
    std::vector<StepEnd> step_ends;  // the last frame of each light step that settled
    // The second camera's start (--sub-start) and, with sync and free-running, the frames from
    // it until every match criterion holds for kConvergeRun frames in a row (-1: never, or no
    // criterion applies).
    int sub_start = 0;
    int converge_frames[2] = {-1, -1};
    // With sync and free-running, while both cameras run: frames whose total exposure (either
    // camera's) differs from the frame before in the same light step, and how often such a
    // change turned direction.
    int exposure_changes[2] = {0, 0}, exposure_reversals[2] = {0, 0};
    int exposure_changes_settled[2] = {0, 0};  // of those changes, at settled frames
};
constexpr int kConvergeRun = 5;

// The records the rig hands the library at initialisation, with cfg's tuning files applied
// when `with_tunings`; false with `err` for an unknown rig.
struct RigRecords {
    SYNC_AE_INIT_INFO_STRUCT ae{};
    SYNC_AE_NVRAM_STRUCT nvram[2]{};
    std::unique_ptr<SYNC_AWB_INIT_INFO_STRUCT> awb = std::make_unique<SYNC_AWB_INIT_INFO_STRUCT>();
    TuningTarget target() { return TuningTarget{&ae, {&nvram[0], &nvram[1]}, awb.get()}; }
};
bool rig_records(const SimConfig& cfg, bool with_tunings, RigRecords& out, std::string& err);

// What a perfect calibration line would measure on the rig, from its model: each camera's
// calibration values (the gain to its golden sample, against 1000) and NVRAM BV offset (the
// module's own BV error under 5000 K), and on a Bayer rig the white-point windows (where a
// neutral grey lands under the chart's three lights, as vyr3a-calibrate widens them), as a
// partial tuning file. Null for an unknown rig.
nlohmann::ordered_json model_calibration(const std::string& rig);

bool valid_rig(const std::string& rig);
// The q-quantile of the values (linear interpolation between the nearest two); 0 for none.
double percentile(std::vector<double> v, double q);

// One simulator run in three steps: setup() builds the rig, the scene, the library's
// initialisation records and the capture; step() runs one frame; finish() closes the capture,
// releases the library and counts the settled frames into the result. Only one may exist at a
// time in a process: the library it drives is a singleton, with one state per process.
class Simulation {
public:
    Simulation();
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;
    bool setup(const SimConfig& cfg, std::string& err);
    bool step(std::string& err);  // the next frame; its metrics are result().frames.back()
    bool done() const;
    bool finish(std::string& err);
    const SimResult& result() const;
    SimResult& result();
    // Each camera's P-line index in the synchronised world, as the library left it.
    int sync_index(int cam) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The per-second table on standard output: a header, then one row of averages per group of
// frames (at most about 60 rows).
class ProgressTable {
public:
    ProgressTable(const SimConfig& cfg, bool colour, std::ostream& out);
    void add(const FrameMetrics& fm, const Simulation& sim);

private:
    const SimConfig& cfg_;
    bool colour_;
    std::ostream& out_;
    int row_frames_;
    double acc_b_[2] = {0, 0}, acc_c_[2] = {0, 0};
    int acc_n_ = 0;
};

// Settled-frame statistics of a finished run (median, p90 and mean of |EV| and colour).
void summarise(SimResult& res);

// setup, every frame (with the table and progress line as cfg asks), finish.
bool run_simulation(const SimConfig& cfg, std::ostream& table, SimResult& res, std::string& err);

}  // namespace vyr3a_tools
