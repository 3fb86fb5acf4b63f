// The match criteria's report files and summaries.
#include "criteria_report.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace vyr3a_tools {

namespace {

// Turns the verdicts and patch measurements of a finished SimResult into CSV, JSON and text
// without judging anything again. world_of maps a world index to its half of a frame, and the name
// tables here follow the same indices, so their order must change together. steps_passed supplies
// the pass counts of both the JSON and the text summary. When no criterion applies, the CSV
// shrinks to its heading and the text to one line with the note.
const char* kWorldNames[2] = {"sync", "free"};
const char* kCameraNames[2] = {"main", "sub"};

// Four decimals: the regions' means are single-precision.
double rounded(double v) { return std::round(v * 1e4) / 1e4; }

// v.applies is not written, so a caller has to leave out criteria that do not apply; otherwise the
// reader would see an ordinary verdict.
nlohmann::ordered_json verdict_json(const Verdict& v) {
    nlohmann::ordered_json j;
    j["pass"] = v.pass;
    j["value"] = rounded(v.value);
    j["limit"] = rounded(v.limit);
    j["margin"] = rounded(v.margin);
    j["worst"] = patch_name(v.worst);
    return j;
}

}  // namespace

// Any index other than 0 selects the free-running world.
const FrameMetrics::World& world_of(const FrameMetrics& f, int world) { return world == 0 ? f.sync : f.free; }

// Rows are ordered by frame, world, camera and patch, although the camera column stands before the
// world column.
std::string patches_csv(const SimResult& res) {
    std::ostringstream o;
    o << "frame,camera,world,patch,x0,y0,x1,y1,r,g,b,y,l_star,a_star,b_star\n";
    if (!res.criteria.any()) return o.str();
    char b[256];
    for (const FrameMetrics& f : res.frames)
        for (int w = 0; w < 2; ++w)
            for (int c = 0; c < 2; ++c)
                for (int p = 0; p < kPatchCount; ++p) {
                    const PixelRect& r = res.layout.rect[p];
                    // A region without area in this layout has no pixels to report, so it gets no
                    // rows.
                    if (r.empty()) continue;
                    const PatchValue& v = world_of(f, w).patch[c][p];
                    std::snprintf(b, sizeof b, "%d,%s,%s,%s,%d,%d,%d,%d,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f\n", f.frame,
                                  kCameraNames[c], kWorldNames[w], patch_name(p), r.x0, r.y0, r.x1, r.y1, v.rgb[0],
                                  v.rgb[1], v.rgb[2], v.y, v.lab[0], v.lab[1], v.lab[2]);
                    o << b;
                }
    return o.str();
}

// A verdict that does not apply counts as not passed. s.frame is used as an index without a check,
// so every step end must name a frame that exists in res.frames.
int steps_passed(const SimResult& res, int criterion, int world) {
    int n = 0;
    for (const SimResult::StepEnd& s : res.step_ends) {
        const Verdict& v = world_of(res.frames[static_cast<size_t>(s.frame)], world).verdicts.v[criterion];
        n += v.applies && v.pass ? 1 : 0;
    }
    return n;
}

// The top-level keys are written even when no criterion applies, with regions and steps left
// empty, so readers need not test for them.
nlohmann::ordered_json criteria_json(const SimResult& res) {
    const CriteriaSetup& cs = res.criteria;
    nlohmann::ordered_json j;
    nlohmann::ordered_json applies = nlohmann::ordered_json::object();
    for (int k = 0; k < kCriterionCount; ++k) applies[criterion_name(k)] = cs.applies[k];
    j["applies"] = applies;
    j["note"] = cs.note;
    j["switch_limits"] = {{"pair", cs.switch_pair}, {"rel_tol", cs.switch_rel}, {"abs_tol", cs.switch_abs}};
    nlohmann::ordered_json rects = nlohmann::ordered_json::object();
    if (cs.any())
        for (int p = 0; p < kPatchCount; ++p) {
            const PixelRect& r = res.layout.rect[p];
            if (!r.empty()) rects[patch_name(p)] = {r.x0, r.y0, r.x1, r.y1};
        }
    j["regions"] = rects;
    nlohmann::ordered_json steps = nlohmann::ordered_json::array();
    if (cs.any())
        for (const SimResult::StepEnd& s : res.step_ends) {
            const FrameMetrics& f = res.frames[static_cast<size_t>(s.frame)];
            nlohmann::ordered_json st;
            st["step"] = s.step;
            st["frame"] = s.frame;
            // The stored value is in tenths: 55 is written as 5.5.
            st["bv"] = f.bv / 10.0;
            st["cct"] = f.cct;
            for (int w = 0; w < 2; ++w) {
                nlohmann::ordered_json vj = nlohmann::ordered_json::object();
                const Verdicts& vs = world_of(f, w).verdicts;
                for (int k = 0; k < kCriterionCount; ++k)
                    if (cs.applies[k]) vj[criterion_name(k)] = verdict_json(vs.v[k]);
                vj["all_pass"] = vs.all_pass();
                st[kWorldNames[w]] = vj;
            }
            steps.push_back(st);
        }
    j["steps"] = steps;
    nlohmann::ordered_json passed = nlohmann::ordered_json::object();
    for (int w = 0; w < 2; ++w) {
        nlohmann::ordered_json pw = nlohmann::ordered_json::object();
        for (int k = 0; k < kCriterionCount; ++k)
            if (cs.applies[k]) pw[criterion_name(k)] = steps_passed(res, k, w);
        passed[kWorldNames[w]] = pw;
    }
    j["steps_passed"] = passed;
    nlohmann::ordered_json conv;
    conv["sub_start"] = res.sub_start;
    conv["run"] = kConvergeRun;
    for (int w = 0; w < 2; ++w) conv[std::string(kWorldNames[w]) + "_frames"] = res.converge_frames[w];
    // When sub_start is negative or past the last frame there is no first frame to describe, and
    // first_frame is left out.
    if (res.sub_start >= 0 && res.sub_start < static_cast<int>(res.frames.size())) {
        const FrameMetrics& f = res.frames[static_cast<size_t>(res.sub_start)];
        nlohmann::ordered_json first;
        for (int w = 0; w < 2; ++w) {
            const FrameMetrics::World& x = world_of(f, w);
            nlohmann::ordered_json fw;
            fw["brightness_ev"] = x.brightness_ev;
            // On a mono rig the key stays but holds null, which cannot be mistaken for a perfect
            // match of 0.
            fw["colour_diff_percent"] = res.colour ? nlohmann::ordered_json(x.colour_diff) : nlohmann::ordered_json();
            for (int k = 0; k < kCriterionCount; ++k)
                if (cs.applies[k]) fw[criterion_name(k)] = verdict_json(x.verdicts.v[k]);
            first[kWorldNames[w]] = fw;
        }
        conv["first_frame"] = first;
    }
    j["convergence"] = conv;
    return j;
}

std::string criteria_text(const SimResult& res) {
    const CriteriaSetup& cs = res.criteria;
    std::ostringstream o;
    if (!cs.any()) {
        o << "  match criteria             none (" << cs.note << ")\n";
        return o.str();
    }
    const int steps = static_cast<int>(res.step_ends.size());
    for (int w = 0; w < 2; ++w) {
        o << (w == 0 ? "  match criteria, sync       " : "  match criteria, free       ");
        for (int k = 0; k < kCriterionCount; ++k)
            if (cs.applies[k]) o << criterion_name(k) << " " << steps_passed(res, k, w) << "/" << steps << "  ";
        o << "(light steps passed)\n";
    }
    char b[256];
    // A negative count means the criteria did not hold long enough: -1 gives "never", 1 gives "1
    // frame", 12 gives "12 frames".
    auto frames = [](int n) {
        return n < 0 ? std::string("never") : std::to_string(n) + (n == 1 ? " frame" : " frames");
    };
    std::snprintf(b, sizeof b, "  all criteria hold %d frames  %s after frame %d with sync, %s free-running\n",
                  kConvergeRun, frames(res.converge_frames[0]).c_str(), res.sub_start,
                  frames(res.converge_frames[1]).c_str());
    o << b;
    // Stricter than the JSON, which also accepts 0: a second camera running from frame 0 gets no
    // line here.
    if (res.sub_start > 0 && res.sub_start < static_cast<int>(res.frames.size())) {
        const FrameMetrics& f = res.frames[static_cast<size_t>(res.sub_start)];
        std::snprintf(b, sizeof b, "  first frame of the second camera  %+.3f EV with sync, %+.3f EV free-running\n",
                      f.sync.brightness_ev, f.free.brightness_ev);
        o << b;
    }
    return o.str();
}

// The margin is printed with its sign, as in "pass, margin +1.23 (grey)", and the name in brackets
// is the worst region.
std::string verdict_cell(const Verdict& v) {
    if (!v.applies) return "-";
    char b[96];
    std::snprintf(b, sizeof b, "%s, margin %+.2f (%s)", v.pass ? "pass" : "FAIL", v.margin, patch_name(v.worst));
    return b;
}

}  // namespace vyr3a_tools
