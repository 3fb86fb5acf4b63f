// The calibration line: each camera's response to a flat field against the golden sample's,
// its BV against the light's, and where the chart's greys land under three lights. Only what a
// capture holds is read (the library's inputs and outputs), plus the chart's layout, which is
// the line's fixture.
#include "calibration.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <sstream>

#include "capture.h"
#include "sim_model.h"
#include "text_escape.h"

namespace vyr3a_tools {

namespace {

const char* const kCamName[2] = {"main", "sub"};

// The end of one capture: its last kCalFrames frames (and the one before them, whose outputs
// the first of them was exposed with), and whether the second camera is mono.
struct CaptureEnd {
    std::string path;
    std::deque<CapturedFrame> frames;  // kCalFrames + 1
    bool sub_mono = false;
    SYNC_AWB_WP_TUNING_STRUCT wp{};
};

bool read_end(const std::string& path, CaptureEnd& out, std::string& err) {
    out = CaptureEnd{};
    out.path = path;
    CaptureReader r;
    if (!r.open(path, err)) return err = path + " : " + err, false;
    for (;;) {
        const CaptureReader::Item it = r.next(err);
        if (it == CaptureReader::Item::Error) return false;
        if (it == CaptureReader::Item::End) break;
        if (it == CaptureReader::Item::AeCall || it == CaptureReader::Item::AwbCall ||
            it == CaptureReader::Item::AeInit || it == CaptureReader::Item::AwbInit) {
            err = path +
                  " : a capture of the recorder's calls (version 3); calibration reads captures of frames "
                  "(vyr3a-sim --record)";
            return false;
        }
        if (it == CaptureReader::Item::Init) {
            out.sub_mono = r.init().ae.rSubCam.u4CamType == 1;
            out.wp = r.init().awb_record()->rWPTuning;
        }
        if (it != CaptureReader::Item::Frame) continue;
        out.frames.push_back(r.frame());
        if (out.frames.size() > static_cast<size_t>(kCalFrames + 1)) out.frames.pop_front();
    }
    if (r.frames_read() < static_cast<uint32_t>(kCalMinFrames)) {
        err = path + " : " + std::to_string(r.frames_read()) + " frames, too few to have settled (at least " +
              std::to_string(kCalMinFrames) + ")";
        return false;
    }
    for (const CapturedFrame& f : out.frames) {
        if (!f.has_outputs || f.child[0].empty() || f.child[1].empty()) {
            err = path + " : frame " + std::to_string(f.index) +
                  " lacks the library's outputs or a camera's statistics";
            return false;
        }
    }
    // Each frame was exposed with the settings the frame before it returned: they must hold
    // still over the frames averaged.
    for (size_t k = 1; k < out.frames.size(); ++k) {
        for (int c = 0; c < 2; ++c) {
            const auto ev = [&](size_t i) {
                const SYNC_AE_OUTPUT_STRUCT& o = out.frames[i].ae_out;
                return total_exposure((c == 0 ? o.main_ch : o.sub_ch).rResult.rEvSetting);
            };
            if (ev(k) != ev(0)) {
                err = path + " : the " + std::string(kCamName[c]) +
                      " camera's exposure did not hold still over the last " + std::to_string(kCalFrames) +
                      " frames (the light must not change)";
                return false;
            }
        }
    }
    return true;
}

const SYNC_AWB_CAM_INFO_STRUCT& awb_cam(const CapturedFrame& f, int c) {
    const auto* rec = reinterpret_cast<const SYNC_AWB_INPUT_INFO_STRUCT*>(f.awb_in.data());
    return c == 0 ? rec->rMainCam : rec->rMain2Cam;
}

int child_x(const SYNC_AWB_CAM_INFO_STRUCT& a) { return 5 * static_cast<int>(a.u4ParentBlkNumX); }
int child_y(const SYNC_AWB_CAM_INFO_STRUCT& a) { return 5 * static_cast<int>(a.u4ParentBlkNumY); }

const uint16_t* child_block(const CapturedFrame& f, int c, int x, int y) {
    return reinterpret_cast<const uint16_t*>(f.child[c].data()) +
           (static_cast<size_t>(y) * child_x(awb_cam(f, c)) + x) * 4;
}

// The light of a capture: the main camera's own estimate at its last frame, kelvin.
int light_of(const CaptureEnd& cap) { return awb_cam(cap.frames.back(), 0).i4CCT; }

bool near_light(int seen, int wanted) { return std::fabs(seen - wanted) <= kCalLightTolerance * wanted; }

// Per camera: the mean response per channel to one unit of exposure, pre-gain removed, over
// the frames averaged; and the camera's BV on the scale of the exposure it had.
struct FlatMeasure {
    double resp[2][3] = {};
    double bv[2] = {0, 0};
};

bool measure_flat(const CaptureEnd& cap, FlatMeasure& m, std::string& err) {
    for (int c = 0; c < 2; ++c) {
        double sum[3] = {0, 0, 0}, bv = 0;
        for (size_t k = 1; k < cap.frames.size(); ++k) {
            const CapturedFrame& f = cap.frames[k];
            const SYNC_AE_OUTPUT_STRUCT& prev = cap.frames[k - 1].ae_out;
            const double e = total_exposure((c == 0 ? prev.main_ch : prev.sub_ch).rResult.rEvSetting);
            const SYNC_AWB_CAM_INFO_STRUCT& a = awb_cam(f, c);
            const int nx = child_x(a), ny = child_y(a);
            const double pg[3] = {a.rPregain1.i4R / 512.0, a.rPregain1.i4G / 512.0, a.rPregain1.i4B / 512.0};
            if (e <= 0 || pg[0] <= 0 || pg[1] <= 0 || pg[2] <= 0 || nx <= 0 || ny <= 0 ||
                f.child[c].size() < static_cast<size_t>(nx) * ny * 8) {
                err = cap.path + " : frame " + std::to_string(f.index) + " : the " + kCamName[c] +
                      " camera's exposure, pre-gain or statistics are empty";
                return false;
            }
            // Flatness over the parent blocks' mean green.
            std::vector<double> parent;
            double fsum[3] = {0, 0, 0};
            for (int py = 0; py < ny / 5; ++py)
                for (int px = 0; px < nx / 5; ++px) {
                    double g = 0;
                    for (int y = py * 5; y < py * 5 + 5; ++y)
                        for (int x = px * 5; x < px * 5 + 5; ++x) {
                            const uint16_t* v = child_block(f, c, x, y);
                            for (int ch = 0; ch < 3; ++ch) fsum[ch] += v[ch];
                            g += v[1];
                        }
                    parent.push_back(g / 25);
                }
            const double n = static_cast<double>(nx) * ny;
            const double mean_g = fsum[1] / n;
            double spread = 0;
            for (double g : parent) spread = std::max(spread, std::fabs(g - mean_g) / std::max(mean_g, 1e-9));
            if (spread > kCalFlatSpread) {
                std::ostringstream s;
                s.precision(3);
                s << cap.path << " : not a flat field: the " << kCamName[c] << " camera's green varies by "
                  << 100 * spread << " % across its view (at most " << 100 * kCalFlatSpread << " %)";
                err = s.str();
                return false;
            }
            for (int ch = 0; ch < 3; ++ch) sum[ch] += fsum[ch] / n / (16.0 * pg[ch] * e);
            // The camera's BV as its AE states it, moved to the exposure the frame really had.
            const SYNC_AE_INPUT_INFO_STRUCT& in = c == 0 ? f.ae_in.main_ch : f.ae_in.sub_ch;
            const double own = total_exposure(in.Input.rEvSetting);
            bv += in.Input.i4Bv - (own > 0 ? 10.0 * std::log2(e / own) : 0.0);
        }
        for (int ch = 0; ch < 3; ++ch) m.resp[c][ch] = sum[ch] / kCalFrames;
        m.bv[c] = bv / kCalFrames;
    }
    const int seen = light_of(cap);
    if (!near_light(seen, kCalFlatCct)) {
        err = cap.path + " : lit at about " + std::to_string(seen) + " K, not the flat field's " +
              std::to_string(kCalFlatCct) + " K";
        return false;
    }
    return true;
}

// The child blocks of camera c inside the chart's greys (each patch inset by 20 %), by the
// capture's own mapping of the main camera's pixels into the second camera's.
std::vector<std::pair<int, int>> grey_blocks(const CapturedFrame& f, int c) {
    const auto* rec = reinterpret_cast<const SYNC_AWB_INPUT_INFO_STRUCT*>(f.awb_in.data());
    const SYNC_AWB_LOCATION_TRANS_STRUCT& t = rec->rLocationTrans;
    const SYNC_AWB_CAM_INFO_STRUCT& a = awb_cam(f, c);
    const double w0 = t.rMainAaoCfg.u4Width, h0 = t.rMainAaoCfg.u4Height;
    const SYNC_AWB_AAO_CONFIG_STRUCT& cfg = c == 0 ? t.rMainAaoCfg : t.rMain2AaoCfg;
    const int nx = child_x(a), ny = child_y(a);
    const double bw = static_cast<double>(cfg.u4Width) / nx, bh = static_cast<double>(cfg.u4Height) / ny;
    auto map = [&](double x, double y, double& ox, double& oy) {
        if (c == 0) return ox = x, oy = y, void();
        const double d = t.M31 * x + t.M32 * y + t.M33;
        ox = d != 0 ? (t.M11 * x + t.M12 * y + t.M13) / d : -1;
        oy = d != 0 ? (t.M21 * x + t.M22 * y + t.M23) / d : -1;
    };
    std::vector<std::pair<int, int>> out;
    const int patches[7][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {3, 0}};
    for (const auto& p : patches) {
        const ViewArea v = studio_patch_area(p[0], p[1]);
        const double iu = 0.2 * (v.u1 - v.u0), iv = 0.2 * (v.v1 - v.v0);
        double x0, y0, x1, y1;
        map((v.u0 + iu) * w0, (v.v0 + iv) * h0, x0, y0);
        map((v.u1 - iu) * w0, (v.v1 - iv) * h0, x1, y1);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const double cx = (x + 0.5) * bw, cy = (y + 0.5) * bh;
                if (cx > x0 && cx < x1 && cy > y0 && cy < y1) out.emplace_back(x, y);
            }
    }
    return out;
}

// Where one camera's greys land in the white-point method's terms (main: G * 100 / R and
// G * 100 / B; the second camera: * 512) on its statistics with the second pre-gain applied.
struct Band {
    double lo[2] = {1e30, 1e30}, hi[2] = {0, 0};
    int blocks = 0;
};

void add_greys(const CaptureEnd& cap, const SYNC_AWB_WP_TUNING_STRUCT& wp, int c, Band& b) {
    for (size_t k = 1; k < cap.frames.size(); ++k) {
        const CapturedFrame& f = cap.frames[k];
        const SYNC_AWB_CAM_INFO_STRUCT& a = awb_cam(f, c);
        const double pg1[3] = {a.rPregain1.i4R / 512.0, a.rPregain1.i4G / 512.0, a.rPregain1.i4B / 512.0};
        const double pg2[3] = {static_cast<double>(a.rPregain2.i4R), static_cast<double>(a.rPregain2.i4G),
                               static_cast<double>(a.rPregain2.i4B)};
        const double scale = c == 0 ? 100 : 512;
        for (const auto& xy : grey_blocks(f, c)) {
            const uint16_t* v = child_block(f, c, xy.first, xy.second);
            bool usable = true;
            for (int ch = 0; ch < 3; ++ch)
                usable = usable && v[ch] > 0 && pg1[ch] > 0 && v[ch] / (16.0 * pg1[ch]) < 240;
            const double r = v[0] * pg2[0], g = v[1] * pg2[1], bl = v[2] * pg2[2];
            if (!usable || !(g > wp.WP_Y_th[0] && g < wp.WP_Y_th[1]) || r <= 0 || bl <= 0) continue;
            const double q[2] = {g * scale / r, g * scale / bl};
            for (int i = 0; i < 2; ++i) b.lo[i] = std::min(b.lo[i], q[i]), b.hi[i] = std::max(b.hi[i], q[i]);
            ++b.blocks;
        }
    }
}

}  // namespace

nlohmann::ordered_json white_point_window(double lo, double hi) {
    return {static_cast<uint32_t>(std::floor(lo * (1 - kCalWindowMargin))),
            static_cast<uint32_t>(std::ceil(hi * (1 + kCalWindowMargin)))};
}

bool calibrate(const CalibrationInput& in, nlohmann::ordered_json& tuning, std::string& err) {
    CaptureEnd unit, golden;
    if (!read_end(in.flat, unit, err) || !read_end(in.golden, golden, err)) return false;
    if (unit.sub_mono != golden.sub_mono) {
        err = in.golden + " : the golden sample's second camera is " + (golden.sub_mono ? "mono" : "Bayer") +
              ", the unit's is not";
        return false;
    }
    FlatMeasure mu, mg;
    if (!measure_flat(unit, mu, err) || !measure_flat(golden, mg, err)) return false;

    tuning = nlohmann::ordered_json::object();
    tuning["format"] = "vyr3a-tuning";
    tuning["version"] = 1;
    tuning["source"] = valid_utf8("vyr3a-calibrate flat " + in.flat + " golden " + in.golden);
    const char* cams[2] = {"rMainCam", "rSubCam"};
    for (int c = 0; c < 2; ++c) {
        // The gain that brings this module to its golden sample, per channel, against 1.0.
        nlohmann::ordered_json measured = nlohmann::ordered_json::array(), reference = measured;
        for (int ch = 0; ch < 3; ++ch) {
            if (!(mu.resp[c][ch] > 0) || !(mg.resp[c][ch] > 0)) {
                err = (mu.resp[c][ch] > 0 ? in.golden : in.flat) + " : the " + kCamName[c] +
                      " camera saw no light in a channel";
                return false;
            }
            measured.push_back(static_cast<uint32_t>(std::lround(1000.0 * mg.resp[c][ch] / mu.resp[c][ch])));
            reference.push_back(1000u);
        }
        tuning["ae_init"][cams[c]]["u4CalMeasured"] = measured;
        tuning["ae_init"][cams[c]]["u4CalReference"] = reference;
    }
    for (int c = 0; c < 2; ++c)
        tuning["ae_nvram"][kCamName[c]]["i4BVOffset"] = static_cast<int32_t>(std::lround(in.flat_bv - mu.bv[c]));

    if (unit.sub_mono) return true;  // no white-point method for a mono second camera
    CaptureEnd charts[3];
    bool have[3] = {false, false, false};
    for (const std::string& path : in.charts) {
        CaptureEnd cap;
        if (!read_end(path, cap, err)) return false;
        const int seen = light_of(cap);
        // The nearest of the three lights in mired (the chart's colours pull the camera's own
        // estimate away from the light), if near enough.
        int slot = 0;
        const auto mired = [](double k) { return 1e6 / k; };
        for (int i = 1; i < 3; ++i)
            if (std::fabs(mired(seen) - mired(kCalChartCct[i])) < std::fabs(mired(seen) - mired(kCalChartCct[slot])))
                slot = i;
        if (std::fabs(seen - kCalChartCct[slot]) > kCalChartTolerance * kCalChartCct[slot]) {
            err = path + " : lit at about " + std::to_string(seen) + " K, none of the chart's 2800, 4000, 6500 K";

            return false;
        }
        if (have[slot]) {
            err = path + " : a second chart capture under " + std::to_string(kCalChartCct[slot]) + " K";
            return false;
        }
        have[slot] = true;
        charts[slot] = std::move(cap);
    }
    for (int i = 0; i < 3; ++i)
        if (!have[i]) {
            err = "--chart : no capture under " + std::to_string(kCalChartCct[i]) +
                  " K (the white-point windows need the chart under 2800, 4000 and 6500 K)";
            return false;
        }
    for (int c = 0; c < 2; ++c) {
        Band b;
        for (const CaptureEnd& cap : charts) add_greys(cap, unit.wp, c, b);
        if (b.blocks == 0) {
            err = charts[0].path + " : the " + std::string(kCamName[c]) + " camera shows none of the chart's greys";
            return false;
        }
        for (int i = 0; i < 2; ++i)
            tuning["awb_init"]["rWPTuning"][kWhitePointKeys[c][i]] = white_point_window(b.lo[i], b.hi[i]);
    }
    return true;
}

}  // namespace vyr3a_tools
