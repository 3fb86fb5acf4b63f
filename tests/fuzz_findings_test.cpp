// Regression tests for what the fuzz targets found: each case is the smallest input that made
// the library read outside a buffer, rebuilt by hand. Tables are heap blocks of exactly the
// size the case gives, so under AddressSanitizer a read past them fails the test; the
// results are those of the holds the library applies.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ae_core/exposure.h"
#include "tests/rel/scene.h"
#include "tests/support/log_capture.h"
#include "vyr3a/sync_ae.h"

namespace {

using namespace vyr3a_rel;

// A P-line record whose table holds `real` entries while the record states `stated`.
struct OddPline {
    SYNC_AE_PLINE_INFO_STRUCT info{};
    std::unique_ptr<strEvSetting[]> table;
    OddPline(u32 stated, u32 real, i32 maxBv) {
        info.u4IndexNum = stated;
        info.i4MaxBV = maxBv;
        if (real > 0) {
            table.reset(new strEvSetting[real]);
            for (u32 i = 0; i < real; ++i) {
                table[i] = strEvSetting{1000 + 10 * i, 1024 + i, 1024, {static_cast<u8>(i), 1, 2, 3}};
            }
        }
        info.pEvSetting = table.get();  // null for an empty table
    }
};

bool is_zero(const strEvSetting& e) {
    static const strEvSetting zero{};
    return std::memcmp(&e, &zero, sizeof e) == 0;
}

struct LookupCase {
    const char* what;
    u32 statedMaster, realMaster, statedSlave, realSlave;
    i32 masterIdx;
    i32 wantRaw;    // i4SlaveIdx, never held
    i32 wantEntry;  // slave entry used, -1 for the zero entry of an empty table
};

TEST(FuzzFindingsAe, LookupHoldsTablesOutsideOneTo200Entries) {
    const LookupCase cases[] = {
        {"empty slave table, no table behind it", 100, 100, 0, 0, 40, 45, -1},
        {"empty master table", 0, 0, 100, 100, 40, 45, 5},
        {"slave stating 5000 entries is used for its first 200", 100, 100, 5000, 200, 99, 104, 104},
        {"past entry 199 of an oversized slave", 300, 200, 0xFFFFFFFFu, 200, 250, 255, 199},
        {"in-contract tables are untouched", 120, 120, 200, 200, 150, 155, 124},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.what);
        OddPline master(c.statedMaster, c.realMaster, 100);
        OddPline slave(c.statedSlave, c.realSlave, 105);
        SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT q{};
        q.i4MasterIdx = c.masterIdx;
        q.pMasterPlineInfo = &master.info;
        q.pSlavePlineInfo = &slave.info;
        SYNC_AE_DIRECT_MAP_RESULT_STRUCT r;
        std::memset(&r, 0x5a, sizeof r);
        VyrAeCoreGetMappingIndex(&q, &r);
        EXPECT_EQ(r.i4SlaveIdx, c.wantRaw);
        if (c.wantEntry < 0) {
            EXPECT_TRUE(is_zero(r.rEvSetting));
        } else {
            EXPECT_EQ(std::memcmp(&r.rEvSetting, &slave.table[c.wantEntry], sizeof r.rEvSetting), 0);
        }
    }
}

// Whole passes through the interface, every mode, with the sub camera's record stating an
// empty or an oversized table: nothing is read past the real table, the slave's index is held
// to the table as the core uses it, and a valid table in the same run still gives its entry.
TEST(FuzzFindingsAe, PassesWithEmptyAndOversizedTables) {
    vyr3a_test::LogCapture logs;
    vyr3a_test::ScopedProperties props;
    props.set("debug.sync2a.enable", "1");
    // EV difference forced to +30 (no calibration offset), so the slave index runs past 199.
    props.set("debug.sync2a.forceae", "1");
    props.set("debug.sync2a.evdiff", "30");
    props.set("debug.sync2a.regression", "0");
    auto s = std::make_unique<AeScene>();
    AeVariant v;
    v.syncPolicy = 0;  // camera 0 is master, 150 entries
    v.regression = 0;
    v.calibrated = false;
    make_ae_scene(*s, v, 5);
    XelSyncAe* ae = XelSyncAe::createInstance();
    ASSERT_EQ(ae->SyncAeInit(&s->init), S_SYNC_OK);
    struct Case {
        u32 stated, real;
        i32 maxIdx;  // highest slave index the output may show
    } cases[] = {{0, 0, 0}, {201, 201, 199}, {100000, 200, 199}, {120, 120, 119}};
    for (const Case& c : cases) {
        for (int mode = 0; mode < 5; ++mode) {
            SCOPED_TRACE(testing::Message() << "stated " << c.stated << " mode " << mode);
            props.set("debug.sync2a.mode", std::to_string(mode));
            make_ae_frame(*s, static_cast<SYNC_AE_MODE_SELECTION>(mode), 7, 5);
            OddPline sub(c.stated, c.real, s->cam[1].pline.i4MaxBV);
            s->in.sub_ch.pPlineInfo = &sub.info;
            s->in.main_ch.Input.i4PlineIdx = 500;  // far past every table
            ASSERT_EQ(ae->SyncAeMain(&s->in, &s->out), S_SYNC_OK);
            EXPECT_GE(s->out.sub_ch.rResult.i4PlineIdx, 0);
            EXPECT_LE(s->out.sub_ch.rResult.i4PlineIdx, c.maxIdx);
            if (mode == SYNC_AE_MODE_INDEX) {
                if (c.real == 0) {
                    EXPECT_TRUE(is_zero(s->out.sub_ch.rResult.rEvSetting));
                } else {
                    // Master entry 149 (its last) plus 30, held to the slave's table.
                    const i32 want = c.maxIdx < 179 ? c.maxIdx : 179;
                    EXPECT_EQ(std::memcmp(&s->out.sub_ch.rResult.rEvSetting, &sub.table[want], sizeof(strEvSetting)),
                              0);
                }
            }
        }
    }
    ae->destroyInstance();
}

}  // namespace
