// Entry tables of the two debug-information records and their decoder. The AE record's tag
// of entry k is 0x01000000 + k for k < 25, the AWB record's 0x02000000 + k for 25 <= k < 332;
// every other entry is all zero.
#include "debug_fields.h"

#include <cstdio>
#include <cstring>

namespace vyr3a_tools {

namespace {

constexpr uint32_t kAeBase = 0x01000000u, kAwbBase = 0x02000000u;
constexpr int kAeEntries = 35, kAeUsed = 25;
constexpr int kAwbEntries = 342, kAwbFirst = 25, kAwbLast = 331;

std::vector<DebugField> make_ae() {
    std::vector<DebugField> v = {
        {0, "version", false},       {1, "cam_num", false},       {2, "sync_mode", true},
        {3, "sync_policy", false},   {4, "union_min_bv", true},   {5, "union_max_bv", true},
        {6, "master_dev", false},    {7, "cal_gain_r", true},     {8, "cal_gain_g", true},
        {9, "cal_gain_b", true},     {10, "y_gain", true},        {11, "cal_offset", true},
        {12, "regr_offset", true},
    };
    const char* per[6] = {"pline_idx", "afe_gain", "exposure_time", "isp_gain", "cw_value", "sync_gain"};
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 6; ++k)
            v.push_back({13 + 6 * c + k, "cam" + std::to_string(c) + "." + per[k], k == 0});
    return v;
}

std::vector<DebugField> make_awb() {
    std::vector<DebugField> v;
    auto add = [&](const std::string& n, bool s) { v.push_back({kAwbFirst + static_cast<int>(v.size()), n, s}); };
    const char* rgb[3] = {"r", "g", "b"};
    const char* mat[9] = {"m11", "m12", "m13", "m21", "m22", "m23", "m31", "m32", "m33"};
    const char* src[7] = {"tungsten", "warm_fl", "fl", "cwf", "day", "shade", "day_fl"};
    auto triple = [&](const std::string& p, bool s) {
        for (auto c : rgb) add(p + "." + c, s);
    };
    add("version", false);
    add("adv.window.lu_x", false), add("adv.window.lu_y", false), add("adv.window.rd_x", false), add("adv.window.rd_y", false);
    triple("adv.main_apply_awb", true);
    add("adv.inv_ccm_ok", false);
    for (auto m : mat) add(std::string("adv.main_ccm.") + m, true);
    for (auto m : mat) add(std::string("adv.sub_ccm.") + m, true);
    for (auto m : mat) add(std::string("adv.sub_inv_ccm.") + m, true);
    triple("adv.main_ccm_result", true);
    triple("adv.sub_ccm_target", true);
    triple("adv.sub_aao_target", true);
    triple("adv.slave_gain", true);
    triple("adv.result_gain", true);
    add("adv.stats.main.count", false);
    triple("adv.stats.main", false);
    add("adv.stats.sub.count", false);
    triple("adv.stats.sub", false);
    triple("adv.gain_diff_main", true);
    triple("adv.gain_diff_sub", true);
    add("adv.ori_advpp", false);
    for (const char* cam : {"main", "sub"}) {
        std::string p = std::string("blend.") + cam;
        triple(p, false);
        add(p + ".count", false);
        add(p + ".light_mode_mask", false);
    }
    for (int a = 0; a < 9; ++a) {
        triple("wp.area" + std::to_string(a) + ".main", false);
        triple("wp.area" + std::to_string(a) + ".sub", false);
    }
    add("display_cam", true);
    for (const char* cam : {"main", "main2"}) {
        std::string p = std::string("input.") + cam;
        triple(p + ".awb_gain", true);
        add(p + ".cct", true), add(p + ".aux_info", true), add(p + ".lv", true);
        for (auto s : src) add(p + ".light_source_prob." + s, false);
    }
    add("result.advanced.free_run", true);
    triple("result.advanced.gain", true);
    add("result.blending.free_run", true);
    triple("result.blending.gain", true);
    triple("result.white_point.gain", true);
    add("result.pass.free_run", true);
    triple("result.pass.gain", true);
    triple("prefer.apply_gain", true);
    triple("output.main_gain", true);
    add("output.main_cct", true);
    triple("output.sub_gain", true);
    add("output.sub_cct", true);
    triple("smooth.history0", true);
    triple("smooth.history1", true);
    for (auto s : src) triple(std::string("prefer.base_lv.") + s, false);
    triple("prefer.bias", true);
    add("sync_method", false);
    add("tuning.pp.consider_ccm", false), add("tuning.pp.valid_blk_num_ratio", false);
    add("tuning.pp.y_low_th", false), add("tuning.pp.y_high_th", false);
    add("tuning.pp.extra0", false), add("tuning.pp.extra1", false), add("tuning.pp.enhance_change_gain", false);
    for (int k = 0; k < 4; ++k) add("tuning.blend_th" + std::to_string(k), true);
    add("tuning.wp.area_hit_ratio", false);
    for (const char* w : {"gb_ratio_main", "gb_ratio_th_sub", "gr_ratio_main", "gr_ratio_th_sub", "pp_ratio_table", "y_th"}) {
        add(std::string("tuning.wp.") + w + ".low", false);
        add(std::string("tuning.wp.") + w + ".high", false);
    }
    add("tuning.smooth.enable", false);
    for (int k = 0; k < 3; ++k) add("tuning.smooth.weight" + std::to_string(k), false);
    for (auto s : src) triple(std::string("tuning.prefer.") + s, false);
    add("tuning.prefer_lv.lv_th_low", true), add("tuning.prefer_lv.lv_th_high", true);
    for (auto s : src)
        for (auto c : rgb) {
            add(std::string("tuning.prefer_lv.") + s + "." + c + ".low_lv", false);
            add(std::string("tuning.prefer_lv.") + s + "." + c + ".high_lv", false);
        }
    return v;
}

uint32_t word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::string hex32(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

}  // namespace

const std::vector<DebugField>& debug_fields(DebugKind kind) {
    static const std::vector<DebugField> ae = make_ae();
    static const std::vector<DebugField> awb = make_awb();
    return kind == DebugKind::Ae ? ae : awb;
}

bool decode_debug_record(const std::vector<uint8_t>& bytes, DecodedRecord& out, std::string& err) {
    DebugKind kind;
    if (bytes.size() == kAeDebugSize) {
        kind = DebugKind::Ae;
    } else if (bytes.size() == kAwbDebugSize) {
        kind = DebugKind::Awb;
    } else {
        err = "record is " + std::to_string(bytes.size()) + " bytes; an AE debug record has 280 bytes and an AWB debug record 2736";
        return false;
    }
    const bool ae = kind == DebugKind::Ae;
    const int entries = ae ? kAeEntries : kAwbEntries;
    const int first = ae ? 0 : kAwbFirst, last = ae ? kAeUsed - 1 : kAwbLast;
    const uint32_t base = ae ? kAeBase : kAwbBase;
    const char* label = ae ? "AE" : "AWB";
    for (int k = 0; k < entries; ++k) {
        uint32_t tag = word(bytes, 8u * k), value = word(bytes, 8u * k + 4);
        if (k >= first && k <= last) {
            if (tag != base + static_cast<uint32_t>(k)) {
                err = std::string(label) + " debug record: entry " + std::to_string(k) + " (offset " + std::to_string(8 * k) +
                      ") has tag " + hex32(tag) + ", expected " + hex32(base + static_cast<uint32_t>(k));
                return false;
            }
        } else if (tag != 0 || value != 0) {
            err = std::string(label) + " debug record: entry " + std::to_string(k) + " (offset " + std::to_string(8 * k) +
                  ") is unused but holds tag " + hex32(tag) + " and value " + hex32(value);
            return false;
        }
    }
    out.kind = kind;
    out.fields.clear();
    for (const DebugField& f : debug_fields(kind)) {
        uint32_t raw = word(bytes, 8u * f.entry + 4);
        int64_t v = f.is_signed ? static_cast<int64_t>(static_cast<int32_t>(raw)) : static_cast<int64_t>(raw);
        out.fields.push_back({f.entry, f.name, raw, v});
    }
    return true;
}

std::vector<uint8_t> encode_debug_record(const DecodedRecord& rec) {
    const bool ae = rec.kind == DebugKind::Ae;
    std::vector<uint8_t> b(ae ? kAeDebugSize : kAwbDebugSize, 0);
    const uint32_t base = ae ? kAeBase : kAwbBase;
    for (const DecodedField& f : rec.fields) {
        uint32_t tag = base + static_cast<uint32_t>(f.entry);
        std::memcpy(b.data() + 8u * f.entry, &tag, 4);
        std::memcpy(b.data() + 8u * f.entry + 4, &f.raw, 4);
    }
    return b;
}

std::string debug_text(const DecodedRecord& rec) {
    const bool ae = rec.kind == DebugKind::Ae;
    size_t w = 0;
    for (const auto& f : rec.fields) w = std::max(w, f.name.size());
    std::string s = std::string(ae ? "AE" : "AWB") + " debug record (" + std::to_string(ae ? kAeDebugSize : kAwbDebugSize) +
                    " bytes, " + std::to_string(rec.fields.size()) + " fields)\n";
    char line[256];
    for (const auto& f : rec.fields) {
        std::snprintf(line, sizeof line, "  [%3d] %-*s %lld\n", f.entry, static_cast<int>(w), f.name.c_str(),
                      static_cast<long long>(f.value));
        s += line;
    }
    return s;
}

nlohmann::ordered_json debug_json(const DecodedRecord& rec) {
    nlohmann::ordered_json j;
    j["record"] = rec.kind == DebugKind::Ae ? "ae" : "awb";
    j["size"] = rec.kind == DebugKind::Ae ? kAeDebugSize : kAwbDebugSize;
    nlohmann::ordered_json f = nlohmann::ordered_json::object();
    for (const auto& d : rec.fields) f[d.name] = d.value;
    j["fields"] = f;
    return j;
}

namespace {

void ae_cam_text(std::string& s, const char* name, const SYNC_AE_OUTPUT_INFO_STRUCT& o) {
    char b[256];
    const SYNC_AE_CAM_RESULT_STRUCT& r = o.rResult;
    std::snprintf(b, sizeof b, "%s idx=%d exp=%u afe=%u isp=%u sync=%u bv=%d iso=%u nr=%d,%d flare=%d,%d", name,
                  r.i4PlineIdx, r.rEvSetting.u4Eposuretime, r.rEvSetting.u4AfeGain, r.rEvSetting.u4IspGain, o.u4SyncGain,
                  r.i4Bv, r.u4ISO, r.i4CurNoiseRatio[0], r.i4CurNoiseRatio[1], r.i2FlareOffset, r.i2FlareGain);
    s += b;
}

nlohmann::ordered_json ae_cam_json(const SYNC_AE_OUTPUT_INFO_STRUCT& o) {
    const SYNC_AE_CAM_RESULT_STRUCT& r = o.rResult;
    nlohmann::ordered_json j;
    j["pline_idx"] = r.i4PlineIdx;
    j["exposure_time"] = r.rEvSetting.u4Eposuretime;
    j["afe_gain"] = r.rEvSetting.u4AfeGain;
    j["isp_gain"] = r.rEvSetting.u4IspGain;
    j["sync_gain"] = o.u4SyncGain;
    j["bv"] = r.i4Bv;
    j["iso"] = r.u4ISO;
    j["noise_ratio"] = {r.i4CurNoiseRatio[0], r.i4CurNoiseRatio[1]};
    j["flare_offset"] = r.i2FlareOffset;
    j["flare_gain"] = r.i2FlareGain;
    return j;
}

nlohmann::ordered_json gain_json(const AWB_GAIN_T& g, int32_t cct) {
    nlohmann::ordered_json j;
    j["r"] = g.i4R;
    j["g"] = g.i4G;
    j["b"] = g.i4B;
    j["cct"] = cct;
    return j;
}

}  // namespace

std::string outputs_text(uint32_t frame, const SYNC_AE_OUTPUT_STRUCT& ae, const SYNC_AWB_OUTPUT_INFO_STRUCT& awb) {
    std::string s = "frame " + std::to_string(frame) + " ae ";
    ae_cam_text(s, "main", ae.main_ch);
    s += " | ";
    ae_cam_text(s, "sub", ae.sub_ch);
    char b[200];
    std::snprintf(b, sizeof b, " | awb main=%d,%d,%d cct=%d sub=%d,%d,%d cct=%d\n", awb.rMainAwbGain.i4R,
                  awb.rMainAwbGain.i4G, awb.rMainAwbGain.i4B, awb.i4MainCCT, awb.rSubAwbGain.i4R, awb.rSubAwbGain.i4G,
                  awb.rSubAwbGain.i4B, awb.i4SubCCT);
    return s + b;
}

nlohmann::ordered_json outputs_json(uint32_t frame, const SYNC_AE_OUTPUT_STRUCT& ae, const SYNC_AWB_OUTPUT_INFO_STRUCT& awb) {
    nlohmann::ordered_json j;
    j["frame"] = frame;
    j["ae"]["main"] = ae_cam_json(ae.main_ch);
    j["ae"]["sub"] = ae_cam_json(ae.sub_ch);
    j["awb"]["main"] = gain_json(awb.rMainAwbGain, awb.i4MainCCT);
    j["awb"]["sub"] = gain_json(awb.rSubAwbGain, awb.i4SubCCT);
    return j;
}

}  // namespace vyr3a_tools
