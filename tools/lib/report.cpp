// Report files of a simulator run. The chart is plain SVG written by hand: the scene's light
// (brightness and colour temperature), two mismatch panels (sync against free-running) and
// two traces of the synchronised cameras' exposure time and total gain, with round ticks and
// the settling frames after each light step shaded.
#include "report.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>

#include "criteria_report.h"
#include "output_file.h"
#include "sim_page.h"
#include "text_escape.h"
#include "vyr3a/version.h"

namespace vyr3a_tools {

namespace {

// The ordered JSON type keeps keys in the order they are inserted, so median, p90 and mean appear
// in that order in the summary.
nlohmann::ordered_json stat_json(const Stat& s) {
    nlohmann::ordered_json j;
    j["median"] = s.median;
    j["p90"] = s.p90;
    j["mean"] = s.mean;
    return j;
}

// How many times larger the free-running value is: 0.3 free against 0.1 with sync gives 3. A sync
// value of zero gives 0, not infinity, so in the summary 0 can mean that no ratio exists.
double ratio(double free, double sync) { return sync > 0 ? free / sync : 0; }

// Creates every level of the path in turn, as mkdir makes only one at a time: "/a//b" tries "/a/"
// and then "/a/b/". Levels that already exist are accepted, so a second run into the same
// directory works. An empty path creates nothing and succeeds.
bool make_dirs(const std::string& dir, std::string& err) {
    std::string cur;
    std::stringstream ss(dir);
    std::string part;
    // Splitting at slashes loses the leading one; without this an absolute path would be created
    // under the working directory.
    if (!dir.empty() && dir[0] == '/') cur = "/";
    while (std::getline(ss, part, '/')) {
        if (part.empty()) continue;
        cur += part + "/";
        if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) {
            err = "cannot create directory " + cur + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// Round axis steps: 1, 2, 2.5 or 5 times a power of ten, about `span / count` each.
double nice_step(double span, int count) {
    // Written as a negation so that NaN is caught along with zero and negative spans, for which
    // the logarithm below has no usable value.
    if (!(span > 0)) return 1;
    const double raw = span / count;
    // The power of ten at or below the raw step. For a span of 37 and a count of 4, raw is 9.25
    // and p is 1; the multiples 1, 2, 2.5 and 5 are too small, so the step is 10.
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    // The smallest multiple that reaches the raw step wins, so there are about count steps or
    // fewer. The 0.999 lets a raw step a hair above a round one still use it: 2.001 gives 2, not
    // 2.5.
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * p >= raw * 0.999) return m * p;
    return 10 * p;
}

// Decimals that show a step exactly (0.25 -> 2, 5 -> 0).
int decimals_of(double step) {
    for (int d = 0; d < 6; ++d) {
        double scaled = step * std::pow(10.0, d);
        // The tolerance grows with the value because a decimal step such as 0.1 has no exact
        // binary form. A step of 2.5 fails at d = 0 and passes at d = 1 as 25.
        if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled)) return d;
    }
    return 6;
}

// Prints with a set number of decimals and drops the minus sign from a value that rounds to zero:
// -0.004 at two decimals becomes "0.00", while -0.04 stays "-0.04". Tick loops that add a step
// repeatedly can land just below zero, which would otherwise be labelled "-0.0".
std::string fixed(double v, int decimals) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    std::string s = b;
    if (s == "-0" || s.rfind("-0.", 0) == 0) {
        bool zero = s.find_first_not_of("-0.") == std::string::npos;
        if (zero) s = s.substr(1);
    }
    return s;
}

// A vertical axis: linear with round steps, or logarithmic with ticks at 1, 2 and 5 times a
// power of ten (fewer when the range is wide).
struct Axis {
    bool log = false;
    double lo = 0, hi = 1;  // in axis units (log10 for a log axis)
    // Ticks are in axis units like lo and hi, so on a log axis they hold log10 of the labelled
    // value. labels runs parallel to ticks, and the two must be filled and cleared together.
    std::vector<double> ticks;
    std::vector<std::string> labels;
    std::string unit;

    // Chooses limits, ticks and labels for data between vmin and vmax, and leaves hi above lo so
    // that positions can be divided by the difference. from_zero affects only a linear axis, since
    // a log axis cannot reach zero.
    static Axis fit(double vmin, double vmax, bool log_scale, bool from_zero, const std::string& unit) {
        Axis a;
        a.log = log_scale;
        a.unit = unit;
        if (!log_scale) {
            if (from_zero) vmin = std::min(vmin, 0.0);
            // Constant data has no span; a range of 1 gives it a usable step.
            if (!(vmax > vmin)) vmax = vmin + 1;
            const double step = nice_step(vmax - vmin, 4);
            // Both limits move outwards to whole steps: data from 0 to 0.37 gets a step of 0.1 and
            // an axis from 0 to 0.4. The 1e-9 stops a limit already on a step from being pushed a
            // full step further by rounding error.
            a.lo = std::floor(vmin / step + 1e-9) * step;
            a.hi = std::ceil(vmax / step - 1e-9) * step;
            if (!(a.hi > a.lo)) a.hi = a.lo + step;
            const int d = decimals_of(step);
            // Rounding errors add up as v grows, so the bound has a small slack; without it the
            // top tick could be missed.
            for (double v = a.lo; v <= a.hi + step * 1e-6; v += step) {
                a.ticks.push_back(v);
                a.labels.push_back(fixed(v, d));
            }
            return a;
        }
        // The logarithm of zero is not finite, so values are raised to 1e-9. pos() uses the same
        // floor, which keeps such points within the axis; change both together.
        vmin = std::max(vmin, 1e-9);
        vmax = std::max(vmax, vmin * 1.0001);
        a.lo = std::log10(vmin);
        a.hi = std::log10(vmax);
        // Adds 5 percent of the range plus 0.02 of a decade at each end, so the traces do not
        // touch the frame and a nearly constant one still has some height around it.
        const double pad = (a.hi - a.lo) * 0.05 + 0.02;
        a.lo -= pad;
        a.hi += pad;
        const int e0 = static_cast<int>(std::floor(a.lo)), e1 = static_cast<int>(std::ceil(a.hi));
        // Tries the dense tick set first and keeps it if it gives at most 7 ticks. Data from 1 to
        // 1000 would give ten (1, 2, 5, 10 and so on), so the second pass leaves 1, 10, 100 and
        // 1000. The second set stays whatever its count.
        for (const std::vector<double>& ms : {std::vector<double>{1, 2, 5}, std::vector<double>{1}}) {
            a.ticks.clear();
            a.labels.clear();
            for (int e = e0; e <= e1; ++e)
                for (double m : ms) {
                    double v = std::log10(m) + e;
                    if (v < a.lo || v > a.hi) continue;
                    a.ticks.push_back(v);
                    char b[32];
                    std::snprintf(b, sizeof b, "%g", m * std::pow(10.0, e));
                    a.labels.push_back(b);
                }
            if (a.ticks.size() <= 7) break;
        }
        if (a.ticks.size() < 3) {  // a narrow range: round linear steps, placed on the log scale
            // For data from 10 to 16 the padded range is about 9.3 to 17.2, where only 10 is a
            // 1-2-5 tick. The linear step is then 2, giving 10, 12, 14 and 16, which sit closer
            // together towards the top.
            const double v0 = std::pow(10.0, a.lo), v1 = std::pow(10.0, a.hi);
            const double step = nice_step(v1 - v0, 4);
            const int d = decimals_of(step);
            a.ticks.clear();
            a.labels.clear();
            for (double v = std::ceil(v0 / step - 1e-9) * step; v <= v1 + step * 1e-6; v += step) {
                if (v <= 0) continue;
                a.ticks.push_back(std::log10(v));
                a.labels.push_back(fixed(v, d));
            }
        }
        return a;
    }
    // Maps a data value to an SVG y coordinate, which grows downwards, so a larger value gets a
    // smaller y. On a linear axis from 0 to 0.4, 0.1 in a panel with top 75 and height 160 lands
    // at 195. It takes the logarithm itself, so ticks, already in axis units, must not be passed
    // to it. Values outside lo to hi are not clipped.
    double pos(double v, double top, double height) const {
        if (log) v = std::log10(std::max(v, 1e-9));
        return top + height - (v - lo) / (hi - lo) * height;
    }
};

// One line of a panel: value picks the plotted number out of a frame, and both axis_of() and
// panel() call it, so the axis is fitted to exactly what is drawn.
struct Series {
    std::string label, colour;
    std::function<double(const FrameMetrics&)> value;
    bool right = false;  // drawn against the right-hand axis
};

// The plot area runs from x = 70 to 870 in a drawing 940 wide, leaving room for labels on both
// sides. A panel step of 225 leaves 65 below each panel of 160 for the tick text and the next
// title.
constexpr double kLeft = 70, kWidth = 800, kHeight = 160, kPanelStep = 225;

// The frames at which the x axis has a tick: round seconds (or single frames on short runs).
std::vector<int> x_ticks(int n, double fps, int& sec_decimals) {
    std::vector<int> t;
    // 300 frames at 30 fps last 10 s, so the raw step is 1.25 s, the round one 2 s, and ticks fall
    // every 60 frames from 0 to 240.
    double step_s = nice_step(n / fps, 8);
    // Ticks must fall on whole frames, at least one apart; a step of zero frames would make the
    // loop below endless.
    double step_f = std::max(1.0, std::round(step_s * fps));
    // The step in seconds is taken again from the whole frames, as rounding may have changed it.
    // Four frames at 30 fps end with a step of one frame, or 0.0333 s, whose labels are held to
    // two decimals: 0.00, 0.03, 0.07.
    step_s = step_f / fps;
    sec_decimals = std::min(2, decimals_of(step_s));
    for (double f = 0; f <= n - 1 + 1e-9; f += step_f) t.push_back(static_cast<int>(f));
    return t;
}

// Draws one panel with its top edge at `top`. Later SVG elements cover earlier ones, so the order
// matters: shading, frame and grid first, then the traces, then the marks. Title, units, labels
// and colours go in unescaped and must contain no markup characters.
void panel(std::ostringstream& o, const SimConfig& cfg, const SimResult& res, double top, const std::string& title,
           const std::vector<Series>& series, const Axis& axis, const Axis* right_axis) {
    const int n = static_cast<int>(res.frames.size());
    // Frame index to x: the first frame is at the left edge and the last at the right. A single
    // frame sits at the left, which avoids dividing by zero.
    auto X = [&](double i) { return kLeft + (n > 1 ? kWidth * i / (n - 1) : 0); };
    char b[1024];
    // The settling frames after each light step, which the summary leaves out.
    for (int i = 0; i < n;) {
        if (res.frames[i].settled) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && !res.frames[j].settled) ++j;
        // Frames i to j - 1 form one unsettled run. One frame's share of the width is added so
        // that a run of a single frame still shows: 8 units wide with 100 frames.
        std::snprintf(b, sizeof b, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#e4e4e4\"/>\n",
                      X(i), top, X(j - 1) - X(i) + kWidth / std::max(1, n), kHeight);
        o << b;
        i = j;
    }
    std::snprintf(b, sizeof b,
                  "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#444\"/>\n"
                  "<text x=\"%.1f\" y=\"%.1f\" font-size=\"13\" font-weight=\"bold\">%s</text>\n",
                  kLeft, top, kWidth, kHeight, kLeft, top - 8, title.c_str());
    o << b;
    for (size_t k = 0; k < axis.ticks.size(); ++k) {
        // The tick is already in axis units, so the position is worked out here; pos() would take
        // the logarithm a second time on a log axis.
        double y = top + kHeight - (axis.ticks[k] - axis.lo) / (axis.hi - axis.lo) * kHeight;
        std::snprintf(
            b, sizeof b,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ccc\" stroke-dasharray=\"3,3\"/>\n"
            "<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\" text-anchor=\"end\">%s</text>\n",
            kLeft, y, kLeft + kWidth, y, kLeft - 4, y + 3, axis.labels[k].c_str());
        o << b;
    }
    if (right_axis != nullptr) {
        for (size_t k = 0; k < right_axis->ticks.size(); ++k) {
            double y = top + kHeight -
                       (right_axis->ticks[k] - right_axis->lo) / (right_axis->hi - right_axis->lo) * kHeight;
            std::snprintf(b, sizeof b, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\">%s</text>\n", kLeft + kWidth + 4,
                          y + 3, right_axis->labels[k].c_str());
            o << b;
        }
        std::snprintf(b, sizeof b,
                      "<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\" transform=\"rotate(90 %.1f %.1f)\">%s</text>\n",
                      kLeft + kWidth + 40, top + kHeight / 2, kLeft + kWidth + 40, top + kHeight / 2,
                      right_axis->unit.c_str());
        o << b;
    }
    std::snprintf(b, sizeof b,
                  "<text x=\"12\" y=\"%.1f\" font-size=\"10\" transform=\"rotate(-90 12 %.1f)\">%s</text>\n",
                  top + kHeight / 2, top + kHeight / 2, axis.unit.c_str());
    o << b;
    // x ticks: frame number, and the time in seconds beneath.
    int sd = 0;
    for (int f : x_ticks(n, cfg.fps, sd)) {
        std::snprintf(b, sizeof b,
                      "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#444\"/>\n"
                      "<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\" text-anchor=\"middle\">%d</text>\n"
                      "<text x=\"%.1f\" y=\"%.1f\" font-size=\"9\" text-anchor=\"middle\" fill=\"#666\">%s s</text>\n",
                      X(f), top + kHeight, X(f), top + kHeight + 4, X(f), top + kHeight + 15, f, X(f),
                      top + kHeight + 26, fixed(f / cfg.fps, sd).c_str());
        o << b;
    }
    double lx = kLeft + kWidth;  // the legend, right-aligned above the panel
    // Going backwards places the legend from the right edge and leaves the first series leftmost.
    // It also draws the first series last, on top of the others.
    for (size_t si = series.size(); si-- > 0;) {
        const Series& s = series[si];
        // A right-hand series falls back to the left axis when the panel has no right one.
        const Axis& ax = s.right && right_axis != nullptr ? *right_axis : axis;
        o << "<polyline fill=\"none\" stroke=\"" << s.colour << "\" stroke-width=\"1.4\" points=\"";
        for (int i = 0; i < n; ++i) {
            std::snprintf(b, sizeof b, "%.1f,%.1f ", X(i), ax.pos(s.value(res.frames[i]), top, kHeight));
            o << b;
        }
        o << "\"/>\n";
        std::snprintf(b, sizeof b,
                      "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"end\" fill=\"%s\">%s</text>\n", lx,
                      top - 8, s.colour.c_str(), s.label.c_str());
        o << b;
        // Moves left by an estimated 6.5 units a character plus a gap of 16: "free-running" takes
        // 94, so the label before it ends at 776.
        lx -= 6.5 * s.label.size() + 16;
    }
    // The second camera's start, and the frames from which the criteria hold with sync and
    // free-running.
    struct Mark {
        int frame;
        const char* colour;
        const char* label;
    };
    std::vector<Mark> marks;
    if (res.sub_start > 0) marks.push_back({res.sub_start, "#444", "second camera starts"});
    // converge_frames counts from the second camera's start, with index 0 for sync and 1 for
    // free-running; a negative count gets no mark. A start at 30 and a count of 12 put the mark at
    // frame 42.
    if (res.converge_frames[0] >= 0)
        marks.push_back({res.sub_start + res.converge_frames[0], "#1f5fbf", "criteria hold, sync"});
    if (res.converge_frames[1] >= 0)
        marks.push_back({res.sub_start + res.converge_frames[1], "#e07b00", "criteria hold, free"});
    for (const Mark& m : marks) {
        // A mark past the last frame would be drawn outside the panel.
        if (m.frame >= n) continue;
        std::snprintf(b, sizeof b,
                      "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-dasharray=\"5,3\">"
                      "<title>%s: frame %d</title></line>\n",
                      X(m.frame), top, X(m.frame), top + kHeight, m.colour, m.label, m.frame);
        o << b;
    }
}

// How many of one world's match criteria pass at a frame.
double passing(const FrameMetrics::World& w) {
    int n = 0;
    // A criterion that does not apply is not counted even if its pass flag is set, so the number
    // can change because fewer criteria apply.
    for (const Verdict& v : w.verdicts.v) n += v.applies && v.pass ? 1 : 0;
    return n;
}

// Fits an axis to all frames of the series on one side, chosen by `right`. Series of the other
// side are left out because their units differ.
Axis axis_of(const SimResult& res, const std::vector<Series>& series, bool log_scale, bool from_zero,
             const std::string& unit, bool right) {
    double lo = 1e300, hi = -1e300;
    for (const Series& s : series) {
        if (s.right != right) continue;
        for (const FrameMetrics& f : res.frames) {
            double v = s.value(f);
            lo = std::min(lo, v), hi = std::max(hi, v);
        }
    }
    // The limits are still crossed when there are no frames or no series on this side; 0 to 1 then
    // gives an empty but valid axis.
    if (lo > hi) lo = 0, hi = 1;
    return Axis::fit(lo, hi, log_scale, from_zero, unit);
}

}  // namespace

// Builds the whole drawing as text, stacking panels by moving `top` down after each one. The
// colour and criteria panels appear only when the run has that data.
std::string chart_svg(const SimConfig& cfg, const SimResult& res) {
    std::ostringstream o;
    // This count sets the height of the drawing and must match the panels added below: four fixed
    // ones, plus colour and criteria under the same conditions. Four panels give 970; a panel
    // added without raising the count would be cut off.
    const int panels = (res.colour ? 5 : 4) + (res.criteria.any() ? 1 : 0);
    char b[1024];
    // The scene's name comes from a file name: escaped, and set apart from the fixed-size text.
    std::snprintf(b, sizeof b,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"940\" height=\"%.0f\" "
                  "font-family=\"sans-serif\">\n"
                  "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n"
                  "<text x=\"70\" y=\"20\" font-size=\"15\">vyr3a-sim: rig %s, scene ",
                  70 + kPanelStep * panels, xml_escape(cfg.rig).c_str());
    o << b << xml_escape(cfg.scene);
    std::snprintf(b, sizeof b,
                  ", %d frames at %g fps</text>\n"
                  "<rect x=\"70\" y=\"30\" width=\"14\" height=\"10\" fill=\"#e4e4e4\" stroke=\"#999\"/>\n"
                  "<text x=\"90\" y=\"39\" font-size=\"11\">grey: the settling frames after each light step, "
                  "left out of the summary</text>\n",
                  cfg.frames, cfg.fps);
    o << b;
    double top = 75;
    {
        // The plotted brightness is a tenth of the bv column in frames.csv: 85 there is drawn as
        // 8.5.
        std::vector<Series> light = {{"brightness (BV)", "#333333", [](const FrameMetrics& f) { return f.bv / 10.0; },
                                      false},
                                     {"colour temperature (K)", "#d0452a", [](const FrameMetrics& f) { return f.cct; },
                                      true}};
        Axis l = axis_of(res, light, false, false, "BV", false);
        Axis r = axis_of(res, light, false, false, "K", true);
        panel(o, cfg, res, top, "Scene light", light, l, &r);
        top += kPanelStep;
    }
    // Fits one axis to all the series given, draws the panel and moves on. `top` is captured by
    // reference, so the order of the calls is the order on the page.
    auto add = [&](const std::string& title, const std::vector<Series>& s, bool log_scale, const std::string& unit) {
        Axis a = axis_of(res, s, log_scale, true, unit, false);
        panel(o, cfg, res, top, title, s, a, nullptr);
        top += kPanelStep;
    };
    // Plotted as a size without its sign, so which camera is brighter can be read only from the
    // signed brightness_ev column of frames.csv.
    add("Brightness mismatch between the cameras",
        {{"sync", "#1f5fbf", [](const FrameMetrics& f) { return std::fabs(f.sync.brightness_ev); }},
         {"free-running", "#e07b00", [](const FrameMetrics& f) { return std::fabs(f.free.brightness_ev); }}},
        false, "|EV|");
    if (res.colour) {
        add("Colour difference between the cameras (white-balanced)",
            {{"sync", "#1f5fbf", [](const FrameMetrics& f) { return f.sync.colour_diff; }},
             {"free-running", "#e07b00", [](const FrameMetrics& f) { return f.free.colour_diff; }}},
            false, "chroma %");
    }
    if (res.criteria.any()) {
        add("Match criteria passing (of those that apply)",
            {{"sync", "#1f5fbf", [](const FrameMetrics& f) { return passing(f.sync); }},
             {"free-running", "#e07b00", [](const FrameMetrics& f) { return passing(f.free); }}},
            false, "criteria");
    }
    add("Exposure time with sync",
        {{"main", "#2a9d3a", [](const FrameMetrics& f) { return f.sync.exp[0] / 1000.0; }},
         {"sub", "#b0309a", [](const FrameMetrics& f) { return f.sync.exp[1] / 1000.0; }}},
        true, "ms");
    // Both gains are held in units of 1/1024: 2048 and 1536 are 2 and 1.5, a total of 3x.
    add("Total gain (sensor x ISP) with sync",
        {{"main", "#2a9d3a", [](const FrameMetrics& f) { return f.sync.afe[0] / 1024.0 * f.sync.isp[0] / 1024.0; }},
         {"sub", "#b0309a", [](const FrameMetrics& f) { return f.sync.afe[1] / 1024.0 * f.sync.isp[1] / 1024.0; }}},
        true, "x");
    // `top` has already moved past the last panel, so one step is taken back: with four panels it
    // is 975 and the caption lands at 952, below the tick labels.
    std::snprintf(
        b, sizeof b,
        "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"middle\">frame (time in seconds)</text>\n</svg>\n",
        kLeft + kWidth / 2, top - kPanelStep + kHeight + 42);
    o << b;
    return o.str();
}

// One row a frame: 5 common columns, then for sync and for free-running 9 per camera and 3
// comparing the two, 47 in all. The header and the rows are built by separate loops, so a column
// added to one must be added at the same place in the other.
std::string frames_csv(const SimResult& res) {
    std::ostringstream o;
    o << "frame,time_s,bv,cct,settled";
    for (const char* w : {"sync", "free"}) {
        for (const char* c : {"main", "sub"})
            for (const char* k : {"idx", "exp_us", "afe", "isp", "sync_gain", "wb_r", "wb_g", "wb_b", "y"})
                o << "," << w << "_" << c << "_" << k;
        o << "," << w << "_brightness_ratio," << w << "_brightness_ev," << w << "_colour_diff";
    }
    o << "\n";
    char b[64];
    for (const FrameMetrics& f : res.frames) {
        std::snprintf(b, sizeof b, "%d,%.4f,%.1f,%.0f,%d", f.frame, f.time_s, f.bv, f.cct, f.settled ? 1 : 0);
        o << b;
        // Same order as the header: sync before free-running, main before sub.
        for (const FrameMetrics::World* w : {&f.sync, &f.free}) {
            for (int c = 0; c < 2; ++c) {
                o << "," << w->idx[c] << "," << w->exp[c] << "," << w->afe[c] << "," << w->isp[c] << ","
                  << w->sync_gain[c] << "," << w->wb[c].i4R << "," << w->wb[c].i4G << "," << w->wb[c].i4B;
                std::snprintf(b, sizeof b, ",%.3f", w->y[c]);
                o << b;
            }
            std::snprintf(b, sizeof b, ",%.5f,%.5f,%.4f", w->brightness_ratio, w->brightness_ev, w->colour_diff);
            o << b;
        }
        o << "\n";
    }
    return o.str();
}

// Puts two mismatches into words, where smaller is better: 0.1 with sync against 0.3 free gives
// "3.0x closer", and the reverse "3.0x worse".
std::string closeness(double sync, double free) {
    char b[64];
    // Tested first so that two zeros read as equal; the two tests after it then keep a zero out of
    // both divisions.
    if (sync == free) return "equal";
    if (sync <= 0) return "exact with sync";
    if (free <= 0) return "exact free-running";
    if (free >= sync) std::snprintf(b, sizeof b, "%.1fx closer", free / sync);
    else
        std::snprintf(b, sizeof b, "%.1fx worse", sync / free);
    return b;
}

namespace {

// These wrappers give every report file the same signature, so that report_files() can hold them
// in one table.
std::string render_csv(const ReportInput& in) { return frames_csv(in.res); }
std::string render_patches(const ReportInput& in) { return patches_csv(in.res); }
std::string render_summary(const ReportInput& in) { return json_text(summary_json(in)); }
std::string render_chart(const ReportInput& in) { return chart_svg(in.cfg, in.res); }
std::string render_index(const ReportInput& in) { return sim_index_html(in); }
// The texts are joined as they are, so any line breaks must already be in them.
std::string render_outputs(const ReportInput& in) {
    std::string outputs;
    for (const std::string& s : in.res.outputs_text) outputs += s;
    return outputs;
}

// The log's name relative to the report directory, or "" when it lies elsewhere.
std::string log_in_dir(const ReportInput& in) {
    // The slash keeps a directory "out" from matching "out2/run.log". The paths are compared as
    // text, so both must be spelt alike: "out/run.log" gives "run.log", while "out/logs/run.log"
    // gives "" because it lies deeper.
    const std::string prefix = in.dir + "/";
    if (in.log_path.size() > prefix.size() && in.log_path.compare(0, prefix.size(), prefix) == 0 &&
        in.log_path.find('/', prefix.size()) == std::string::npos)
        return in.log_path.substr(prefix.size());
    return "";
}

}  // namespace

// The one list of fixed report files: write_report() writes them in this order and listed_files()
// names them, so a new entry here is both written and listed. It is built on the first call and
// shared afterwards.
const std::vector<ReportFile>& report_files() {
    static const std::vector<ReportFile> v{
        {"frames.csv", render_csv},  {"patches.csv", render_patches}, {"summary.json", render_summary},
        {"chart.svg", render_chart}, {"outputs.txt", render_outputs}, {"index.html", render_index},
    };
    return v;
}

// Names what the report is meant to hold without looking at the disk. It has to work that way,
// since the summary that includes this list is written before the view files.
std::vector<std::string> listed_files(const ReportInput& in) {
    std::vector<std::string> names;
    for (const ReportFile& f : report_files()) names.push_back(f.name);
    for (const StepView& v : in.res.views) names.push_back(view_file(v));
    std::string log = log_in_dir(in);
    if (!log.empty()) names.push_back(log);
    return names;
}

nlohmann::ordered_json property_sources_json(const std::vector<PropertySource>& props) {
    // Made an array explicitly so that an empty list is written as [] and not as null.
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const PropertySource& p : props) a.push_back({{"name", p.name}, {"value", p.value}, {"source", p.source}});
    return a;
}

// The machine-readable result. Values that do not exist are written as null and their keys kept,
// as with sub_stop when it is negative and the colour difference when there is none, so a reader
// can rely on the keys.
nlohmann::ordered_json summary_json(const ReportInput& in) {
    const SimConfig& cfg = in.cfg;
    const SimResult& res = in.res;
    nlohmann::ordered_json j;
    j["tool"] = "vyr3a-sim";
    j["config"] = {{"frames", cfg.frames},
                   {"fps", cfg.fps},
                   {"rig", cfg.rig},
                   {"scene", cfg.scene},
                   {"ae_mode", cfg.ae_mode},
                   {"ae_policy", cfg.ae_policy},
                   {"awb_method", cfg.awb_method},
                   {"regression", cfg.regression},
                   {"seed", cfg.seed},
                   {"latency", {cfg.latency[0], cfg.latency[1], cfg.latency[2]}},
                   {"sub_start", cfg.sub_start},
                   {"sub_stop", cfg.sub_stop < 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(cfg.sub_stop)}};
    j["version"] = VYR3A_VERSION_STRING;
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const TuningFile& t : cfg.tunings) files.push_back(t.path);
    j["tuning_files"] = files;
    j["properties"] = property_sources_json(cfg.property_sources);
    j["tuning_changed"] = res.tuning_changed;
    j["tuning"] = res.tuning;
    j["settled_frames"] = res.settled_frames;
    // An improvement above 1 means the cameras match better with sync; see ratio() for the 0 it
    // gives when the sync median is zero.
    j["brightness_ev"] = {{"sync", stat_json(res.brightness_sync)},
                          {"free", stat_json(res.brightness_free)},
                          {"improvement", ratio(res.brightness_free.median, res.brightness_sync.median)}};
    if (res.colour) {
        j["colour_diff_percent"] = {{"sync", stat_json(res.colour_sync)},
                                    {"free", stat_json(res.colour_free)},
                                    {"improvement", ratio(res.colour_free.median, res.colour_sync.median)}};
    } else {
        j["colour_diff_percent"] = nullptr;
    }
    j["criteria"] = criteria_json(res);
    // Index 0 is sync and 1 free-running, as in converge_frames.
    for (int w = 0; w < 2; ++w)
        j["exposure_changes"][w == 0 ? "sync" : "free"] = {{"frames", res.exposure_changes[w]},
                                                           {"reversals", res.exposure_reversals[w]},
                                                           {"settled_frames", res.exposure_changes_settled[w]}};
    j["wall_seconds"] = res.wall_seconds;
    j["files"] = listed_files(in);
    // The full path is given wherever the log lies; the file list above names it only when it is
    // directly in the report directory.
    j["log"] = in.log_path;
    return j;
}

// The short form for people: it gives medians only and words the comparison through closeness(),
// so a zero median reads as "exact" where the JSON shows a ratio of 0.
std::string summary_text(const SimConfig& cfg, const SimResult& res) {
    std::ostringstream o;
    char b[256];
    std::snprintf(b, sizeof b, "\nSummary over %d settled frames of %d (rig %s, scene %s):\n", res.settled_frames,
                  cfg.frames, cfg.rig.c_str(), cfg.scene.c_str());
    o << b;
    std::snprintf(b, sizeof b, "  brightness mismatch |EV|   median %.3f with sync, %.3f free-running (%s)\n",
                  res.brightness_sync.median, res.brightness_free.median,
                  closeness(res.brightness_sync.median, res.brightness_free.median).c_str());
    o << b;
    if (res.colour) {
        std::snprintf(b, sizeof b, "  colour difference [%%]      median %.2f with sync, %.2f free-running (%s)\n",
                      res.colour_sync.median, res.colour_free.median,
                      closeness(res.colour_sync.median, res.colour_free.median).c_str());
        o << b;
    } else {
        o << "  colour difference          not measured (the second camera is mono)\n";
    }
    std::snprintf(b, sizeof b,
                  "  exposure changes           %d frames (%d reversals) with sync, %d (%d) free-running\n",
                  res.exposure_changes[0], res.exposure_reversals[0], res.exposure_changes[1],
                  res.exposure_reversals[1]);
    o << b;
    o << criteria_text(res);
    return o.str();
}

bool make_report_dir(const std::string& dir, std::string& err) { return make_dirs(dir, err); }

bool write_text_file(const std::string& path, const std::string& text, std::string& err) {
    return write_output_file(path, text, err);
}

// Returns the error text, so an empty string means success, the reverse of the bool functions
// around it.
std::string write_report_file(const std::string& dir, const std::string& name, const std::string& text) {
    std::string err;
    const std::string p = dir + "/" + name;
    return write_output_file(p, text, err) ? "" : p + " : " + err;
}

// Creates the directory, writes the fixed files, then the views. It stops at the first failure and
// does not remove files already written, so a failed report may be partly there.
bool write_report(const ReportInput& in, std::string& err) {
    OutputDir dir;
    // The directory must exist before it can be opened, and the open is tried only if creation
    // worked. Either step leaves its reason in err, which then gets the path in front.
    if (!make_dirs(in.dir, err) || !dir.open(in.dir, err)) {
        err = in.dir + " : " + err;
        return false;
    }
    for (const ReportFile& f : report_files()) {
        // Each file is rendered just before it is written, so after a failure the later ones are
        // not rendered at all.
        if (!write_output_file(dir, f.name, f.render(in), err)) {
            err = in.dir + "/" + f.name + " : " + err;
            return false;
        }
    }
    return write_views(dir, in.res, err);
}

}  // namespace vyr3a_tools
