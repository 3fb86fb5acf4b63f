// libFuzzer target for the AE half. One input becomes the debug properties, an
// initialisation record and a short run of frames (P-line tables, NVRAM records, statistics
// buffers, window geometry), including what callers must not send: empty and oversized
// P-line tables, camera counts above 2, zero block sizes, extreme integers, and a null pointer
// in place of each record and table (P-line record, P-line table, NVRAM record, statistics,
// the mapping-index records, the per-frame records themselves). Every record and
// buffer is its own heap block of exactly its size, freed right after the call that used it,
// so a read or write outside it, or a pointer kept past the call, is caught by the sanitizer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exact/short_types.h"
#include "fuzz/fuzz_input.h"
#include "platform/platform.h"
#include "vyr3a/ae_debug_record.h"
#include "vyr3a/ae_records.h"
#include "vyr3a/sync_ae.h"

namespace {

using vyr3a_fuzz::Bulk;
using vyr3a_fuzz::ConfigCentres;
using vyr3a_fuzz::Input;
namespace plat = vyr3a::platform;

// Returns a zero-filled block, so output and debug records start from known bytes. No constructor
// runs, which suits plain C records, and each block is released with std::free, not delete.
template <typename T>
T* make() {
    T* p = static_cast<T*>(std::malloc(sizeof(T)));
    std::memset(p, 0, sizeof(T));
    return p;
}

// The longest value, -2147483648, takes 11 characters and a terminator, so 16 bytes hold any
// int32_t.
void set_int(const char* key, int32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", v);
    plat::set_property(key, buf);
}

// Both branches pass a value or null for the same set of keys. Properties belong to the process,
// which runs many inputs, so a key left out of one branch would keep what an earlier input had
// set.
void properties(Input& in, bool& dumps) {
    uint8_t f = in.byte();
    plat::set_property("debug.sync2a.enable", (f & 1) ? "1" : nullptr);
    // Dumps need bits 4 and 5 of the first byte and then a second byte whose low three bits are
    // zero, about one input in 32. The second byte is consumed only if both bits are set. For
    // example, 0x70 followed by 0x08 turns the table dump on and leaves the statistics dump off.
    dumps = (f & 0x30) == 0x30 && (in.byte() & 7) == 0;
    plat::set_property("debug.sync2a.dumptable", dumps && (f & 0x40) ? "1" : nullptr);
    plat::set_property("debug.sync2a.dumpstat", dumps && (f & 0x80) ? "1" : nullptr);
    if (f & 2) {
        plat::set_property("debug.sync2a.forceae", "1");
        set_int("debug.sync2a.mode", in.swild());
        set_int("debug.sync2a.evdiff", in.swild());
        set_int("debug.sync2a.regression", in.swild());
    } else {
        plat::set_property("debug.sync2a.forceae", nullptr);
        plat::set_property("debug.sync2a.mode", nullptr);
        plat::set_property("debug.sync2a.evdiff", nullptr);
        // Bit 3 counts only while forcing is off: it sets regression to 0 without forceae.
        plat::set_property("debug.sync2a.regression", (f & 8) ? "0" : nullptr);
    }
    if (f & 4) set_int("debug.sync2a.forceexp", in.swild());
    else
        plat::set_property("debug.sync2a.forceexp", nullptr);
}

// P-line table sizes: the valid 1..200, plus empty, just over the limit and far beyond it.
uint32_t entry_count(Input& in) {
    // Selectors 5, 6 and 7 share the default, so three in eight draws give an ordinary size: 0x0D
    // and then 250 yield 1 + 250 % 200 = 51.
    uint8_t sel = in.byte();
    switch (sel & 7) {
        case 0: return 0;
        case 1: return 201 + (in.byte() & 63);
        case 2: return in.wild();
        case 3: return 200;
        case 4: return 1;
        default: return 1 + in.byte() % 200;
    }
}

// Caller-owned P-line: the record plus a table of exactly min(count, 1024) entries.
struct Pline {
    SYNC_AE_PLINE_INFO_STRUCT* info = nullptr;
    strEvSetting* table = nullptr;
};

Pline make_pline(Input& in) {
    Pline p;
    p.info = make<SYNC_AE_PLINE_INFO_STRUCT>();
    uint32_t n = entry_count(in);
    const int32_t max_bv = static_cast<int32_t>(in.near(100, 60));
    const int32_t min_bv = static_cast<int32_t>(in.near(0, 60));
    size_t have = n > 1024 ? 1024 : n;
    p.table = static_cast<strEvSetting*>(std::malloc(have * sizeof(strEvSetting)));
    Bulk exp(in), afe(in);
    const uint8_t form = in.byte();
    bool wild = (form & 3) == 0;
    for (size_t i = 0; i < have; ++i) {
        strEvSetting& e = p.table[i];
        if (wild) {
            e.u4Eposuretime = exp.next() * 0x10001u;
            e.u4AfeGain = afe.next() * 0x10001u;
            e.u4IspGain = exp.next() ^ afe.next();
        } else {
            e.u4Eposuretime = 100 + static_cast<uint32_t>(i) * (1 + (exp.next() & 255));
            e.u4AfeGain = 1024 + (afe.next() & 8191);
            e.u4IspGain = 1024 + (exp.next() & 4095);
        }
        std::memset(e.reserved_at_12, static_cast<int>(i), sizeof e.reserved_at_12);
    }
    // A null table behind the stated entries.
    vyr3a_test::set_pline(*p.info, (form & 0x1c) == 0x1c ? nullptr : p.table, n, max_bv, min_bv);
    return p;
}

// Clearing the pointers makes a second call harmless, since it would free only nulls.
void free_pline(Pline& p) {
    std::free(p.table);
    std::free(p.info);
    p = Pline{};
}

SYNC_AE_NVRAM_STRUCT* make_nvram(Input& in) {
    SYNC_AE_NVRAM_STRUCT* n = make<SYNC_AE_NVRAM_STRUCT>();
    n->u4MinAfeGain = in.near(1024, 512);
    n->u4MaxAfeGain = in.near(8192, 4096);
    n->u4IsoAt1x = in.near(100, 50);
    n->i4BVOffset = static_cast<int32_t>(in.near(0, 20));
    return n;
}

void cam_init(Input& in, SYNC_AE_CAM_INIT_STRUCT& c, SYNC_AE_NVRAM_STRUCT* nvram) {
    c.pAeNvram = nvram;
    c.i4BVOffset[0] = static_cast<int32_t>(in.near(0, 10));
    c.i4BVOffset[1] = static_cast<int32_t>(in.near(0, 10));
    for (int k = 0; k < 3; ++k) {
        c.u4RGB2YCoef[k] = in.near(300, 300);
        c.u4CalMeasured[k] = in.near(200, 100);
        c.u4CalReference[k] = in.near(200, 100);
    }
    uint8_t t = in.byte();
    c.u4CamType = (t & 0xf0) == 0xf0 ? in.wild() : (t & 1);
    if ((t & 0x0e) == 0x0e) c.pAeNvram = nullptr;
}

// Two cameras come from 200 of the 256 selector values, so that most runs get past the count.
// Selector 203 gives 203 & 3 = 3, and 220 upwards gives an arbitrary number.
uint32_t cam_count(Input& in) {
    uint8_t sel = in.byte();
    if (sel < 200) return 2;
    if (sel < 220) return sel & 3;  // 0 .. 3
    return in.wild();
}

// Statistics: null, or 90 rows of `line` bytes (the last row only as long as its blocks).
uint8_t* make_stats(Input& in, uint32_t& line) {
    uint8_t sel = in.byte();
    if ((sel & 15) == 0) {
        line = in.wild();
        return nullptr;
    }
    // One selector in sixteen gives a line size of 0 to 2047, which may be shorter than a row's
    // 480 bytes so that rows overlap. The others give 480 to 732 in steps of 4.
    line = (sel & 15) == 1 ? (in.u16() & 2047) : 480 + (in.byte() & 63) * 4;
    // The last row starts at 89 * line and needs 120 blocks of 4 bytes. A line of 480 gives 43200
    // bytes, and a line of 0 still leaves one full row of 480.
    size_t size = static_cast<size_t>(line) * 89 + 480;
    uint8_t* b = static_cast<uint8_t*>(std::malloc(size));
    Bulk v(in);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(v.next());
    return b;
}

void geometry(Input& in, SYNC_AE_LOCATION_TRANS_STRUCT& t) {
    uint8_t sel = in.byte();
    const ConfigCentres centres{512, 384, 16, 12, 4, 4, 120, 90, 64, 0};
    fill_config(in, t.rMainAaoCfg, sel & 1, centres);
    fill_config(in, t.rMain2AaoCfg, sel & 1, centres);
    fill_matrix(in, t, sel & 2);
}

// Needs a P-line already filled by make_pline, because it reads the claimed count and copies a
// setting from the table.
void result_fields(Input& in, SYNC_AE_CAM_RESULT_STRUCT& r, const Pline& p) {
    for (size_t k = 0; k < sizeof r.reserved_at_0; ++k) r.reserved_at_0[k] = in.byte();
    int32_t idx = static_cast<int32_t>(in.near(50, 80));
    // One time in eight the reported index is replaced, while the setting below still follows idx.
    // The record can then pair a setting with an index it did not come from.
    r.i4PlineIdx = (in.byte() & 7) == 0 ? in.swild() : idx;
    uint32_t n = p.info->u4IndexNum;
    size_t have = n > 1024 ? 1024 : n;
    // The cap and both range checks keep this read inside the allocated table; an empty table or
    // an index outside it gets arbitrary settings instead.
    if (have > 0 && idx >= 0 && static_cast<size_t>(idx) < have) r.rEvSetting = p.table[idx];
    else {
        r.rEvSetting.u4Eposuretime = in.wild();
        r.rEvSetting.u4AfeGain = in.wild();
        r.rEvSetting.u4IspGain = in.wild();
    }
    r.u4CWValue = in.near(120, 120);
    r.i4Bv = in.swild();
    r.i4DeltaBV = static_cast<int32_t>(in.near(10, 40));
    r.i4CurNoiseRatio[0] = in.swild();
    r.i4CurNoiseRatio[1] = in.swild();
    r.u4ISO = in.wild();
    r.i2FlareOffset = static_cast<i16>(in.u16());
    r.i2FlareGain = static_cast<i16>(in.u16());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        vyr3a_fuzz::quiet_logs();
        return true;
    }();
    (void)once;
    Input in(data, size);
    bool dumps = false;
    properties(in, dumps);
    if (dumps) vyr3a_fuzz::scratch_dumps();

    XelSyncAe* ae = XelSyncAe::createInstance();

    // Initialisation.
    SYNC_AE_NVRAM_STRUCT* initNvram[2] = {make_nvram(in), make_nvram(in)};
    SYNC_AE_INIT_INFO_STRUCT* init = make<SYNC_AE_INIT_INFO_STRUCT>();
    init->u4Reserved = in.u32();
    init->u4CamNum = cam_count(in);
    cam_init(in, init->rMainCam, initNvram[0]);
    cam_init(in, init->rSubCam, initNvram[1]);
    init->bEnRegression = in.byte();
    init->reserved_at_121[0] = in.byte();
    init->u4FixedSyncGain = (in.byte() & 3) == 0 ? in.wild() : 0;
    init->u4SyncPolicy = in.byte() & 1 ? 1 : in.wild();
    Bulk noise(in);
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 30; ++k) init->i4NoiseRatio[t][k] = static_cast<int32_t>(noise.next());
    ae->SyncAeInit((in.byte() & 31) == 31 ? nullptr : init);
    std::free(init);
    std::free(initNvram[0]);
    std::free(initNvram[1]);

    // Frames; every buffer of a frame is gone before the next one.
    unsigned frames = 1 + (in.byte() & 3);
    for (unsigned f = 0; f < frames && in.left() > 0; ++f) {
        SYNC_AE_INPUT_STRUCT* x = make<SYNC_AE_INPUT_STRUCT>();
        x->SyncAEMode = static_cast<SYNC_AE_MODE_SELECTION>((in.byte() & 7) == 7 ? in.swild() : in.byte() % 5);
        geometry(in, x->rLocationTrans);
        x->Scenario = static_cast<SYNC_AE_CAM_SCENARIO_ENUM>(in.swild());
        Pline pl[2];
        SYNC_AE_NVRAM_STRUCT* nv[2];
        uint8_t* stats[2];
        for (int d = 0; d < 2; ++d) {
            SYNC_AE_INPUT_INFO_STRUCT& ch = vyr3a_test::ae_channel(*x, d);
            pl[d] = make_pline(in);
            nv[d] = make_nvram(in);
            uint32_t line = 0;
            stats[d] = make_stats(in, line);
            result_fields(in, ch.Input, pl[d]);
            ch.u4SyncGain = in.near(1024, 600);
            // A null P-line or NVRAM record now and then (the buffers stay owned here).
            const uint8_t nulls = in.byte();
            vyr3a_test::wire_ae_channel(ch, (nulls & 7) == 7 ? nullptr : pl[d].info, stats[d], line,
                                        (nulls & 0x38) == 0x38 ? nullptr : nv[d]);
        }
        SYNC_AE_OUTPUT_STRUCT* out = make<SYNC_AE_OUTPUT_STRUCT>();
        ae->SyncAeMain(x, out);

        uint8_t fc = in.byte();
        if ((fc & 0x38) == 0x38) {
            ae->SyncAeMain(nullptr, out);
            ae->SyncAeMain(x, nullptr);
        }
        if (fc & 1) {
            auto* dbg = make<dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T>();
            ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_DEBUG_INFO, dbg, nullptr);
            std::free(dbg);
        }
        if (fc & 2) {
            auto* q = make<SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT>();
            auto* r = make<SYNC_AE_DIRECT_MAP_RESULT_STRUCT>();
            q->i4MasterIdx = in.swild();
            q->i4MasterBVOffset = in.swild();
            q->i4SlaveBVOffset = in.swild();
            // A null record for either side now and then (bits 3 and 4 of the selector).
            q->pMasterPlineInfo = (fc & 8) ? nullptr : pl[fc >> 7].info;
            q->pSlavePlineInfo = (fc & 16) ? nullptr : pl[(fc >> 6) & 1].info;
            ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_MAPPING_INDEX, q, r);
            std::free(q);
            std::free(r);
        }
        if (fc & 4) ae->SyncAeFeatureCtrl(in.u32(), nullptr, nullptr);
        std::free(out);
        for (int d = 0; d < 2; ++d) {
            free_pline(pl[d]);
            std::free(nv[d]);
            std::free(stats[d]);
        }
        std::free(x);
    }
    // A debug record after every caller buffer is gone.
    auto* dbg = make<dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T>();
    ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_DEBUG_INFO, dbg, nullptr);
    std::free(dbg);
    if (in.byte() & 1) ae->destroyInstance();
    return 0;
}
