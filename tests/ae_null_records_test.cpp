// Null pointers where the AE half needs a record: a null P-line record, a P-line table pointer
// that is null while the record states entries, a null NVRAM record, and null P-line records or
// tables in the mapping-index lookup. Each is read as its nearest documented case (an empty
// P-line record, a record stating 0 entries, zeros with open sensor-gain limits), so a frame
// with the null gives, byte for byte and line for line, what the frame with that case gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ae_core/state.h"
#include "support/ae_rig.h"
#include "support/log_capture.h"
#include "vyr3a/ae_debug_record.h"
#include "vyr3a/sync_ae.h"

namespace {

using vyr3a_test::LogCapture;
using vyr3a_test::Rig;
using vyr3a_test::ScopedProperties;

// What the library gives for one frame: both outputs, the debug record and every log line.
struct FrameResult {
    SYNC_AE_OUTPUT_STRUCT out;
    dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T dbg;
    std::vector<std::string> lines;
};

// The documented record a null pointer stands for.
enum class Null { Pline, Table, Nvram };
struct NullCase {
    const char* what;
    int cam;
    Null kind;
};

// Applies either the null itself or its documented equivalent to camera c of the rig.
void apply(Rig& rig, const NullCase& c, bool useNull, SYNC_AE_PLINE_INFO_STRUCT& emptyPline,
           SYNC_AE_NVRAM_STRUCT& openNvram) {
    SYNC_AE_INPUT_INFO_STRUCT& ch = rig.in[c.cam];
    switch (c.kind) {
        case Null::Pline:
            emptyPline = SYNC_AE_PLINE_INFO_STRUCT{};
            emptyPline.pEvSetting = rig.table[c.cam];  // stating 0 entries, so never read
            ch.pPlineInfo = useNull ? nullptr : &emptyPline;
            break;
        case Null::Table:
            if (useNull) rig.pline[c.cam].pEvSetting = nullptr;  // still stating 100 entries
            else
                rig.pline[c.cam].u4IndexNum = 0;
            break;
        case Null::Nvram:
            openNvram = SYNC_AE_NVRAM_STRUCT{};
            openNvram.u4MaxAfeGain = 0xffffffffu;
            ch.pAeNvram = useNull ? nullptr : &openNvram;
            break;
    }
}

// One frame from the state right after loading, the debug switch on. The same rig serves
// both runs of a comparison, so the buffer addresses in the log lines agree.
FrameResult run_frame(Rig& rig, const NullCase& c, bool useNull, SYNC_AE_MODE_SELECTION mode, u32 policy,
                      u8 regression) {
    vyr3a_test::reset_ae_core();
    bDbgAppSyncAe = 0;
    ScopedProperties props{vyr3a_test::cleared_ae_properties()};
    props.set("debug.sync2a.enable", "1");
    for (int d = 0; d < 2; ++d) {
        rig.pline[d].pEvSetting = rig.table[d];
        vyr3a_test::wire_ae_channel(rig.in[d], &rig.pline[d], rig.aao[d].data(), Rig::kLine, &rig.nvram[d]);
    }
    rig.set_entries(0, 100);
    rig.set_entries(1, 120);  // the policy then picks camera 0 as master unless a table reads empty
    rig.nvram[0].i4BVOffset = -2;
    rig.nvram[1].i4BVOffset = 3;
    rig.nvram[1].u4MinAfeGain = 2048;
    rig.in[1].Input.i4PlineIdx = 60;
    rig.fill_aao(0, 90, 100, 80);
    rig.fill_aao(1, 60, 70, 50);
    SYNC_AE_PLINE_INFO_STRUCT emptyPline{};
    SYNC_AE_NVRAM_STRUCT openNvram{};
    apply(rig, c, useNull, emptyPline, openNvram);

    SYNC_AE_INIT_INFO_STRUCT init{};
    init.u4CamNum = 2;
    init.rMainCam = rig.init.rMainCam;
    init.rSubCam = rig.init.rSubCam;
    init.bEnRegression = regression;
    init.u4SyncPolicy = policy;
    std::memcpy(init.i4NoiseRatio, rig.init.i4NoiseRatio, sizeof init.i4NoiseRatio);
    if (c.kind == Null::Nvram) {
        // The stored initialisation pointer is never read by a pass; make it the frame's.
        (c.cam == 0 ? init.rMainCam : init.rSubCam).pAeNvram = rig.in[c.cam].pAeNvram;
    }
    SYNC_AE_INPUT_STRUCT in{};
    in.SyncAEMode = mode;
    for (SYNC_AE_AAO_CONFIG_STRUCT* cfg : {&in.rLocationTrans.rMainAaoCfg, &in.rLocationTrans.rMain2AaoCfg}) {
        *cfg = {512, 384, 16, 12, 4, 4, 120, 90};
    }
    in.rLocationTrans.M11 = in.rLocationTrans.M22 = in.rLocationTrans.M33 = 1;
    in.main_ch = rig.in[0];
    in.sub_ch = rig.in[1];

    FrameResult r{};
    XelSyncAe* ae = XelSyncAe::createInstance();
    {
        LogCapture log;
        ae->SyncAeInit(&init);
        log.clear();
        std::memset(&r.out, 0x5A, sizeof r.out);
        EXPECT_EQ(ae->SyncAeMain(&in, &r.out), S_SYNC_OK);
        for (const auto& l : log.lines()) r.lines.push_back(l.tag + ": " + l.message);
    }
    ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_DEBUG_INFO, &r.dbg, nullptr);
    ae->destroyInstance();
    return r;
}

const NullCase kNullCases[] = {
    {"null P-line record of the main camera", 0, Null::Pline},
    {"null P-line record of the second camera", 1, Null::Pline},
    {"null table behind the main camera's 100 entries", 0, Null::Table},
    {"null table behind the second camera's 120 entries", 1, Null::Table},
    {"null NVRAM record of the main camera", 0, Null::Nvram},
    {"null NVRAM record of the second camera", 1, Null::Nvram},
};

TEST(AeNullRecords, MainReadsEachNullAsItsDocumentedCase) {
    for (const NullCase& c : kNullCases) {
        for (int mode = SYNC_AE_MODE_INDEX; mode <= SYNC_AE_MODE_COPY; ++mode) {
            for (u32 policy : {0u, 1u}) {
                for (u8 regression : {u8{0}, u8{1}}) {
                    SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode) + ", policy " +
                                 std::to_string(policy) + ", regression " + std::to_string(regression));
                    const auto m = static_cast<SYNC_AE_MODE_SELECTION>(mode);
                    Rig rig;
                    const FrameResult got = run_frame(rig, c, true, m, policy, regression);
                    const FrameResult want = run_frame(rig, c, false, m, policy, regression);
                    EXPECT_EQ(std::memcmp(&got.out, &want.out, sizeof got.out), 0);
                    EXPECT_EQ(std::memcmp(&got.dbg, &want.dbg, sizeof got.dbg), 0);
                    EXPECT_EQ(got.lines, want.lines);
                    // Every output field was written.
                    EXPECT_EQ(got.out.sub_ch.rResult.i4DeltaBV, 0);
                    EXPECT_NE(got.out.main_ch.u4SyncGain, 0x5A5A5A5Au);
                }
            }
        }
    }
}

TEST(AeNullRecords, InputCheckLinePrintsWhatANullNvramReadsAs) {
    Rig rig;
    const FrameResult r = run_frame(rig, kNullCases[5], true, SYNC_AE_MODE_INDEX, 0, 0);
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(),
                        "AppSyncAe: [Input Check] main : BVoffset=-2, main2 : BVoffset=0"),
              r.lines.end());
    // Camera 1's ISO comes from its NVRAM's ISO at 1x, read as 0.
    EXPECT_EQ(r.out.sub_ch.rResult.u4ISO, 0u);
}

TEST(AeNullRecords, MappingIndexReadsNullRecordsAndTablesAsEmpty) {
    Rig rig;
    rig.pline[0].i4MaxBV = 100;
    rig.pline[1].i4MaxBV = 90;
    SYNC_AE_PLINE_INFO_STRUCT noTable = rig.pline[1];
    noTable.pEvSetting = nullptr;  // 100 entries stated, no table
    SYNC_AE_PLINE_INFO_STRUCT statesNone = rig.pline[1];
    statesNone.u4IndexNum = 0;
    SYNC_AE_PLINE_INFO_STRUCT empty{};
    SYNC_AE_PLINE_INFO_STRUCT masterNoTable = rig.pline[0];
    masterNoTable.pEvSetting = nullptr;
    SYNC_AE_PLINE_INFO_STRUCT masterStatesNone = rig.pline[0];
    masterStatesNone.u4IndexNum = 0;
    struct Case {
        const char* what;
        SYNC_AE_PLINE_INFO_STRUCT *master, *slave;          // with the null
        SYNC_AE_PLINE_INFO_STRUCT *wantMaster, *wantSlave;  // its documented case
    } cases[] = {
        {"null slave record", &rig.pline[0], nullptr, &rig.pline[0], &empty},
        {"null master record", nullptr, &rig.pline[1], &empty, &rig.pline[1]},
        {"both records null", nullptr, nullptr, &empty, &empty},
        {"null slave table", &rig.pline[0], &noTable, &rig.pline[0], &statesNone},
        {"null master table", &masterNoTable, &rig.pline[1], &masterStatesNone, &rig.pline[1]},
    };
    XelSyncAe* ae = XelSyncAe::createInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT map{};
        map.i4MasterIdx = 50;
        map.i4MasterBVOffset = 1;
        map.i4SlaveBVOffset = -4;
        map.pMasterPlineInfo = c.master;
        map.pSlavePlineInfo = c.slave;
        SYNC_AE_DIRECT_MAP_RESULT_STRUCT got;
        std::memset(&got, 0x5A, sizeof got);
        EXPECT_EQ(ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_MAPPING_INDEX, &map, &got), S_SYNC_OK);
        map.pMasterPlineInfo = c.wantMaster;
        map.pSlavePlineInfo = c.wantSlave;
        SYNC_AE_DIRECT_MAP_RESULT_STRUCT want;
        std::memset(&want, 0x6B, sizeof want);
        ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_MAPPING_INDEX, &map, &want);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
    }
    ae->destroyInstance();
}

}  // namespace
