// What-if replay: the replay of a whole capture with its paths, the per-frame differences
// and their summary, and the report pages of one capture and of a batch.
#include "what_if.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "cli.h"
#include "debug_fields.h"
#include "html_page.h"
#include "output_paths.h"
#include "report.h"
#include "sim_page.h"
#include "simulator.h"
#include "svg_chart.h"
#include "text_escape.h"
#include "tuning_cli.h"
#include "vyr3a/ae_debug_record.h"
#include "vyr3a/awb_debug_record.h"
#include "vyr3a/sync_ae.h"
#include "vyr3a/sync_awb.h"
#include "vyr3a/version.h"

namespace vyr3a_tools {

namespace {

using ojson = nlohmann::ordered_json;

// The index k runs the same way through median[], p90[] and every table here: 0 is the EV change,
// 1 to 3 are R, G and B. Reordering these names would mislabel the JSON keys and the batch CSV
// columns.
const char* kChange[4] = {"sub_exposure_ev", "sub_wb_r_percent", "sub_wb_g_percent", "sub_wb_b_percent"};

// Linear search, first match wins. A name the record lacks reads as 0, so path_of takes it as
// "flag not set" or method 0 and reports no error.
int64_t field(const DecodedRecord& r, const std::string& name) {
    for (const DecodedField& f : r.fields)
        if (f.name == name) return f.value;
    return 0;
}

// Reads the state the two instances hold after a frame, so it has to run after both Main calls on
// that frame and before the next ones. A record that fails to decode leaves its FramePath members
// at their defaults, and err is dropped.
FramePath path_of(XelSyncAe* ae, XelSyncAwb* awb, const SYNC_AE_OUTPUT_STRUCT& out, const CapturedFrame& fr) {
    const auto ae_dbg = ae_debug_record(ae);
    const auto awb_dbg = awb_debug_record(awb);
    const auto* ab = reinterpret_cast<const uint8_t*>(&ae_dbg);
    const auto* wb = reinterpret_cast<const uint8_t*>(&awb_dbg);
    DecodedRecord a, w;
    std::string err;
    FramePath p;
    if (decode_debug_record(std::vector<uint8_t>(ab, ab + sizeof ae_dbg), a, err))
        p.regression = field(a, "regr_offset") != 0;
    if (decode_debug_record(std::vector<uint8_t>(wb, wb + sizeof awb_dbg), w, err)) {
        p.free_run = field(w, "result.pass.free_run") != 0;
        p.awb_method = static_cast<int>(field(w, "sync_method"));
    }
    // Index 1 is the second camera. The size test comes first because the table is held as raw
    // bytes that may be shorter than the struct; in that case pline_end stays false.
    const std::vector<uint8_t>& pl = fr.ae_cam[1].pline;
    if (pl.size() >= sizeof(SYNC_AE_PLINE_INFO_STRUCT)) {
        uint32_t n = 0;
        // Copied out with memcpy because a byte vector promises no suitable alignment or type for
        // reading the field in place.
        std::memcpy(&n, pl.data() + offsetof(SYNC_AE_PLINE_INFO_STRUCT, u4IndexNum), sizeof n);
        const int32_t idx = out.sub_ch.rResult.i4PlineIdx;
        // An index of 0 or below counts as the first entry. With n = 120 the last entry is 119, so
        // 119 and above count as the end; n is capped at 200, so n = 500 gives 199. With n = 0
        // there is no last entry and only the first test can hold.
        p.pline_end = idx <= 0 || (n > 0 && idx >= static_cast<int32_t>(std::min<uint32_t>(n, 200)) - 1);
    }
    return p;
}

// The cast on the first factor makes the whole product a double, where three 32-bit factors would
// overflow. The result has no unit of its own: it is only compared as a ratio between A and B.
double total_gain(const SYNC_AE_OUTPUT_INFO_STRUCT& o) {
    const strEvSetting& e = o.rResult.rEvSetting;
    return static_cast<double>(e.u4Eposuretime) * e.u4AfeGain * e.u4IspGain;
}

// The format must take exactly one double. Text beyond 63 characters is cut.
std::string num(double v, const char* f) {
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
}

// Picks side A frame by frame: the recorded output if the capture holds one, else A's own replay.
// Comparisons and tables go through this and a_awb, so that the numbers shown are the ones that
// were compared. Side B is read straight from its replay.
const SYNC_AE_OUTPUT_STRUCT& a_ae(const ReplayedFrame& f) { return f.has_recorded ? f.rec_ae : f.ae; }
const SYNC_AWB_OUTPUT_INFO_STRUCT& a_awb(const ReplayedFrame& f) { return f.has_recorded ? f.rec_awb : f.awb; }

// A CSV field in double quotes, its quotes doubled.
std::string csv_quote(const std::string& s) {
    std::string q = "\"";
    for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// Shared by the single report and the batch report, so both use the same keys. The capture's name
// is left to the caller.
ojson summary_numbers(const WhatIfSummary& s) {
    ojson j;
    j["frames"] = s.frames;
    j["frames_changed"] = s.frames_changed;
    j["frames_path_changed"] = s.frames_path_changed;
    // The braced list of string-keyed pairs becomes a JSON object, giving for instance
    // "sub_exposure_ev": {"median": ..., "p90": ...}.
    for (int k = 0; k < 4; ++k) j[kChange[k]] = {{"median", s.median[k]}, {"p90", s.p90[k]}};
    return j;
}

ojson tuning_files_json(const std::vector<TuningFile>& tunings) {
    ojson a = ojson::array();
    for (const TuningFile& t : tunings) a.push_back(t.path);
    return a;
}

// The cells must stay in the order of summary_header: four leading columns, then median and p90
// for each of the four measures, twelve in all.
std::vector<std::string> summary_row(const WhatIfSummary& s) {
    std::vector<std::string> r{s.capture, std::to_string(s.frames), std::to_string(s.frames_changed),
                               std::to_string(s.frames_path_changed)};
    for (int k = 0; k < 4; ++k) {
        // EV changes get four decimals and percentages three, as in the single report's summary
        // table.
        r.push_back(num(s.median[k], k == 0 ? "%.4f" : "%.3f"));
        r.push_back(num(s.p90[k], k == 0 ? "%.4f" : "%.3f"));
    }
    return r;
}

const std::vector<std::string>& summary_header() {
    static const std::vector<std::string> h{"capture",       "frames",     "frames changed", "paths changed",
                                            "|dEV| median",  "|dEV| p90",  "|dR %| median",  "|dR %| p90",
                                            "|dG %| median", "|dG %| p90", "|dB %| median",  "|dB %| p90"};
    return h;
}

// The capture's properties without its dump switches: a what-if replay writes a report, never
// the library's dumps (a capture recorded with dumps on would otherwise write thousands of files).
// Each switch left out is added to `left_off` as NAME=VALUE.
Properties without_dump_switches(const Properties& recorded, std::vector<std::string>& left_off) {
    Properties out;
    for (const auto& kv : recorded) {
        // The test takes the value as well as the name; entries that do not meet it are kept in
        // their recorded order.
        if (dump_switch_on(kv.first, kv.second)) {
            left_off.push_back(kv.first + "=" + kv.second);
            continue;
        }
        out.push_back(kv);
    }
    return out;
}

}  // namespace

// The text contains commas, so a CSV writer has to quote it. A default FramePath reads "no
// regression, AWB synchronised, method 0".
std::string FramePath::text() const {
    std::string s = regression ? "regression" : "no regression";
    s += free_run ? ", AWB free run" : ", AWB synchronised";
    s += ", method " + std::to_string(awb_method);
    if (pline_end) s += ", P-line end";
    return s;
}

// Reads the capture item by item: the Init item sets up tuning, properties and the two library
// instances, and each Frame item then runs AE and AWB and appends one ReplayedFrame. On failure
// `out` may already hold the frames replayed so far, so callers must go by the return value.
bool replay_capture(const std::string& path, const ReplaySetup& setup, ReplayRun& out, std::string& err) {
    CaptureReader reader;
    if (!reader.open(path, err)) return false;
    if (reader.version() >= 3)
        return err = path +
                     ": a version-3 capture (calls recorded by the recorder) is not replayed under a tuning; "
                     "record the run with vyr3a-sim --record",
               false;
    out.capture = path;
    XelSyncAe* ae = nullptr;
    XelSyncAwb* awb = nullptr;
    // Every exit after this point goes through done so that the library instances are destroyed.
    // The null tests cover a capture that ends or fails before its Init item.
    auto done = [&](bool ok) {
        if (ae != nullptr) ae->destroyInstance();
        if (awb != nullptr) awb->destroyInstance();
        return ok;
    };
    const Properties none;
    // The last AE output of this replay, which retune_frame needs for the next frame. It holds
    // nothing meaningful until one frame has run.
    SYNC_AE_OUTPUT_STRUCT prev{};
    for (;;) {
        const CaptureReader::Item item = reader.next(err);
        if (item == CaptureReader::Item::Error) return done(false);
        if (item == CaptureReader::Item::End) break;
        // Nothing to do here: the properties are taken from the reader when the Init item arrives.
        if (item == CaptureReader::Item::Properties) continue;
        if (item == CaptureReader::Item::Init) {
            CapturedInit& in = reader.init();
            // Taken before any tuning file is applied to `in`; afterwards the capture's own values
            // could no longer be told from the new ones. out.tuning is taken after, and
            // out.changed is the difference of the two.
            out.own = tuning_json(capture_target(in), tuning_properties(reader.properties()), "capture " + path);
            out.dumps_left_off.clear();
            const Properties recorded = without_dump_switches(reader.properties(), out.dumps_left_off);
            // With keep_env the capture's properties are replaced by an empty set and the
            // environment's are passed in; without it the recorded ones are used, less the dump
            // switches, and the environment is left out. The --prop assignments are passed in both
            // cases.
            out.properties = layer_properties(setup.keep_env ? none : recorded, "capture", setup.tunings,
                                              setup.keep_env ? setup.env : nullptr, setup.props);
            // The tuning has to be in the initialisation records before SyncAeInit and SyncAwbInit
            // receive them below.
            for (const TuningFile& t : setup.tunings) apply_tuning(t, capture_target(in));
            out.tuning = tuning_json(capture_target(in), current_properties(), "capture " + path);
            out.changed = tuning_differences(out.own, out.tuning);
            ae = XelSyncAe::createInstance();
            awb = XelSyncAwb::createInstance();
            // Both initialisations run before either result is tested, so the error message can
            // give both codes.
            const uint32_t rc_ae = ae->SyncAeInit(&in.ae), rc_awb = awb->SyncAwbInit(in.awb_record());
            if (rc_ae != S_SYNC_OK || rc_awb != S_SYNC_OK) {
                char b[160];
                std::snprintf(b, sizeof b, "%s: the library refused the initialisation records (AE 0x%08X, AWB 0x%08X)",
                              path.c_str(), rc_ae, rc_awb);
                err = b;
                return done(false);
            }
            continue;
        }
        if (item != CaptureReader::Item::Frame) continue;
        CapturedFrame& fr = reader.frame();
        // Without tuning files the frame goes in exactly as recorded, u4SyncGain included, which
        // is how side A is replayed. With them, the frame is adjusted before the Main calls; the
        // first frame gets a null pointer because no output precedes it.
        if (!setup.tunings.empty()) retune_frame(setup.tunings, out.frames.empty() ? nullptr : &prev, fr);
        ReplayedFrame f;
        f.index = fr.index;
        ae->SyncAeMain(&fr.ae_in, &f.ae);
        awb->SyncAwbMain(fr.awb_record(), &f.awb);
        // The path is read here, while the instances still hold this frame's state.
        f.path = path_of(ae, awb, f.ae, fr);
        // The recorded outputs are copied whether or not they exist; has_recorded tells a_ae and
        // a_awb whether they may be used.
        f.has_recorded = fr.has_outputs;
        f.rec_ae = fr.ae_out;
        f.rec_awb = fr.awb_out;
        // This replay's new output is carried forward, not the recorded one, so a tuning's effect
        // on the gain accumulates from frame to frame.
        prev = f.ae;
        out.frames.push_back(f);
    }
    return done(true);
}

// Pairs the frames by position, not by their index field, and stops at the shorter run. The
// result's entry i therefore matches a.frames[i] and b.frames[i], which write_what_if_report
// relies on when it indexes all three.
std::vector<WhatIfFrame> what_if_frames(const ReplayRun& a, const ReplayRun& b) {
    std::vector<WhatIfFrame> v;
    const size_t n = std::min(a.frames.size(), b.frames.size());
    for (size_t i = 0; i < n; ++i) {
        const ReplayedFrame& fa = a.frames[i];
        const ReplayedFrame& fb = b.frames[i];
        WhatIfFrame w;
        w.index = fb.index;
        // Compares whole output structs, so a frame can count as changed while its EV and
        // white-balance changes are all 0: another output field differed.
        w.changed = std::memcmp(&a_ae(fa), &fb.ae, sizeof fb.ae) != 0 ||
                    std::memcmp(&a_awb(fa), &fb.awb, sizeof fb.awb) != 0;
        // Both paths come from replays, even where A's outputs are the recorded ones, because
        // path_of reads live instances.
        w.path_changed = !(fa.path == fb.path);
        const double ga = total_gain(a_ae(fa).sub_ch), gb = total_gain(fb.ae.sub_ch);
        // Doubling the exposure at equal gains gives log2(2) = +1 EV, halving it gives -1. A zero
        // product on either side has no logarithm and yields 0, which looks the same as no change.
        w.sub_ev = ga > 0 && gb > 0 ? std::log2(gb / ga) : 0;
        const int32_t ca[3] = {a_awb(fa).rSubAwbGain.i4R, a_awb(fa).rSubAwbGain.i4G, a_awb(fa).rSubAwbGain.i4B};
        const int32_t cb[3] = {fb.awb.rSubAwbGain.i4R, fb.awb.rSubAwbGain.i4G, fb.awb.rSubAwbGain.i4B};
        // From 512 to 520 is 100 * (520 / 512 - 1) = 1.5625 %. The cast keeps the division from
        // being an integer one, and a zero gain on side A yields 0 instead of a division by zero.
        for (int k = 0; k < 3; ++k) w.wb_pct[k] = ca[k] != 0 ? 100.0 * (static_cast<double>(cb[k]) / ca[k] - 1) : 0;
        v.push_back(w);
    }
    return v;
}

WhatIfSummary what_if_summary(const std::string& capture, const std::vector<WhatIfFrame>& f) {
    WhatIfSummary s;
    s.capture = capture;
    s.frames = static_cast<int>(f.size());
    std::vector<double> d[4];
    for (const WhatIfFrame& w : f) {
        s.frames_changed += w.changed;
        s.frames_path_changed += w.path_changed;
        // Magnitudes are collected so that changes up and down do not cancel out. Unchanged frames
        // count too, as zeros: with 5 of 100 frames changed, median and p90 are both 0 although
        // frames_changed is 5.
        d[0].push_back(std::fabs(w.sub_ev));
        for (int k = 0; k < 3; ++k) d[k + 1].push_back(std::fabs(w.wb_pct[k]));
    }
    for (int k = 0; k < 4; ++k) {
        s.median[k] = percentile(d[k], 0.5);
        s.p90[k] = percentile(d[k], 0.9);
    }
    return s;
}

// Builds the CSV, JSON, chart and page in memory from one set of differences, then writes them, so
// the four files agree with each other.
std::string write_what_if_report(const std::string& dir, const ReplayRun& a, const ReplayRun& b,
                                 const std::vector<TuningFile>& tunings) {
    const std::vector<WhatIfFrame> wf = what_if_frames(a, b);
    const WhatIfSummary s = what_if_summary(b.capture, wf);
    // Only the wording of the report depends on this test of the first frame; the values
    // themselves are chosen per frame by a_ae and a_awb.
    const bool recorded = !a.frames.empty() && a.frames[0].has_recorded;
    // frames.csv
    std::string csv =
        "frame,changed,path_changed,a_sub_exp,a_sub_afe,a_sub_isp,b_sub_exp,b_sub_afe,b_sub_isp,sub_exposure_ev,"
        "a_sub_wb_r,a_sub_wb_g,a_sub_wb_b,b_sub_wb_r,b_sub_wb_g,b_sub_wb_b,sub_wb_r_percent,sub_wb_g_percent,"
        "sub_wb_b_percent,a_path,b_path\n";
    for (size_t i = 0; i < wf.size(); ++i) {
        const SYNC_AE_OUTPUT_STRUCT& ea = a_ae(a.frames[i]);
        const SYNC_AWB_OUTPUT_INFO_STRUCT& wa = a_awb(a.frames[i]);
        const ReplayedFrame& fb = b.frames[i];
        const strEvSetting& sa = ea.sub_ch.rResult.rEvSetting;
        const strEvSetting& sb = fb.ae.sub_ch.rResult.rEvSetting;
        char row[600];
        // Fills the first 19 of the 21 columns and ends with a comma; the two path texts follow as
        // strings, outside the fixed buffer. A new column must be added to the header, the format
        // and the arguments at the same position.
        std::snprintf(row, sizeof row, "%u,%d,%d,%u,%u,%u,%u,%u,%u,%.6f,%d,%d,%d,%d,%d,%d,%.4f,%.4f,%.4f,", wf[i].index,
                      wf[i].changed ? 1 : 0, wf[i].path_changed ? 1 : 0, sa.u4Eposuretime, sa.u4AfeGain, sa.u4IspGain,
                      sb.u4Eposuretime, sb.u4AfeGain, sb.u4IspGain, wf[i].sub_ev, wa.rSubAwbGain.i4R,
                      wa.rSubAwbGain.i4G, wa.rSubAwbGain.i4B, fb.awb.rSubAwbGain.i4R, fb.awb.rSubAwbGain.i4G,
                      fb.awb.rSubAwbGain.i4B, wf[i].wb_pct[0], wf[i].wb_pct[1], wf[i].wb_pct[2]);
        csv += row + csv_quote(a.frames[i].path.text()) + "," + csv_quote(fb.path.text()) + "\n";
    }
    // summary.json
    ojson j;
    j["tool"] = "vyr3a-replay";
    j["version"] = VYR3A_VERSION_STRING;
    j["capture"] = b.capture;
    j["a"] = recorded ? "the capture's recorded outputs" : "the capture replayed under its own tuning";
    j["tuning_files"] = tuning_files_json(tunings);
    j["properties"] = property_sources_json(b.properties);
    j["tuning_changed"] = b.changed;
    j["summary"] = summary_numbers(s);
    j["tuning"] = b.tuning;
    // Four plain strings make a JSON array, unlike the lists of pairs in summary_numbers, which
    // make objects.
    j["files"] = {"index.html", "summary.json", "frames.csv", "chart.svg"};
    // chart.svg
    Chart c;
    c.title = "What-if replay of " + b.capture + ": B against A per frame";
    c.frames = static_cast<int>(wf.size());
    ChartPanel ev{"second camera's exposure x gains, B - A", "EV", false, {}};
    ChartSeries sev{"dEV", "#1f77b4", {}};
    ChartPanel wbp{"second camera's white balance, B against A", "%", false, {}};
    ChartSeries wr{"R", "#d62728", {}}, wg{"G", "#2ca02c", {}}, wbb{"B", "#1f3fbf", {}};
    for (const WhatIfFrame& w : wf) {
        sev.y.push_back(w.sub_ev);
        wr.y.push_back(w.wb_pct[0]);
        wg.y.push_back(w.wb_pct[1]);
        wbb.y.push_back(w.wb_pct[2]);
    }
    // The braces copy the series, so the points have to be in before this line, and the panels
    // must be complete before they are copied into the chart.
    ev.series = {sev};
    wbp.series = {wr, wg, wbb};
    c.panels = {ev, wbp};
    // Turns runs of path-changed frames into shaded ranges. A run opens only where the frame
    // before it had no change, so each run is added once. The end is exclusive: changes at
    // positions 3, 4 and 5 give {3, 6}. These are positions in wf, not frame indices.
    for (size_t i = 0; i < wf.size(); ++i)
        if (wf[i].path_changed && (i == 0 || !wf[i - 1].path_changed)) {
            size_t e = i;
            while (e < wf.size() && wf[e].path_changed) ++e;
            c.shaded.push_back({static_cast<int>(i), static_cast<int>(e)});
        }
    c.shaded_legend = "frames where the library took another path";
    // index.html
    HtmlPage p;
    p.title = "vyr3a-replay what-if: " + b.capture;
    p.paragraphs.push_back(
        "A: " +
        std::string(recorded ? "the outputs recorded in the capture" : "the capture replayed under its own tuning") +
        ". B: the recorded frames replayed under the tuning below, open loop: every input as recorded, except each "
        "camera's u4SyncGain, which comes from B's previous output as a HAL feeds it back. Changes are B against A: "
        "the second camera's exposure time x AFE x ISP gain in EV, each white-balance gain channel in %.");
    HtmlTable sum{"Summary", {"measure", "value"}, {}};
    sum.rows.push_back({"frames", std::to_string(s.frames)});
    sum.rows.push_back({"frames changed (any output byte)", std::to_string(s.frames_changed)});
    sum.rows.push_back({"frames where the library took another path", std::to_string(s.frames_path_changed)});
    // Same order as kChange, because the loop below pairs what[k] with median[k] and p90[k].
    const char* what[4] = {"|change| of the second camera's exposure x gains, EV", "|change| of the red gain, %",
                           "|change| of the green gain, %", "|change| of the blue gain, %"};
    for (int k = 0; k < 4; ++k) {
        sum.rows.push_back({std::string(what[k]) + ", median", num(s.median[k], k == 0 ? "%.4f" : "%.3f")});
        sum.rows.push_back({std::string(what[k]) + ", p90", num(s.p90[k], k == 0 ? "%.4f" : "%.3f")});
    }
    HtmlTable paths{"Frames where the library took another path", {"frame", "A", "B"}, {}};
    for (size_t i = 0; i < wf.size(); ++i)
        if (wf[i].path_changed)
            paths.rows.push_back({std::to_string(wf[i].index), a.frames[i].path.text(), b.frames[i].path.text()});
    // A placeholder row shows that the list is empty; the tables below do the same, with as many
    // cells as they have columns.
    if (paths.rows.empty()) paths.rows.push_back({"none", "", ""});
    constexpr int kShown = 40;
    // The smaller number goes into the title: 12 changed frames read "the first 12 of the 12", 100
    // read "the first 40 of the 100".
    HtmlTable frames{"Per frame: the first " + std::to_string(std::min(kShown, s.frames_changed)) + " of the " +
                         std::to_string(s.frames_changed) + " changed frames (every frame is in frames.csv)",
                     {"frame", "A sub exp / afe / isp", "B sub exp / afe / isp", "dEV", "A sub WB", "B sub WB", "dR %",
                      "dG %", "dB %"},
                     {}};
    for (size_t i = 0; i < wf.size(); ++i) {
        if (!wf[i].changed) continue;
        // Tested after unchanged frames are skipped, so the limit counts rows shown and not frames
        // passed.
        if (static_cast<int>(frames.rows.size()) == kShown) break;
        const strEvSetting& sa = a_ae(a.frames[i]).sub_ch.rResult.rEvSetting;
        const strEvSetting& sb = b.frames[i].ae.sub_ch.rResult.rEvSetting;
        const AWB_GAIN_T& ga = a_awb(a.frames[i]).rSubAwbGain;
        const AWB_GAIN_T& gb = b.frames[i].awb.rSubAwbGain;
        auto ev3 = [](const strEvSetting& e) {
            return std::to_string(e.u4Eposuretime) + " / " + std::to_string(e.u4AfeGain) + " / " +
                   std::to_string(e.u4IspGain);
        };
        auto wb3 = [](const AWB_GAIN_T& g) {
            return std::to_string(g.i4R) + " / " + std::to_string(g.i4G) + " / " + std::to_string(g.i4B);
        };
        frames.rows.push_back({std::to_string(wf[i].index), ev3(sa), ev3(sb), num(wf[i].sub_ev, "%.4f"), wb3(ga),
                               wb3(gb), num(wf[i].wb_pct[0], "%.2f"), num(wf[i].wb_pct[1], "%.2f"),
                               num(wf[i].wb_pct[2], "%.2f")});
    }
    if (frames.rows.empty()) frames.rows.push_back({"none", "", "", "", "", "", "", "", ""});
    HtmlTable props{"Properties (B)", {"property", "value", "source"}, {}};
    for (const PropertySource& ps : b.properties) props.rows.push_back({ps.name, ps.value, ps.source});
    if (props.rows.empty()) props.rows.push_back({"none", "", ""});
    p.tables = {sum, tuning_table(tunings, b.changed, "the capture's own"), props, paths, frames};
    p.chart = "chart.svg";
    p.files = {{"frames.csv", "per frame: A, B and the changes"},
               {"summary.json", "the summary, the tuning and its sources"},
               {"chart.svg", "the chart"},
               {"index.html", "this page"}};
    std::string why;
    // The first failure ends the writing and is returned. The page goes last, so it is not written
    // when a file it links to could not be.
    if (!(why = write_report_file(dir, "frames.csv", csv)).empty()) return why;
    if (!(why = write_report_file(dir, "summary.json", json_text(j))).empty()) return why;
    if (!(why = write_report_file(dir, "chart.svg", chart_svg(c))).empty()) return why;
    return write_report_file(dir, "index.html", html_page(p));
}

// rows, frames and links are parallel: entry i of each belongs to the same capture, so all three
// must have the same length.
std::string write_batch_report(const std::string& dir, const std::vector<WhatIfSummary>& rows,
                               const std::vector<std::vector<WhatIfFrame>>& frames,
                               const std::vector<std::string>& links, const std::vector<TuningFile>& tunings) {
    // The chart: each capture's changes over its frames, one trace per capture.
    static const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e",
                                     "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
    Chart c;
    c.title = "What-if replay: B against A per frame, one trace per capture";
    ChartPanel ev{"second camera's exposure x gains, B - A", "EV", false, {}};
    ChartPanel wb{"second camera's white balance, largest channel change", "%", false, {}};
    for (size_t i = 0; i < frames.size(); ++i) {
        // The x axis spans the longest capture; shorter ones simply have fewer points.
        c.frames = std::max(c.frames, static_cast<int>(frames[i].size()));
        // The ten colours repeat, so an eleventh capture is drawn in the first one's colour. A
        // capture has the same colour in both panels.
        ChartSeries e{rows[i].capture, kColours[i % 10], {}}, w{rows[i].capture, kColours[i % 10], {}};
        for (const WhatIfFrame& f : frames[i]) {
            e.y.push_back(f.sub_ev);
            double m = 0;
            // Keeps the sign of the channel that moved furthest: changes of 1.5, -4 and 2 give -4.
            // On equal magnitudes the earlier channel stays.
            for (double x : f.wb_pct) m = std::fabs(x) > std::fabs(m) ? x : m;
            w.y.push_back(m);
        }
        ev.series.push_back(e);
        wb.series.push_back(w);
    }
    c.panels = {ev, wb};
    std::string csv = "capture,report,frames,frames_changed,frames_path_changed";
    // Adds a median and a p90 column per measure, in the order in which the row loop below writes
    // them.
    for (const char* k : kChange) csv += std::string(",") + k + "_median," + k + "_p90";
    csv += "\n";
    ojson j;
    j["tool"] = "vyr3a-replay";
    j["version"] = VYR3A_VERSION_STRING;
    j["tuning_files"] = tuning_files_json(tunings);
    ojson caps = ojson::array();
    HtmlPage p;
    p.title = "vyr3a-replay what-if: " + std::to_string(rows.size()) + " captures";
    // The lambda is called on the spot to join the tuning paths with commas inside the sentence.
    p.paragraphs.push_back("Each capture's recorded frames replayed under the tuning files (" + [&] {
        std::string s;
        for (const TuningFile& t : tunings) s += (s.empty() ? "" : ", ") + t.path;
        return s;
    }() + "), open loop, against the recorded outputs. Each capture's report has its page.");
    HtmlTable t{"One row per capture", summary_header(), {}};
    for (size_t i = 0; i < rows.size(); ++i) {
        const WhatIfSummary& s = rows[i];
        t.rows.push_back(summary_row(s));
        std::string line = csv_quote(s.capture) + "," + csv_quote(links[i]) + "," + std::to_string(s.frames) + "," +
                           std::to_string(s.frames_changed) + "," + std::to_string(s.frames_path_changed);
        // Six decimals here against three or four in the page's table, so the CSV keeps small
        // changes that the page rounds away.
        for (int k = 0; k < 4; ++k) line += "," + num(s.median[k], "%.6f") + "," + num(s.p90[k], "%.6f");
        csv += line + "\n";
        // This c hides the Chart c of the function for the length of the loop body; the chart is
        // used again when chart.svg is written.
        ojson c = summary_numbers(s);
        c["capture"] = s.capture;
        c["report"] = links[i];
        caps.push_back(c);
        p.files.push_back({links[i], "the report of " + s.capture});
    }
    j["captures"] = caps;
    p.tables = {t};
    p.chart = "chart.svg";
    p.files.push_back({"batch.csv", "the table above"});
    p.files.push_back({"chart.svg", "the chart"});
    p.files.push_back({"summary.json", "the table and the tuning files"});
    std::string why;
    if (!(why = write_report_file(dir, "batch.csv", csv)).empty()) return why;
    if (!(why = write_report_file(dir, "chart.svg", chart_svg(c))).empty()) return why;
    if (!(why = write_report_file(dir, "summary.json", json_text(j))).empty()) return why;
    return write_report_file(dir, "index.html", html_page(p));
}

// Handles one capture at a time: both replays, the report, then the printed line. The first
// failure ends the run, leaving the reports already written in place and the batch page unwritten.
int run_what_if(const std::string& tool, const std::vector<std::string>& captures, const ReplaySetup& setup,
                const std::string& dir) {
    std::vector<WhatIfSummary> rows;
    std::vector<std::vector<WhatIfFrame>> per_frame;
    std::vector<std::string> links;
    const bool batch = captures.size() > 1;
    std::vector<std::string> used;
    for (const std::string& cap : captures) {
        ReplayRun a, b;
        std::string err;
        // A default setup has no tuning files and no --prop values and keeps the capture's
        // properties. A's replay is finished, with its instances destroyed, before B's begins.
        ReplaySetup own;  // A: the capture's own tuning and properties
        if (!replay_capture(cap, own, a, err) || !replay_capture(cap, setup, b, err))
            return std::fprintf(stderr, "%s: %s\n", tool.c_str(), err.c_str()), kExitFailure;
        // Under keep_env the capture's properties were not used at all, so there is nothing to
        // warn about. Only B's list is printed, which keeps each switch from being reported twice.
        if (!setup.keep_env)
            for (const std::string& sw : b.dumps_left_off)
                fail_line(tool, cap + ": capture property " + sw,
                          "warning: not applied (a what-if replay writes a report, not the library's dumps)");
        std::string sub = dir;
        if (batch) {
            // DIR/<capture's name without .cap>, numbered when two captures share a name.
            std::string name = cap.substr(cap.rfind('/') == std::string::npos ? 0 : cap.rfind('/') + 1);
            // night.cap becomes night. A file named just ".cap" keeps its name, since cutting it
            // would leave nothing.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cap") == 0) name.resize(name.size() - 4);
            // "." would put the capture's report on top of the batch page in DIR, and ".." would
            // put it outside DIR.
            if (name.empty() || name == "." || name == "..") name = "capture";
            std::string unique = name;
            // Two captures named night.cap get night and night_2. Each candidate is checked
            // against all names used so far, so a capture really called night_2 is not overwritten
            // either.
            for (int n = 2; std::find(used.begin(), used.end(), unique) != used.end(); ++n)
                unique = name + "_" + std::to_string(n);
            used.push_back(unique);
            sub = dir + "/" + unique;
            const std::string why = ensure_directory(sub);
            if (!why.empty()) return fail_line(tool, sub, why), kExitFailure;
            links.push_back(unique + "/index.html");
        }
        const std::string why = write_what_if_report(sub, a, b, setup.tunings);
        // Splits "FILE : why" at the three-character separator. The report writers must keep that
        // form in every error they return, as this line does not test for a missing separator.
        if (!why.empty()) return fail_line(tool, why.substr(0, why.find(" : ")), why.substr(why.find(" : ") + 3)), 1;
        // Only the differences and the summary outlive this pass; the two full replays are freed
        // at its end, which keeps memory down over a large batch.
        per_frame.push_back(what_if_frames(a, b));
        rows.push_back(what_if_summary(cap, per_frame.back()));
        const WhatIfSummary& s = rows.back();
        std::printf(
            "%s: %d of %d frames changed, %d took another path; |dEV| median %.4f p90 %.4f; |dWB| %% median "
            "R %.3f G %.3f B %.3f\n",
            cap.c_str(), s.frames_changed, s.frames, s.frames_path_changed, s.median[0], s.p90[0], s.median[1],
            s.median[2], s.median[3]);
    }
    if (batch) {
        // Comes after the loop so that each page it links to has already been written.
        const std::string why = write_batch_report(dir, rows, per_frame, links, setup.tunings);
        if (!why.empty()) return fail_line(tool, why.substr(0, why.find(" : ")), why.substr(why.find(" : ") + 3)), 1;
    }
    std::printf("Report: %s/index.html\n", dir.c_str());
    // Flushed first, so that a failure hidden by buffering, such as a full disk, has come up
    // before stdout_written decides the exit status.
    std::fflush(stdout);
    return stdout_written(tool) ? kExitOk : kExitFailure;
}

}  // namespace vyr3a_tools
