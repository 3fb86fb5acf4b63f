// Tuning files: the field table, the reader with its refusals and warnings, the writer, the
// differences between two tunings and the C++ export.
#include "tuning.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "cli.h"

namespace vyr3a_tools {

namespace {

using ojson = nlohmann::ordered_json;

// Keeps one table of tuning fields, each with a key, a record, a number type and a byte offset,
// and carries values between JSON, the records in memory and C++ source. Builder collects the
// rows, tuning_fields builds them once, and leaf_index and object_keys are derived from that
// vector. Reading takes two steps: parse_tuning checks a document and gathers values by table
// position without touching a record, then apply_tuning stores them. tuning_json goes the other
// way, tuning_differences compares two documents along the table, and tuning_c_source writes
// initialisers from the records.
struct Builder {
    std::vector<TuningField> v;
    // The reference returned points into v and lasts until the next add, whose push_back may move
    // the rows; checked uses it at once. Rows 0 means a single value, cols 0 a flat array, and
    // both non-zero a table stored row by row.
    TuningField& add(std::string key, TuningRecord rec, TuningType type, size_t offset, int rows, int cols,
                     std::string unit, std::string range, std::string drives) {
        TuningField f;
        f.key = std::move(key);
        f.record = rec;
        f.type = type;
        f.offset = offset;
        f.rows = rows;
        f.cols = cols;
        f.unit = std::move(unit);
        f.range = std::move(range);
        f.drives = std::move(drives);
        v.push_back(std::move(f));
        return v.back();
    }
};

// Gives a field a range that walk compares with. Outside it a value draws a warning and is still
// used: u4YLowTh has 0 to 128, so 200 is reported and stored. An integer is refused when its C
// type cannot hold it.
TuningField& checked(TuningField& f, int64_t lo, int64_t hi) {
    f.checked = true;
    f.lo = lo;
    f.hi = hi;
    return f;
}

// Rows address members by byte offset and type, so load and store depend on the table: if a member
// changes its width or moves to another struct, its row has to change with it.
#define AE_OFF(m) offsetof(SYNC_AE_INIT_INFO_STRUCT, m)
#define NV_OFF(m) offsetof(SYNC_AE_NVRAM_STRUCT, m)
#define AWB_OFF(m) offsetof(SYNC_AWB_INIT_INFO_STRUCT, m)

// The order of the rows matters beyond looks: it is the order of members in tuning_json and of
// lines in tuning_differences and tuning_field_table, and a row's position is the id that
// TuningFile::values carries from parse_tuning to apply_tuning. Keys must be unique, since
// leaf_index keeps one position per key.
std::vector<TuningField> build_fields() {
    Builder b;
    using R = TuningRecord;
    using T = TuningType;
    checked(b.add("ae_init.bEnRegression", R::AeInit, T::U8, AE_OFF(bEnRegression), 0, 0, "switch", "0 or 1",
                  "the luminance regression of the slave's brightness"),
            0, 1);
    b.add("ae_init.u4FixedSyncGain", R::AeInit, T::U32, AE_OFF(u4FixedSyncGain), 0, 0, "1024 = 1.0x", "0, or a gain",
          "non-zero: the sync gain the regression uses instead of a measured one");
    checked(b.add("ae_init.u4SyncPolicy", R::AeInit, T::U32, AE_OFF(u4SyncPolicy), 0, 0, "policy", "0 or 1",
                  "1: the master is chosen each pass; otherwise camera 0 is master"),
            0, 1);
    b.add("ae_init.i4NoiseRatio", R::AeInit, T::I32, AE_OFF(i4NoiseRatio), 2, 30, "ratio", "any",
          "the output's i4CurNoiseRatio pair, by the camera's delta BV 0..29");
    const char* cams[2] = {"rMainCam", "rSubCam"};
    const size_t cam_off[2] = {AE_OFF(rMainCam), AE_OFF(rSubCam)};
    for (int c = 0; c < 2; ++c) {
        const std::string k = std::string("ae_init.") + cams[c] + ".";
        const size_t o = cam_off[c];
        b.add(k + "i4BVOffset", R::AeInit, T::I32, o + offsetof(SYNC_AE_CAM_INIT_STRUCT, i4BVOffset), 2, 0,
              "tenths of an EV", "",
              "[0]: the EV difference of a Bayer main with a mono second camera; both are logged");
        b.add(k + "u4RGB2YCoef", R::AeInit, T::U32, o + offsetof(SYNC_AE_CAM_INIT_STRUCT, u4RGB2YCoef), 3, 0, "weight",
              "sum not 0", "the weights of R, G, B in luminance (the main camera's only)");
        b.add(k + "u4CalMeasured", R::AeInit, T::U32, o + offsetof(SYNC_AE_CAM_INIT_STRUCT, u4CalMeasured), 3, 0,
              "calibration value", "any; all six of a camera non-zero, or neutral",
              "the R, G, B calibration values measured on this camera");
        b.add(k + "u4CalReference", R::AeInit, T::U32, o + offsetof(SYNC_AE_CAM_INIT_STRUCT, u4CalReference), 3, 0,
              "calibration value", "as u4CalMeasured", "the R, G, B values of the calibration reference");
    }
    const char* nv[2] = {"main", "sub"};
    for (int c = 0; c < 2; ++c) {
        const std::string k = std::string("ae_nvram.") + nv[c] + ".";
        // Unlike the cameras above, the two NVRAM structs are separate records: the offsets are
        // equal and the record picks the pointer in record_base.
        const R rec = c == 0 ? R::NvramMain : R::NvramSub;
        b.add(k + "u4MinAfeGain", rec, T::U32, NV_OFF(u4MinAfeGain), 0, 0, "1024 = 1.0x", "not above u4MaxAfeGain",
              "the lowest sensor gain the synchronised setting may use");
        b.add(k + "u4MaxAfeGain", rec, T::U32, NV_OFF(u4MaxAfeGain), 0, 0, "1024 = 1.0x", "",
              "the highest sensor gain the synchronised setting may use");
        b.add(k + "u4IsoAt1x", rec, T::U32, NV_OFF(u4IsoAt1x), 0, 0, "ISO", "",
              "the ISO at a total gain of 1.0x (the second camera's output ISO)");
        b.add(k + "i4BVOffset", rec, T::I32, NV_OFF(i4BVOffset), 0, 0, "tenths of an EV", "", "the camera's BV offset");
    }
    checked(b.add("awb_init.SyncMode", R::AwbInit, T::U32, AWB_OFF(SyncMode), 0, 0, "method", "0..3; above 3 acts as 3",
                  "0 advanced, 1 advanced then blending, 2 advanced, blending then white point, 3 none"),
            0, 3);
    const size_t pp = AWB_OFF(rPPTuning);
    checked(b.add("awb_init.rPPTuning.u4ConsiderCCM", R::AwbInit, T::U32,
                  pp + offsetof(SYNC_AWB_PP_TUNING_STRUCT, u4ConsiderCCM), 0, 0, "switch", "0 or 1",
                  "1: the advanced method uses the colour-correction matrices; otherwise the gain-ratio form"),
            0, 1);
    checked(b.add("awb_init.rPPTuning.u4YLowTh", R::AwbInit, T::U32, pp + offsetof(SYNC_AWB_PP_TUNING_STRUCT, u4YLowTh),
                  0, 0, "8-bit level", "at most 128 (above is logged as a tuning error and still used)",
                  "child blocks with a green level below it are skipped"),
            0, 128);
    b.add("awb_init.rPPTuning.u4YHighTh", R::AwbInit, T::U32, pp + offsetof(SYNC_AWB_PP_TUNING_STRUCT, u4YHighTh), 0, 0,
          "8-bit level", "", "child blocks with a green, red or blue level at or above it are skipped");
    checked(b.add("awb_init.rPPTuning.u4ValidBlkNumRatio", R::AwbInit, T::U32,
                  pp + offsetof(SYNC_AWB_PP_TUNING_STRUCT, u4ValidBlkNumRatio), 0, 0, "percent",
                  "at most 100 (above is logged and still used)", "the valid-block share the gain-ratio form needs"),
            0, 100);
    b.add("awb_init.rPPTuning.u4PPExtra", R::AwbInit, T::U32, pp + offsetof(SYNC_AWB_PP_TUNING_STRUCT, u4PPExtra), 2, 0,
          "-", "any", "carried into the debug record only");
    b.add("awb_init.rPPTuning.u4EnhanceChangeGain", R::AwbInit, T::U32,
          pp + offsetof(SYNC_AWB_PP_TUNING_STRUCT, u4EnhanceChangeGain), 0, 0, "512 = 1.0", "",
          "the factor on main2's frame-to-frame gain-change allowance");
    b.add("awb_init.BlendTh", R::AwbInit, T::I32, AWB_OFF(BlendTh), 4, 0, "level, level, percent, blocks", "",
          "blending: light-mode threshold, minimum parent-block green level, minimum valid parent blocks, largest "
          "difference of the valid-block counts");
    const size_t wp = AWB_OFF(rWPTuning);
    b.add("awb_init.rWPTuning.GR_ratio_main", R::AwbInit, T::U32,
          wp + offsetof(SYNC_AWB_WP_TUNING_STRUCT, GR_ratio_main), 2, 0, "percent", "lower, upper",
          "the open window for a main child block's G x 100 / R");
    b.add("awb_init.rWPTuning.GB_ratio_main", R::AwbInit, T::U32,
          wp + offsetof(SYNC_AWB_WP_TUNING_STRUCT, GB_ratio_main), 2, 0, "percent", "lower, upper",
          "the open window for a main child block's G x 100 / B");
    b.add("awb_init.rWPTuning.GR_ratio_th_sub", R::AwbInit, T::U32,
          wp + offsetof(SYNC_AWB_WP_TUNING_STRUCT, GR_ratio_th_sub), 2, 0, "512 = 1.0", "lower, upper",
          "the open window for a main2 child block's G x 512 / R");
    b.add("awb_init.rWPTuning.GB_ratio_th_sub", R::AwbInit, T::U32,
          wp + offsetof(SYNC_AWB_WP_TUNING_STRUCT, GB_ratio_th_sub), 2, 0, "512 = 1.0", "lower, upper",
          "the open window for a main2 child block's G x 512 / B");
    b.add("awb_init.rWPTuning.WP_area_hit_ratio", R::AwbInit, T::U8,
          wp + offsetof(SYNC_AWB_WP_TUNING_STRUCT, WP_area_hit_ratio), 0, 0, "blocks", "",
          "the white child blocks an area needs before it counts");
    checked(b.add("awb_init.rWPTuning.PP_ratio_table", R::AwbInit, T::U8,
                  wp + offsetof(SYNC_AWB_WP_TUNING_STRUCT, PP_ratio_table), 2, 0, "areas", "0..9",
                  "the counting areas between which the white-point weight rises from 0 to 100 %"),
            0, 9);
    // The example in the text works out as 8 x 16 = 128 on the 12-bit scale, times 512 for a
    // pre-gain of 1.0, which is 65536.
    b.add("awb_init.rWPTuning.WP_Y_th", R::AwbInit, T::U32, wp + offsetof(SYNC_AWB_WP_TUNING_STRUCT, WP_Y_th), 2, 0,
          "12-bit level x rPregain2 (512 = 1.0)", "lower, upper",
          "the open window for a child block's green level (8-bit level 8 at a pre-gain of 1.0 is 65536)");
    checked(b.add("awb_init.isFixMapRatio", R::AwbInit, T::U32, AWB_OFF(isFixMapRatio), 0, 0, "switch", "0 or 1",
                  "non-zero: the shared view is a centred crop by CamFovRatio instead of the calibrated matrix"),
            0, 1);
    b.add("awb_init.CamFovRatio", R::AwbInit, T::U32, AWB_OFF(CamFovRatio), 0, 0, "32 = 1.0", "",
          "the field-of-view ratio of the two cameras");
    const size_t sm = AWB_OFF(rSmoothTuning);
    checked(b.add("awb_init.rSmoothTuning.bEnSyncWBSmooth", R::AwbInit, T::U32,
                  sm + offsetof(SYNC_AWB_SMOOTH_TUNING_STRUCT, bEnSyncWBSmooth), 0, 0, "switch", "0 or 1",
                  "non-zero: main2's gain is smoothed over three frames"),
            0, 1);
    b.add("awb_init.rSmoothTuning.u4SyncAWBSmoothParam", R::AwbInit, T::U32,
          sm + offsetof(SYNC_AWB_SMOOTH_TUNING_STRUCT, u4SyncAWBSmoothParam), 3, 0, "weight",
          "a zero sum turns smoothing off", "the weights of the frame before last, the last and the current frame");
    // The names must stay in the order of the structs in memory, because the index alone gives the
    // offset. With three 4-byte channels to a source, Day_prefer.u4G is source 4, channel 1 and
    // lies 4 x 12 + 4 = 52 bytes into the block.
    const char* sources[7] = {"Tungsten_prefer", "WarmFL_prefer", "FL_prefer",   "CWF_prefer",
                              "Day_prefer",      "Shade_prefer",  "DayFL_prefer"};
    const char* ch[3] = {"u4R", "u4G", "u4B"};
    const size_t pr = AWB_OFF(rPreferTuning);
    for (int i = 0; i < 7; ++i)
        for (int c = 0; c < 3; ++c)
            b.add(std::string("awb_init.rPreferTuning.") + sources[i] + "." + ch[c], R::AwbInit, T::U32,
                  pr + sizeof(SYNC_AWB_PREFER_GAIN_T) * static_cast<size_t>(i) + 4 * static_cast<size_t>(c), 0, 0,
                  "512 = 1.0", "", "the preference factor of this light source and channel");
    const size_t lv = AWB_OFF(rPreferLvTuning);
    b.add("awb_init.rPreferLvTuning.LV_TH_LOW", R::AwbInit, T::I32,
          lv + offsetof(SYNC_AWB_PREFER_LV_TUNING_STRUCT, LV_TH_LOW), 0, 0, "LV", "below LV_TH_HIGH",
          "at or below it the low-light factors apply");
    b.add("awb_init.rPreferLvTuning.LV_TH_HIGH", R::AwbInit, T::I32,
          lv + offsetof(SYNC_AWB_PREFER_LV_TUNING_STRUCT, LV_TH_HIGH), 0, 0, "LV", "above LV_TH_LOW",
          "at or above it the bright-light factors apply");
    b.add("awb_init.rPreferLvTuning.rLvPrefer", R::AwbInit, T::U32,
          lv + offsetof(SYNC_AWB_PREFER_LV_TUNING_STRUCT, rLvPrefer), 21, 2, "512 = 1.0", "",
          "per flat preference entry 3 x source + channel: [u4LowLV, u4HighLV]");
    struct Prop {
        const char* name;
        const char* unit;
        const char* drives;
    } props[] = {
        {"enable", "0 off", "the optional log lines of both halves"},
        {"forceae", "0 off", "non-zero: the AE sync mode, EV difference and regression come from the next three"},
        {"mode", "sync mode", "the forced AE sync mode (with forceae)"},
        {"evdiff", "tenths of an EV", "the forced EV difference (with forceae)"},
        {"regression", "0 off", "the forced regression switch (with forceae; default 1)"},
        {"forceexp", "exposure time", "non-zero: both cameras' output exposure time"},
        {"forceawb", "0 off", "non-zero: the AWB sync method comes from awbmode"},
        {"awbmode", "sync method", "the forced AWB sync method (with forceawb; default 2)"},
    };
    // A property lives in no record, so offset and shape are zero. The I32 type still counts: walk
    // checks a value given as a JSON number against it before turning it into text.
    for (const Prop& p : props)
        b.add(std::string("properties.debug.sync2a.") + p.name, R::Property, T::I32, 0, 0, 0, p.unit,
              "integer or text, read with atoi", p.drives);
    return b.v;
}

int64_t type_min(TuningType t) { return t == TuningType::I32 ? INT32_MIN : 0; }
int64_t type_max(TuningType t) {
    return t == TuningType::U8 ? 255 : (t == TuningType::U32 ? static_cast<int64_t>(UINT32_MAX) : INT32_MAX);
}

// Returns null for a property and for a record the target does not supply. field_values and
// apply_tuning take that as a sign to skip the field, so a target may name just some of the
// records.
uint8_t* record_base(const TuningTarget& t, TuningRecord r) {
    switch (r) {
        case TuningRecord::AeInit: return reinterpret_cast<uint8_t*>(t.ae);
        case TuningRecord::NvramMain: return reinterpret_cast<uint8_t*>(t.nvram[0]);
        case TuningRecord::NvramSub: return reinterpret_cast<uint8_t*>(t.nvram[1]);
        case TuningRecord::AwbInit: return reinterpret_cast<uint8_t*>(t.awb);
        case TuningRecord::Property: break;
    }
    return nullptr;
}

size_t type_size(TuningType t) { return t == TuningType::U8 ? 1 : 4; }

// The type decides how the four bytes read: all bits set is 4294967295 as U32 and -1 as I32.
// memcpy is used because the byte pointer promises neither alignment nor a matching object type.
int64_t load(const uint8_t* p, TuningType t) {
    if (t == TuningType::U8) return *p;
    if (t == TuningType::U32) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Narrows without a check of its own and relies on integer_of having refused what does not fit;
// 300 stored as U8 would come out as 44.
void store(uint8_t* p, TuningType t, int64_t v) {
    if (t == TuningType::U8) {
        *p = static_cast<uint8_t>(v);
    } else if (t == TuningType::U32) {
        const uint32_t u = static_cast<uint32_t>(v);
        std::memcpy(p, &u, 4);
    } else {
        const int32_t s = static_cast<int32_t>(v);
        std::memcpy(p, &s, 4);
    }
}

std::vector<int64_t> field_values(const TuningField& f, const TuningTarget& t) {
    std::vector<int64_t> v;
    const uint8_t* base = record_base(t, f.record);
    if (base == nullptr) return v;
    for (size_t i = 0; i < f.count(); ++i) v.push_back(load(base + f.offset + i * type_size(f.type), f.type));
    return v;
}

// Rebuilds the shape that read_field accepts, so written files read back. v must hold the field's
// full count: at(0) throws on an empty vector, and the table branch indexes with r x cols + c
// unchecked.
ojson values_json(const TuningField& f, const std::vector<int64_t>& v) {
    if (f.rows == 0) return v.at(0);
    ojson a = ojson::array();
    if (f.cols == 0) {
        for (int64_t x : v) a.push_back(x);
        return a;
    }
    for (int r = 0; r < f.rows; ++r) {
        ojson row = ojson::array();
        for (int c = 0; c < f.cols; ++c) row.push_back(v[static_cast<size_t>(r * f.cols + c)]);
        a.push_back(row);
    }
    return a;
}

// The key's path below the top level: split at dots, the property name kept whole.
std::vector<std::string> key_path(const TuningField& f) {
    // Property names contain dots but are one JSON key. The prefix with its dot is 11 characters,
    // so properties.debug.sync2a.mode splits into properties and debug.sync2a.mode.
    if (f.record == TuningRecord::Property) return {"properties", f.key.substr(11)};
    std::vector<std::string> p;
    size_t at = 0;
    for (;;) {
        const size_t dot = f.key.find('.', at);
        // At the last part dot is npos and the length becomes huge; substr stops at the end of the
        // key. ae_nvram.main.u4IsoAt1x gives three parts.
        p.push_back(f.key.substr(at, dot - at));
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    return p;
}

const std::map<std::string, size_t>& leaf_index() {
    static const std::map<std::string, size_t> m = [] {
        std::map<std::string, size_t> r;
        const auto& f = tuning_fields();
        for (size_t i = 0; i < f.size(); ++i) r[f[i].key] = i;
        return r;
    }();
    return m;
}

const std::set<std::string>& object_keys() {
    static const std::set<std::string> s = [] {
        std::set<std::string> r;
        for (const TuningField& f : tuning_fields()) {
            const std::vector<std::string> p = key_path(f);
            std::string k;
            // Adds each prefix short of the full key: awb_init.rPPTuning.u4YLowTh contributes
            // awb_init and awb_init.rPPTuning. walk uses the set to tell a group from an unknown
            // key.
            for (size_t i = 0; i + 1 < p.size(); ++i) r.insert(k += (k.empty() ? "" : ".") + p[i]);
        }
        return r;
    }();
    return s;
}

const char* json_kind(const ojson& v) {
    if (v.is_object()) return "an object";
    if (v.is_array()) return "an array";
    if (v.is_string()) return "a string";
    if (v.is_boolean()) return "true or false";
    if (v.is_null()) return "null";
    if (v.is_number_float()) return "a number with a fraction or exponent";
    return "a number";
}

// One integer of field `f`; "" or the reason.
std::string integer_of(const TuningField& f, const ojson& v, int64_t& out) {
    // The test is on how the number was written: 1.0 and 1e3 parse as floating point and are
    // refused, as are true and "1".
    if (!v.is_number_integer()) return std::string("must be an integer, not ") + json_kind(v);
    const char* ctype = f.type == TuningType::U8 ? "uint8_t" : (f.type == TuningType::U32 ? "uint32_t" : "int32_t");
    // The parser keeps non-negative integers as uint64_t, so they are compared unsigned: one above
    // INT64_MAX would turn negative if cast first and get past the upper limit. After the test the
    // cast cannot lose anything.
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(type_max(f.type)))
            return std::to_string(u) + " does not fit " + ctype + " (" + std::to_string(type_min(f.type)) + " to " +
                   std::to_string(type_max(f.type)) + ")";
        out = static_cast<int64_t>(u);
        return "";
    }
    // In a parsed file, what is left was written with a minus sign, so U8 and U32 fail here on
    // their minimum of 0, while I32 goes down to -2147483648.
    const int64_t s = v.get<int64_t>();
    if (s < type_min(f.type) || s > type_max(f.type))
        return std::to_string(s) + " does not fit " + ctype + " (" + std::to_string(type_min(f.type)) + " to " +
               std::to_string(type_max(f.type)) + ")";
    out = s;
    return "";
}

// Splits a flat index back into row and column for messages: with 30 columns, 34 becomes [1][4].
// tuning_differences relies on the same row-by-row count.
std::string element_name(const TuningField& f, size_t i) {
    if (f.rows == 0) return f.key;
    if (f.cols == 0) return f.key + "[" + std::to_string(i) + "]";
    return f.key + "[" + std::to_string(i / static_cast<size_t>(f.cols)) + "][" +
           std::to_string(i % static_cast<size_t>(f.cols)) + "]";
}

// The values of one field as a file gives them; "" or the reason (with the element's key).
std::string read_field(const TuningField& f, const ojson& v, std::vector<int64_t>& out, std::string& where) {
    where = f.key;
    // Starts empty, so a refusal part way leaves a partial list; walk drops it and reports where,
    // which begins as the field's key and is narrowed to the element at fault.
    out.clear();
    int64_t x = 0;
    std::string why;
    if (f.rows == 0) {
        if (!(why = integer_of(f, v, x)).empty()) return why;
        out.push_back(x);
        return "";
    }
    // Tests kind before length, and the length must match exactly: a short array is refused, not
    // filled up. The loops below depend on this, because they index the array without further
    // tests.
    auto array_of = [&](const ojson& a, size_t n, const std::string& what) -> std::string {
        if (!a.is_array()) return std::string("must be ") + what + ", not " + json_kind(a);
        if (a.size() != n)
            return "must be " + what + " (arrays are given complete), not " + std::to_string(a.size()) + " values";
        return "";
    };
    const size_t rows = static_cast<size_t>(f.rows);
    if (f.cols == 0) {
        if (!(why = array_of(v, rows, "an array of " + std::to_string(rows) + " integers")).empty()) return why;
        for (size_t i = 0; i < rows; ++i) {
            if (!(why = integer_of(f, v[i], x)).empty()) return where = element_name(f, i), why;
            out.push_back(x);
        }
        return "";
    }
    const size_t cols = static_cast<size_t>(f.cols);
    const std::string shape = "an array of " + std::to_string(rows) + " arrays of " + std::to_string(cols);
    if (!(why = array_of(v, rows, shape)).empty()) return why;
    for (size_t r = 0; r < rows; ++r) {
        if (!(why = array_of(v[r], cols, "an array of " + std::to_string(cols) + " integers")).empty())
            return where = f.key + "[" + std::to_string(r) + "]", why;
        for (size_t c = 0; c < cols; ++c) {
            if (!(why = integer_of(f, v[r][c], x)).empty()) return where = element_name(f, r * cols + c), why;
            out.push_back(x);
        }
    }
    return "";
}

// Descends through the document with the dotted path so far in prefix. Each member is a field, a
// group that leads to fields, or unknown. The first error ends the walk through all levels and
// leaves out holding what came before it, so out counts only on true; warnings pile up and do not
// stop anything.
bool walk(const ojson& obj, const std::string& prefix, TuningFile& out, std::string& err,
          std::vector<std::string>& warnings) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const std::string full = prefix.empty() ? it.key() : prefix + "." + it.key();
        // Looked up by the joined path, so a property's dotted name under properties matches its
        // key in one step, without groups named debug or sync2a.
        const auto leaf = leaf_index().find(full);
        if (leaf != leaf_index().end()) {
            const TuningField& f = tuning_fields()[leaf->second];
            if (f.record == TuningRecord::Property) {
                const ojson& v = it.value();
                std::string text;
                // Text is taken as it is, without a numeric check; a number is checked as int32_t
                // and stored as its decimal text, so 2 and "2" end up alike.
                if (v.is_string()) {
                    text = v.get<std::string>();
                } else {
                    int64_t x = 0;
                    std::string why = integer_of(f, v, x);
                    if (!why.empty()) return err = full + " : " + why + " (or a string)", false;
                    text = std::to_string(x);
                }
                out.properties.emplace_back(full.substr(11), text);
                continue;
            }
            std::vector<int64_t> vals;
            std::string where;
            std::string why = read_field(f, it.value(), vals, where);
            if (!why.empty()) return err = where + " : " + why, false;
            if (f.checked) {
                for (size_t i = 0; i < vals.size(); ++i) {
                    if (vals[i] < f.lo || vals[i] > f.hi)
                        warnings.push_back(element_name(f, i) + " : warning: " + std::to_string(vals[i]) +
                                           " is outside the guide's range (" + f.range + "); used as given");
                }
            }
            out.values.emplace_back(leaf->second, std::move(vals));
            continue;
        }
        if (object_keys().count(full) != 0) {
            if (!it.value().is_object())
                return err = full + " : must be an object, not " + json_kind(it.value()), false;
            if (!walk(it.value(), full, out, err, warnings)) return false;
            continue;
        }
        // A misspelt key ends here with an error; skipping it would leave its field at the old
        // value without a word.
        err = full + " : unknown key";
        return false;
    }
    return true;
}

std::string u32_literal(int64_t v, TuningType t) { return std::to_string(v) + (t == TuningType::U32 ? "u" : ""); }

// An array of numbers on one line, "[1, 2, 3]"; any other value as JSON writes it.
std::string flat(const ojson& v) {
    if (!v.is_array()) return v.dump();
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + flat(v[i]);
    return s + "]";
}

// Objects one member a line, arrays of numbers on one line, arrays of arrays one inner array
// a line: a tuning file reads like the records' tables.
void layout(const ojson& v, int indent, std::string& out) {
    // indent is the column of the closing bracket, and members sit two further in. The first
    // element chooses an array's shape: i4NoiseRatio becomes two lines of 30 numbers, while
    // BlendTh stays on one line. An empty array has no first element to look at and goes to flat.
    const std::string pad(static_cast<size_t>(indent), ' ');
    if (v.is_object()) {
        if (v.empty()) return void(out += "{}");
        out += "{\n";
        size_t i = 0;
        for (auto it = v.begin(); it != v.end(); ++it, ++i) {
            out += pad + "  " + ojson(it.key()).dump() + ": ";
            layout(it.value(), indent + 2, out);
            out += i + 1 < v.size() ? ",\n" : "\n";
        }
        out += pad + "}";
    } else if (v.is_array() && !v.empty() && v[0].is_array()) {
        out += "[\n";
        for (size_t i = 0; i < v.size(); ++i) out += pad + "  " + flat(v[i]) + (i + 1 < v.size() ? ",\n" : "\n");
        out += pad + "]";
    } else {
        out += flat(v);
    }
}

}  // namespace

std::string tuning_text(const ojson& j) {
    std::string s;
    layout(j, 0, s);
    return s + "\n";
}

std::string TuningField::c_type() const {
    std::string s = type == TuningType::U8 ? "uint8_t" : (type == TuningType::U32 ? "uint32_t" : "int32_t");
    if (record == TuningRecord::Property) return "property";
    if (rows != 0) s += "[" + std::to_string(rows) + "]";
    if (cols != 0) s += "[" + std::to_string(cols) + "]";
    return s;
}

// Built at the first call and kept for the run, so references to rows and the positions stored in
// TuningFile and leaf_index stay valid. build_fields must not call it, since entering a static's
// initialiser again is undefined.
const std::vector<TuningField>& tuning_fields() {
    static const std::vector<TuningField> v = build_fields();
    return v;
}

std::string tuning_field_table() {
    std::string s = "| key | C type | unit | the guide's range | drives |\n|---|---|---|---|---|\n";
    for (const TuningField& f : tuning_fields())
        s += "| `" + f.key + "` | " + f.c_type() + " | " + f.unit + " | " + (f.range.empty() ? "-" : f.range) + " | " +
             f.drives + " |\n";
    return s;
}

bool tuning_property(const std::string& name) {
    const auto& m = leaf_index();
    return m.count("properties." + name) != 0;
}

PropertyList tuning_properties(const PropertyList& props) {
    PropertyList out;
    for (const auto& p : props)
        if (tuning_property(p.first)) out.push_back(p);
    return out;
}

// Works in stages, each of which relies on the one before: JSON syntax, repeated keys, an object
// at the top, format, version, then the fields. The first failure sets err and returns false.
// Warnings are added to the caller's list, which is not cleared here, and doc receives the full
// document, header included, on success alone.
bool parse_tuning(const std::string& text, TuningFile& out, std::string& err, std::vector<std::string>& warnings,
                  ojson* doc) {
    ojson j;
    // A key given twice in one object would silently lose one of its values: refused, naming it.
    std::vector<std::set<std::string>> seen;
    std::vector<std::string> path;
    std::string twice;
    // The parser calls this at each event, with the root object starting at depth 0 and its keys
    // reported at depth 1; hence the minus one below. seen[d] holds the keys met in the open
    // object at level d, and path[d] the latest key there.
    auto check = [&](int depth, nlohmann::json::parse_event_t ev, ojson& parsed) {
        using E = nlohmann::json::parse_event_t;
        if (ev == E::object_start) {
            // An object starts with an empty set, so main and sub under ae_nvram may both have
            // u4IsoAt1x. Entries of outer levels are kept, as resize cuts or extends just the deep
            // end.
            seen.resize(static_cast<size_t>(depth) + 1);
            seen[static_cast<size_t>(depth)].clear();
            path.resize(static_cast<size_t>(depth) + 1);
        } else if (ev == E::key && twice.empty()) {
            const size_t d = static_cast<size_t>(depth) - 1;
            const std::string k = parsed.get<std::string>();
            path[d] = k;
            if (!seen[d].insert(k).second) {
                for (size_t i = 1; i <= d; ++i) twice += path[i - 1] + ".";
                twice += k;
            }
        }
        return true;
    };
    try {
        j = ojson::parse(text, check);
    } catch (const nlohmann::json::parse_error& e) {
        err = "malformed JSON at byte " + std::to_string(e.byte) + " : " + e.what();
        return false;
    }
    if (!twice.empty()) return err = twice + " : given twice", false;
    if (!j.is_object()) return err = std::string("must be a JSON object, not ") + json_kind(j), false;
    auto fmt = j.find("format");
    if (fmt == j.end()) return err = "format : missing (a tuning file starts \"format\": \"vyr3a-tuning\")", false;
    if (!fmt->is_string() || fmt->get<std::string>() != kTuningFormat)
        return err = "format : must be \"vyr3a-tuning\", not " + fmt->dump(), false;
    auto ver = j.find("version");
    if (ver == j.end()) return err = "version : missing", false;
    if (!ver->is_number_integer() || ver->get<int64_t>() < 1)
        return err = "version : must be a positive integer, not " + ver->dump(), false;
    // A lower version is read with the same table; a newer one is turned away, as it may hold keys
    // unknown here.
    if (ver->get<int64_t>() > kTuningVersion)
        return err = "version : " + ver->dump() + " is newer than this tool reads (" + std::to_string(kTuningVersion) +
                     ")",
               false;
    // walk refuses what the table does not name, so the three header members are left out of the
    // copy it gets. source may be missing, but must be text if present.
    ojson body = ojson::object();
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "format" || it.key() == "version") continue;
        if (it.key() == "source") {
            if (!it.value().is_string())
                return err = "source : must be a string, not " + std::string(json_kind(*it)), false;
            continue;
        }
        body[it.key()] = it.value();
    }
    out.values.clear();
    out.properties.clear();
    if (!walk(body, "", out, err, warnings)) return false;
    if (doc != nullptr) *doc = std::move(j);
    return true;
}

bool read_tuning_file(const std::string& path, TuningFile& out, std::string& err, std::vector<std::string>& warnings,
                      ojson* doc) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return err = "cannot open: " + std::string(std::strerror(errno)), false;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return err = "cannot read: " + std::string(std::strerror(errno)), false;
    out.path = path;
    return parse_tuning(s.str(), out, err, warnings, doc);
}

// Overwrites just the fields the file gave; others keep what the record held, so the records must
// be filled beforehand. Properties are not stored here, they stay in t.properties. parse_tuning
// has checked each list for type and count, which the writes rely on to stay within the field.
void apply_tuning(const TuningFile& t, const TuningTarget& to) {
    for (const auto& fv : t.values) {
        const TuningField& f = tuning_fields()[fv.first];
        uint8_t* base = record_base(to, f.record);
        if (base == nullptr) continue;
        for (size_t i = 0; i < fv.second.size(); ++i)
            store(base + f.offset + i * type_size(f.type), f.type, fv.second[i]);
    }
}

// Produces the document parse_tuning reads, header first and then the table's order, which
// ordered_json preserves. A record the target lacks gives no members at all, not zeros, so
// applying the result leaves that record alone.
ojson tuning_json(const TuningTarget& from, const PropertyList& props, const std::string& source) {
    ojson j;
    j["format"] = kTuningFormat;
    j["version"] = kTuningVersion;
    j["source"] = source;
    for (const TuningField& f : tuning_fields()) {
        if (f.record == TuningRecord::Property) continue;
        const std::vector<int64_t> v = field_values(f, from);
        if (v.empty()) continue;
        // Each field walks down from the root, creating missing groups with []. A pointer kept
        // from an earlier field would not do: ordered_json holds its members in a vector, and an
        // insertion can move them.
        ojson* at = &j;
        const std::vector<std::string> p = key_path(f);
        for (size_t i = 0; i + 1 < p.size(); ++i) at = &(*at)[p[i]];
        (*at)[p.back()] = values_json(f, v);
    }
    ojson pj = ojson::object();
    for (const auto& p : tuning_properties(props)) {
        // A value that reads back as the same text is written as a number, any other as text.
        const std::string& t = p.second;
        int64_t v = 0;
        // "2" becomes the number 2, and walk turns it back into the same text. "007" differs from
        // a printed 7 and stays a string, so its zeros survive the round trip.
        if (parse_integer(t, INT32_MIN, INT32_MAX, v).empty() && std::to_string(v) == t) pj[p.first] = v;
        else
            pj[p.first] = t;
    }
    j["properties"] = pj;
    return j;
}

// Follows the table, so format, version and source never count as differences, and neither does
// the order of members. a and b are full documents, such as tuning_json returns or parse_tuning
// hands out through doc.
std::vector<std::string> tuning_differences(const ojson& a, const ojson& b) {
    std::vector<std::string> out;
    for (const TuningField& f : tuning_fields()) {
        const std::vector<std::string> p = key_path(f);
        const ojson *va = &a, *vb = &b;
        for (const std::string& k : p) {
            // Once a step fails the pointer stays null for the rest of the path, so a missing
            // group and a missing field look alike.
            va = va != nullptr && va->is_object() && va->contains(k) ? &(*va)[k] : nullptr;
            vb = vb != nullptr && vb->is_object() && vb->contains(k) ? &(*vb)[k] : nullptr;
        }
        if (va == nullptr && vb == nullptr) continue;
        auto text = [](const ojson* v) { return v == nullptr ? std::string("(not set)") : v->dump(); };
        // Arrays of equal length are compared element by element to name the ones that changed;
        // anything else, such as a value against an array, falls through to a line for the whole
        // field.
        if (va != nullptr && vb != nullptr && f.rows != 0 && va->is_array() && vb->is_array() &&
            va->size() == vb->size()) {
            // flatten turns a nested array into a flat object in element order with keys such as
            // /1/4, so counting its members gives the flat index: with 30 columns that key is
            // number 34, which element_name writes as [1][4].
            const ojson fa = va->flatten(), fb = vb->flatten();
            size_t i = 0;
            for (auto it = fa.begin(); it != fa.end(); ++it, ++i) {
                if (!fb.contains(it.key()) || fb[it.key()] != it.value())
                    out.push_back(element_name(f, i) + ": " + it.value().dump() + " -> " +
                                  (fb.contains(it.key()) ? fb[it.key()].dump() : std::string("(not set)")));
            }
            continue;
        }
        if (va == nullptr || vb == nullptr || *va != *vb) out.push_back(f.key + ": " + text(va) + " -> " + text(vb));
    }
    return out;
}

// Writes positional initialisers, so each entry must stand in the order of the struct's members.
// Members without a table row, such as u4CamNum, u4CamType and SyncScenario, are copied from the
// record too, and {} leaves a member at zero. Null records are skipped. The NVRAM structs come
// first because the AE record takes their addresses.
std::string tuning_c_source(const TuningTarget& from, const PropertyList& props, const std::string& source) {
    std::ostringstream o;
    auto list = [&](const uint8_t* base, size_t off, size_t n, TuningType t) {
        std::string s = "{";
        for (size_t i = 0; i < n; ++i) s += (i ? ", " : "") + u32_literal(load(base + off + i * type_size(t), t), t);
        return s + "}";
    };
    auto one = [&](const uint8_t* base, size_t off, TuningType t) { return u32_literal(load(base + off, t), t); };
    using T = TuningType;
    o << "// The tuning of " << source << ", as initialisers of the records the library is handed\n"
      << "// (written by the libvyr3a tools; tools/TUNING_FORMAT.md). Build it with the installed headers.\n"
      << "#include \"vyr3a/ae_records.h\"\n#include \"vyr3a/awb_records.h\"\n\n";
    const char* nv_name[2] = {"vyr3a_tuning_ae_nvram_main", "vyr3a_tuning_ae_nvram_sub"};
    for (int c = 0; c < 2; ++c) {
        if (from.nvram[c] == nullptr) continue;
        const uint8_t* b = reinterpret_cast<const uint8_t*>(from.nvram[c]);
        o << "extern SYNC_AE_NVRAM_STRUCT " << nv_name[c] << ";\nSYNC_AE_NVRAM_STRUCT " << nv_name[c] << " = {\n"
          << "    " << one(b, NV_OFF(u4MinAfeGain), T::U32) << ",  // u4MinAfeGain\n"
          << "    " << one(b, NV_OFF(u4MaxAfeGain), T::U32) << ",  // u4MaxAfeGain\n"
          << "    " << one(b, NV_OFF(u4IsoAt1x), T::U32) << ",  // u4IsoAt1x\n"
          << "    {},  // not read\n"
          << "    " << one(b, NV_OFF(i4BVOffset), T::I32) << ",  // i4BVOffset\n};\n\n";
    }
    if (from.ae != nullptr) {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(from.ae);
        o << "extern SYNC_AE_INIT_INFO_STRUCT vyr3a_tuning_ae_init;\nSYNC_AE_INIT_INFO_STRUCT vyr3a_tuning_ae_init = {\n"
          << "    " << one(b, AE_OFF(u4Reserved), T::U32) << ",  // u4Reserved\n"
          << "    " << one(b, AE_OFF(u4CamNum), T::U32) << ",  // u4CamNum\n";
        const size_t cam_off[2] = {AE_OFF(rMainCam), AE_OFF(rSubCam)};
        for (int c = 0; c < 2; ++c) {
            const size_t k = cam_off[c];
            o << "    {\n        " << (from.nvram[c] != nullptr ? std::string("&") + nv_name[c] : "nullptr")
              << ",  // pAeNvram\n"
              << "        " << list(b, k + offsetof(SYNC_AE_CAM_INIT_STRUCT, i4BVOffset), 2, T::I32)
              << ",  // i4BVOffset\n"
              << "        " << list(b, k + offsetof(SYNC_AE_CAM_INIT_STRUCT, u4RGB2YCoef), 3, T::U32)
              << ",  // u4RGB2YCoef\n"
              << "        " << list(b, k + offsetof(SYNC_AE_CAM_INIT_STRUCT, u4CalMeasured), 3, T::U32)
              << ",  // u4CalMeasured\n"
              << "        " << list(b, k + offsetof(SYNC_AE_CAM_INIT_STRUCT, u4CalReference), 3, T::U32)
              << ",  // u4CalReference\n"
              << "        " << one(b, k + offsetof(SYNC_AE_CAM_INIT_STRUCT, u4CamType), T::U32) << ",  // u4CamType\n"
              << "    },  // " << (c == 0 ? "rMainCam" : "rSubCam") << "\n";
        }
        // The noise table is two rows of 30 four-byte integers, so the second begins 30 x 4 = 120
        // bytes after the first.
        o << "    " << one(b, AE_OFF(bEnRegression), T::U8) << ",  // bEnRegression\n"
          << "    {},  // not read\n"
          << "    " << one(b, AE_OFF(u4FixedSyncGain), T::U32) << ",  // u4FixedSyncGain\n"
          << "    " << one(b, AE_OFF(u4SyncPolicy), T::U32) << ",  // u4SyncPolicy\n"
          << "    {\n        " << list(b, AE_OFF(i4NoiseRatio), 30, T::I32) << ",\n        "
          << list(b, AE_OFF(i4NoiseRatio) + 120, 30, T::I32) << ",\n    },  // i4NoiseRatio\n"
          << "    {},  // not read\n};\n\n";
    }
    if (from.awb != nullptr) {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(from.awb);
        // Members of these blocks are reached below by written-out offsets, not offsetof, so a
        // change of layout has to be followed by hand. In rWPTuning four pairs of U32 fill bytes 0
        // to 31, WP_area_hit_ratio is byte 32, PP_ratio_table bytes 33 and 34, {} covers the byte
        // at 35, and WP_Y_th starts at 36.
        const size_t pp = AWB_OFF(rPPTuning), wp = AWB_OFF(rWPTuning), sm = AWB_OFF(rSmoothTuning);
        const size_t pr = AWB_OFF(rPreferTuning), lv = AWB_OFF(rPreferLvTuning);
        o << "extern SYNC_AWB_INIT_INFO_STRUCT vyr3a_tuning_awb_init;\n"
          << "SYNC_AWB_INIT_INFO_STRUCT vyr3a_tuning_awb_init = {\n"
          << "    " << one(b, AWB_OFF(SyncScenario), T::U32) << ",  // SyncScenario\n"
          << "    {},  // opaque\n"
          << "    " << one(b, AWB_OFF(SyncMode), T::U32) << ",  // SyncMode\n"
          << "    {" << one(b, pp, T::U32) << ", " << one(b, pp + 4, T::U32) << ", " << one(b, pp + 8, T::U32) << ", "
          << one(b, pp + 12, T::U32) << ", " << list(b, pp + 16, 2, T::U32) << ", " << one(b, pp + 24, T::U32)
          << "},  // rPPTuning\n"
          << "    " << list(b, AWB_OFF(BlendTh), 4, T::I32) << ",  // BlendTh\n"
          << "    {" << list(b, wp, 2, T::U32) << ", " << list(b, wp + 8, 2, T::U32) << ", "
          << list(b, wp + 16, 2, T::U32) << ", " << list(b, wp + 24, 2, T::U32) << ", " << one(b, wp + 32, T::U8)
          << ", " << list(b, wp + 33, 2, T::U8) << ", {}, " << list(b, wp + 36, 2, T::U32) << "},  // rWPTuning\n"
          << "    " << one(b, AWB_OFF(isFixMapRatio), T::U32) << ",  // isFixMapRatio\n"
          << "    " << one(b, AWB_OFF(CamFovRatio), T::U32) << ",  // CamFovRatio\n"
          << "    {" << one(b, sm, T::U32) << ", " << list(b, sm + 4, 3, T::U32) << "},  // rSmoothTuning\n"
          << "    {";
        for (size_t i = 0; i < 7; ++i) o << (i ? ", " : "") << list(b, pr + 12 * i, 3, T::U32);
        o << "},  // rPreferTuning\n    {" << one(b, lv, T::I32) << ", " << one(b, lv + 4, T::I32) << ", {";
        // The two thresholds take the first 8 bytes, then each low and high pair takes 8 more:
        // entry 13 starts at 8 + 104 = 112.
        for (size_t i = 0; i < 21; ++i) o << (i ? ", " : "") << list(b, lv + 8 + 8 * i, 2, T::U32);
        o << "}},  // rPreferLvTuning\n};\n\n";
    }
    // The extern declaration matters here: a const array at namespace scope would otherwise be
    // private to the generated source file.
    o << "// The debug properties of the tuning, name and value, ending in a null pair.\n"
      << "extern const char* const vyr3a_tuning_properties[][2];\n"
      << "const char* const vyr3a_tuning_properties[][2] = {\n";
    for (const auto& p : tuning_properties(props)) {
        std::string v;
        for (char c : p.second) {
            if (c == '"' || c == '\\') v += '\\', v += c;
            else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                char e[8];
                // Writes three octal digits each time, because an octal escape ends after three: a
                // line feed followed by the digit 1 becomes \0121 and cannot be misread. The text
                // needs four characters and a terminator, within the 8 of e.
                std::snprintf(e, sizeof e, "\\%03o", static_cast<unsigned char>(c));
                v += e;
            } else
                v += c;
        }
        o << "    {\"" << p.first << "\", \"" << v << "\"},\n";
    }
    o << "    {nullptr, nullptr},\n};\n";
    return o.str();
}

}  // namespace vyr3a_tools
