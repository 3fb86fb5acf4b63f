// Report files of a simulator run. The chart is plain SVG written by hand: two mismatch
// panels (sync against free-running) and two traces of the synchronised cameras' exposure
// time and total gain, with the frames counted as settled left unshaded.
#include "report.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "sim_page.h"

namespace vyr3a_tools {

namespace {

nlohmann::ordered_json stat_json(const Stat& s) {
    nlohmann::ordered_json j;
    j["median"] = s.median;
    j["p90"] = s.p90;
    j["mean"] = s.mean;
    return j;
}

double ratio(double free, double sync) { return sync > 0 ? free / sync : 0; }

bool make_dirs(const std::string& dir, std::string& err) {
    std::string cur;
    std::stringstream ss(dir);
    std::string part;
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

bool write_file(const std::string& path, const std::string& text, std::string& err) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    f.close();
    if (!f) {
        err = "cannot write " + path;
        return false;
    }
    return true;
}

std::string csv(const SimResult& res) {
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
        for (const FrameMetrics::World* w : {&f.sync, &f.free}) {
            for (int c = 0; c < 2; ++c) {
                o << "," << w->idx[c] << "," << w->exp[c] << "," << w->afe[c] << "," << w->isp[c] << "," << w->sync_gain[c]
                  << "," << w->wb[c].i4R << "," << w->wb[c].i4G << "," << w->wb[c].i4B;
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

struct Series {
    std::string label, colour;
    std::function<double(const FrameMetrics&)> value;
};

void panel(std::ostringstream& o, const SimResult& res, double top, const std::string& title, const std::string& unit,
           const std::vector<Series>& series, bool log_scale) {
    const double left = 70, width = 820, height = 170;
    const int n = static_cast<int>(res.frames.size());
    double lo = 1e300, hi = -1e300;
    for (const Series& s : series)
        for (const FrameMetrics& f : res.frames) {
            double v = s.value(f);
            if (log_scale) v = std::log10(std::max(v, 1e-9));
            lo = std::min(lo, v), hi = std::max(hi, v);
        }
    if (!(hi > lo)) hi = lo + 1;
    if (!log_scale) lo = std::min(lo, 0.0);
    double pad = (hi - lo) * 0.05;
    lo -= log_scale ? pad : 0;
    hi += pad;
    auto X = [&](int i) { return left + (n > 1 ? width * i / (n - 1) : 0); };
    auto Y = [&](double v) {
        if (log_scale) v = std::log10(std::max(v, 1e-9));
        return top + height - (v - lo) / (hi - lo) * height;
    };
    char b[1024];
    // Unsettled frames shaded.
    for (int i = 0; i < n;) {
        if (res.frames[i].settled) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && !res.frames[j].settled) ++j;
        std::snprintf(b, sizeof b, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#eeeeee\"/>\n", X(i), top,
                      X(j - 1) - X(i) + width / std::max(1, n), height);
        o << b;
        i = j;
    }
    std::snprintf(b, sizeof b,
                  "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#444\"/>\n"
                  "<text x=\"%.1f\" y=\"%.1f\" font-size=\"13\" font-weight=\"bold\">%s</text>\n",
                  left, top, width, height, left, top - 6, title.c_str());
    o << b;
    for (int k = 0; k <= 4; ++k) {
        double v = lo + (hi - lo) * k / 4.0;
        double shown = log_scale ? std::pow(10.0, v) : v;
        double y = top + height - height * k / 4.0;
        std::snprintf(b, sizeof b,
                      "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ccc\" stroke-dasharray=\"3,3\"/>\n"
                      "<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\" text-anchor=\"end\">%.3g</text>\n",
                      left, y, left + width, y, left - 4, y + 3, shown);
        o << b;
    }
    std::snprintf(b, sizeof b, "<text x=\"12\" y=\"%.1f\" font-size=\"10\" transform=\"rotate(-90 12 %.1f)\">%s</text>\n",
                  top + height / 2, top + height / 2, unit.c_str());
    o << b;
    double lx = left + width - 10;
    for (size_t si = series.size(); si-- > 0;) {
        const Series& s = series[si];
        o << "<polyline fill=\"none\" stroke=\"" << s.colour << "\" stroke-width=\"1.4\" points=\"";
        for (int i = 0; i < n; ++i) {
            std::snprintf(b, sizeof b, "%.1f,%.1f ", X(i), Y(s.value(res.frames[i])));
            o << b;
        }
        o << "\"/>\n";
        std::snprintf(b, sizeof b, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"end\" fill=\"%s\">%s</text>\n",
                      lx, top + 14, s.colour.c_str(), s.label.c_str());
        o << b;
        lx -= 8.0 * s.label.size() + 16;
    }
}

std::string svg(const SimConfig& cfg, const SimResult& res) {
    std::ostringstream o;
    const int panels = res.colour ? 4 : 3;
    const double ph = 215;
    char b[1024];
    std::snprintf(b, sizeof b,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"920\" height=\"%.0f\" font-family=\"sans-serif\">\n"
                  "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n"
                  "<text x=\"70\" y=\"20\" font-size=\"15\">vyr3a-sim: rig %s, scene %s, %d frames "
                  "(grey: light changing, not counted)</text>\n",
                  45 + ph * panels + 20, cfg.rig.c_str(), cfg.scene.c_str(), cfg.frames);
    o << b;
    double top = 55;
    panel(o, res, top, "Brightness mismatch between the cameras", "|EV|",
          {{"sync", "#1f5fbf", [](const FrameMetrics& f) { return std::fabs(f.sync.brightness_ev); }},
           {"free-running", "#e07b00", [](const FrameMetrics& f) { return std::fabs(f.free.brightness_ev); }}},
          false);
    top += ph;
    if (res.colour) {
        panel(o, res, top, "Colour difference between the cameras (white-balanced)", "chroma %",
              {{"sync", "#1f5fbf", [](const FrameMetrics& f) { return f.sync.colour_diff; }},
               {"free-running", "#e07b00", [](const FrameMetrics& f) { return f.free.colour_diff; }}},
              false);
        top += ph;
    }
    panel(o, res, top, "Exposure time with sync", "ms",
          {{"main", "#2a9d3a", [](const FrameMetrics& f) { return f.sync.exp[0] / 1000.0; }},
           {"sub", "#b0309a", [](const FrameMetrics& f) { return f.sync.exp[1] / 1000.0; }}},
          true);
    top += ph;
    panel(o, res, top, "Total gain (sensor x ISP) with sync", "x",
          {{"main", "#2a9d3a", [](const FrameMetrics& f) { return f.sync.afe[0] / 1024.0 * f.sync.isp[0] / 1024.0; }},
           {"sub", "#b0309a", [](const FrameMetrics& f) { return f.sync.afe[1] / 1024.0 * f.sync.isp[1] / 1024.0; }}},
          true);
    top += ph;
    std::snprintf(b, sizeof b, "<text x=\"420\" y=\"%.1f\" font-size=\"11\">frame</text>\n</svg>\n", top - 20);
    o << b;
    return o.str();
}

}  // namespace

nlohmann::ordered_json summary_json(const SimConfig& cfg, const SimResult& res) {
    nlohmann::ordered_json j;
    j["tool"] = "vyr3a-sim";
    j["config"] = {{"frames", cfg.frames}, {"fps", cfg.fps},         {"rig", cfg.rig},
                   {"scene", cfg.scene},   {"ae_mode", cfg.ae_mode}, {"ae_policy", cfg.ae_policy},
                   {"awb_method", cfg.awb_method}, {"regression", cfg.regression}, {"seed", cfg.seed}};
    j["settled_frames"] = res.settled_frames;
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
    j["wall_seconds"] = res.wall_seconds;
    j["files"] = {"frames.csv", "summary.json", "chart.svg", "outputs.txt", "index.html"};
    for (const StepView& v : res.views) j["files"].push_back(view_file(v));
    return j;
}

std::string summary_text(const SimConfig& cfg, const SimResult& res) {
    std::ostringstream o;
    char b[256];
    std::snprintf(b, sizeof b, "\nSummary over %d settled frames of %d (rig %s, scene %s):\n", res.settled_frames, cfg.frames,
                  cfg.rig.c_str(), cfg.scene.c_str());
    o << b;
    std::snprintf(b, sizeof b, "  brightness mismatch |EV|   median %.3f with sync, %.3f free-running (%.1fx closer)\n",
                  res.brightness_sync.median, res.brightness_free.median,
                  ratio(res.brightness_free.median, res.brightness_sync.median));
    o << b;
    if (res.colour) {
        std::snprintf(b, sizeof b, "  colour difference [%%]      median %.2f with sync, %.2f free-running (%.1fx closer)\n",
                      res.colour_sync.median, res.colour_free.median, ratio(res.colour_free.median, res.colour_sync.median));
        o << b;
    } else {
        o << "  colour difference          not measured (the second camera is mono)\n";
    }
    return o.str();
}

bool make_report_dir(const std::string& dir, std::string& err) { return make_dirs(dir, err); }

bool write_report(const std::string& dir, const SimConfig& cfg, const SimResult& res, std::string& err) {
    if (!make_dirs(dir, err)) return false;
    std::string outputs;
    for (const std::string& s : res.outputs_text) outputs += s;
    return write_file(dir + "/frames.csv", csv(res), err) &&
           write_file(dir + "/summary.json", summary_json(cfg, res).dump(2) + "\n", err) &&
           write_file(dir + "/chart.svg", svg(cfg, res), err) && write_file(dir + "/outputs.txt", outputs, err) &&
           write_views(dir, res, err) && write_file(dir + "/index.html", sim_index_html(cfg, res), err);
}

}  // namespace vyr3a_tools
