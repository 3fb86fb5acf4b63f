// Entry tables of the two debug-information records and their decoder. The AE record's tag
// of entry k is 0x01000000 + k for k < 25, the AWB record's 0x02000000 + k for 25 <= k < 332;
// every other entry is all zero.
#include "debug_fields.h"

#include <cstdio>
#include <cstring>

namespace vyr3a_tools {

namespace {

// Names the entries of the two debug-information records and converts between raw bytes, decoded
// fields, text, JSON and a Markdown table. make_ae and make_awb build the field tables, which the
// decoder and the table printer walk; the encoder and the other printers need just the decoded
// fields. Decoding checks every entry before it stores anything. The last part formats the AE and
// AWB outputs of a frame or a single call and fetches the debug records from live library objects.
constexpr uint32_t kAeBase = 0x01000000u, kAwbBase = 0x02000000u;
// An entry is 8 bytes, a tag and a value, so 35 entries make the 280 bytes of the AE record.
// kAeUsed is a count, whereas kAwbLast below is the last used index itself.
constexpr int kAeEntries = 35, kAeUsed = 25;
// 342 entries make 2736 bytes. Entries 25 to 331 are 307 fields, and make_awb has to produce
// exactly that many.
constexpr int kAwbEntries = 342, kAwbFirst = 25, kAwbLast = 331;

// The first 13 entries are numbered by hand; the per-camera ones are computed after them. The
// signed flag decides how the decoder widens a value, so a quantity that can go below zero needs
// it set.
std::vector<DebugField> make_ae() {
    std::vector<DebugField> v = {
        {0, "version", false, "record layout version, always 2"},
        {1, "cam_num", false, "cameras synchronised (u4CamNum of the initialisation)"},
        {2, "sync_mode", true, "AE sync mode of the last camera's turn (0 index, 1 exposure time, 2 gain, 3 copy)"},
        {3, "sync_policy", false, "u4SyncPolicy of the initialisation (1: master chosen each pass)"},
        {4, "union_min_bv", true, "lower end of the BV range both cameras cover, tenths of an EV"},
        {5, "union_max_bv", true, "upper end of the BV range both cameras cover, tenths of an EV"},
        {6, "master_dev", false, "master camera of the last pass (0 main, 1 main2)"},
        {7, "cal_gain_r", true, "red calibration gain between the cameras, 4096 = 1.0x"},
        {8, "cal_gain_g", true, "green calibration gain between the cameras, 4096 = 1.0x"},
        {9, "cal_gain_b", true, "blue calibration gain between the cameras, 4096 = 1.0x"},
        {10, "y_gain", true, "luminance calibration gain between the cameras, 4096 = 1.0x"},
        {11, "cal_offset", true, "calibration offset added to the EV difference, tenths of an EV"},
        {12, "regr_offset", true, "regression offset added to the EV difference, tenths of an EV"},
    };
    const char* per[6] = {"pline_idx", "afe_gain", "exposure_time", "isp_gain", "cw_value", "sync_gain"};
    const char* what[6] = {"P-line index of the last result",  "sensor gain of the last result, 1024 = 1.0x",
                           "exposure time of the last result", "ISP gain of the last result, 1024 = 1.0x",
                           "CW value of the last result",      "sync gain of the last pass, 1024 = 1.0x"};
    // The entry is 13 + 6 x camera + field: main2's exposure time is 13 + 6 + 2 = 21, and the last
    // one, 13 + 6 + 5 = 24, completes the 25 used entries. Of these six fields the P-line index
    // alone is signed.
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 6; ++k)
            v.push_back({13 + 6 * c + k, "cam" + std::to_string(c) + "." + per[k], k == 0,
                         std::string(c == 0 ? "main" : "main2") + ": " + what[k]});
    return v;
}

// No entry numbers appear in this function, because each field takes the next free one. The order
// of the calls is therefore the record layout: adding, removing or moving one line renumbers every
// field after it, and the decoder would then attach the wrong names to the values.
std::vector<DebugField> make_awb() {
    std::vector<DebugField> v;
    auto add = [&](const std::string& n, bool s, const std::string& m) {
        // The size is read before the push, so the first field becomes entry 25 and the 307th
        // entry 331.
        v.push_back({kAwbFirst + static_cast<int>(v.size()), n, s, m});
    };
    const char* rgb[3] = {"r", "g", "b"};
    const char* colour[3] = {"red", "green", "blue"};
    const char* mat[9] = {"m11", "m12", "m13", "m21", "m22", "m23", "m31", "m32", "m33"};
    // src supplies the part used in field names and source the wording for the meanings. Both are
    // indexed by the same light source, so they must keep the same order.
    const char* src[7] = {"tungsten", "warm_fl", "fl", "cwf", "day", "shade", "day_fl"};
    const char* source[7] = {"tungsten", "warm fluorescent",    "fluorescent", "CWF", "daylight",
                             "shade",    "daylight fluorescent"};
    // Takes three consecutive entries in the order red, green, blue, all with the same signedness.
    auto triple = [&](const std::string& p, bool s, const std::string& m) {
        for (int c = 0; c < 3; ++c) add(p + "." + rgb[c], s, m + ", " + colour[c]);
    };
    add("version", false, "record layout version, always 2");
    add("adv.window.lu_x", false, "advanced method: main child-block window, left column");
    add("adv.window.lu_y", false, "advanced method: main child-block window, top row");
    add("adv.window.rd_x", false, "advanced method: main child-block window, right column (exclusive)");
    add("adv.window.rd_y", false, "advanced method: main child-block window, bottom row (exclusive)");
    triple("adv.main_apply_awb", true, "advanced method: main average colour with main's gain applied");
    add("adv.inv_ccm_ok", false, "advanced method: 1 once a pass took the matrix path");
    // Nine entries per matrix, row by row: main's matrix fills entries 34 to 42, main2's 43 to 51
    // and its inverse 52 to 60.
    for (auto m : mat) add(std::string("adv.main_ccm.") + m, true, std::string("main colour matrix ") + m + " x 10000");
    for (auto m : mat) add(std::string("adv.sub_ccm.") + m, true, std::string("main2 colour matrix ") + m + " x 10000");
    for (auto m : mat)
        add(std::string("adv.sub_inv_ccm.") + m, true,
            std::string("inverse of main2's colour matrix ") + m + " x 10000");
    triple("adv.main_ccm_result", true, "advanced method: that colour after main's colour matrix");
    triple("adv.sub_ccm_target", true,
           "advanced method: the same scaled to main2's green level (main2's rendered target)");
    triple("adv.sub_aao_target", true, "advanced method: the target after main2's inverse matrix");
    triple("adv.slave_gain", true, "advanced method: main2 gain before normalisation, 512 = 1.0");
    triple("adv.result_gain", true, "advanced method: main2 gain after normalisation, 512 = 1.0");
    add("adv.stats.main.count", false, "child-block statistics: main blocks counted");
    triple("adv.stats.main", false, "child-block statistics: main average level, first pre-gain divided out");
    add("adv.stats.sub.count", false, "child-block statistics: main2 blocks counted");
    triple("adv.stats.sub", false, "child-block statistics: main2 average level, first pre-gain divided out");
    triple("adv.gain_diff_main", true, "change limiter: main's relative gain change since the last frame, 512 = 100 %");
    triple("adv.gain_diff_sub", true, "change limiter: main2's wanted relative gain change, 512 = 100 %");
    add("adv.ori_advpp", false, "advanced method: 1 only while its gain-ratio fallback runs (0 between passes)");
    // Field names say "sub" here while the meanings say main2, and the first letter of the name
    // picks the wording. Each camera takes five entries.
    for (const char* cam : {"main", "sub"}) {
        std::string p = std::string("blend.") + cam;
        std::string who = std::string("blending: ") + (cam[0] == 'm' ? "main" : "main2");
        triple(p, false, who + " average parent-block level");
        add(p + ".count", false, who + " parent blocks counted");
        add(p + ".light_mode_mask", false, who + " mask of the light modes taking part");
    }
    // Six entries per area, main before sub, starting at entry 101: red of main in area a is entry
    // 101 + 6 x a, and the last, blue of sub in area 8, is 101 + 48 + 5 = 154.
    for (int a = 0; a < 9; ++a) {
        triple("wp.area" + std::to_string(a) + ".main", false,
               "white point: area " + std::to_string(a) + " white sum of main, gain applied");
        triple("wp.area" + std::to_string(a) + ".sub", false,
               "white point: area " + std::to_string(a) + " white sum of main2");
    }
    add("display_cam", true, "camera on the display, as the last input reported it");
    // In this block the second camera's field names use "main2" and not "sub" as in the blending
    // block. The names become JSON keys, so making them uniform would change the output for its
    // readers. Each camera takes 13 entries: three gains, three single values and seven
    // probabilities.
    for (const char* cam : {"main", "main2"}) {
        std::string p = std::string("input.") + cam;
        std::string who = std::string("last input, ") + cam + ": ";
        triple(p + ".awb_gain", true, who + "the camera's own AWB gain, 512 = 1.0");
        add(p + ".cct", true, who + "colour temperature");
        add(p + ".aux_info", true, who + "i4AuxInfo");
        add(p + ".lv", true, who + "light value");
        for (int k = 0; k < 7; ++k)
            add(p + ".light_source_prob." + src[k], false, who + "probability of " + source[k] + ", percent");
    }
    add("result.advanced.free_run", true, "advanced method: 1 when its result is not synchronised");
    triple("result.advanced.gain", true, "advanced method result (gSyncResult[0]), 512 = 1.0");
    add("result.blending.free_run", true, "blending: 1 when its result is not synchronised");
    triple("result.blending.gain", true, "blending result (gSyncResult[1]), 512 = 1.0");
    triple("result.white_point.gain", true, "white-point result (gSyncResult[2]), 512 = 1.0");
    add("result.pass.free_run", true, "pass: 1 when main2 is not synchronised");
    triple("result.pass.gain", true, "gain the pass went on with (gSyncResult[3]), 512 = 1.0");
    triple("prefer.apply_gain", true, "main2 gain with the preference bias applied, 512 = 1.0");
    triple("output.main_gain", true, "output: main gain (main's own, unchanged), 512 = 1.0");
    add("output.main_cct", true, "output: main colour temperature");
    triple("output.sub_gain", true, "output: main2 gain, 512 = 1.0");
    add("output.sub_cct", true, "output: main2 colour temperature (main's)");
    triple("smooth.history0", true, "smoothing: gain of the frame before last, 512 = 1.0");
    triple("smooth.history1", true, "smoothing: gain of the last frame, 512 = 1.0");
    // One factor per source and colour, 21 entries from 214 on, in the order of src.
    for (int k = 0; k < 7; ++k)
        triple(std::string("prefer.base_lv.") + src[k], false,
               std::string("preference factor of ") + source[k] + " at this light value, 512 = 1.0");
    triple("prefer.bias", true, "preference bias from the light-source probabilities, 512 = 1.0");
    add("sync_method", false, "AWB sync method in use (0 advanced, 1 + blending, 2 + white point, 3 free run)");
    add("tuning.pp.consider_ccm", false, "tuning u4ConsiderCCM (1: use the colour matrices)");
    add("tuning.pp.valid_blk_num_ratio", false, "tuning u4ValidBlkNumRatio, percent");
    add("tuning.pp.y_low_th", false, "tuning u4YLowTh, 8-bit green level");
    add("tuning.pp.y_high_th", false, "tuning u4YHighTh, 8-bit green level");
    add("tuning.pp.extra0", false, "tuning u4PPExtra[0]");
    add("tuning.pp.extra1", false, "tuning u4PPExtra[1]");
    add("tuning.pp.enhance_change_gain", false, "tuning u4EnhanceChangeGain, 512 = 1.0");
    for (int k = 0; k < 4; ++k)
        add("tuning.blend_th" + std::to_string(k), true, "tuning BlendTh[" + std::to_string(k) + "]");
    add("tuning.wp.area_hit_ratio", false, "tuning WP_area_hit_ratio");
    const char* wname[6] = {"GB_ratio_main",   "GB_ratio_th_sub", "GR_ratio_main",
                            "GR_ratio_th_sub", "PP_ratio_table",  "WP_Y_th"};
    // wi moves through wname in step with the list of names in the loop, so both must keep the
    // same order. Each name stands for a pair of entries, element 0 as low and element 1 as high.
    int wi = 0;
    for (const char* w :
         {"gb_ratio_main", "gb_ratio_th_sub", "gr_ratio_main", "gr_ratio_th_sub", "pp_ratio_table", "y_th"}) {
        add(std::string("tuning.wp.") + w + ".low", false, std::string("tuning ") + wname[wi] + "[0]");
        add(std::string("tuning.wp.") + w + ".high", false, std::string("tuning ") + wname[wi] + "[1]");
        ++wi;
    }
    add("tuning.smooth.enable", false, "tuning bEnSyncWBSmooth");
    for (int k = 0; k < 3; ++k)
        add("tuning.smooth.weight" + std::to_string(k), false,
            "tuning u4SyncAWBSmoothParam[" + std::to_string(k) + "]");
    for (int k = 0; k < 7; ++k)
        triple(std::string("tuning.prefer.") + src[k], false, std::string("tuning preference factor of ") + source[k]);
    add("tuning.prefer_lv.lv_th_low", true, "tuning LV_TH_LOW");
    add("tuning.prefer_lv.lv_th_high", true, "tuning LV_TH_HIGH");
    // Low and high alternate within each colour: the low-light factor of source k and colour c is
    // entry 290 + 6k + 2c and its bright-light partner the one after. For k = 6 and c = 2 that
    // gives 330 and 331, the end of the used range.
    for (int k = 0; k < 7; ++k)
        for (int c = 0; c < 3; ++c) {
            std::string f = std::string(source[k]) + ", " + colour[c];
            add(std::string("tuning.prefer_lv.") + src[k] + "." + rgb[c] + ".low_lv", false,
                "tuning low-light factor of " + f);
            add(std::string("tuning.prefer_lv.") + src[k] + "." + rgb[c] + ".high_lv", false,
                "tuning bright-light factor of " + f);
        }
    return v;
}

// Copied out because the byte vector promises no alignment for 32-bit reads; the value is in the
// host's byte order. There is no bounds check, so the caller has to make sure that at + 4 stays
// within the vector.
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

// Both tables are built on the first call, whichever kind is asked for, and live until the program
// ends, so callers may keep the reference.
const std::vector<DebugField>& debug_fields(DebugKind kind) {
    static const std::vector<DebugField> ae = make_ae();
    static const std::vector<DebugField> awb = make_awb();
    return kind == DebugKind::Ae ? ae : awb;
}

// The size alone decides which record this is, and the tags then have to confirm it. out is not
// touched until every entry has passed, so after a failure it still holds what the caller had in
// it, and err names the first entry that did not fit.
bool decode_debug_record(const std::vector<uint8_t>& bytes, DecodedRecord& out, std::string& err) {
    DebugKind kind;
    if (bytes.size() == kAeDebugSize) {
        kind = DebugKind::Ae;
    } else if (bytes.size() == kAwbDebugSize) {
        kind = DebugKind::Awb;
    } else {
        err = "record is " + std::to_string(bytes.size()) +
              " bytes; an AE debug record has 280 bytes and an AWB debug record 2736";
        return false;
    }
    const bool ae = kind == DebugKind::Ae;
    const int entries = ae ? kAeEntries : kAwbEntries;
    // Both ends are inclusive, which is why 1 is taken off the AE count but not off the AWB index.
    const int first = ae ? 0 : kAwbFirst, last = ae ? kAeUsed - 1 : kAwbLast;
    const uint32_t base = ae ? kAeBase : kAwbBase;
    const char* label = ae ? "AE" : "AWB";
    for (int k = 0; k < entries; ++k) {
        // The tag comes first and the value four bytes later: entry 26 has its tag at byte 208 and
        // its value at byte 212.
        uint32_t tag = word(bytes, 8u * k), value = word(bytes, 8u * k + 4);
        if (k >= first && k <= last) {
            // Each used entry must carry its own number in the tag, so a record that is shifted by
            // one entry fails at its first used entry instead of decoding under wrong names.
            if (tag != base + static_cast<uint32_t>(k)) {
                err = std::string(label) + " debug record: entry " + std::to_string(k) + " (offset " +
                      std::to_string(8 * k) + ") has tag " + hex32(tag) + ", expected " +
                      hex32(base + static_cast<uint32_t>(k));
                return false;
            }
        } else if (tag != 0 || value != 0) {
            err = std::string(label) + " debug record: entry " + std::to_string(k) + " (offset " +
                  std::to_string(8 * k) + ") is unused but holds tag " + hex32(tag) + " and value " + hex32(value);
            return false;
        }
    }
    out.kind = kind;
    // Cleared so that a DecodedRecord can be used again without keeping the fields of an earlier
    // record.
    out.fields.clear();
    for (const DebugField& f : debug_fields(kind)) {
        uint32_t raw = word(bytes, 8u * f.entry + 4);
        // Signed fields go through int32_t first so that the sign survives the widening: raw
        // 0xFFFFFFFF becomes -1 there and 4294967295 in an unsigned field. 64 bits hold both
        // ranges.
        int64_t v = f.is_signed ? static_cast<int64_t>(static_cast<int32_t>(raw)) : static_cast<int64_t>(raw);
        // raw is kept beside the widened value so that the encoder can write back the same bits.
        out.fields.push_back({f.entry, f.name, raw, v});
    }
    return true;
}

// The reverse of decode_debug_record: a record that decoded successfully comes back byte for byte,
// because the unused entries were required to be zero and the buffer starts as zeros. The entry
// numbers are not checked, so they must lie within the record of rec.kind.
std::vector<uint8_t> encode_debug_record(const DecodedRecord& rec) {
    const bool ae = rec.kind == DebugKind::Ae;
    std::vector<uint8_t> b(ae ? kAeDebugSize : kAwbDebugSize, 0);
    const uint32_t base = ae ? kAeBase : kAwbBase;
    for (const DecodedField& f : rec.fields) {
        uint32_t tag = base + static_cast<uint32_t>(f.entry);
        std::memcpy(b.data() + 8u * f.entry, &tag, 4);
        // Writes raw and ignores value, so a change made only to value does not reach the bytes.
        std::memcpy(b.data() + 8u * f.entry + 4, &f.raw, 4);
    }
    return b;
}

// Produces Markdown from the same field tables that the decoder uses, so the documentation cannot
// name an entry differently from the tool.
std::string debug_fields_table(DebugKind kind) {
    const uint32_t base = kind == DebugKind::Ae ? kAeBase : kAwbBase;
    std::string s = "| Entry | Tag | Field | Meaning |\n|---|---|---|---|\n";
    for (const DebugField& f : debug_fields(kind)) {
        s += "| " + std::to_string(f.entry) + " | " + hex32(base + static_cast<uint32_t>(f.entry)) + " | `" + f.name +
             "` | " + f.meaning + (f.is_signed ? " (signed)" : "") + " |\n";
    }
    return s;
}

std::string debug_text(const DecodedRecord& rec) {
    const bool ae = rec.kind == DebugKind::Ae;
    size_t w = 0;
    // The longest name sets the column width, so the values line up for either record.
    for (const auto& f : rec.fields) w = std::max(w, f.name.size());
    std::string s = std::string(ae ? "AE" : "AWB") + " debug record (" +
                    std::to_string(ae ? kAeDebugSize : kAwbDebugSize) + " bytes, " + std::to_string(rec.fields.size()) +
                    " fields)\n";
    char line[256];
    for (const auto& f : rec.fields) {
        // The star in the format takes the width as an int, hence the cast from size_t.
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
    // Uses the widened value, so signed fields appear as negative numbers. The ordered type keeps
    // the fields in record order, and the name is the key, so two fields with the same name would
    // collapse into one.
    for (const auto& d : rec.fields) f[d.name] = d.value;
    j["fields"] = f;
    return j;
}

namespace {

// Appends to s and adds no separator or newline of its own; the callers put those between the
// cameras and at the end. The sync gain is taken from the output record itself, while the other
// values come from its rResult.
void ae_cam_text(std::string& s, const char* name, const SYNC_AE_OUTPUT_INFO_STRUCT& o) {
    char b[256];
    const SYNC_AE_CAM_RESULT_STRUCT& r = o.rResult;
    std::snprintf(b, sizeof b, "%s idx=%d exp=%u afe=%u isp=%u sync=%u bv=%d iso=%u nr=%d,%d flare=%d,%d", name,
                  r.i4PlineIdx, r.rEvSetting.u4Eposuretime, r.rEvSetting.u4AfeGain, r.rEvSetting.u4IspGain,
                  o.u4SyncGain, r.i4Bv, r.u4ISO, r.i4CurNoiseRatio[0], r.i4CurNoiseRatio[1], r.i2FlareOffset,
                  r.i2FlareGain);
    s += b;
}

// Holds the same values as ae_cam_text in the same order, so a field added to one belongs in the
// other too.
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

// The colour temperature is passed separately because AWB_GAIN_T is read here for the three gains
// only.
nlohmann::ordered_json gain_json(const AWB_GAIN_T& g, int32_t cct) {
    nlohmann::ordered_json j;
    j["r"] = g.i4R;
    j["g"] = g.i4G;
    j["b"] = g.i4B;
    j["cct"] = cct;
    return j;
}

// "main=R,G,B cct=C sub=R,G,B cct=C" and a newline.
std::string awb_gains_text(const SYNC_AWB_OUTPUT_INFO_STRUCT& awb) {
    char b[200];
    std::snprintf(b, sizeof b, "main=%d,%d,%d cct=%d sub=%d,%d,%d cct=%d\n", awb.rMainAwbGain.i4R, awb.rMainAwbGain.i4G,
                  awb.rMainAwbGain.i4B, awb.i4MainCCT, awb.rSubAwbGain.i4R, awb.rSubAwbGain.i4G, awb.rSubAwbGain.i4B,
                  awb.i4SubCCT);
    return b;
}

}  // namespace

// One line per frame. The closing newline comes from awb_gains_text, so none is added here.
std::string outputs_text(uint32_t frame, const SYNC_AE_OUTPUT_STRUCT& ae, const SYNC_AWB_OUTPUT_INFO_STRUCT& awb) {
    std::string s = "frame " + std::to_string(frame) + " ae ";
    ae_cam_text(s, "main", ae.main_ch);
    s += " | ";
    ae_cam_text(s, "sub", ae.sub_ch);
    return s + " | awb " + awb_gains_text(awb);
}

// The return code is printed even when there is no output record, so a call with a null output
// still has its line. Both ways out add the newline themselves, as ae_cam_text does not.
std::string ae_call_text(uint32_t number, uint32_t rc, const SYNC_AE_OUTPUT_STRUCT* ae) {
    char b[64];
    std::snprintf(b, sizeof b, "ae call %u rc 0x%08X ", number, rc);
    std::string s = b;
    if (ae == nullptr) return s + "(no output record)\n";
    ae_cam_text(s, "main", ae->main_ch);
    s += " | ";
    ae_cam_text(s, "sub", ae->sub_ch);
    return s + "\n";
}

// Only the text for a missing record needs its own newline, since awb_gains_text ends with one.
std::string awb_call_text(uint32_t number, uint32_t rc, const SYNC_AWB_OUTPUT_INFO_STRUCT* awb) {
    char b[64];
    std::snprintf(b, sizeof b, "awb call %u rc 0x%08X ", number, rc);
    return std::string(b) + (awb == nullptr ? "(no output record)\n" : awb_gains_text(*awb));
}

// Without an output record the "ae" key is left out altogether, so a reader can tell that case
// from a result full of zeros.
nlohmann::ordered_json ae_call_json(uint32_t number, uint32_t rc, const SYNC_AE_OUTPUT_STRUCT* ae) {
    nlohmann::ordered_json j;
    j["half"] = "ae";
    j["call"] = number;
    j["rc"] = rc;
    if (ae != nullptr) {
        // Indexing a key that is not there yet creates it, so the enclosing "ae" object needs no
        // separate set-up.
        j["ae"]["main"] = ae_cam_json(ae->main_ch);
        j["ae"]["sub"] = ae_cam_json(ae->sub_ch);
    }
    return j;
}

// Follows the same rule as ae_call_json: half, call and rc are written in every case, and "awb"
// only with an output record.
nlohmann::ordered_json awb_call_json(uint32_t number, uint32_t rc, const SYNC_AWB_OUTPUT_INFO_STRUCT* awb) {
    nlohmann::ordered_json j;
    j["half"] = "awb";
    j["call"] = number;
    j["rc"] = rc;
    if (awb != nullptr) {
        j["awb"]["main"] = gain_json(awb->rMainAwbGain, awb->i4MainCCT);
        j["awb"]["sub"] = gain_json(awb->rSubAwbGain, awb->i4SubCCT);
    }
    return j;
}

// Takes references, unlike the per-call functions, so both output records must exist and both keys
// are written for every frame.
nlohmann::ordered_json outputs_json(uint32_t frame, const SYNC_AE_OUTPUT_STRUCT& ae,
                                    const SYNC_AWB_OUTPUT_INFO_STRUCT& awb) {
    nlohmann::ordered_json j;
    j["frame"] = frame;
    j["ae"]["main"] = ae_cam_json(ae.main_ch);
    j["ae"]["sub"] = ae_cam_json(ae.sub_ch);
    j["awb"]["main"] = gain_json(awb.rMainAwbGain, awb.i4MainCCT);
    j["awb"]["sub"] = gain_json(awb.rSubAwbGain, awb.i4SubCCT);
    return j;
}

// ae is dereferenced without a test and must not be null. The record is returned by value, so it
// stays as it was at this moment even if the library runs another pass.
dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T ae_debug_record(XelSyncAe* ae) {
    // Zeroed first so that bytes the call does not write come back as zeros and not as whatever
    // was on the stack.
    dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T dbg;
    std::memset(&dbg, 0, sizeof dbg);
    ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_DEBUG_INFO, &dbg, nullptr);
    return dbg;
}

// The AWB counterpart of ae_debug_record, with the same need for a non-null object and a zeroed
// record.
dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T awb_debug_record(XelSyncAwb* awb) {
    dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T dbg;
    std::memset(&dbg, 0, sizeof dbg);
    awb->SyncAwbFeatureCtrl(SYNC_AWB_FEATURE_GET_DEBUG_INFO, &dbg, nullptr);
    return dbg;
}

}  // namespace vyr3a_tools
