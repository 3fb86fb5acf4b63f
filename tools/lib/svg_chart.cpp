// SVG chart writer: each panel scales its own y axis to its traces, the x axis is shared.
#include "svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "text_escape.h"

namespace vyr3a_tools {

namespace {

// Turns a Chart into the text of one SVG document. chart_svg writes the title and the legends,
// then works down the panels: it finds each panel's value range, widens it to the round values
// from nice_ticks, and draws shading, frame, grid, markers and traces in that order, so later
// shapes cover earlier ones. The x mapping and its ticks are computed once and shared, while the y
// mapping is rebuilt per panel. Titles, units, labels and legends pass through esc, and tick
// numbers through fmt_tick.
constexpr double kLeft = 80, kWidth = 820, kHeight = 170, kPanelStep = 225, kTop = 70;

// Small, large and fractional values get different formats: 0.0005 becomes 5e-04, 20000 becomes
// 2e+04, 250 stays 250, and a step sum such as 0.30000000000000004 is rounded to 0.3.
std::string fmt_tick(double v) {
    char b[32];
    double a = std::fabs(v);
    if (a == 0) return "0";
    if (a >= 10000 || a < 0.001) std::snprintf(b, sizeof b, "%.0e", v);
    else if (a >= 1 && std::fabs(v - std::round(v)) < 1e-9)
        std::snprintf(b, sizeof b, "%.0f", v);
    else
        std::snprintf(b, sizeof b, "%g", std::round(v * 1e6) / 1e6);
    return b;
}

std::string esc(const std::string& s) { return xml_escape(s); }

}  // namespace

std::vector<double> nice_ticks(double lo, double hi, bool log_scale, int target) {
    std::vector<double> t;
    // Written as a negation so that a NaN bound fails it too; such a range, a reversed one or an
    // infinite one yields no ticks.
    if (!(hi >= lo) || !std::isfinite(lo) || !std::isfinite(hi)) return t;
    if (log_scale) {
        if (lo <= 0) lo = hi > 0 ? hi / 1000 : 1e-3;
        int d0 = static_cast<int>(std::floor(std::log10(lo))), d1 = static_cast<int>(std::ceil(std::log10(hi)));
        static const double kMant[3] = {1, 2, 5};
        std::vector<double> all;
        for (int d = d0; d <= d1; ++d)
            for (double m : kMant) {
                double v = m * std::pow(10.0, d);
                if (v >= lo * (1 - 1e-9) && v <= hi * (1 + 1e-9)) all.push_back(v);
            }
        // With target 5, the range 1 to 1000 has ten 1-2-5 values and keeps them; 1 to 10000 has
        // thirteen and is cut to 1, 10, 100, 1000, 10000.
        if (static_cast<int>(all.size()) > target * 2) {  // decades only
            for (double v : all)
                if (std::fabs(std::log10(v) - std::round(std::log10(v))) < 1e-9) t.push_back(v);
            if (t.size() >= 2) return t;
            t.clear();
        }
        if (all.size() >= 3) return all;
        // Less than a decade and a half: round linear steps inside the range.
        std::vector<double> lin = nice_ticks(lo, hi, false, target);
        for (double v : lin)
            if (v > 0) t.push_back(v);
        // Gives a positive log range at least one tick, which chart_svg needs before it takes
        // front() and back(): at 3.3 to 3.3 no step of 1 falls inside, so 3.3 itself is used.
        if (t.empty()) t.push_back(lo);
        return t;
    }
    double range = hi - lo;
    if (range <= 0) range = std::fabs(hi) > 0 ? std::fabs(hi) : 1;
    double raw = range / std::max(1, target - 1);
    double p = std::pow(10.0, std::floor(std::log10(raw)));
    double step = p;
    // Takes the first of 1, 2, 5 or 10 times the power of ten that reaches the raw step: 0 to 7
    // with target 5 gives raw 1.75, step 2 and ticks 0, 2, 4, 6.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw) {
            step = m * p;
            break;
        }
    // The billionth of a step lets in ticks at the ends that rounding pushed just outside, and a
    // sum that should be zero is stored as exactly 0.
    for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step)
        t.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    return t;
}

std::string chart_svg(const Chart& c) {
    std::ostringstream o;
    const int n = std::max(1, c.frames);
    const double height = kTop + kPanelStep * c.panels.size() + 40;
    char b[1024];
    std::snprintf(
        b, sizeof b,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"940\" height=\"%.0f\" font-family=\"sans-serif\">\n"
        "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n"
        "<text x=\"%.0f\" y=\"22\" font-size=\"15\">%s</text>\n",
        height, kLeft, esc(c.title).c_str());
    o << b;
    // Legend of the shading and the markers.
    double lx = kLeft;
    if (!c.shaded_legend.empty()) {
        std::snprintf(b, sizeof b,
                      "<rect x=\"%.1f\" y=\"32\" width=\"18\" height=\"10\" fill=\"#e4e4e4\" stroke=\"#bbb\"/>\n"
                      "<text x=\"%.1f\" y=\"41\" font-size=\"11\">%s</text>\n",
                      lx, lx + 24, esc(c.shaded_legend).c_str());
        o << b;
        // Moves past the swatch, an estimated 6.2 units per byte of text and a gap: ten bytes
        // advance it by 24 + 62 + 20 = 106.
        lx += 24 + 6.2 * c.shaded_legend.size() + 20;
    }
    if (!c.marker_legend.empty()) {
        std::snprintf(
            b, sizeof b,
            "<line x1=\"%.1f\" y1=\"30\" x2=\"%.1f\" y2=\"44\" stroke=\"#c0392b\" stroke-dasharray=\"4,2\"/>\n"
            "<text x=\"%.1f\" y=\"41\" font-size=\"11\">%s</text>\n",
            lx + 9, lx + 9, lx + 24, esc(c.marker_legend).c_str());
        o << b;
    }
    // Frame 0 lies on the left edge and frame n - 1 on the right; a single frame goes to the
    // middle, 490, which also avoids dividing by zero.
    auto X = [&](double i) { return kLeft + (n > 1 ? kWidth * i / (n - 1) : kWidth / 2); };
    const std::vector<double> xt = nice_ticks(0, n - 1, false, 8);
    double top = kTop;
    for (size_t pi = 0; pi < c.panels.size(); ++pi, top += kPanelStep) {
        const ChartPanel& p = c.panels[pi];
        double lo = 1e300, hi = -1e300;
        for (const ChartSeries& s : p.series)
            for (double v : s.y) {
                if (!std::isfinite(v) || (p.log_scale && v <= 0)) continue;
                lo = std::min(lo, v), hi = std::max(hi, v);
            }
        if (lo > hi) lo = p.log_scale ? 1 : 0, hi = p.log_scale ? 10 : 1;
        if (!p.log_scale) lo = std::min(lo, 0.0);
        if (hi <= lo) hi = p.log_scale ? lo * 2 : lo + 1;
        std::vector<double> yt = nice_ticks(lo, hi, p.log_scale);
        if (!p.log_scale && !yt.empty()) {
            // Extend the axis to the round ticks around the data.
            double step = yt.size() > 1 ? yt[1] - yt[0] : 1;
            // Data from 0 to 7 has ticks up to 6; one more at 8 makes the axis 0 to 8.
            if (yt.back() < hi - 1e-12) yt.push_back(yt.back() + step);
            lo = std::min(lo, yt.front()), hi = std::max(hi, yt.back());
        } else if (p.log_scale) {
            // A factor of 1.15 is an even margin on a log axis, and dividing keeps lo above zero.
            lo = std::min(lo, yt.front()) / 1.15, hi = std::max(hi, yt.back()) * 1.15;
        }
        auto tr = [&](double v) { return p.log_scale ? std::log10(std::max(v, 1e-300)) : v; };
        const double tlo = tr(lo), thi = tr(hi);
        // SVG counts y downwards, so the fraction is subtracted from the plot's bottom edge: lo
        // maps to top + 170, hi to top.
        auto Y = [&](double v) { return top + kHeight - (tr(v) - tlo) / (thi - tlo) * kHeight; };
        for (const auto& r : c.shaded) {
            // The range's end is exclusive and clipped to the frame count; the last frame adds one
            // frame's share of the width, so a range of one frame still shows.
            double x0 = X(r.first), x1 = X(std::min(r.second, n) - 1) + kWidth / n;
            std::snprintf(b, sizeof b,
                          "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#e4e4e4\"/>\n", x0, top,
                          std::max(0.5, x1 - x0), kHeight);
            o << b;
        }
        std::snprintf(b, sizeof b,
                      "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#444\"/>\n"
                      "<text x=\"%.1f\" y=\"%.1f\" font-size=\"13\" font-weight=\"bold\">%s</text>\n",
                      kLeft, top, kWidth, kHeight, kLeft, top - 7, esc(p.title).c_str());
        o << b;
        for (double v : yt) {
            double y = Y(v);
            if (y < top - 0.5 || y > top + kHeight + 0.5) continue;
            std::snprintf(
                b, sizeof b,
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ccc\" stroke-dasharray=\"3,3\"/>\n"
                "<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\" text-anchor=\"end\">%s</text>\n",
                kLeft, y, kLeft + kWidth, y, kLeft - 4, y + 3, fmt_tick(v).c_str());
            o << b;
        }
        for (double v : xt) {
            double x = X(v);
            std::snprintf(b, sizeof b,
                          "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#444\"/>\n"
                          "<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\" text-anchor=\"middle\">%s</text>\n",
                          x, top + kHeight, x, top + kHeight + 4, x, top + kHeight + 14, fmt_tick(v).c_str());
            o << b;
            if (c.fps > 0) {
                std::snprintf(
                    b, sizeof b,
                    "<text x=\"%.1f\" y=\"%.1f\" font-size=\"9\" text-anchor=\"middle\" fill=\"#666\">%s s</text>\n", x,
                    top + kHeight + 25, fmt_tick(std::round(v / c.fps * 10) / 10).c_str());
                o << b;
            }
        }
        std::snprintf(b, sizeof b,
                      "<text x=\"14\" y=\"%.1f\" font-size=\"10\" transform=\"rotate(-90 14 %.1f)\">%s</text>\n",
                      top + kHeight / 2, top + kHeight / 2, esc(p.unit).c_str());
        o << b;
        for (const ChartMarker& m : c.markers) {
            double x = X(m.frame);
            std::snprintf(
                b, sizeof b,
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#c0392b\" stroke-dasharray=\"4,2\"/>\n",
                x, top, x, top + kHeight);
            o << b;
            if (pi == 0 && !m.label.empty()) {
                std::snprintf(b, sizeof b, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\" fill=\"#c0392b\">%s</text>\n",
                              x + 3, top + kHeight - 4, esc(m.label).c_str());
                o << b;
            }
        }
        double lxx = kLeft + kWidth - 8;
        // Goes backwards because the names are set from the right edge leftwards: they then read
        // in series order, and the first series is drawn over the others.
        for (size_t si = p.series.size(); si-- > 0;) {
            const ChartSeries& s = p.series[si];
            std::string pts;
            // Writes the points gathered so far as one polyline and starts anew; calling it at
            // each undrawable value leaves a gap instead of a bridging line.
            auto flush = [&]() {
                if (pts.empty()) return;
                o << "<polyline fill=\"none\" stroke=\"" << s.colour << "\" stroke-width=\"1.4\""
                  << (s.dashed ? " stroke-dasharray=\"5,3\"" : "") << " points=\"" << pts << "\"/>\n";
                pts.clear();
            };
            for (size_t i = 0; i < s.y.size(); ++i) {
                double v = s.y[i];
                if (!std::isfinite(v) || (p.log_scale && v <= 0)) {
                    flush();
                    continue;
                }
                std::snprintf(b, sizeof b, "%.1f,%.1f ", X(static_cast<double>(i)), Y(v));
                pts += b;
            }
            flush();
            std::snprintf(b, sizeof b,
                          "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"end\" fill=\"%s\">%s</text>\n",
                          lxx, top + 14, s.colour.c_str(), esc(s.label).c_str());
            o << b;
            lxx -= 6.5 * s.label.size() + 14;
        }
    }
    // The loop left top one step past the last panel, so a step is taken back.
    std::snprintf(b, sizeof b,
                  "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"middle\">frame%s</text>\n</svg>\n",
                  kLeft + kWidth / 2, top - kPanelStep + kHeight + 40, c.fps > 0 ? " (and seconds)" : "");
    o << b;
    return o.str();
}

}  // namespace vyr3a_tools
