// Exposure calculation: the slave setting in each sync mode (including the exposure split of
// mode 1 and its walk along the master's table), the per-frame slave computation, the
// synchronised P-line tables and their caches, the mapping-index lookup and DIV_ROUND.
#include <gtest/gtest.h>

#include <climits>

#include "ae_core/exposure.h"
#include "ae_core/state.h"
#include "support/ae_rig.h"
#include "support/log_capture.h"

namespace {

using vyr3a_test::ev;
using vyr3a_test::LogCapture;
using vyr3a_test::Rig;
using vyr3a_test::same_entry;
using vyr3a_test::ScopedProperties;

// Camera 0 master, camera 1 slave, NVRAM pointers of the rig, switches off.
class AeExposure : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first, so whatever it writes to the core's globals cannot replace the
        // master number and NVRAM pointers set below. Those pointers refer into this test's own
        // rig, so every test has to set them again.
        vyr3a_test::reset_ae_core();
        m_vyrAE.u4MasterDev = 0;
        m_pNVRAMS[0] = &rig.nvram[0];
        m_pNVRAMS[1] = &rig.nvram[1];
    }
    // Slave table: every entry `e`, with the slave's exposure range [minExp, maxExp].
    void slave_table(strEvSetting e, u32 minExp, u32 maxExp, int n = 100) {
        // The fill covers the whole table, then its two ends are overwritten: the calculation
        // takes the slave's shortest and longest exposure from the first and last entry. Entry 50,
        // which most tests look up, keeps `e`. A later call overwrites earlier edits to the
        // entries' settings, so change single entries after it.
        rig.fill_table(1, n, e);
        rig.table[1][0].u4Eposuretime = minExp;
        rig.table[1][n - 1].u4Eposuretime = maxExp;
    }
    // Camera 1 is the slave under test. The output starts zeroed on each call, so no value from an
    // earlier case can make a comparison pass.
    strEvSetting calc(int mode, int evDiff, int index) {
        strEvSetting out{};
        VyrAECoreCalculate(1, mode, evDiff, index, rig.in, out);
        return out;
    }
    ScopedProperties props{vyr3a_test::cleared_ae_properties()};
    Rig rig;
};

// nM and nS are the entry counts of the master and slave tables. A slaveEntry of -1 stands for the
// expected all-zero setting.
struct IndexCase {
    int index, evDiff, nM, nS, slaveEntry;
};

TEST_F(AeExposure, IndexModeTakesSlaveEntryAtHeldIndex) {
    // The index is held to the master's table first, then evDiff is added, then the sum is held to
    // the slave's table. For {150, 10, 120, 200} that gives 150 -> 119, 119 + 10 = 129; holding
    // just the sum would give 160.
    const IndexCase cases[] = {
        {50, 5, 100, 100, 55},  {-3, 5, 100, 100, 5}, {10, -30, 100, 100, 0}, {150, 10, 120, 200, 129},
        {95, 20, 100, 100, 99}, {5, 3, 100, 0, -1},  // an empty slave table reads as one all-zero entry
        {7, 0, 0, 100, 0},                           // an empty master table holds every index at 0
    };
    const strEvSetting none{};
    for (const auto& c : cases) {
        rig.set_entries(0, c.nM);
        rig.set_entries(1, c.nS);
        const strEvSetting& want = c.slaveEntry < 0 ? none : rig.table[1][c.slaveEntry];
        EXPECT_TRUE(same_entry(calc(SYNC_AE_MODE_INDEX, c.evDiff, c.index), want)) << c.index << " " << c.evDiff;
    }
}

// The slave keeps its own gains and changes its time instead: exposure * slave gain / master gain,
// with the master gain first held to the slave's sensor limits. So 10000 * 1024 / 2048 = 5000, and
// a master gain of 100000 counts as 8192, giving 1250. The result is then held to [minExp,
// maxExp].
TEST_F(AeExposure, GainModeRescalesExposureToMasterGain) {
    struct {
        u32 masterAfe, minExp, maxExp, exp;
        const char* line;
    } cases[] = {
        {2048, 1000, 50000, 5000, nullptr},
        {2048, 6000, 50000, 6000,
         "[VyrAECoreCalculate] Sync Gain => ExpTime too small !!  ExpTime 10000  Target 5000  MinExpTime 6000"},
        {1024, 1000, 8000, 8000,
         "[VyrAECoreCalculate] Sync Gain => ExpTime too large !!  ExpTime 10000  Target 10000  MaxExpTime 8000"},
        {100000, 1000, 50000, 1250, nullptr},  // master gain held at the slave's 8192
        {100, 1000, 50000, 10000, nullptr},    // held at the slave's 1024
    };
    props.set("debug.sync2a.enable", "1");
    // The switch is a cached copy of the property, so it has to be read again after the property
    // is set and before anything is expected in the log.
    GetAeSyncDebugConfig();
    for (const auto& c : cases) {
        slave_table(ev(10000, 1024, 1024), c.minExp, c.maxExp);
        // A marker in the opaque bytes shows that the result starts as a copy of the slave's
        // entry, not the master's.
        rig.table[1][50].reserved_at_12[0] = 0x42;
        rig.table[0][50].u4AfeGain = c.masterAfe;
        LogCapture log;
        strEvSetting out = calc(SYNC_AE_MODE_GAIN, 0, 50);
        EXPECT_EQ(out.u4Eposuretime, c.exp) << c.masterAfe;
        EXPECT_EQ(out.u4AfeGain, 1024u);
        EXPECT_EQ(out.u4IspGain, 1024u);
        EXPECT_EQ(out.reserved_at_12[0], 0x42);
        auto msgs = log.messages("VYRSyncAeCore");
        // Two lines report the master and slave entries; a third appears when the time had to be
        // held. The ASSERT also guards the msgs[2] access below.
        ASSERT_EQ(msgs.size(), c.line ? 3u : 2u);
        if (c.line) {
            EXPECT_EQ(msgs[2], c.line);
        }
    }
}

TEST_F(AeExposure, GainModeProductIs32Bit) {
    // 2^22 * 1024 wraps to 0, so the target falls below the shortest exposure.
    slave_table(ev(1u << 22, 1024, 1024), 3000, 1u << 23);
    // Without the wrap the target would be 2^21, which lies inside the range and would be returned
    // as it is.
    rig.table[0][50].u4AfeGain = 2048;
    EXPECT_EQ(calc(SYNC_AE_MODE_GAIN, 0, 50).u4Eposuretime, 3000u);
}

struct SplitCase {
    const char* name;
    strEvSetting slave;
    u32 minExp, maxExp;
    int masterKind;  // 0: single master exposure at index 50; 1: 500 + 100k; 2: 1000 + 100k; 3: kind 1, 60000 at 70
    u32 masterExp;
    strEvSetting want;
};

// Mode 1 takes the master's time and spreads the slave's total exposure over the gains again. The
// ratio r is a whole number of 1/4096 steps, which explains the rounding: 50000 * 4096 / 60000 =
// 3413, and 16384 * 3413 / 4096 = 13652, not 13653. When the gains cannot make up the difference,
// the time moves along the master's table.
TEST_F(AeExposure, ExposureModeResplitsGain) {
    // Index 50 of master kind 1 is 5500, too long for a slave total of 1000 at unity gains, so the
    // walk goes down. It passes 1000 at entry 5 and ends at 900 in entry 4, where 1024 * 4551 /
    // 4096 = 1137. A slave already at its highest gains walks up instead, as far as entry 99 with
    // 500 + 9900 = 10400.
    const SplitCase cases[] = {
        {"ShorterTimeRaisesSensorGain", ev(20000, 1024, 1024), 1000, 50000, 0, 10000, ev(10000, 2048, 1024)},
        {"LongerTimeLowersIspGainFirst", ev(10000, 2048, 1024), 1000, 50000, 0, 20000, ev(20000, 1024, 1024)},
        {"MasterTimeHeldToSlaveRange", ev(20000, 1024, 1024), 15000, 50000, 0, 10000, ev(15000, 1365, 1024)},
        {"WalksDownToFirstReachableEntry", ev(1000, 1024, 1024), 100, 100000, 1, 0, ev(900, 1137, 1024)},
        {"WalksDownToEntryZero", ev(1000, 1024, 1024), 100, 100000, 2, 0, ev(1000, 1024, 1024)},
        {"WalksUpToTableEnd", ev(50000, 8192, 16384), 100, 100000, 1, 0, ev(10400, 8192, 16384)},
        {"WalksUpToFirstReachableEntry", ev(50000, 8192, 16384), 100, 100000, 3, 0, ev(60000, 8192, 13652)},
        // e * 4096 is a 32-bit product: from e = 2^20 on it wraps, r becomes 0 everywhere.
        {"ScaledExposureWraps", ev(1u << 20, 2048, 2048), 100, 2000000, 1, 0, ev(500, 1024, 1024)},
    };
    for (const auto& c : cases) {
        slave_table(c.slave, c.minExp, c.maxExp);
        rig.table[1][50].reserved_at_12[3] = 0x99;
        rig.set_entries(0, 100);
        // Kinds 1 to 3 rewrite all 100 times, so nothing an earlier case left in the master's
        // table affects them. The single values for kinds 0 and 3 must be stored after this loop.
        for (int k = 0; k < 100; ++k) {
            if (c.masterKind == 1 || c.masterKind == 3) rig.table[0][k].u4Eposuretime = static_cast<u32>(500 + 100 * k);
            if (c.masterKind == 2) rig.table[0][k].u4Eposuretime = static_cast<u32>(1000 + 100 * k);
        }
        if (c.masterKind == 0) rig.table[0][50].u4Eposuretime = c.masterExp;
        if (c.masterKind == 3) rig.table[0][70].u4Eposuretime = 60000;
        strEvSetting out = calc(SYNC_AE_MODE_EXPTIME, 0, 50);
        EXPECT_EQ(out.u4Eposuretime, c.want.u4Eposuretime) << c.name;
        EXPECT_EQ(out.u4AfeGain, c.want.u4AfeGain) << c.name;
        EXPECT_EQ(out.u4IspGain, c.want.u4IspGain) << c.name;
        EXPECT_EQ(out.reserved_at_12[3], 0x99) << c.name;  // the slave entry's opaque bytes stay
    }
}

// Mode 3 starts from the master's entry and holds each of its three values on its own, without
// making up for the exposure lost. The marker byte therefore comes from the master here, where
// modes 1 and 2 keep the slave's.
TEST_F(AeExposure, CopyModeHoldsMasterEntryWithinSlaveLimits) {
    slave_table(ev(5000, 1024, 1024), 2000, 40000);
    rig.table[0][50] = ev(1000, 9000, 20000);
    rig.table[0][50].reserved_at_12[1] = 0x31;
    strEvSetting out = calc(SYNC_AE_MODE_COPY, 0, 50);
    EXPECT_EQ(out.u4Eposuretime, 2000u);
    EXPECT_EQ(out.u4AfeGain, 8192u);
    EXPECT_EQ(out.u4IspGain, 16384u);
    EXPECT_EQ(out.reserved_at_12[1], 0x31);

    rig.table[0][50] = ev(90000, 10, 10);
    out = calc(SYNC_AE_MODE_COPY, 0, 50);
    EXPECT_EQ(out.u4Eposuretime, 40000u);
    EXPECT_EQ(out.u4AfeGain, 1024u);
    EXPECT_EQ(out.u4IspGain, 1024u);
}

TEST_F(AeExposure, UnknownModeTakesMasterEntryUnchanged) {
    // These gains lie above the slave's limits, so any holding would change the entry and fail the
    // comparison. The second call shows that evDiff has no effect either.
    rig.table[0][50] = ev(1, 99999, 20000);
    rig.table[0][50].reserved_at_12[2] = 0x17;
    EXPECT_TRUE(same_entry(calc(7, 0, 50), rig.table[0][50]));
    EXPECT_TRUE(same_entry(calc(-1, 4, 50), rig.table[0][50]));
}

TEST_F(AeExposure, CalculateLogsMasterAndSlaveEntries) {
    props.set("debug.sync2a.enable", "1");
    GetAeSyncDebugConfig();
    LogCapture log;
    calc(SYNC_AE_MODE_INDEX, 3, 10);
    std::vector<std::string> want = {
        "[VyrAECoreCalculate] Master Dev 0  index 10  ExpTime 2000  Afe 1184  Isp 1104",
        "[VyrAECoreCalculate] Slave  Dev 1  index 13  ExpTime 2307  Afe 1232  Isp 1128",
    };
    EXPECT_EQ(log.messages(), want);
}

// The reported index and the setting are derived differently. The index is 150 + 10 = 160, held
// just to the slave's table, while the setting is looked up with the master index held first: 119
// + 10 = 129.
TEST_F(AeExposure, ProcessWritesUnheldMasterIndexPlusEvDiff) {
    rig.set_entries(0, 120);
    rig.set_entries(1, 200);
    rig.in[0].Input.i4PlineIdx = 150;
    rig.out[1].rResult = rig.in[1].Input;
    VyrAECoreProcess(1, SYNC_AE_MODE_INDEX, 10, 0, rig.in, rig.out);
    EXPECT_EQ(rig.out[1].rResult.i4PlineIdx, 160);
    EXPECT_TRUE(same_entry(rig.out[1].rResult.rEvSetting, rig.table[1][129]));

    rig.in[0].Input.i4PlineIdx = -20;
    VyrAECoreProcess(1, SYNC_AE_MODE_INDEX, 10, 0, rig.in, rig.out);
    EXPECT_EQ(rig.out[1].rResult.i4PlineIdx, 0);
    // 195 + 10 = 205 is past the slave's last entry, so the reported index stops at 199.
    rig.in[0].Input.i4PlineIdx = 195;
    VyrAECoreProcess(1, SYNC_AE_MODE_INDEX, 10, 0, rig.in, rig.out);
    EXPECT_EQ(rig.out[1].rResult.i4PlineIdx, 199);
}

// The statistics ratio is 100 * 1024 / 90 = 1137, the CW ratio is 1024. An ISP gain of 1137
// therefore proves that the statistics were used, which happens for main type 0 with sub type 1
// but not for the reverse pair.
TEST_F(AeExposure, ProcessChoosesRegressionByCameraTypes) {
    // CW values agree, statistics do not: only the Bayer-mono variant changes the ISP gain.
    rig.fill_aao(0, 100, 100, 100);
    rig.fill_aao(1, 90, 90, 90);
    VyrAECoreInit(&rig.init);
    m_vyrAE.u4MasterDev = 0;
    struct {
        u32 mainType, subType;
        int regression;
        u32 isp, syncGain;
    } cases[] = {
        {0, 1, 1, 1137, 1137},
        {0, 0, 1, 1024, 1024},
        {1, 0, 1, 1024, 1024},
        {0, 1, 0, 1024, 777},
    };
    rig.set_entries(1, 100);
    // A flat table with unity ISP gain makes the resulting ISP gain equal to the correction
    // itself.
    for (int i = 0; i < 100; ++i) rig.table[1][i] = ev(5000, 1024, 1024);
    for (const auto& c : cases) {
        gVyr_ae_init_info.rMainCam.u4CamType = c.mainType;
        gVyr_ae_init_info.rSubCam.u4CamType = c.subType;
        rig.out[1].rResult = rig.in[1].Input;
        // 777 is a value no correction here yields, so it tells a sync gain left alone from one
        // written as 1024.
        rig.out[1].u4SyncGain = 777;
        VyrAECoreProcess(1, SYNC_AE_MODE_INDEX, 0, c.regression, rig.in, rig.out);
        EXPECT_EQ(rig.out[1].rResult.rEvSetting.u4IspGain, c.isp) << c.mainType << c.subType << c.regression;
        EXPECT_EQ(rig.out[1].u4SyncGain, c.syncGain);
    }
}

TEST_F(AeExposure, ProcessLogsFirstSync) {
    props.set("debug.sync2a.enable", "1");
    GetAeSyncDebugConfig();
    rig.in[0].Input.i4PlineIdx = 10;
    LogCapture log;
    VyrAECoreProcess(1, SYNC_AE_MODE_INDEX, 0, 0, rig.in, rig.out);
    auto msgs = log.messages("VYRSyncAeCore");
    // The first two lines come from VyrAECoreCalculate, which the process step calls for the
    // setting.
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[2], "[VyrAECoreProcess] First Sync : Exp 2007  Afe 1184  Isp 1104 ");
}

TEST_F(AeExposure, GeneratePlineTblFillsOncePerPair) {
    props.set("debug.sync2a.enable", "1");
    GetAeSyncDebugConfig();
    rig.set_entries(0, 50);  // the slave's own count bounds the loop
    LogCapture log;
    GeneratePlineTbl(1, SYNC_AE_MODE_INDEX, 5, rig.in);
    // The last sync mode and EV difference are kept per camera, and a call that repeats both skips
    // the work.
    EXPECT_EQ(gLastPlineSyncMode[1], 0);
    EXPECT_EQ(gLastPlineEvDiff[1], 5);
    for (int i = 0; i < 100; ++i) {
        // The master has 50 entries, so from i = 49 on the master index stays at 49 and the rest
        // of the slave's row repeats entry 54.
        const int iS = std::min(std::min(i, 49) + 5, 99);
        ASSERT_TRUE(same_entry(gSyncPlineTbl[1][i], rig.table[1][iS])) << i;
    }
    auto msgs = log.messages("VYRSyncAeCore");
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0], "[GeneratePlineTbl] GeneratePlineTbl Dev 1  SyncMode 0  BvOffset 5  EvDfiff 5793");
    EXPECT_EQ(msgs.size(), 1u + 2u * 100u);  // two lines per computed entry

    // Same pair again: nothing is computed or logged.
    log.clear();
    // A planted entry shows whether the row is computed again: it survives a cached call and would
    // be replaced by a fresh one.
    gSyncPlineTbl[1][0] = ev(1, 2, 3);
    GeneratePlineTbl(1, SYNC_AE_MODE_INDEX, 5, rig.in);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(same_entry(gSyncPlineTbl[1][0], ev(1, 2, 3)));

    // A new EV difference regenerates.
    GeneratePlineTbl(1, SYNC_AE_MODE_INDEX, 6, rig.in);
    EXPECT_TRUE(same_entry(gSyncPlineTbl[1][0], rig.table[1][6]));
}

TEST_F(AeExposure, GeneratePlineTblForMasterReproducesItsTable) {
    GeneratePlineTbl(0, SYNC_AE_MODE_INDEX, 0, rig.in);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(same_entry(gSyncPlineTbl[0][i], rig.table[0][i])) << i;
}

TEST_F(AeExposure, GeneratePlineTblStopsAt200Entries) {
    rig.set_entries(0, 250);
    rig.set_entries(1, 250);
    // Row 2 directly follows row 1 in memory, so writing a 201st entry to row 1 would land here.
    gSyncPlineTbl[2][0] = ev(11, 22, 33);
    GeneratePlineTbl(1, SYNC_AE_MODE_INDEX, 0, rig.in);
    EXPECT_TRUE(same_entry(gSyncPlineTbl[1][199], rig.table[1][199]));
    EXPECT_TRUE(same_entry(gSyncPlineTbl[2][0], ev(11, 22, 33)));  // the next camera's row is untouched
}

TEST_F(AeExposure, GeneratePlineTblIgnoresCamerasBeyondItsCaches) {
    GeneratePlineTbl(4, SYNC_AE_MODE_INDEX, 0, rig.in);
    // The largest unsigned number would become -1 as a signed int and pass a plain upper-bound
    // check. The 255 checked below is the value the caches hold before any table is generated.
    GeneratePlineTbl(0xFFFFFFFFu, SYNC_AE_MODE_INDEX, 0, rig.in);
    for (int d = 0; d < kSyncPlineCams; ++d) EXPECT_EQ(gLastPlineSyncMode[d], 255);
}

// Cameras 2 and 3 have no NVRAM record (their entries stay null) and a larger number has no
// entry: a direct call for them computes the mode's setting with open sensor-gain limits,
// exactly what camera 1 gets from a record of limits 0 .. 0xffffffff, and never reads
// through the null entry.
TEST_F(AeExposure, CamerasWithoutNvramGetOpenGainLimits) {
    // The input array needs a slot for device 7, the largest number used below. Slots 1 to 7 hold
    // the same record, so differing results can only come from the NVRAM handling.
    SYNC_AE_INPUT_INFO_STRUCT in[8];
    in[0] = rig.in[0];
    for (int c = 1; c < 8; ++c) in[c] = rig.in[1];
    // The gains run from 256 at entry 0 to 39856 at entry 99. At index 0, 40 and 99 the usual
    // limits would change them, so a camera that wrongly got those limits would show up.
    for (int i = 0; i < 100; ++i) rig.table[0][i].u4AfeGain = 256u + 400u * u32(i);  // beyond 1024 .. 8192
    SYNC_AE_NVRAM_STRUCT open{};
    open.u4MaxAfeGain = 0xffffffffu;
    for (int mode : {SYNC_AE_MODE_EXPTIME, SYNC_AE_MODE_GAIN, SYNC_AE_MODE_COPY}) {
        for (int index : {0, 5, 40, 99}) {
            strEvSetting want{};
            m_pNVRAMS[1] = &open;
            VyrAECoreCalculate(1, mode, 3, index, in, want);
            // Camera 1's usual record is put back before the other devices run, so borrowing its
            // limits would not match `want`.
            m_pNVRAMS[1] = &rig.nvram[1];
            for (u32 dev : {2u, 3u, 7u}) {
                strEvSetting got{};
                VyrAECoreCalculate(dev, mode, 3, index, in, got);
                EXPECT_TRUE(same_entry(got, want)) << mode << " " << index << " " << dev;
            }
        }
    }
    m_pNVRAMS[1] = &open;
    strEvSetting want{};
    VyrAECoreCalculate(1, SYNC_AE_MODE_EXPTIME, 2, 60, in, want);
    GeneratePlineTbl(3, SYNC_AE_MODE_EXPTIME, 2, in);
    EXPECT_TRUE(same_entry(gSyncPlineTbl[3][60], want));
}

TEST_F(AeExposure, GeneratePlineTblLogHoldsEvTableIndex) {
    props.set("debug.sync2a.enable", "1");
    GetAeSyncDebugConfig();
    LogCapture log;
    // 45 and -40 both lie outside the table of logged factors, so the lines show its last and
    // first values. The differing EV differences also keep the second call from being skipped as a
    // repeat.
    GeneratePlineTbl(0, 9, 45, rig.in);
    GeneratePlineTbl(0, 9, -40, rig.in);
    EXPECT_TRUE(log.contains("[GeneratePlineTbl] GeneratePlineTbl Dev 0  SyncMode 9  BvOffset 45  EvDfiff 32768"));
    EXPECT_TRUE(log.contains("[GeneratePlineTbl] GeneratePlineTbl Dev 0  SyncMode 9  BvOffset -40  EvDfiff 512"));
}

TEST(AeExposureMappingIndex, OffsetFromMaxBvAndOffsets) {
    Rig rig;
    rig.pline[0].i4MaxBV = 100;
    rig.pline[1].i4MaxBV = 120;
    SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT map{};
    map.i4MasterBVOffset = 10;
    map.i4SlaveBVOffset = 5;
    map.pMasterPlineInfo = &rig.pline[0];
    map.pSlavePlineInfo = &rig.pline[1];
    // The offset is (120 - 100) + 10 - 5 = 25. The returned index is the plain sum, so -40 gives
    // -15, while the entry is looked up with the master index held first: 0 + 25 = 25. For 150 the
    // lookup is 99 + 25, held to 99.
    struct {
        int masterIdx, slaveIdx, entry;
    } cases[] = {{50, 75, 75}, {150, 175, 99}, {-10, 15, 25}, {-40, -15, 25}};
    for (auto c : cases) {
        map.i4MasterIdx = c.masterIdx;
        SYNC_AE_DIRECT_MAP_RESULT_STRUCT res{};
        VyrAeCoreGetMappingIndex(&map, &res);
        EXPECT_EQ(res.i4SlaveIdx, c.slaveIdx) << c.masterIdx;
        EXPECT_TRUE(same_entry(res.rEvSetting, rig.table[1][c.entry])) << c.masterIdx;
    }
}

// Half the divisor is added towards the sign of the result before dividing: (7 + 1) / 2 = 4. A
// zero divisor gives 0, and INT_MIN / -1, whose true quotient does not fit in an int, gives
// INT_MIN.
TEST(AeExposureDivRound, RoundsHalvesAwayFromZero) {
    struct {
        int a, b, q;
    } cases[] = {{7, 2, 4},
                 {-7, 2, -4},
                 {6, 4, 2},
                 {7, -2, -4},
                 {-7, -2, 4},
                 {5, 0, 0},
                 {0, 3, 0},
                 {INT_MIN, -1, INT_MIN},
                 {1, 3, 0},
                 {2, 3, 1},
                 {INT_MAX, 2, -1073741824}};  // a + b/2 wraps in 32 bits
    for (auto c : cases) EXPECT_EQ(DIV_ROUND(c.a, c.b), c.q) << c.a << "/" << c.b;
}

}  // namespace
