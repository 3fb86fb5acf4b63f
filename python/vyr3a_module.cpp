// The native part of the vyr3a Python module (vyr3a._native): captures read through the
// tools' capture reader, every record as a dict of its named fields and the statistics as
// numpy arrays, the debug records decoded with the table vyr3a-dbg uses, and tuning files read
// and written by the tools' own reader and writer (the same refusals and warnings).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/capture.h"
#include "lib/debug_fields.h"
#include "lib/output_paths.h"
#include "lib/tuning.h"

namespace py = pybind11;
using namespace vyr3a_tools;

namespace {

// ---- values and arrays ----

template <class T>
py::object val(const T& v) {
    // Numbers become plain Python objects here; a member that is an array takes the overload
    // further down instead, because that one is the more specialised.
    return py::cast(v);
}
// Being no template, this overload wins for a byte, so it reaches Python as an int.
py::object val(const uint8_t& v) { return py::int_(v); }
template <class T, size_t N>
py::object val(const T (&a)[N]) {
    // A member array becomes a Python list, not a numpy array. The inner val picks its overload
    // again, so nested arrays come out as nested lists: a [2][3] member gives two lists of three
    // values.
    py::list l;
    for (const T& v : a) l.append(val(v));
    return l;
}

// Copies rows * cols elements that must lie back to back in row order from `data`; callers pass
// the address of element [0][0] of a two-dimensional member with exactly that shape.
template <class T>
py::array_t<T> array2d(const T* data, size_t rows, size_t cols) {
    py::array_t<T> a({rows, cols});
    // The new array is packed in C order, so one copy does for the whole table: 25 by 25 four-byte
    // values are 2500 bytes.
    std::memcpy(a.mutable_data(), data, rows * cols * sizeof(T));
    return a;
}

// The dict key is the member's name as spelled in the struct, so renaming a member also renames
// the key that Python callers look up. The member's type decides which val runs.
#define F(d, r, name) d[#name] = val((r).name)

// ---- records as dicts ----

py::dict ev(const strEvSetting& e) {
    py::dict d;
    // The key keeps the struct's spelling, u4Eposuretime, and Python code has to use it as it
    // stands.
    F(d, e, u4Eposuretime);
    F(d, e, u4AfeGain);
    F(d, e, u4IspGain);
    return d;
}

// A template, so any struct with these eight member names fits; the fields are matched by name,
// not by layout.
template <class Cfg>
py::dict aao_cfg(const Cfg& c) {
    py::dict d;
    F(d, c, u4Width);
    F(d, c, u4Height);
    F(d, c, u4OffsetX);
    F(d, c, u4OffsetY);
    F(d, c, u4BlockWidth);
    F(d, c, u4BlockHeight);
    F(d, c, u4BlockNumX);
    F(d, c, u4BlockNumY);
    return d;
}

// Serves both the AE and the AWB input. It returns a fresh dict, which awb_input extends with two
// more fields.
template <class Loc>
py::dict location(const Loc& l) {
    py::dict d;
    d["rMainAaoCfg"] = aao_cfg(l.rMainAaoCfg);
    d["rMain2AaoCfg"] = aao_cfg(l.rMain2AaoCfg);
    F(d, l, M11);
    F(d, l, M12);
    F(d, l, M13);
    F(d, l, M21);
    F(d, l, M22);
    F(d, l, M23);
    F(d, l, M31);
    F(d, l, M32);
    F(d, l, M33);
    return d;
}

// Used for a channel's input and for the result in an output, so both show the same keys.
py::dict cam_result(const SYNC_AE_CAM_RESULT_STRUCT& r) {
    py::dict d;
    d["rEvSetting"] = ev(r.rEvSetting);
    F(d, r, u4CWValue);
    F(d, r, i4Bv);
    F(d, r, i4DeltaBV);
    F(d, r, i4CurNoiseRatio);
    F(d, r, u4ISO);
    F(d, r, i2FlareOffset);
    F(d, r, i2FlareGain);
    F(d, r, i4PlineIdx);
    return d;
}

// Takes a reference: the callers test pAeNvram first and store None when it is null.
py::dict nvram(const SYNC_AE_NVRAM_STRUCT& n) {
    py::dict d;
    F(d, n, u4MinAfeGain);
    F(d, n, u4MaxAfeGain);
    F(d, n, u4IsoAt1x);
    F(d, n, i4BVOffset);
    return d;
}

// One AE channel with what its pointers lead to: the P-line record and its table (an (n, 3)
// uint32 array of exposure, AFE and ISP gain), the NVRAM record and the statistics as a
// (90, 120, 4) uint8 array (None for a null pointer).
py::dict ae_channel(const SYNC_AE_INPUT_INFO_STRUCT& c) {
    py::dict d;
    d["Input"] = cam_result(c.Input);
    F(d, c, u4SyncGain);
    // Stays None unless the channel has a P-line record.
    py::object pl = py::none();
    if (c.pPlineInfo != nullptr) {
        py::dict p;
        F(p, *c.pPlineInfo, u4IndexNum);
        F(p, *c.pPlineInfo, i4MaxBV);
        F(p, *c.pPlineInfo, i4MinBV);
        // Rows to copy: none for a null table, and at most 200. A record with u4IndexNum 250 gives
        // a table of 200 rows, while the u4IndexNum key above still says 250.
        const uint32_t n = c.pPlineInfo->pEvSetting == nullptr ? 0 : std::min(c.pPlineInfo->u4IndexNum, 200u);
        // Also built for a null table, with shape (0, 3); the choice below then stores None in its
        // place.
        py::array_t<uint32_t> t({static_cast<size_t>(n), size_t{3}});
        for (uint32_t i = 0; i < n; ++i) {
            const strEvSetting& e = c.pPlineInfo->pEvSetting[i];
            t.mutable_at(i, 0) = e.u4Eposuretime;
            t.mutable_at(i, 1) = e.u4AfeGain;
            t.mutable_at(i, 2) = e.u4IspGain;
        }
        // None means the pointer was null, whereas a present table with u4IndexNum 0 gives an
        // empty (0, 3) array. Both branches are wrapped as py::object because the conditional
        // operator needs one common type.
        p["pEvSetting"] = c.pPlineInfo->pEvSetting == nullptr ? py::object(py::none()) : py::object(t);
        pl = p;
    }
    d["pPlineInfo"] = pl;
    d["pAeNvram"] = c.pAeNvram == nullptr ? py::object(py::none()) : py::object(nvram(*c.pAeNvram));
    py::dict buf;
    // Stored even when the buffer pointer is null, so rAaoBuf is a dict in either case and just
    // its pAaoBuf entry becomes None.
    F(buf, c.rAaoBuf, u4LineSize);
    py::object stats = py::none();
    if (c.rAaoBuf.pAaoBuf != nullptr) {
        py::array_t<uint8_t> s({size_t{90}, size_t{120}, size_t{4}});
        const uint8_t* src = static_cast<const uint8_t*>(c.rAaoBuf.pAaoBuf);
        // Source rows start u4LineSize bytes apart but the numpy rows are packed, 120 * 4 = 480
        // bytes each, so the copy goes row by row. With a line size of 512, row 2 is read at byte
        // 1024 and written at byte 960. The source must hold 89 * u4LineSize + 480 bytes.
        for (size_t y = 0; y < 90; ++y) std::memcpy(s.mutable_data(y, 0, 0), src + y * c.rAaoBuf.u4LineSize, 480);
        stats = s;
    }
    buf["pAaoBuf"] = stats;
    d["rAaoBuf"] = buf;
    return d;
}

py::dict ae_input(const SYNC_AE_INPUT_STRUCT& in) {
    py::dict d;
    // Converted explicitly, so Python sees a plain int whatever type the field is declared with;
    // Scenario below is treated the same way.
    d["SyncAEMode"] = static_cast<int32_t>(in.SyncAEMode);
    d["rLocationTrans"] = location(in.rLocationTrans);
    d["Scenario"] = static_cast<int32_t>(in.Scenario);
    d["main_ch"] = ae_channel(in.main_ch);
    d["sub_ch"] = ae_channel(in.sub_ch);
    return d;
}

py::dict ae_output(const SYNC_AE_OUTPUT_STRUCT& out) {
    py::dict d;
    // Walked in step with `names`: entry c of one must belong to entry c of the other.
    const SYNC_AE_OUTPUT_INFO_STRUCT* ch[2] = {&out.main_ch, &out.sub_ch};
    const char* names[2] = {"main_ch", "sub_ch"};
    for (int c = 0; c < 2; ++c) {
        py::dict o;
        o["rResult"] = cam_result(ch[c]->rResult);
        F(o, *ch[c], u4SyncGain);
        d[names[c]] = o;
    }
    return d;
}

py::dict gain(const AWB_GAIN_T& g) {
    py::dict d;
    F(d, g, i4R);
    F(d, g, i4G);
    F(d, g, i4B);
    return d;
}

// One AWB camera; the parent-block tables as (25, 25) int32 arrays, the child blocks as a
// (5 NumY, 5 NumX, 4) uint16 array (None for a null pointer).
py::dict awb_cam(const SYNC_AWB_CAM_INFO_STRUCT& c) {
    py::dict d;
    d["rPregain2"] = gain(c.rPregain2);
    d["rPregain1"] = gain(c.rPregain1);
    d["rAwbGain"] = gain(c.rAwbGain);
    F(d, c, i4CCT);
    F(d, c, i4AuxInfo);
    F(d, c, i4LV);
    F(d, c, i4LightModeP0);
    F(d, c, u4LightSourceProb);
    // These five tables are copied at their full 25 by 25 size, whatever u4ParentBlkNumX and
    // u4ParentBlkNumY say.
    d["i4ParentBlkR"] = array2d(&c.i4ParentBlkR[0][0], 25, 25);
    d["i4ParentBlkG"] = array2d(&c.i4ParentBlkG[0][0], 25, 25);
    d["i4ParentBlkB"] = array2d(&c.i4ParentBlkB[0][0], 25, 25);
    d["i4ParentBlkCount"] = array2d(&c.i4ParentBlkCount[0][0], 25, 25);
    d["i4ParentBlkLightMode"] = array2d(&c.i4ParentBlkLightMode[0][0], 25, 25);
    F(d, c, u4ParentBlkNumX);
    F(d, c, u4ParentBlkNumY);
    py::object child = py::none();
    if (c.pAaoBuf != nullptr) {
        // Five child blocks per parent block in each direction: 24 by 18 parent blocks give 120
        // columns and 90 rows.
        const size_t rows = 5u * c.u4ParentBlkNumY, cols = 5u * c.u4ParentBlkNumX;
        py::array_t<uint16_t> a({rows, cols, size_t{4}});
        // Eight bytes are the four uint16 values of one child block. Unlike the AE statistics
        // there is no line size: the rows are taken as packed, so 90 rows of 120 blocks read 86400
        // bytes.
        std::memcpy(a.mutable_data(), c.pAaoBuf, rows * cols * 8);
        child = a;
    }
    d["pAaoBuf"] = child;
    // The matrix is read as nine consecutive floats from M11 on, so this rests on the struct's
    // member order: element (r, c) of the array is float 3 * r + c.
    const float* m = &c.rCCM.M11;
    py::array_t<float> ccm({size_t{3}, size_t{3}});
    std::memcpy(ccm.mutable_data(), m, 9 * sizeof(float));
    d["rCCM"] = ccm;
    return d;
}

py::dict awb_input(const SYNC_AWB_INPUT_INFO_STRUCT& in) {
    py::dict d;
    F(d, in, i4DisplayCam);
    py::dict loc = location(in.rLocationTrans);
    // Two fields added here because location() does not write them and the AE input's dict goes
    // without them.
    F(loc, in.rLocationTrans, isFixMapRatio);
    F(loc, in.rLocationTrans, CamFovRatio);
    d["rLocationTrans"] = loc;
    d["rMainCam"] = awb_cam(in.rMainCam);
    d["rMain2Cam"] = awb_cam(in.rMain2Cam);
    return d;
}

py::dict awb_output(const SYNC_AWB_OUTPUT_INFO_STRUCT& o) {
    py::dict d;
    d["rMainAwbGain"] = gain(o.rMainAwbGain);
    F(d, o, i4MainCCT);
    d["rSubAwbGain"] = gain(o.rSubAwbGain);
    F(d, o, i4SubCCT);
    return d;
}

py::dict ae_init(const CapturedInit& in) {
    const SYNC_AE_INIT_INFO_STRUCT& r = in.ae;
    py::dict d;
    F(d, r, u4Reserved);
    F(d, r, u4CamNum);
    // Paired by index with `names`, as in ae_output.
    const SYNC_AE_CAM_INIT_STRUCT* cams[2] = {&r.rMainCam, &r.rSubCam};
    const char* names[2] = {"rMainCam", "rSubCam"};
    for (int c = 0; c < 2; ++c) {
        py::dict k;
        k["pAeNvram"] = cams[c]->pAeNvram == nullptr ? py::object(py::none()) : py::object(nvram(*cams[c]->pAeNvram));
        F(k, *cams[c], i4BVOffset);
        F(k, *cams[c], u4RGB2YCoef);
        F(k, *cams[c], u4CalMeasured);
        F(k, *cams[c], u4CalReference);
        F(k, *cams[c], u4CamType);
        d[names[c]] = k;
    }
    F(d, r, bEnRegression);
    F(d, r, u4FixedSyncGain);
    F(d, r, u4SyncPolicy);
    // A (2, 30) numpy array, where the array members that go through F become lists.
    d["i4NoiseRatio"] = array2d(&r.i4NoiseRatio[0][0], 2, 30);
    return d;
}

py::dict prefer(const SYNC_AWB_PREFER_GAIN_T& g) {
    py::dict d;
    F(d, g, u4R);
    F(d, g, u4G);
    F(d, g, u4B);
    return d;
}

py::dict awb_init(CapturedInit& in) {
    // The record is dereferenced at once, so it must exist; read_capture calls this for the Init
    // and AwbInit items.
    const SYNC_AWB_INIT_INFO_STRUCT& r = *in.awb_record();
    py::dict d;
    F(d, r, SyncScenario);
    F(d, r, SyncMode);
    py::dict pp;
    F(pp, r.rPPTuning, u4ConsiderCCM);
    F(pp, r.rPPTuning, u4YLowTh);
    F(pp, r.rPPTuning, u4YHighTh);
    F(pp, r.rPPTuning, u4ValidBlkNumRatio);
    F(pp, r.rPPTuning, u4PPExtra);
    F(pp, r.rPPTuning, u4EnhanceChangeGain);
    d["rPPTuning"] = pp;
    F(d, r, BlendTh);
    py::dict wp;
    F(wp, r.rWPTuning, GR_ratio_main);
    F(wp, r.rWPTuning, GB_ratio_main);
    F(wp, r.rWPTuning, GR_ratio_th_sub);
    F(wp, r.rWPTuning, GB_ratio_th_sub);
    F(wp, r.rWPTuning, WP_area_hit_ratio);
    F(wp, r.rWPTuning, PP_ratio_table);
    F(wp, r.rWPTuning, WP_Y_th);
    d["rWPTuning"] = wp;
    F(d, r, isFixMapRatio);
    F(d, r, CamFovRatio);
    py::dict sm;
    F(sm, r.rSmoothTuning, bEnSyncWBSmooth);
    F(sm, r.rSmoothTuning, u4SyncAWBSmoothParam);
    d["rSmoothTuning"] = sm;
    py::dict pr;
    pr["Tungsten_prefer"] = prefer(r.rPreferTuning.Tungsten_prefer);
    pr["WarmFL_prefer"] = prefer(r.rPreferTuning.WarmFL_prefer);
    pr["FL_prefer"] = prefer(r.rPreferTuning.FL_prefer);
    pr["CWF_prefer"] = prefer(r.rPreferTuning.CWF_prefer);
    pr["Day_prefer"] = prefer(r.rPreferTuning.Day_prefer);
    pr["Shade_prefer"] = prefer(r.rPreferTuning.Shade_prefer);
    pr["DayFL_prefer"] = prefer(r.rPreferTuning.DayFL_prefer);
    d["rPreferTuning"] = pr;
    py::dict lv;
    F(lv, r.rPreferLvTuning, LV_TH_LOW);
    F(lv, r.rPreferLvTuning, LV_TH_HIGH);
    // One row per rLvPrefer entry, with u4LowLV in column 0 and u4HighLV in column 1.
    py::array_t<uint32_t> pairs({size_t{21}, size_t{2}});
    for (size_t k = 0; k < 21; ++k) {
        pairs.mutable_at(k, 0) = r.rPreferLvTuning.rLvPrefer[k].u4LowLV;
        pairs.mutable_at(k, 1) = r.rPreferLvTuning.rLvPrefer[k].u4HighLV;
    }
    lv["rLvPrefer"] = pairs;
    d["rPreferLvTuning"] = lv;
    return d;
}

py::dict call(const char* half, uint32_t number, py::object rc, py::object in, py::object out) {
    // One shape for both halves, so a caller can walk a mixed list; rc, input and output are None
    // where the capture item has no such part.
    py::dict d;
    d["half"] = half;
    d["number"] = number;
    d["rc"] = rc;
    d["input"] = in;
    d["output"] = out;
    return d;
}

// Reads the whole capture: version, properties, initialisations and calls in file order.
py::dict read_capture(const std::string& path) {
    CaptureReader reader;
    std::string err;
    // pybind11 turns this exception into a Python RuntimeError carrying the reader's message.
    if (!reader.open(path, err)) throw std::runtime_error(err);
    py::dict props;
    py::list inits, calls, features;
    for (;;) {
        // The accessors below are read according to the item just returned, and their records are
        // copied into Python objects before the next one is asked for, so the result holds no
        // pointer into the reader.
        const CaptureReader::Item item = reader.next(err);
        // An error part-way through discards what was gathered so far: the caller gets the
        // exception, not a partial dict.
        if (item == CaptureReader::Item::Error) throw std::runtime_error(err);
        if (item == CaptureReader::Item::End) break;
        switch (item) {
            case CaptureReader::Item::Properties:
                // A key met again replaces the earlier value.
                for (const auto& kv : reader.properties()) props[py::str(kv.first)] = kv.second;
                break;
            case CaptureReader::Item::Init:
                // This item holds both halves' records and gives two entries, AE first; the AeInit
                // and AwbInit items give one each.
                inits.append(py::dict(py::arg("half") = "ae", py::arg("record") = ae_init(reader.init())));
                inits.append(py::dict(py::arg("half") = "awb", py::arg("record") = awb_init(reader.init())));
                break;
            case CaptureReader::Item::AeInit:
                inits.append(py::dict(py::arg("half") = "ae", py::arg("record") = ae_init(reader.init())));
                break;
            case CaptureReader::Item::AwbInit:
                inits.append(py::dict(py::arg("half") = "awb", py::arg("record") = awb_init(reader.init())));
                break;
            case CaptureReader::Item::Frame: {
                // One frame becomes two calls with the same number, AE then AWB. Their rc is None,
                // and has_outputs decides for both outputs together.
                CapturedFrame& f = reader.frame();
                calls.append(call("ae", f.index, py::none(), ae_input(f.ae_in),
                                  f.has_outputs ? py::object(ae_output(f.ae_out)) : py::object(py::none())));
                calls.append(call("awb", f.index, py::none(), awb_input(*f.awb_record()),
                                  f.has_outputs ? py::object(awb_output(f.awb_out)) : py::object(py::none())));
                break;
            }
            case CaptureReader::Item::AeCall: {
                // A single call has its own rc, and its input and output can be absent
                // independently of each other.
                const CapturedAeCall& c = reader.ae_call();
                calls.append(call("ae", c.number, py::int_(c.rc),
                                  c.has_in ? py::object(ae_input(c.in)) : py::object(py::none()),
                                  c.has_out ? py::object(ae_output(c.out)) : py::object(py::none())));
                break;
            }
            case CaptureReader::Item::AwbCall: {
                // Here the record pointer itself tells whether there is an input; null gives None.
                CapturedAwbCall& c = reader.awb_call();
                calls.append(call("awb", c.number, py::int_(c.rc),
                                  c.record() ? py::object(awb_input(*c.record())) : py::object(py::none()),
                                  c.has_out ? py::object(awb_output(c.out)) : py::object(py::none())));
                break;
            }
            case CaptureReader::Item::Feature: {
                const CapturedFeature& f = reader.feature();
                py::dict d;
                d["half"] = f.half == 0 ? "ae" : "awb";
                d["after_calls"] = f.after_calls;
                d["cmd"] = f.cmd;
                d["rc"] = f.rc;
                // Passed on as raw bytes, not decoded; the explicit length keeps zero bytes inside
                // the data.
                d["filled"] = py::bytes(reinterpret_cast<const char*>(f.filled.data()), f.filled.size());
                features.append(d);
                break;
            }
            // Error and End were dealt with before the switch; an item kind without a case is
            // skipped.
            default: break;
        }
    }
    py::dict out;
    out["version"] = reader.version();
    out["properties"] = props;
    out["inits"] = inits;
    out["calls"] = calls;
    out["features"] = features;
    // Asked for after the reader has reached the end, and just for versions from 3 on; a version 2
    // capture reports (0, 0).
    out["dropped"] = py::make_tuple(reader.version() >= 3 ? reader.dropped(0) : 0u,
                                    reader.version() >= 3 ? reader.dropped(1) : 0u);
    return out;
}

// An AE (280 bytes) or AWB (2 736 bytes) debug record as {"kind": "ae"|"awb", "fields": {...}}.
py::dict decode_debug(py::bytes data) {
    // The conversion goes by the object's length, so zero bytes in the record do not cut it short.
    const std::string s = data;
    std::vector<uint8_t> bytes(s.begin(), s.end());
    DecodedRecord rec;
    std::string err;
    // Raised as ValueError in Python, unlike the RuntimeError of read_capture.
    if (!decode_debug_record(bytes, rec, err)) throw py::value_error(err);
    py::dict fields;
    for (const DecodedField& f : rec.fields) fields[py::str(f.name)] = f.value;
    py::dict d;
    d["kind"] = rec.kind == DebugKind::Ae ? "ae" : "awb";
    d["fields"] = fields;
    return d;
}

// ---- tuning files ----

// A JSON value as Python values: objects as dicts in their order, integers as ints.
py::object json_value(const nlohmann::ordered_json& j) {
    if (j.is_object()) {
        py::dict d;
        // Both the ordered JSON object and a Python dict keep insertion order, so the keys come
        // out in the document's order; nested values recurse.
        for (auto it = j.begin(); it != j.end(); ++it) d[py::str(it.key())] = json_value(it.value());
        return d;
    }
    if (j.is_array()) {
        py::list l;
        for (const auto& v : j) l.append(json_value(v));
        return l;
    }
    if (j.is_string()) return py::str(j.get<std::string>());
    // Must come before the signed test, since nlohmann's is_number_integer is also true for
    // unsigned values. 9223372036854775808 (2 to the 63rd) does not fit an int64_t and would come
    // out wrong there.
    if (j.is_number_unsigned()) return py::int_(j.get<uint64_t>());
    if (j.is_number_integer()) return py::int_(j.get<int64_t>());
    if (j.is_number_float()) return py::float_(j.get<double>());
    if (j.is_boolean()) return py::bool_(j.get<bool>());
    // JSON null ends up here.
    return py::none();
}

py::list lines(const std::string& name, const std::vector<std::string>& v) {
    py::list l;
    // A warning "KEY : why" for a.json becomes "a.json : KEY : why".
    for (const std::string& w : v) l.append(name + " : " + w);
    return l;
}

// Reads a tuning file as the tools do: (None, the file as a dict, warnings) or (the refusal,
// None, []), each line "FILE : KEY : why" as the tools print it after their name.
py::tuple load_tuning(const std::string& path) {
    // An empty string means the path was accepted; otherwise the && below skips the reading and
    // this message becomes the refusal.
    std::string err = check_input_file(path, false);
    std::vector<std::string> warnings;
    TuningFile t;
    nlohmann::ordered_json doc;
    if (err.empty() && read_tuning_file(path, t, err, warnings, &doc))
        return py::make_tuple(py::none(), json_value(doc), lines(path, warnings));
    // Whichever step failed left its reason in err. Warnings collected before a refusal are not
    // returned.
    return py::make_tuple(path + " : " + err, py::none(), py::list());
}

// Checks a tuning given as JSON text with the tools' reader and lays it out as the tools write
// a tuning file: (None, the file's text, warnings) or (the refusal, None, []).
py::tuple tuning_text_of(const std::string& text, const std::string& name) {
    // No file is opened here: `name` serves only as the prefix of the refusal and the warning
    // lines.
    std::string err;
    std::vector<std::string> warnings;
    TuningFile t;
    nlohmann::ordered_json doc;
    // The text is laid out from `doc`, the JSON document the parser hands back, not from the
    // TuningFile, which is dropped after the check.
    if (parse_tuning(text, t, err, warnings, &doc))
        return py::make_tuple(py::none(), tuning_text(doc), lines(name, warnings));
    return py::make_tuple(name + " : " + err, py::none(), py::list());
}

}  // namespace

// The name _native has to match the file name of the built extension, or Python's import does not
// find its init function.
PYBIND11_MODULE(_native, m) {
    m.doc() = "libvyr3a captures and debug records (the native part of the vyr3a module)";
    m.def("read_capture", &read_capture, py::arg("path"),
          "Reads a capture (format versions 1 to 3) into a dict: version, properties, inits, calls, features, "
          "dropped.");
    m.def("decode_debug", &decode_debug, py::arg("data"),
          "Decodes an AE or AWB debug record (bytes) into {'kind', 'fields'} with the table vyr3a-dbg uses.");
    m.def("load_tuning", &load_tuning, py::arg("path"),
          "Reads and checks a tuning file: (refusal or None, the file as a dict, warning lines).");
    // Bound to tuning_text_of, which does the check; the C++ tuning_text it calls just lays out a
    // parsed document.
    m.def("tuning_text", &tuning_text_of, py::arg("text"), py::arg("name"),
          "Checks a tuning given as JSON text and lays it out as a tuning file: (refusal or None, text, warnings).");
}
