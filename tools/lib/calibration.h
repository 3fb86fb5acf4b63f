// The production line's calibration of a dual-camera module, from captures only: a flat field
// under 5000 K of the unit and of the golden sample gives each camera's calibration values and
// BV offset, the chart under 2800, 4000 and 6500 K the white-point windows. The result is a
// partial tuning file (tools/TUNING_FORMAT.md); the colour matrices stay the ISP's.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vyr3a_tools {

// The lights the line uses, kelvin; a capture's light is the main camera's own estimate
// (the capture's i4CCT), which must lie within kCalLightTolerance of it.
constexpr int kCalFlatCct = 5000;
constexpr int kCalChartCct[3] = {2800, 4000, 6500};
constexpr double kCalLightTolerance = 0.12;
// The chart's colours pull the estimate further: each chart capture is taken for the nearest
// of the three lights, within this part of it.
constexpr double kCalChartTolerance = 0.25;
// The frames averaged at the end of each capture, and the least frames a capture must hold
// (the cameras settle first).
constexpr int kCalFrames = 10;
constexpr int kCalMinFrames = 50;
// A flat field: no parent block's mean green more than this part away from the view's mean.
constexpr double kCalFlatSpread = 0.10;
// The white-point windows: the grey patches' ratios under the three lights, widened by this
// part on each side.
constexpr double kCalWindowMargin = 0.05;

// The tuning keys of the white-point windows, per camera (main, sub): G/R, then G/B.
constexpr const char* kWhitePointKeys[2][2] = {{"GR_ratio_main", "GB_ratio_main"},
                                               {"GR_ratio_th_sub", "GB_ratio_th_sub"}};

// The window of a band of grey ratios [lo, hi]: kCalWindowMargin wider on each side, out to
// whole numbers, as the tuning file's [lower, upper].
nlohmann::ordered_json white_point_window(double lo, double hi);

struct CalibrationInput {
    std::string flat;                 // the unit's 5000 K flat field
    std::string golden;               // the golden sample's, under the same light
    int flat_bv = 70;                 // the flat field's brightness, tenths of an EV
    std::vector<std::string> charts;  // the chart under the three lights, any order
};

// Reads the captures and fills `tuning` (a partial tuning file). On a failure false, with
// `err` as "FILE : why" (or "OPTION : why").
bool calibrate(const CalibrationInput& in, nlohmann::ordered_json& tuning, std::string& err);

}  // namespace vyr3a_tools
