// Simulator report page.
#include "sim_page.h"

#include <cmath>
#include <cstdio>

#include "criteria_report.h"
#include "html_page.h"
#include "picture.h"

namespace vyr3a_tools {

namespace {

// Turns a finished simulation result into the text of an HTML page and writes the PNG pictures
// that the page links to. sim_index_html fills an HtmlPage in reading order and passes it to
// html_page; the helpers before it read the result and return tables, marks or short texts without
// changing it. The page and write_views both take picture paths from view_file, so links and files
// agree. The run must have been summarised first, because the medians, convergence counts and
// settled-frame count shown here are filled in by that step.
std::string num(double v, const char* f) {
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
}

// Both arguments are sizes of a mismatch, so smaller is better. With sync 0.05 and free 0.20, r is
// 4 and the text is "4.0x closer with sync"; swapped, r is 0.25 and its inverse gives "4.0x worse
// with sync".
std::string verdict(double sync, double free) {
    if (sync <= 0 && free <= 0) return "equal";
    // Returns before free / sync is computed, so an exact match never divides by zero.
    if (sync <= 0) return "sync exact";
    double r = free / sync;
    return r >= 1 ? num(r, "%.1fx closer with sync") : num(1 / r, "%.1fx worse with sync");
}

// The verdicts of the criteria at each settled light step's last frame, with sync and free.
HtmlTable criteria_table(const SimResult& res) {
    HtmlTable t{"Match criteria at the last frame of each settled light step (margin = limit - value)",
                {"light", "criterion", "test", "limit", "with sync", "free-running"},
                {}};
    for (const SimResult::StepEnd& s : res.step_ends) {
        // A frame number can serve as an index because the simulator appends one entry per frame,
        // in order from 0.
        const FrameMetrics& f = res.frames[static_cast<size_t>(s.frame)];
        for (int k = 0; k < kCriterionCount; ++k) {
            // Criteria that don't apply to this run are left out altogether, so each step
            // contributes the same set of rows.
            if (!res.criteria.applies[k]) continue;
            const Verdict& v = f.sync.verdicts.v[k];
            t.rows.push_back({"step " + std::to_string(s.step), criterion_name(k), criterion_test(k),
                              num(v.limit, "%.2f"), verdict_cell(v), verdict_cell(f.free.verdicts.v[k])});
        }
    }
    return t;
}

// The second camera's start: the mismatch on its first frame and the frames until every
// criterion holds for kConvergeRun frames in a row.
HtmlTable start_table(const SimResult& res) {
    HtmlTable t{"The second camera from frame " + std::to_string(res.sub_start),
                {"measure", "with sync", "free-running"},
                {}};
    // The count is the offset, from the second camera's start, of the first frame in the passing
    // run. 0 means it passed from its first frame, and the summary leaves -1 when no run was long
    // enough.
    auto frames = [](int n) { return n < 0 ? std::string("never") : std::to_string(n); };
    t.rows.push_back({"frames until every criterion holds " + std::to_string(kConvergeRun) + " frames in a row",
                      frames(res.converge_frames[0]), frames(res.converge_frames[1])});
    if (res.sub_start < static_cast<int>(res.frames.size())) {
        const FrameMetrics& f = res.frames[static_cast<size_t>(res.sub_start)];
        // Signed here, unlike the summary table: the value is log2 of second over main, so a
        // second camera twice as bright reads +1.000 and one half as bright reads -1.000.
        t.rows.push_back({"brightness mismatch on its first frame, EV", num(f.sync.brightness_ev, "%+.3f"),
                          num(f.free.brightness_ev, "%+.3f")});
        if (res.colour)
            t.rows.push_back({"colour difference on its first frame, %", num(f.sync.colour_diff, "%.2f"),
                              num(f.free.colour_diff, "%.2f")});
        for (int k = 0; k < kCriterionCount; ++k)
            if (res.criteria.applies[k])
                t.rows.push_back({std::string(criterion_name(k)) + " on its first frame",
                                  verdict_cell(f.sync.verdicts.v[k]), verdict_cell(f.free.verdicts.v[k])});
    }
    // In these two-element arrays 0 is the sync world and 1 the free one, the reverse of the order
    // in Simulation's own worlds array. A reversal is counted when a camera's exposure changes
    // direction within one light step.
    t.rows.push_back(
        {"exposure changes while both run (reversals)",
         std::to_string(res.exposure_changes[0]) + " (" + std::to_string(res.exposure_reversals[0]) + ")",
         std::to_string(res.exposure_changes[1]) + " (" + std::to_string(res.exposure_reversals[1]) + ")"});
    return t;
}

// The patch to mark in one world's row of a step picture: the worst patch of the first failing
// criterion, else of the one nearest its limit (smallest margin over limit).
HtmlMark worst_mark(const Verdicts& vs, const ChartLayout& layout, const char* world) {
    int pick = -1;
    double best = 0;
    for (int k = 0; k < kCriterionCount; ++k) {
        const Verdict& v = vs.v[k];
        // A criterion without a worst patch has nothing to box, and its negative index must not
        // reach layout.rect.
        if (!v.applies || v.worst < 0) continue;
        // The lowest score wins. A pass scores margin over limit, so margin 2 under limit 10 gives
        // 0.2. A failure scores near -1e9, below realistic passing scores, and adding k makes the
        // earliest failing criterion the lowest.
        const double rel = v.pass ? (v.limit > 0 ? v.margin / v.limit : 0) : -1e9 + k;
        if (pick < 0 || rel < best) pick = k, best = rel;
    }
    HtmlMark m;
    // With no candidate the mark goes back untouched, and the caller skips marks that have no
    // width.
    if (pick < 0) return m;
    const Verdict& v = vs.v[pick];
    const PixelRect& r = layout.rect[v.worst];
    // x1 and y1 are exclusive, so plain differences give the size. The position is relative to a
    // single camera view; the caller shifts it to that view's place in the step picture.
    m.x = r.x0, m.y = r.y0, m.w = r.x1 - r.x0, m.h = r.y1 - r.y0;
    m.fail = !v.pass;
    m.label = std::string(world) + ": " + criterion_name(pick) + " " + (v.pass ? "pass" : "FAIL") + ", worst patch " +
              patch_name(v.worst);
    return m;
}

}  // namespace

HtmlTable tuning_table(const std::vector<TuningFile>& files, const std::vector<std::string>& changed,
                       const std::string& own) {
    std::string from;
    for (const TuningFile& t : files) from += (from.empty() ? "" : ", ") + t.path;
    HtmlTable t{"Tuning: the keys that differ from " + own +
                    (from.empty() ? std::string(" (no tuning file)") : " (tuning files " + from + ")"),
                {"key", "value"},
                {}};
    for (const std::string& c : changed) {
        // Entries arrive as "key: value" and are split at the first separator, so a value may
        // itself contain ": ". Without a separator, substr takes the whole entry as the key and
        // the value stays empty.
        const size_t colon = c.find(": ");
        t.rows.push_back({c.substr(0, colon), colon == std::string::npos ? "" : c.substr(colon + 2)});
    }
    if (changed.empty()) t.rows.push_back({"none", "the library was handed " + own + " tuning"});
    return t;
}

std::string sim_index_html(const ReportInput& in) {
    const SimConfig& cfg = in.cfg;
    const SimResult& res = in.res;
    HtmlPage p;
    p.title = "vyr3a-sim: rig " + cfg.rig + ", scene " + cfg.scene;
    p.paragraphs.push_back(std::to_string(cfg.frames) + " frames at " + num(cfg.fps, "%g") +
                           " fps. Each frame both cameras see the scene; in one world the library's settings are "
                           "applied, in the other each camera runs free. The figures count the " +
                           std::to_string(res.settled_frames) + " frames after each light step has settled.");
    HtmlTable sum{"How closely the two cameras agree", {"measure", "with sync", "free-running", "verdict"}, {}};
    // These statistics cover absolute mismatches of settled frames only. If no frame settled they
    // are all 0, and the verdict reads "equal".
    sum.rows.push_back({"brightness mismatch |EV|, median", num(res.brightness_sync.median, "%.3f"),
                        num(res.brightness_free.median, "%.3f"),
                        verdict(res.brightness_sync.median, res.brightness_free.median)});
    sum.rows.push_back({"brightness mismatch |EV|, p90", num(res.brightness_sync.p90, "%.3f"),
                        num(res.brightness_free.p90, "%.3f"),
                        verdict(res.brightness_sync.p90, res.brightness_free.p90)});
    // For a mono second camera the simulator stores a colour difference of 0, which would look
    // like a perfect match if it were printed.
    if (res.colour) {
        sum.rows.push_back({"colour difference %, median", num(res.colour_sync.median, "%.2f"),
                            num(res.colour_free.median, "%.2f"),
                            verdict(res.colour_sync.median, res.colour_free.median)});
        sum.rows.push_back({"colour difference %, p90", num(res.colour_sync.p90, "%.2f"),
                            num(res.colour_free.p90, "%.2f"), verdict(res.colour_sync.p90, res.colour_free.p90)});
    } else {
        sum.rows.push_back({"colour difference", "-", "-", "not measured (the second camera is mono)"});
    }
    HtmlTable set{"Settings", {"setting", "value"}, {}};
    // sub_stop is exclusive and negative means no stop, so a start of 30 and a stop of 90 shows as
    // "30 to 89".
    set.rows = {
        {"rig", cfg.rig},
        {"scene", cfg.scene},
        {"AE sync mode", std::to_string(cfg.ae_mode)},
        {"AE sync policy", std::to_string(cfg.ae_policy)},
        {"AWB sync method", std::to_string(cfg.awb_method)},
        {"latency (exposure, gain, ISP), frames",
         std::to_string(cfg.latency[0]) + "," + std::to_string(cfg.latency[1]) + "," + std::to_string(cfg.latency[2])},
        {"second camera's frames", std::to_string(cfg.sub_start) + " to " +
                                       (cfg.sub_stop < 0 ? std::string("the end") : std::to_string(cfg.sub_stop - 1))},
        {"seed", std::to_string(cfg.seed)}};
    for (const PropertySource& ps : cfg.property_sources)
        set.rows.push_back({ps.name, ps.value + " (" + ps.source + ")"});
    // Tables appear in the order they are added. The settings table is already built but held back
    // so that the criteria tables can follow the summary.
    p.tables = {sum};
    if (res.criteria.any()) {
        char b[300];
        // The fixed wording, the limits and the note share 299 characters, and snprintf cuts
        // whatever goes beyond that.
        std::snprintf(b, sizeof b,
                      "Match criteria of the camera compatibility test suite, on the two cameras' views of the "
                      "part both see (patches.csv; the boxes on the pictures are the worst patches). Lens-switch "
                      "luminance limits of the %s pair: rel_tol %.2f, abs_tol %.0f.%s%s",
                      res.criteria.switch_pair.c_str(), res.criteria.switch_rel, res.criteria.switch_abs,
                      res.criteria.note.empty() ? "" : " ", res.criteria.note.c_str());
        p.paragraphs.push_back(b);
        p.tables.push_back(criteria_table(res));
        p.tables.push_back(start_table(res));
    } else {
        p.paragraphs.push_back("Match criteria: none (" + res.criteria.note + ").");
    }
    p.tables.push_back(set);
    p.tables.push_back(tuning_table(cfg.tunings, in.res.tuning_changed, "the rig's own"));
    p.chart = "chart.svg";
    p.pictures_heading = "The two cameras' shared view after each light step";
    if (!res.views.empty()) {
        p.pictures_notes.push_back(
            "At the last frame of each light step, once both cameras have settled: what each camera rendered of "
            "the part of the scene both see, with its exposure and white balance applied. Top row: with the "
            "library's settings; bottom row: each camera free-running. Left: main camera; right: second camera.");
        if (cfg.scene_sub)
            p.pictures_notes.push_back(
                "A stereo pair: each camera sees its own picture, so the two views differ by "
                "the cameras' parallax; brightness and colour are what to compare.");
    } else {
        p.pictures_notes.push_back("No light step settled in this run (too few frames), so there are no pictures.");
    }
    for (const StepView& v : res.views) {
        char b[300];
        // bv is in tenths, so 70 prints as 7.0. n holds the length written so far, which is where
        // the next parts of the caption are appended.
        int n = std::snprintf(b, sizeof b, "Light %d: BV %.1f, %.0f K, frame %d.", v.step, v.bv / 10.0, v.cct, v.frame);
        if (v.frame >= 0 && v.frame < static_cast<int>(res.frames.size()) && n > 0) {
            const FrameMetrics& f = res.frames[static_cast<size_t>(v.frame)];
            // Absolute values, to match the summary table rather than the signed figures of the
            // start table.
            n += std::snprintf(b + n, sizeof b - static_cast<size_t>(n),
                               " Brightness mismatch %.3f EV with sync, %.3f EV free", std::fabs(f.sync.brightness_ev),
                               std::fabs(f.free.brightness_ev));
            if (res.colour && n > 0)
                std::snprintf(b + n, sizeof b - static_cast<size_t>(n),
                              "; colour difference %.2f %% with sync, %.2f %% free", f.sync.colour_diff,
                              f.free.colour_diff);
        }
        HtmlPicture pic{view_file(v), b, StepView::kWidth * 4 / 5, StepView::kWidth, StepView::kHeight, {}};
        if (res.criteria.any() && v.frame >= 0 && v.frame < static_cast<int>(res.frames.size())) {
            const FrameMetrics& f = res.frames[static_cast<size_t>(v.frame)];
            // Row 0 is the sync world because capture_views draws the library's settings on top;
            // the two must keep the same order.
            for (int row = 0; row < 2; ++row) {
                HtmlMark m = worst_mark(row == 0 ? f.sync.verdicts : f.free.verdicts, res.layout,
                                        row == 0 ? "with sync" : "free-running");
                if (m.w <= 0) continue;
                // Both cameras' views share one patch layout, so the same box is drawn in the left
                // and right view, letting the reader compare the patch.
                for (int c = 0; c < 2; ++c) {
                    HtmlMark mc = m;
                    // Repeats the placement used in capture_views: the left view starts at kGap,
                    // the right one at 2 * kGap + kViewW. Changing the picture's layout means
                    // changing both places.
                    mc.x += StepView::kGap + c * (StepView::kViewW + StepView::kGap);
                    mc.y += StepView::kGap + row * (StepView::kViewH + StepView::kGap);
                    pic.marks.push_back(mc);
                }
            }
        }
        p.pictures.push_back(pic);
    }
    static const std::pair<const char*, const char*> kWhat[] = {
        {"frames.csv", "per-frame settings and measurements (tools/REPORT_FORMAT.md)"},
        {"patches.csv", "per frame, the match criteria's regions of both cameras' views"},
        {"summary.json", "the figures above, the settings and this list of files"},
        {"chart.svg", "the chart"},
        {"outputs.txt", "the library's outputs each frame"},
        {"index.html", "this page"},
        {"sync.log", "the library's log"}};
    // listed_files decides what appears; kWhat only supplies descriptions, and a name found in
    // neither place is listed with an empty one.
    for (const std::string& f : listed_files(in)) {
        // rfind with position 0 tests only the start of the name, which makes it a prefix check.
        std::string what = f.rfind("views/", 0) == 0 ? "the shared view after a light step" : "";
        for (const auto& w : kWhat)
            if (f == w.first) what = w.second;
        p.files.push_back({f, what});
    }
    return html_page(p);
}

std::string view_file(const StepView& v) { return "views/step_" + std::to_string(v.step) + ".png"; }

// Creates no directory when there are no pictures. It stops at the first failure with the path and
// reason in err, and pictures already written are not removed here.
bool write_views(const OutputDir& dir, const SimResult& res, std::string& err) {
    if (res.views.empty()) return true;
    OutputDir views;
    std::string why;
    if (!dir.sub("views", views, why)) {
        err = dir.path() + "/views : " + why;
        return false;
    }
    for (const StepView& v : res.views) {
        // The views directory is already open, so the name must lose that prefix. The 6 is tied to
        // the prefix that view_file builds.
        const std::string name = view_file(v).substr(6);  // after "views/"
        if (!write_png_rgb(views, name, StepView::kWidth, StepView::kHeight, v.rgb, why)) {
            err = views.path() + "/" + name + " : " + why;
            return false;
        }
    }
    return true;
}

}  // namespace vyr3a_tools
