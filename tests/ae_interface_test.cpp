// The AE interface: singleton lifecycle, the order of the table of operations, base-class
// results, the rearranged initialisation record, the interface debug switch, null records,
// feature control, and an end-to-end run of several frames with dumps.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "ae_core/exposure.h"
#include "ae_core/state.h"
#include "interface/ae_init_record.h"
#include "support/ae_rig.h"
#include "support/log_capture.h"
#include "vyr3a/ae_debug_record.h"
#include "vyr3a/sync_ae.h"

namespace {

using vyr3a_test::ev;
using vyr3a_test::LogCapture;
using vyr3a_test::Rig;
using vyr3a_test::same_entry;
using vyr3a_test::ScopedProperties;

// The framework's view of a rig: the initialisation record in the caller's order and the
// per-frame input with an identity mapping over a valid statistics layout.
struct FrameworkRecords {
    SYNC_AE_INIT_INFO_STRUCT init{};
    SYNC_AE_INPUT_STRUCT input{};
    SYNC_AE_OUTPUT_STRUCT output{};

    explicit FrameworkRecords(const Rig& rig) {
        // A recognisable value that the rearrangement test looks for in the core's record.
        init.u4Reserved = 0x11223344;
        // The fields are copied one by one because the caller's record and the core's record order
        // them differently; a single memcpy would mix them up.
        init.u4CamNum = rig.init.u4CamNum;
        init.rMainCam = rig.init.rMainCam;
        init.rSubCam = rig.init.rSubCam;
        init.bEnRegression = rig.init.bEnRegression;
        init.u4FixedSyncGain = rig.init.u4FixedSyncGain;
        init.u4SyncPolicy = rig.init.u4SyncPolicy;
        std::memcpy(init.i4NoiseRatio, rig.init.i4NoiseRatio, sizeof init.i4NoiseRatio);
        input.SyncAEMode = SYNC_AE_MODE_INDEX;
        input.Scenario = SYNC_AE_CAM_SCENARIO_DEFAULT;
        // Both cameras get the same layout, which together with the unit diagonal below makes the
        // mapping between them an identity.
        for (SYNC_AE_AAO_CONFIG_STRUCT* cfg : {&input.rLocationTrans.rMainAaoCfg, &input.rLocationTrans.rMain2AaoCfg}) {
            *cfg = {512, 384, 16, 12, 4, 4, 120, 90};
        }
        input.rLocationTrans.M11 = input.rLocationTrans.M22 = input.rLocationTrans.M33 = 1;
        refresh(rig);
    }
    // The input holds copies of the rig's channels, not references. A test that changes the rig
    // after construction must call this before SyncAeMain, or the change goes unseen.
    void refresh(const Rig& rig) {
        input.main_ch = rig.in[0];
        input.sub_ch = rig.in[1];
    }
};

class AeInterface : public ::testing::Test {
protected:
    void SetUp() override {
        vyr3a_test::reset_ae_core();
        // The interface's own switch is a global that outlives the singleton. Clearing it gives
        // each test the state from before the first initialisation, which decides whether the
        // Enter line is logged.
        bDbgAppSyncAe = 0;
    }
    void TearDown() override {
        // createInstance returns the existing object or makes one, so this also works after a test
        // that has already destroyed it. Either way no instance is carried into the next test.
        if (XelSyncAe* ae = XelSyncAe::createInstance()) ae->destroyInstance();
    }
    ScopedProperties props{vyr3a_test::cleared_ae_properties()};
    Rig rig;
};

// Itanium ABI: a pointer to a virtual member holds 1 + the slot's byte offset in the table.
template <typename F>
ptrdiff_t slot_of(F f) {
    ptrdiff_t v;
    // A pointer to member is larger than one word: the table offset comes first and a
    // this-adjustment follows. Just the first word is copied.
    static_assert(sizeof(F) >= sizeof v, "pointer to member");
    std::memcpy(&v, &f, sizeof v);
#if defined(__aarch64__) || defined(__arm__)
    // ARM's C++ ABI keeps the table offset as it is and flags "virtual" in the adjustment.
    return v / static_cast<ptrdiff_t>(sizeof(void*));
#else
    // With 8-byte pointers, slot 3 is stored as 1 + 24 = 25, and (25 - 1) / 8 gives 3 again.
    return (v - 1) / static_cast<ptrdiff_t>(sizeof(void*));
#endif
}

// Code compiled against the interface calls these operations by slot number, so moving or
// inserting a virtual function would send existing callers to the wrong one.
TEST(AeInterfaceClasses, TableOfOperationsOrder) {
    EXPECT_EQ(slot_of(&XelSyncAe::destroyInstance), 0);
    // slots 1 and 2 are the two destructors
    EXPECT_EQ(slot_of(&XelSyncAe::SyncAeInit), 3);
    EXPECT_EQ(slot_of(&XelSyncAe::SyncAeMain), 4);
    EXPECT_EQ(slot_of(&XelSyncAe::SyncAeFeatureCtrl), 5);
    EXPECT_EQ(slot_of(&AppSyncAe::SyncAeFeatureCtrl), 5);
    // The object holds no data of its own; what has to last between calls lives in globals, which
    // is why destroying the instance leaves the core's state in place.
    EXPECT_EQ(sizeof(AppSyncAe), sizeof(void*));  // only the table pointer
}

TEST(AeInterfaceClasses, BaseOperationsAreNotImplemented) {
    // Overriding destroyInstance is enough to create an object, so the three calls below reach the
    // base class's own versions.
    struct Bare : XelSyncAe {
        void destroyInstance() override {}
    } bare;
    XelSyncAe& base = bare;
    EXPECT_EQ(base.SyncAeInit(nullptr), E_SYNC_NOT_IMPLEMENTED);
    EXPECT_EQ(base.SyncAeMain(nullptr, nullptr), E_SYNC_NOT_IMPLEMENTED);
    EXPECT_EQ(base.SyncAeFeatureCtrl(1, nullptr, nullptr), E_SYNC_NOT_IMPLEMENTED);
}

TEST_F(AeInterface, SingletonIsCreatedLazilyAndDestroyed) {
    XelSyncAe* a = XelSyncAe::createInstance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(XelSyncAe::createInstance(), a);
    EXPECT_EQ(AppSyncAe::getInstance(), a);
    // A byte pattern over the whole core state makes any write by destroyInstance to the checked
    // field visible.
    std::memset(&m_vyrAE, 0x3C, sizeof m_vyrAE);
    a->destroyInstance();  // core state is left alone
    EXPECT_EQ(m_vyrAE.u4MasterDev, 0x3C3C3C3Cu);
    // The new pointer is not compared with the old one, because the allocator may hand out the
    // same address again. A call through it shows that it works.
    XelSyncAe* b = XelSyncAe::createInstance();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->SyncAeFeatureCtrl(7, nullptr, nullptr), S_SYNC_OK);
}

TEST_F(AeInterface, NullInitRecordLeavesCoreUntouched) {
    props.set("debug.sync2a.enable", "1");
    std::memset(&m_vyrAE, 0x3C, sizeof m_vyrAE);
    LogCapture log;
    EXPECT_EQ(XelSyncAe::createInstance()->SyncAeInit(nullptr), E_SYNC_NULL_INIT);
    EXPECT_EQ(m_vyrAE.u4MasterDev, 0x3C3C3C3Cu);
    // The switch is read even though the record is null, so it is already on when the error line
    // is logged.
    EXPECT_EQ(bDbgAppSyncAe, 1u);
    // The first initialisation after loading cannot log its Enter line: the switch is read after it.
    std::vector<std::string> want = {"[SyncAeInit] NULL Init parameter!"};
    EXPECT_EQ(log.messages("AppSyncAe"), want);
    // This counts the lines of all tags, so it also shows that the core logged nothing.
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(AeInterface, InitLogsFollowThePreviouslyReadSwitch) {
    FrameworkRecords fw(rig);
    XelSyncAe* ae = XelSyncAe::createInstance();
    props.set("debug.sync2a.enable", "1");
    {
        LogCapture log;
        EXPECT_EQ(ae->SyncAeInit(&fw.init), S_SYNC_OK);
        auto msgs = log.messages("AppSyncAe");
        // 2 cameras * 30 noise ratios give 60 lines, and the Enter and Leave lines around the
        // core's initialisation make 62. The opening Enter line is missing because the switch was
        // still off at that point.
        ASSERT_EQ(msgs.size(), 62u);
        EXPECT_EQ(msgs[0], "[SyncAeInit] NoiseRatio[0][0]=1000");
        EXPECT_EQ(msgs[29], "[SyncAeInit] NoiseRatio[0][29]=1029");
        EXPECT_EQ(msgs[30], "[SyncAeInit] NoiseRatio[1][0]=2000");
        EXPECT_EQ(msgs[59], "[SyncAeInit] NoiseRatio[1][29]=2029");
        EXPECT_EQ(msgs[60], "[SyncAeInit] Enter SyncAeInitCore");
        EXPECT_EQ(msgs[61], "[SyncAeInit] Leave SyncAeInitCore");
        auto all = log.lines();
        EXPECT_EQ(all[61].message, "[VyrAECoreInit] Enter VyrAECoreInit");  // core lines between the two
        EXPECT_EQ(all.back().message, "[SyncAeInit] Leave SyncAeInitCore");
    }
    props.set("debug.sync2a.enable", "0");
    LogCapture log;
    ae->SyncAeInit(&fw.init);
    // The reverse case: the value left by the previous initialisation is still on at entry, so the
    // opening line appears. The property is then read as off and the rest stays silent.
    std::vector<std::string> want = {"[SyncAeInit] Enter SyncAeInit"};
    EXPECT_EQ(log.messages("AppSyncAe"), want);
    EXPECT_EQ(bDbgAppSyncAe, 0u);
}

TEST_F(AeInterface, InitRearrangesRecordIntoCoreOrder) {
    FrameworkRecords fw(rig);
    // The switch byte is 0 while its neighbours are not. Reading the four bytes as one word would
    // turn regression on.
    fw.init.bEnRegression = 0;
    fw.init.reserved_at_121[0] = 1;  // only byte 120 is the switch
    fw.init.reserved_at_121[2] = 0xEE;
    fw.init.u4FixedSyncGain = 1536;
    fw.init.u4SyncPolicy = 9;
    fw.init.reserved_at_372[0] = 0x55;
    // A copy taken before the call shows that the caller's record is read but not changed.
    const SYNC_AE_INIT_INFO_STRUCT before = fw.init;
    ASSERT_EQ(XelSyncAe::createInstance()->SyncAeInit(&fw.init), S_SYNC_OK);
    EXPECT_EQ(std::memcmp(&before, &fw.init, sizeof before), 0);

    const VYR_AE_INIT_STRUCT& r = gSyncAeInitRecord;
    EXPECT_EQ(r.u4Reserved, 0x11223344u);
    EXPECT_EQ(r.u4CamNum, 2u);
    EXPECT_EQ(r.bEnRegression, 0);
    EXPECT_EQ(r.reserved_at_9[0], 1);
    EXPECT_EQ(r.reserved_at_9[2], 0xEE);
    EXPECT_EQ(r.u4FixedSyncGain, 1536u);
    EXPECT_EQ(r.u4SyncPolicy, 9u);
    EXPECT_EQ(r.i4NoiseRatio[1][29], 2029);
    // The caller's trailing opaque byte 0x55 is not carried over; this tail of the core's record
    // stays zero.
    EXPECT_EQ(r.reserved_at_260[0], 0);
    EXPECT_EQ(std::memcmp(&r.rMainCam, &fw.init.rMainCam, sizeof r.rMainCam), 0);
    EXPECT_EQ(std::memcmp(&r.rSubCam, &fw.init.rSubCam, sizeof r.rSubCam), 0);
    // The core works on its own copy, which must match the rearranged record byte for byte.
    EXPECT_EQ(std::memcmp(&gVyr_ae_init_info, &r, sizeof r), 0);

    // Regression stays off: the slave's ISP gain is not corrected although the CW values differ.
    rig.in[1].Input.u4CWValue = 50;
    fw.refresh(rig);
    XelSyncAe::createInstance()->SyncAeMain(&fw.input, &fw.output);
    EXPECT_EQ(fw.output.sub_ch.rResult.rEvSetting.u4IspGain, rig.table[1][40].u4IspGain);
    EXPECT_EQ(fw.output.sub_ch.u4SyncGain, 1024u);
}

TEST_F(AeInterface, NullRecordsAreIgnored) {
    FrameworkRecords fw(rig);
    XelSyncAe* ae = XelSyncAe::createInstance();
    ae->SyncAeInit(&fw.init);
    // The patterns go in after the initialisation, so a changed byte can only come from the calls
    // below. A null record here returns S_SYNC_OK, whereas a null initialisation record is
    // reported as an error.
    std::memset(&fw.output, 0x5A, sizeof fw.output);
    std::memset(&m_AE_Output, 0x6B, sizeof m_AE_Output);
    LogCapture log;
    EXPECT_EQ(ae->SyncAeMain(nullptr, &fw.output), S_SYNC_OK);
    EXPECT_EQ(ae->SyncAeMain(&fw.input, nullptr), S_SYNC_OK);
    EXPECT_EQ(ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_MAPPING_INDEX, nullptr, nullptr), S_SYNC_OK);
    SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT map{};
    EXPECT_EQ(ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_MAPPING_INDEX, &map, nullptr), S_SYNC_OK);
    // The debug command writes through its first argument, so a null there means there is nothing
    // to fill, whatever the second one holds.
    EXPECT_EQ(ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_DEBUG_INFO, nullptr, &map), S_SYNC_OK);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(fw.output.main_ch.u4SyncGain, 0x5A5A5A5Au);
    EXPECT_EQ(m_AE_Output[0].u4ISO, 0x6B6B6B6Bu);
}

TEST_F(AeInterface, FeatureControlCommands) {
    XelSyncAe* ae = XelSyncAe::createInstance();
    u8 a[64], b[64];
    std::memset(a, 0x11, sizeof a);
    std::memset(b, 0x22, sizeof b);
    // None of these values is a known command. They are accepted with S_SYNC_OK, and neither
    // buffer may be touched.
    for (u32 cmd : {0u, 3u, 7u, 0xFFFFFFFFu}) {
        EXPECT_EQ(ae->SyncAeFeatureCtrl(cmd, a, b), S_SYNC_OK);
        for (u8 v : a) ASSERT_EQ(v, 0x11);
        for (u8 v : b) ASSERT_EQ(v, 0x22);
    }

    SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT map{};
    map.i4MasterIdx = 50;
    // The slave's offset is subtracted, so -3 moves the index up: 50 - (-3) = 53.
    map.i4SlaveBVOffset = -3;
    map.pMasterPlineInfo = &rig.pline[0];
    map.pSlavePlineInfo = &rig.pline[1];
    SYNC_AE_DIRECT_MAP_RESULT_STRUCT res{};
    EXPECT_EQ(ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_MAPPING_INDEX, &map, &res), S_SYNC_OK);
    EXPECT_EQ(res.i4SlaveIdx, 53);
    EXPECT_TRUE(same_entry(res.rEvSetting, rig.table[1][53]));

    dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T dbg;
    // Starting from 0xFF bytes, the zero field ID expected in tag 34 has to be written by the
    // call; a zeroed record would hide its absence.
    std::memset(&dbg, 0xFF, sizeof dbg);
    EXPECT_EQ(ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_DEBUG_INFO, &dbg, nullptr), S_SYNC_OK);
    EXPECT_EQ(dbg.Tag[0].u4FieldID, 0x01000000u);
    EXPECT_EQ(dbg.Tag[0].u4FieldValue, 2u);
    EXPECT_EQ(dbg.Tag[34].u4FieldID, 0u);
}

// The two layers read the property at different times: the interface during SyncAeInit, the core
// during each main call. After a change, the core's lines therefore appear one initialisation
// earlier than the interface's.
TEST_F(AeInterface, MainLogsFollowSwitchReadAtInitialisation) {
    FrameworkRecords fw(rig);
    XelSyncAe* ae = XelSyncAe::createInstance();
    ae->SyncAeInit(&fw.init);  // switch off
    props.set("debug.sync2a.enable", "1");
    {
        LogCapture log;
        ae->SyncAeMain(&fw.input, &fw.output);
        for (const auto& m : log.messages("AppSyncAe")) EXPECT_EQ(m.find("[Input Check]"), std::string::npos) << m;
        EXPECT_TRUE(log.contains("[VyrAECoreMain] deltabv[0]:0 1000 2000"));  // the core re-reads its switch
    }
    ae->SyncAeInit(&fw.init);  // switch on
    // Values that differ between the cameras make a log line that prints the wrong channel's field
    // visible.
    rig.nvram[0].i4BVOffset = -2;
    rig.nvram[1].i4BVOffset = 3;
    rig.in[1].Input.i4DeltaBV = -9;
    rig.in[0].Input.i2FlareGain = -5;
    fw.refresh(rig);
    LogCapture log;
    ae->SyncAeMain(&fw.input, &fw.output);
    auto msgs = log.messages("AppSyncAe");
    const std::vector<std::string> head = {
        "[Input Check]Scenario= 0 ",
        "[Input Check]SyncAEMode= 0 ",
        "[Input Check] main: Exposure=5000",
        "[Input Check] main: AfeGain=1664",
        "[Input Check] main: IspGain=1344",
        "[Input Check] main2: Eposuretime=5007",
        "[Input Check] main2: AfeGain=1664",
        "[Input Check] main2: IspGain=1344",
        "[Input Check] main : BVoffset=-2, main2 : BVoffset=3",
        "[Input Check]main_ch.Input.u4CWValue=100 ",
        "[Input Check]sub_ch.Input.u4CWValue=100 ",
        "[Input Check]main_ch.u4SyncGain=1024",
        "[Input Check]sub_ch.u4SyncGain=1024",
        "[Input Check]main_ch.Input.i4DeltaBV=0 ",
        "[Input Check]sub_ch.Input.i4DeltaBV=-9 ",
        "[SyncAeMain] Enter SyncAeCoreMain",
        "[SyncAeMain] Leave SyncAeCoreMain",
        "SyncAeMain main_ch Bv=50",
        "SyncAeMain main_ch u4AfeGain=1664",
        "SyncAeMain main_ch u4Eposuretime=5000",
        "SyncAeMain main_ch u4IspGain=1344",
        "SyncAeMain main_ch i2FlareOffset=0",
        "SyncAeMain main_ch i2FlareGain=-5",
        "SyncAeMain sub_ch Bv=51",
    };
    // The mapping's own lines come first; the interface's lines follow in this order.
    auto it = std::find(msgs.begin(), msgs.end(), head[0]);
    ASSERT_NE(it, msgs.end());
    std::vector<std::string> got(it, msgs.end());
    // After the head come five more lines for the slave, of which just the last is compared. Its
    // flare gain of -5 was set on the master alone, so it shows that the slave takes the master's
    // flare.
    ASSERT_EQ(got.size(), head.size() + 5);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), got.begin()));
    EXPECT_EQ(got.back(), "SyncAeMain sub_ch i2FlareGain=-5");
    // The interface lines frame the core's: Enter, core lines, Leave.
    auto lines = log.lines();
    // Both positions are searched across all tags, so the checks below cover the order between the
    // interface's lines and the core's.
    size_t enter = 0, leave = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].message == "[SyncAeMain] Enter SyncAeCoreMain") enter = i;
        if (lines[i].message == "[SyncAeMain] Leave SyncAeCoreMain") leave = i;
    }
    EXPECT_EQ(lines[leave - 1].message.rfind("[VyrAECoreMain] ae_out[1]", 0), 0u);
    EXPECT_EQ(lines[enter + 1].tag, "VYRSyncAeCore");
}

TEST_F(AeInterface, MainLeavesInputAndCopiesBothOutputs) {
    FrameworkRecords fw(rig);
    XelSyncAe* ae = XelSyncAe::createInstance();
    ae->SyncAeInit(&fw.init);
    // Distinct markers in bytes that the code gives no meaning to show that whole records are
    // copied to the output, not just the named fields.
    rig.in[0].Input.reserved_at_24[5] = 0x61;
    rig.in[1].Input.reserved_at_156[15] = 0x62;
    rig.in[1].reserved_at_176[0] = 0x63;
    fw.refresh(rig);
    const SYNC_AE_INPUT_STRUCT before = fw.input;
    // The output starts filled with a pattern, so a field that was not written cannot pass as a
    // correct result.
    std::memset(&fw.output, 0x5A, sizeof fw.output);
    ae->SyncAeMain(&fw.input, &fw.output);
    EXPECT_EQ(std::memcmp(&before, &fw.input, sizeof before), 0);
    EXPECT_EQ(fw.output.main_ch.rResult.reserved_at_24[5], 0x61);
    EXPECT_EQ(fw.output.sub_ch.rResult.reserved_at_156[15], 0x62);
    EXPECT_EQ(fw.output.main_ch.u4SyncGain, 1024u);
    // The slave's entry, opaque bytes included, reaches the output.
    EXPECT_TRUE(same_entry(fw.output.sub_ch.rResult.rEvSetting, rig.table[1][40]));
    EXPECT_EQ(fw.output.sub_ch.rResult.rEvSetting.reserved_at_12[1], 40);
}

// ---- end to end: several frames through the public interface, with dumps ----

std::set<std::string> list_dir(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.insert(n);
        }
        closedir(d);
    }
    return names;
}

TEST_F(AeInterface, EndToEndFramesWithDumps) {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vyr3a_ae_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    setenv("VYR3A_DUMP_DIR", dir.c_str(), 1);
    props.set("debug.sync2a.dumpstat", "1");
    props.set("debug.sync2a.dumptable", "1");

    rig.init.bEnRegression = 1;
    // The 5 steps become the EV difference: each reported slave index is the master's plus 5, and
    // the table dumps carry EvDiff5 in their names.
    rig.pline[1].i4MaxBV = 105;  // camera 1 sits 5 steps further along
    rig.in[0].Input.u4CWValue = 120;
    rig.in[1].Input.u4CWValue = 100;
    rig.in[0].Input.i2FlareOffset = 9;
    rig.in[0].Input.i4DeltaBV = 3;
    // Three different channel values let the bitmap check further down recognise the byte order.
    rig.fill_aao(0, 10, 20, 30);
    FrameworkRecords fw(rig);

    XelSyncAe* ae = XelSyncAe::createInstance();
    ASSERT_EQ(ae->SyncAeInit(&fw.init), S_SYNC_OK);
    LogCapture log;
    // Index 99 plus 5 would be 104, so the last frame also covers holding the slave's index at 99.
    // Each mode runs for two frames, which shows that its tables are dumped once.
    const int masterIdx[] = {40, 41, 60, 99};
    const SYNC_AE_MODE_SELECTION modes[] = {SYNC_AE_MODE_INDEX, SYNC_AE_MODE_INDEX, SYNC_AE_MODE_COPY,
                                            SYNC_AE_MODE_COPY};
    for (int f = 0; f < 4; ++f) {
        rig.in[0].Input.i4PlineIdx = masterIdx[f];
        rig.in[0].Input.rEvSetting = rig.table[0][masterIdx[f]];
        // The slave's sync gain goes back in with the next frame, so the correction builds up:
        // 1227, 1470 and 1761 after the first three frames.
        rig.in[1].u4SyncGain = f == 0 ? 1024 : fw.output.sub_ch.u4SyncGain;  // fed back by the framework
        fw.refresh(rig);
        fw.input.SyncAEMode = modes[f];
        ASSERT_EQ(ae->SyncAeMain(&fw.input, &fw.output), S_SYNC_OK);

        const auto& m = fw.output.main_ch;
        const auto& s = fw.output.sub_ch;
        EXPECT_TRUE(same_entry(m.rResult.rEvSetting, rig.table[0][masterIdx[f]])) << f;
        EXPECT_EQ(m.u4SyncGain, 1024u);
        // The reported index follows the EV difference in copy mode too, although the setting then
        // comes from the master's entry without that shift.
        EXPECT_EQ(s.rResult.i4PlineIdx, std::min(masterIdx[f] + 5, 99)) << f;
        EXPECT_EQ(s.rResult.i2FlareOffset, 9);
        EXPECT_EQ(s.rResult.i4DeltaBV, 3);
        EXPECT_EQ(s.rResult.i4CurNoiseRatio[0], 1000);  // camera 1's own delta BV 0
        // Regression: RegrG 1228 from CW 120 / 100 on the sync gain fed back.
        const u32 syncIn = rig.in[1].u4SyncGain;
        u32 syncG = (syncIn * 1228u) >> 10;
        // The limit matters in the last frame: 1761 * 1228 >> 10 = 2111 is held to 2048.
        syncG = syncG < 512 ? 512 : (syncG > 2048 ? 2048 : syncG);
        strEvSetting base = modes[f] == SYNC_AE_MODE_INDEX ? rig.table[1][std::min(masterIdx[f] + 5, 99)]
                                                           : rig.table[0][masterIdx[f]];
        if (modes[f] == SYNC_AE_MODE_COPY) {
            base.u4AfeGain = std::min(std::max(base.u4AfeGain, 1024u), 8192u);
            base.u4IspGain = std::min(std::max(base.u4IspGain, 1024u), 16384u);
        }
        // For frame 0 the base ISP gain is 1384 at entry 45, so 1228 * 1384 >> 10 = 1659.
        u32 isp = (syncG * base.u4IspGain) >> 10;
        isp = std::max(std::min(isp, 16384u), 1024u);
        EXPECT_EQ(s.rResult.rEvSetting.u4Eposuretime, base.u4Eposuretime) << f;
        EXPECT_EQ(s.rResult.rEvSetting.u4AfeGain, base.u4AfeGain) << f;
        EXPECT_EQ(s.rResult.rEvSetting.u4IspGain, isp) << f;
        // The reported sync gain is worked back from the final ISP gain, so it includes holding
        // and rounding: 1659 * 1024 / 1384 = 1227, not the 1228 that went in.
        EXPECT_EQ(s.u4SyncGain, isp * 1024u / base.u4IspGain) << f;
        // Each division truncates, so their order matters. Frame 0 gives 1744 * 1659 / 1024 = 2825
        // and then 2825 * 100 / 1024 = 275.
        EXPECT_EQ(s.rResult.u4ISO, (base.u4AfeGain * isp / 1024u) * 100u / 1024u) << f;
    }

    // Two ae_out lines per frame with the switches off, plus the mapping's lines.
    size_t aeOut = 0;
    for (const auto& l : log.lines()) {
        if (l.tag == "VYRSyncAeCore") {
            ++aeOut;
            EXPECT_EQ(l.message.rfind("[VyrAECoreMain] ae_out[", 0), 0u) << l.message;
        } else {
            EXPECT_EQ(l.tag, "AppSyncAe");
        }
    }
    // Two cameras over four frames.
    EXPECT_EQ(aeOut, 8u);

    // Tables: each camera once for mode 0 and once for mode 3; statistics: both cameras, per frame.
    const std::set<std::string> want = {"0_PlineTbl_Mode0_EvDiff0.dat",
                                        "1_PlineTbl_Mode0_EvDiff5.dat",
                                        "0_PlineTbl_Mode3_EvDiff0.dat",
                                        "1_PlineTbl_Mode3_EvDiff5.dat",
                                        "AAO_0_0.bmp",
                                        "AAO_1_0.bmp",
                                        "AAO_0_1.bmp",
                                        "AAO_1_1.bmp",
                                        "AAO_0_2.bmp",
                                        "AAO_1_2.bmp",
                                        "AAO_0_3.bmp",
                                        "AAO_1_3.bmp"};
    EXPECT_EQ(list_dir(dir), want);
    std::ifstream tbl(dir + "/1_PlineTbl_Mode0_EvDiff5.dat");
    std::string first;
    std::getline(tbl, first);
    const strEvSetting& e5 = rig.table[1][5];
    std::ostringstream expect;
    expect << "{" << e5.u4Eposuretime << ", " << e5.u4AfeGain << ", " << e5.u4IspGain << ", 0, 0, 0}, ";
    EXPECT_EQ(first, expect.str());
    std::ifstream bmp(dir + "/AAO_0_2.bmp", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(bmp)), std::istreambuf_iterator<char>());
    // A 54-byte header plus 120 * 90 pixels of 3 bytes, which is 32400. The pixels start at byte
    // 54 in blue, green, red order, so 30 comes first and 10 third.
    ASSERT_EQ(bytes.size(), 32454u);
    EXPECT_EQ(static_cast<u8>(bytes[54]), 30);
    EXPECT_EQ(static_cast<u8>(bytes[56]), 10);

    // The debug record reports the last frame.
    dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T dbg{};
    ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_DEBUG_INFO, &dbg, nullptr);
    EXPECT_EQ(dbg.Tag[2].u4FieldValue, 3u);  // sync mode
    EXPECT_EQ(dbg.Tag[13].u4FieldValue, 99u);
    EXPECT_EQ(dbg.Tag[19].u4FieldValue, 99u);
    EXPECT_EQ(dbg.Tag[22].u4FieldValue, fw.output.sub_ch.rResult.rEvSetting.u4IspGain);
    EXPECT_EQ(dbg.Tag[24].u4FieldValue, fw.output.sub_ch.u4SyncGain);

    // The instance goes before the dump directory is removed. rmdir accepts just an empty
    // directory, so the files are unlinked first, and the variable is unset so that later tests do
    // not inherit a path that is gone.
    ae->destroyInstance();
    for (const auto& n : list_dir(dir)) unlink((dir + "/" + n).c_str());
    rmdir(dir.c_str());
    unsetenv("VYR3A_DUMP_DIR");
}

}  // namespace
