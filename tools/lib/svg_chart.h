// A plain SVG chart of stacked panels over one frame axis: traces per panel (linear or log
// scale, round tick values), shaded frame ranges, and vertical markers with a label (e.g.
// session boundaries). Written by hand: the output is a few hundred lines of SVG.
#pragma once

#include <string>
#include <vector>

namespace vyr3a_tools {

struct ChartSeries {
    std::string label, colour;
    std::vector<double> y;  // one value per frame; NaN leaves a gap
    bool dashed = false;
};

struct ChartPanel {
    std::string title, unit;
    bool log_scale = false;
    std::vector<ChartSeries> series;
};

struct ChartMarker {
    int frame = 0;
    std::string label;
};

struct Chart {
    std::string title;
    int frames = 0;
    double fps = 0;  // > 0: the x axis also shows seconds
    std::vector<ChartPanel> panels;
    std::vector<std::pair<int, int>> shaded;  // [first, last) frame ranges
    std::string shaded_legend;                // what the shading means
    std::vector<ChartMarker> markers;
    std::string marker_legend;
};

std::string chart_svg(const Chart& c);

// Round tick values covering [lo, hi]: steps of 1, 2 or 5 times a power of ten (linear), or
// 1-2-5 values of each decade (log).
std::vector<double> nice_ticks(double lo, double hi, bool log_scale, int target = 5);

}  // namespace vyr3a_tools
