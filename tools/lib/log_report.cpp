// Report files of a device log.
#include "log_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "html_page.h"
#include "output_file.h"
#include "report.h"
#include "svg_chart.h"
#include "text_escape.h"
#include "vyr3a/version.h"

namespace vyr3a_tools {

namespace {

// Turns a log already read into a report: a CSV with one row per frame, a JSON summary, an SVG
// chart and an HTML page, with a short text summary as a separate call. The LogRead is only read,
// so each function can be called alone and in any order. write_log_report ties them together: it
// opens the directory, fills a Chart and an HtmlPage from the same frames, then writes the files
// one after another. Camera index 0 is main and 1 is sub throughout, in these names, in
// LogFrame::ae and in the chart colours.
const char* const kCams[2] = {"main", "sub"};

// One report file; on a failure `err` is "PATH : cannot write: WHY".
bool write_file(const OutputDir& dir, const std::string& name, const std::string& text, std::string& err) {
    if (write_output_file(dir, name, text, err)) return true;
    err = dir.path() + "/" + name + " : " + err;
    return false;
}

// Index in log.frames of each session's first frame.
std::vector<int> session_starts(const LogRead& log) {
    // A session without frames keeps -1. Each frame's session number must be a valid index into
    // log.sessions, since it is used here unchecked.
    std::vector<int> s(log.sessions.size(), -1);
    for (size_t i = 0; i < log.frames.size(); ++i)
        if (s[log.frames[i].session] < 0) s[log.frames[i].session] = static_cast<int>(i);
    return s;
}

// Both gains count 1024 as 1x: afe 2048 and isp 1536 give 2.0 x 1.5 = 3.0. The first division
// makes the whole expression double, so the product of the two cannot overflow 32 bits.
double gain_x(const LogAeCam& a) { return a.afe / 1024.0 * a.isp / 1024.0; }

nlohmann::ordered_json range_json(const std::vector<double>& v) {
    // An empty range becomes JSON null; minmax_element would return the end iterator here, which
    // must not be dereferenced.
    if (v.empty()) return nullptr;
    auto mm = std::minmax_element(v.begin(), v.end());
    return {{"min", *mm.first}, {"max", *mm.second}};
}

}  // namespace

std::string log_frames_csv(const LogRead& log) {
    std::ostringstream o;
    // The header and the rows are written separately and must keep the same order. A column added
    // to one needs its counterpart in the other, and also in the branch that writes empty fields.
    o << "session,frame,line,time";
    for (const char* c : kCams)
        for (const char* k :
             {"bv", "cw_value", "sync_gain", "pline_idx", "exp_us", "afe", "isp", "flare_offset", "flare_gain", "iso"})
            o << "," << c << "_" << k;
    o << ",awb_method,awb_free_run,master_r,master_g,master_b,master_cct,slave_in_r,slave_in_g,slave_in_b,slave_cct,"
         "unsmoothed_r,unsmoothed_g,unsmoothed_b,smoothed_r,smoothed_g,smoothed_b,smooth_on,slave_r,slave_g,slave_b,"
         "complete\n";
    for (const LogFrame& f : log.frames) {
        o << f.session << "," << f.frame << "," << f.line << "," << f.time;
        for (const LogAeCam& a : f.ae) {
            // A camera without a line in this frame gets empty fields, not the zeros its struct
            // starts with, so a reader of the file can tell "not logged" from a logged 0. The
            // commas are still written to keep later columns in place.
            if (a.present)
                o << "," << a.bv << "," << a.cw_value << "," << a.sync_gain << "," << a.pline_idx << "," << a.exp_us
                  << "," << a.afe << "," << a.isp << "," << a.flare_offset << "," << a.flare_gain << "," << a.iso;
            else
                o << ",,,,,,,,,,";
        }
        const LogAwb& w = f.awb;
        // Writes three gains, or three empty fields when the line they come from was not seen.
        auto three = [&](bool on, const int32_t* g) {
            if (on) o << "," << g[0] << "," << g[1] << "," << g[2];
            else
                o << ",,,";
        };
        if (w.method_line) o << "," << w.method << "," << w.free_run;
        else
            o << ",,";
        three(w.master, w.master_gain);
        // The comma comes before the test, so the CCT column exists even when its value is left
        // empty.
        o << ",";
        if (w.master) o << w.master_cct;
        three(w.slave, w.slave_in_gain);
        o << ",";
        if (w.slave) o << w.slave_cct;
        three(w.method_line, w.unsmoothed);
        three(w.smoothed_line, w.smoothed);
        o << ",";
        if (w.output) o << w.smooth_on;
        three(w.output, w.slave_gain);
        o << "," << (f.complete() ? 1 : 0) << "\n";
    }
    return o.str();
}

nlohmann::ordered_json log_summary_json(const std::string& source, const LogRead& log) {
    // The ordered type keeps keys in the order they are inserted, so the order of the statements
    // below is the order in the file.
    nlohmann::ordered_json j;
    j["tool"] = "vyr3a-log";
    j["version"] = VYR3A_VERSION_STRING;
    j["source"] = source;
    const LogStats& s = log.stats;
    j["lines"] = {{"total", s.lines},
                  {"library", s.library_lines},
                  {"per_frame_used", s.frame_lines},
                  {"other_tags", s.foreign_lines},
                  {"unparsable", s.unparsable}};
    j["line_formats"] = {{"threadtime", s.threadtime}, {"time", s.time}, {"brief", s.brief}, {"host", s.host}};
    // Made an array explicitly, because a default JSON value is null and would stay null when
    // there are no examples; this way the file holds [].
    nlohmann::ordered_json ex = nlohmann::ordered_json::array();
    for (const auto& e : s.unparsable_examples) ex.push_back({{"line", e.first}, {"text", e.second}});
    j["unparsable_examples"] = ex;
    std::vector<int> starts = session_starts(log);
    nlohmann::ordered_json ss = nlohmann::ordered_json::array();
    for (size_t i = 0; i < log.sessions.size(); ++i) {
        const LogSession& x = log.sessions[i];
        // first_frame_row counts from 0 over the data rows of frames.csv, leaving out the header,
        // and is -1 for a session with no frames.
        ss.push_back({{"session", i},
                      {"first_line", x.first_line},
                      {"initialised", x.initialised},
                      {"start_time", x.start_time},
                      {"frames", x.frames},
                      {"first_frame_row", starts[i]}});
    }
    j["sessions"] = ss;
    int incomplete = 0;
    for (const LogFrame& f : log.frames) incomplete += f.complete() ? 0 : 1;
    j["frames"] = log.frames.size();
    j["incomplete_frames"] = incomplete;
    for (int c = 0; c < 2; ++c) {
        // Only frames in which this camera was logged are collected; the zeros of an absent one
        // would pull each minimum down to 0. A camera never logged ends up with null ranges.
        std::vector<double> e, g;
        for (const LogFrame& f : log.frames)
            if (f.ae[c].present) e.push_back(f.ae[c].exp_us), g.push_back(gain_x(f.ae[c]));
        j["cameras"][kCams[c]] = {{"exp_us", range_json(e)}, {"total_gain", range_json(g)}};
    }
    // A fixed list, to be kept in step with the files write_log_report writes.
    j["files"] = {"frames.csv", "summary.json", "chart.svg", "index.html"};
    return j;
}

std::string log_summary_text(const std::string& source, const LogRead& log) {
    std::ostringstream o;
    const LogStats& s = log.stats;
    int incomplete = 0;
    for (const LogFrame& f : log.frames) incomplete += f.complete() ? 0 : 1;
    o << "vyr3a-log: " << source << ": " << s.lines << " lines, " << s.library_lines << " of the library ("
      << s.frame_lines << " per-frame lines used), " << s.foreign_lines << " of other tags, " << s.unparsable
      << " not understood\n";
    o << "  " << log.sessions.size() << " session" << (log.sessions.size() == 1 ? "" : "s") << ", " << log.frames.size()
      << " frames";
    // A frame counts as incomplete when either camera's AE line or one of the AWB parts is absent,
    // as LogFrame::complete() decides.
    if (incomplete > 0) o << " (" << incomplete << " with lines missing)";
    o << "\n";
    for (size_t i = 0; i < log.sessions.size(); ++i) {
        const LogSession& x = log.sessions[i];
        o << "  session " << i << ": " << x.frames << " frames from line " << x.first_line;
        if (!x.start_time.empty()) o << " (" << x.start_time << ")";
        if (!x.initialised) o << ", begun before the log";
        o << "\n";
    }
    for (const auto& e : s.unparsable_examples) o << "  not understood, line " << e.first << ": " << e.second << "\n";
    return o.str();
}

bool write_log_report(const std::string& dir, const std::string& source, const LogRead& log, std::string& err) {
    OutputDir out;
    // Opening is tried only once the directory has been made. Whichever step fails leaves its
    // reason in err, and the directory name is put before it.
    if (!make_report_dir(dir, err) || !out.open(dir, err)) {
        err = dir + " : " + err;
        return false;
    }
    // NaN stands for "no value in this frame". Every series gets one entry per frame, so the
    // position in a series is the index in log.frames, which the session markers rely on too;
    // skipping a frame would shift all later points.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Chart ch;
    ch.title = "vyr3a-log: " + source + ", " + std::to_string(log.frames.size()) + " frames in " +
               std::to_string(log.sessions.size()) + " session(s)";
    ch.frames = static_cast<int>(log.frames.size());
    const char* colour[2] = {"#2a9d3a", "#b0309a"};
    ChartPanel exp{"Exposure time", "ms", true, {}}, gain{"Total gain (sensor x ISP)", "x", true, {}},
        bv{"Brightness value the library reports", "BV (1/10 EV)", false, {}},
        wb{"White-balance gains (R/G solid, B/G dashed)", "gain / G", false, {}};
    for (int c = 0; c < 2; ++c) {
        ChartSeries e{kCams[c], colour[c], {}}, g{kCams[c], colour[c], {}}, b{kCams[c], colour[c], {}};
        for (const LogFrame& f : log.frames) {
            const LogAeCam& a = f.ae[c];
            // Microseconds are shown as milliseconds: 16667 becomes 16.667.
            e.y.push_back(a.present ? a.exp_us / 1000.0 : nan);
            g.y.push_back(a.present ? gain_x(a) : nan);
            b.y.push_back(a.present ? a.bv : nan);
        }
        exp.series.push_back(e), gain.series.push_back(g), bv.series.push_back(b);
    }
    for (int c = 0; c < 2; ++c) {
        ChartSeries rg{std::string(kCams[c]) + " R/G", colour[c], {}},
            bg{std::string(kCams[c]) + " B/G", colour[c], {}, true};
        for (const LogFrame& f : log.frames) {
            // The main camera's gains come from the master line, the sub camera's from the output
            // line. The slave's own input gain is not charted, so the curves compare what the pass
            // gave out for both cameras.
            const bool on = c == 0 ? f.awb.master : f.awb.output;
            const int32_t* g = c == 0 ? f.awb.master_gain : f.awb.slave_gain;
            // Gains are drawn relative to green: 1536 over 1024 gives 1.5. A green gain of zero or
            // less gives NaN in place of a division by zero.
            rg.y.push_back(on && g[1] > 0 ? static_cast<double>(g[0]) / g[1] : nan);
            bg.y.push_back(on && g[1] > 0 ? static_cast<double>(g[2]) / g[1] : nan);
        }
        wb.series.push_back(rg), wb.series.push_back(bg);
    }
    // The braces copy the panels, so this has to follow the loops that fill their series.
    ch.panels = {exp, gain, bv, wb};
    std::vector<int> starts = session_starts(log);
    for (size_t i = 0; i < starts.size(); ++i)
        if (starts[i] >= 0) ch.markers.push_back({starts[i], "session " + std::to_string(i)});
    ch.marker_legend = "a session begins (the library initialised again)";

    HtmlPage page;
    // Strings go into the page as they are, log text included; html_page escapes them, and
    // escaping here as well would show the entities to the reader.
    page.title = "vyr3a-log: " + source;
    const LogStats& s = log.stats;
    page.paragraphs.push_back(
        "Each frame's results for both cameras, rebuilt from the lines the library writes on every "
        "frame. Frames are counted from 0 in each session; a session begins where the library "
        "was initialised again (a camera reopened).");
    HtmlTable lines{"Lines read", {"lines", "count"}, {}};
    lines.rows = {{"total", std::to_string(s.lines)},
                  {"of the library", std::to_string(s.library_lines)},
                  {"per-frame lines used", std::to_string(s.frame_lines)},
                  {"of other tags and logcat markers", std::to_string(s.foreign_lines)},
                  {"not understood (counted, skipped)", std::to_string(s.unparsable)}};
    HtmlTable sess{"Sessions", {"session", "first line", "time", "frames", "initialisation seen"}, {}};
    for (size_t i = 0; i < log.sessions.size(); ++i) {
        const LogSession& x = log.sessions[i];
        sess.rows.push_back({std::to_string(i), std::to_string(x.first_line), x.start_time, std::to_string(x.frames),
                             x.initialised ? "yes" : "no (begun before the log)"});
    }
    page.tables = {lines, sess};
    if (!s.unparsable_examples.empty()) {
        HtmlTable ex{"Lines not understood (the first few)", {"line", "text"}, {}};
        for (const auto& e : s.unparsable_examples) ex.rows.push_back({std::to_string(e.first), e.second});
        page.tables.push_back(ex);
    }
    page.chart = "chart.svg";
    page.files = {{"frames.csv", "each frame's results as the library logged them"},
                  {"summary.json", "line counts, sessions and ranges"},
                  {"chart.svg", "exposure, gain, BV and white-balance traces"},
                  {"index.html", "this page"}};
    // The chain stops at the first file that fails, with err naming it, and files written before
    // it are not removed here. The page comes last, after the files it links to.
    return write_file(out, "frames.csv", log_frames_csv(log), err) &&
           write_file(out, "summary.json", json_text(log_summary_json(source, log)), err) &&
           write_file(out, "chart.svg", chart_svg(ch), err) && write_file(out, "index.html", html_page(page), err);
}

}  // namespace vyr3a_tools
