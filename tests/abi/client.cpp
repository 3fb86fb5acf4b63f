// A framework-side client of libvyr3a.so, built without any of the project's headers: it
// declares the two interface classes and the records it fills itself, from the documented
// slot order and byte offsets, the way a camera HAL compiled against its own copies does.
// It drives both halves through createInstance and the table of operations and checks the
// results; a slot or offset that moved shows up as a wrong result or a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fw {

// ---------------------------------------------------------------- AE records
struct EvSetting {
    uint32_t exposure;
    uint32_t afeGain;
    uint32_t ispGain;
    // The four bytes are compared together with the gains by memcmp over the whole record.
    // fill_cam gives them values that vary from entry to entry, so an entry copied without them
    // fails the check.
    uint8_t extra[4];
};
static_assert(sizeof(EvSetting) == 16, "");

struct PlineInfo {
    uint8_t pad0[4];
    uint32_t indexNum;  // 4
    uint8_t pad8[4];
    int32_t maxBV;  // 12
    int32_t minBV;  // 16
    uint8_t pad20[6412];
    // The client keeps ownership: the pointer leads into AeCam::table, whose first indexNum
    // entries are filled. The 6412 bytes before it end at 20 + 6412 = 6432, a multiple of 8, so
    // the compiler adds no gap of its own.
    EvSetting* table;  // 6432
};
static_assert(offsetof(PlineInfo, indexNum) == 4 && offsetof(PlineInfo, maxBV) == 12 &&
                  offsetof(PlineInfo, minBV) == 16 && offsetof(PlineInfo, table) == 6432,
              "");

// 12 named bytes and 332 unnamed ones put bvOffset at 344, and its four bytes end the record at
// 348. The unnamed range is kept as bytes so that the offsets after it do not depend on what it
// holds.
struct AeNvram {
    uint32_t minAfe;   // 0
    uint32_t maxAfe;   // 4
    uint32_t isoAt1x;  // 8
    uint8_t pad12[332];
    int32_t bvOffset;  // 344
};
static_assert(offsetof(AeNvram, bvOffset) == 344 && sizeof(AeNvram) == 348, "");

struct AaoBuffer {
    void* buf;
    uint32_t lineSize;
    uint8_t pad[4];
};
// The size is 8 + 4 + 4, so this holds only where pointers have 8 bytes. A 32-bit build stops here
// instead of running with shifted offsets.
static_assert(sizeof(AaoBuffer) == 16, "");

// One camera's exposure state, used in both directions: as the head of AeChannel on the way in and
// of AeOutChannel on the way out. The byte arrays fill each gap explicitly; changing one member's
// size needs the opposite change in the padding next to it, or the asserts below fail.
struct CamResult {
    uint8_t pad0[8];
    EvSetting ev;  // 8
    uint8_t pad24[68];
    uint32_t cwValue;  // 92
    uint8_t pad96[4];
    int32_t bv;  // 100
    uint8_t pad104[12];
    int32_t deltaBV;  // 116
    uint8_t pad120[4];
    int32_t noiseRatio[2];  // 124
    uint32_t iso;           // 132
    uint8_t pad136[2];
    int16_t flareOffset;  // 138
    int16_t flareGain;    // 140
    uint8_t pad142[10];
    int32_t plineIdx;  // 152
    uint8_t pad156[16];
};
static_assert(sizeof(CamResult) == 172 && offsetof(CamResult, cwValue) == 92 && offsetof(CamResult, bv) == 100 &&
                  offsetof(CamResult, deltaBV) == 116 && offsetof(CamResult, noiseRatio) == 124 &&
                  offsetof(CamResult, iso) == 132 && offsetof(CamResult, flareOffset) == 138 &&
                  offsetof(CamResult, flareGain) == 140 && offsetof(CamResult, plineIdx) == 152,
              "");

// The 172 bytes of CamResult are followed by syncGain and 176 unnamed bytes, which brings pline to
// 352, aligned for a pointer. The pointers refer to memory of the client, which has to live
// through the SyncAeMain call.
struct AeChannel {
    CamResult in;
    uint32_t syncGain;  // 172
    uint8_t pad176[176];
    PlineInfo* pline;  // 352
    uint8_t pad360[16];
    AaoBuffer aao;   // 376
    AeNvram* nvram;  // 392
};
static_assert(sizeof(AeChannel) == 400 && offsetof(AeChannel, pline) == 352 && offsetof(AeChannel, aao) == 376 &&
                  offsetof(AeChannel, nvram) == 392,
              "");

struct StatCfg {
    uint32_t width, height, offsetX, offsetY, blockW, blockH, blockNumX, blockNumY;
};
struct AeLocation {
    StatCfg main, main2;
    // A 3 by 3 matrix in nine integers. The tests put 1 at indices 0, 4 and 8, the identity, which
    // reads the same by rows and by columns.
    int32_t m[9];
};
static_assert(sizeof(AeLocation) == 100, "");

struct AeInput {
    int32_t syncMode;
    AeLocation loc;    // 4
    int32_t scenario;  // 104
    // Brings the offset from 108 to 112, since AeChannel holds pointers and must start at a
    // multiple of 8. Written out, the gap is part of the memcmp that checks the input.
    uint8_t pad108[4];
    AeChannel main;  // 112
    AeChannel sub;   // 512
};
static_assert(sizeof(AeInput) == 912 && offsetof(AeInput, main) == 112 && offsetof(AeInput, sub) == 512, "");

struct AeOutChannel {
    CamResult result;
    uint32_t syncGain;
};
struct AeOutput {
    AeOutChannel main, sub;
};
static_assert(sizeof(AeOutput) == 352, "");

struct AeCamInit {
    AeNvram* nvram;
    int32_t bvOffset[2];
    uint32_t rgb2y[3];
    uint32_t calMeasured[3];
    uint32_t calReference[3];
    uint32_t camType;
};
static_assert(sizeof(AeCamInit) == 56, "");

// The two 56-byte camera records follow the 8-byte head, so they start at 8 and 64 and end at 120,
// where the one-byte switch sits. The noise table covers 2 * 30 * 4 = 240 bytes from 132, and the
// last four bytes round the size up to 376, a multiple of the pointer alignment.
struct AeInit {
    uint32_t reserved;
    uint32_t camNum;
    AeCamInit main;      // 8
    AeCamInit sub;       // 64
    uint8_t regression;  // 120
    uint8_t pad121[3];
    uint32_t fixedSyncGain;  // 124
    uint32_t syncPolicy;     // 128
    int32_t noise[2][30];    // 132
    uint8_t pad372[4];
};
static_assert(sizeof(AeInit) == 376 && offsetof(AeInit, regression) == 120 && offsetof(AeInit, syncPolicy) == 128 &&
                  offsetof(AeInit, noise) == 132,
              "");

struct MapQuery {
    int32_t masterIdx;
    int32_t masterBVOffset;
    PlineInfo* master;  // 8
    int32_t slaveBVOffset;
    // Keeps the second pointer at 24; the compiler would leave the same four bytes unnamed.
    uint8_t pad20[4];
    PlineInfo* slave;  // 24
};
static_assert(sizeof(MapQuery) == 32, "");
struct MapResult {
    int32_t slaveIdx;
    EvSetting ev;
};
static_assert(sizeof(MapResult) == 20, "");

struct DebugTag {
    uint32_t id, value;
};
struct AeDebug {
    DebugTag tag[35];
};
struct AwbDebug {
    DebugTag tag[342];
};

// ---------------------------------------------------------------- AWB records
struct Gain {
    int32_t r, g, b;
};
// The members have 4-byte alignment and no pointer is among them, so the offsets are plain sums: 4
// + 18912 = 18916 for syncMode, and 19124 + 42 * 4 = 19292 for the end.
struct AwbInit {
    uint32_t scenario;  // 0
    uint8_t pad4[18912];
    uint32_t syncMode;       // 18916
    uint32_t pp[7];          // 18920: considerCCM, yLow, yHigh, validRatio, extra x2, enhance
    int32_t blendTh[4];      // 18948
    uint8_t wp[44];          // 18964
    uint32_t isFixMapRatio;  // 19008
    uint32_t camFovRatio;    // 19012
    uint32_t smooth[4];      // 19016
    uint32_t prefer[21];     // 19032
    int32_t lvLow, lvHigh;   // 19116
    uint32_t lvPrefer[42];
};
static_assert(sizeof(AwbInit) == 19292 && offsetof(AwbInit, syncMode) == 18916 && offsetof(AwbInit, blendTh) == 18948 &&
                  offsetof(AwbInit, isFixMapRatio) == 19008 && offsetof(AwbInit, smooth) == 19016 &&
                  offsetof(AwbInit, prefer) == 19032 && offsetof(AwbInit, lvLow) == 19116,
              "");

struct AwbCam {
    uint8_t pad0[60];
    Gain pregain2;  // 60
    uint8_t pad72[652];
    Gain pregain1;  // 724
    uint8_t pad736[56];
    Gain awbGain;  // 792
    uint8_t pad804[12];
    int32_t cct;             // 816
    int32_t auxInfo;         // 820
    int32_t lv;              // 824
    int32_t lightModeP0[8];  // 828
    uint8_t pad860[68];
    uint32_t lightSourceProb[7];  // 928
    uint8_t pad956[12];
    // Indexed [y][x] with a fixed row length of 25, whatever parentNumX says: with 24 columns in
    // use, row 1 still starts at element 25. The five tables take 2500 bytes each, which gives the
    // steps from 968 to 13468.
    int32_t parentR[25][25];          // 968
    int32_t parentG[25][25];          // 3468
    int32_t parentB[25][25];          // 5968
    int32_t parentCount[25][25];      // 8468
    int32_t parentLightMode[25][25];  // 10968
    uint8_t pad13468[5000];
    uint32_t parentNumX;  // 18468
    uint32_t parentNumY;  // 18472
    uint8_t pad18476[4];
    void* aao;  // 18480
    uint8_t pad18488[8];
    float ccm[9];  // 18496
    uint8_t pad18532[4];
};
static_assert(sizeof(AwbCam) == 18536 && offsetof(AwbCam, awbGain) == 792 && offsetof(AwbCam, cct) == 816 &&
                  offsetof(AwbCam, lightSourceProb) == 928 && offsetof(AwbCam, parentR) == 968 &&
                  offsetof(AwbCam, parentNumX) == 18468 && offsetof(AwbCam, aao) == 18480 &&
                  offsetof(AwbCam, ccm) == 18496,
              "");

// The same 100 bytes as AeLocation, then two mapping values that SyncAwbMain is expected to
// overwrite with those given at initialisation.
struct AwbLocation {
    StatCfg main, main2;
    int32_t m[9];
    uint32_t isFixMapRatio;  // 100
    uint32_t camFovRatio;    // 104
};
struct AwbInput {
    uint8_t pad0[4];
    int32_t displayCam;  // 4
    uint8_t pad8[4];
    AwbLocation loc;  // 12
    AwbCam main;      // 120
    AwbCam main2;     // 18656
};
static_assert(sizeof(AwbInput) == 37192 && offsetof(AwbInput, loc) == 12 && offsetof(AwbInput, main) == 120 &&
                  offsetof(AwbInput, main2) == 18656,
              "");
struct AwbOutput {
    Gain mainGain;
    int32_t mainCCT;
    Gain subGain;
    int32_t subCCT;
};
static_assert(sizeof(AwbOutput) == 32, "");

}  // namespace fw

// ---------------------------------------------------------------- interface classes
// Slot order: destroyInstance, destructor (complete), destructor (deleting), Init, Main,
// FeatureCtrl. Only createInstance is linked by name; everything else goes through the table.
class XelSyncAe {
public:
    // Static, so it has no slot in the table and is found by its linked name. The name includes
    // the class name, so renaming the class here breaks the link.
    static XelSyncAe* createInstance();
    // Declaration order sets the slots: destroyInstance is 0, the destructor takes 1 and 2, so
    // SyncAeInit is 3, SyncAeMain 4 and SyncAeFeatureCtrl 5. A virtual method inserted or moved
    // here still compiles and links, but the calls land in the wrong function.
    virtual void destroyInstance() = 0;
    virtual ~XelSyncAe();
    virtual uint32_t SyncAeInit(void* pInit);
    virtual uint32_t SyncAeMain(fw::AeInput* pIn, fw::AeOutput* pOut);
    virtual uint32_t SyncAeFeatureCtrl(uint32_t cmd, void* pIn, void* pOut);
};

class XelSyncAwb {
public:
    static XelSyncAwb* createInstance();
    // Not pure here, unlike in XelSyncAe. That makes no difference to the slot it takes, so the
    // calls below work the same way.
    virtual void destroyInstance();
    virtual ~XelSyncAwb();
    virtual uint32_t SyncAwbInit(void* pInit);
    virtual uint32_t SyncAwbMain(fw::AwbInput* pIn, fw::AwbOutput* pOut);
    virtual uint32_t SyncAwbFeatureCtrl(uint32_t cmd, void* pIn, void* pOut);
};

// A variable of the library, read here and not written. The checks below follow it through a life
// cycle: 0 after createInstance and after a refused initialisation, 1 after a good one, 3 after
// SyncAwbMain, 4 after destroyInstance, and 0 again with the next createInstance.
extern "C" uint32_t gSyncAwbState;
extern "C" uint32_t bDbgAppSyncAe;

namespace {

// A failed check adds one and the run goes on, so a single run reports several differences; main
// turns the count into the exit status.
int g_failures = 0;

// Evaluates each operand once, so a call with side effects can be an argument. Both sides are
// widened to unsigned long long: a negative signed value is sign-extended, so -1 as int32_t would
// differ from 0xffffffff as uint32_t. Operands that may be negative need the same signedness or a
// cast to the same type.
#define EXPECT_EQ_U(a, b) \
    do { \
        unsigned long long va_ = static_cast<unsigned long long>(a), vb_ = static_cast<unsigned long long>(b); \
        if (va_ != vb_) { \
            std::printf("FAIL %s:%d: %s = %llu (0x%llx), expected %s = %llu (0x%llx)\n", __FILE__, __LINE__, #a, va_, \
                        va_, #b, vb_, vb_); \
            ++g_failures; \
        } \
    } while (0)
#define EXPECT_TRUE(c) \
    do { \
        if (!(c)) { \
            std::printf("FAIL %s:%d: %s\n", __FILE__, __LINE__, #c); \
            ++g_failures; \
        } \
    } while (0)

// Success is this nonzero word, so a method returning 0 fails the check. Ignored commands are
// expected to return it as well.
constexpr uint32_t kOk = 0x05000000u;

// Everything one AE camera lends to the library. After fill_cam, pline.table points into the same
// object, so a copied or moved AeCam would still refer to the old table; fill it where it will
// stay.
struct AeCam {
    fw::AeNvram nvram;
    fw::PlineInfo pline;
    fw::EvSetting table[200];
    // 90 lines of 480 bytes, matching the lineSize given in ae_client and the 90 block rows of
    // fill_cfg.
    std::vector<uint8_t> stats = std::vector<uint8_t>(480 * 90);
};

// n must not exceed the 200 entries of AeCam::table. Index and salt both enter the values, so a
// wrong index or the wrong camera's table shows up: entry 55 has exposure 6501, afeGain 1904 and
// ispGain 1079 for salt 1, but exposure 6500 for salt 0.
void fill_cam(AeCam& c, uint32_t n, int32_t maxBV, uint32_t salt) {
    std::memset(&c.nvram, 0, sizeof c.nvram);
    c.nvram.minAfe = 1024;
    c.nvram.maxAfe = 8192;
    c.nvram.isoAt1x = 100 + salt;
    c.nvram.bvOffset = 0;
    std::memset(&c.pline, 0, sizeof c.pline);
    c.pline.indexNum = n;
    c.pline.maxBV = maxBV;
    // The BV range is 100 wide whatever n is, so a table of 120 entries is longer than its range.
    // The checks rely on the difference of the two maxBV values, 105 - 100 = 5.
    c.pline.minBV = maxBV - 100;
    for (uint32_t i = 0; i < n; ++i) {
        c.table[i].exposure = 1000 + 100 * i + salt;
        c.table[i].afeGain = 1024 + 16 * i;
        c.table[i].ispGain = 1024 + i;
        for (int k = 0; k < 4; ++k) c.table[i].extra[k] = static_cast<uint8_t>(i + k + 10 * salt);
    }
    c.pline.table = c.table;
    for (size_t i = 0; i < c.stats.size(); ++i) c.stats[i] = static_cast<uint8_t>(60 + i % 50);
}

void fill_cfg(fw::StatCfg& c) { c = {512, 384, 16, 12, 4, 4, 120, 90}; }

// Runs the AE half in the order a caller uses it: create, initialise, one frame, the feature
// commands, destroy. Later checks depend on earlier steps, since the debug record reports the
// frame before it and is read once more through a second instance.
void ae_client() {
    XelSyncAe* ae = XelSyncAe::createInstance();
    EXPECT_TRUE(ae != nullptr);
    EXPECT_TRUE(XelSyncAe::createInstance() == ae);
    EXPECT_EQ_U(ae->SyncAeInit(nullptr), 0x85000007u);

    // On the heap and released at the very end, because the init and input records hand the
    // library pointers into these objects.
    AeCam* cams = new AeCam[2];
    fill_cam(cams[0], 100, 100, 0);
    fill_cam(cams[1], 120, 105, 1);

    fw::AeInit init;
    std::memset(&init, 0, sizeof init);
    init.camNum = 2;
    fw::AeCamInit* ci[2] = {&init.main, &init.sub};
    for (int d = 0; d < 2; ++d) {
        ci[d]->nvram = &cams[d].nvram;
        ci[d]->rgb2y[0] = 299;
        ci[d]->rgb2y[1] = 587;
        ci[d]->rgb2y[2] = 114;
        // Measured equals reference on both cameras, so their calibration ratio is 1 and the
        // expected numbers below need no correction for it.
        for (int k = 0; k < 3; ++k) ci[d]->calMeasured[k] = ci[d]->calReference[k] = 100;
        ci[d]->camType = 0;
    }
    init.regression = 0;
    // A reader that took four bytes at offset 120 would see 0x100 on a little-endian machine
    // instead of 0.
    init.pad121[0] = 1;   // only byte 120 is the switch
    init.syncPolicy = 0;  // camera 0 is master
    // The thousands give the row and the rest the column, so an expected value can be traced back:
    // 2029 is row 1, column 29, the last one.
    for (int k = 0; k < 30; ++k) {
        init.noise[0][k] = 1000 + k;
        init.noise[1][k] = 2000 + k;
    }
    EXPECT_EQ_U(ae->SyncAeInit(&init), kOk);

    fw::AeInput in;
    std::memset(&in, 0, sizeof in);
    in.syncMode = 0;  // index mode
    fill_cfg(in.loc.main);
    fill_cfg(in.loc.main2);
    in.loc.m[0] = in.loc.m[4] = in.loc.m[8] = 1;
    // Both channels are filled by one loop with d added to several values, so that a result taken
    // from the wrong camera can be told apart.
    fw::AeChannel* ch[2] = {&in.main, &in.sub};
    for (int d = 0; d < 2; ++d) {
        fw::AeChannel& c = *ch[d];
        // A pattern in the unnamed head of the record; the output check looks for 0x33, which is
        // byte 3 of camera 0.
        for (size_t k = 0; k < sizeof c.in.pad0; ++k) c.in.pad0[k] = static_cast<uint8_t>(0x30 + k + d);
        c.in.ev = cams[d].table[50];
        c.in.cwValue = 100 + d;
        c.in.bv = 70 + d;
        c.in.iso = 400;
        c.in.flareOffset = static_cast<int16_t>(-5 - d);
        c.in.flareGain = static_cast<int16_t>(500 + d);
        c.in.plineIdx = 50;
        c.syncGain = 1024;
        c.pline = &cams[d].pline;
        c.aao.buf = cams[d].stats.data();
        c.aao.lineSize = 480;
        c.nvram = &cams[d].nvram;
    }
    // One delta BV lies inside the 30 noise columns and the other beyond them, so a single frame
    // covers both the direct lookup and the limit at column 29.
    in.main.in.deltaBV = 5;
    in.sub.in.deltaBV = 40;
    // AeInput has no hidden padding, so comparing this copy byte by byte is meaningful.
    fw::AeInput before = in;
    fw::AeOutput out;
    // Filled with a value no check expects, so that a checked field the call leaves unwritten is
    // reported.
    std::memset(&out, 0xab, sizeof out);
    EXPECT_EQ_U(ae->SyncAeMain(&in, &out), kOk);
    EXPECT_TRUE(std::memcmp(&before, &in, sizeof in) == 0);  // the input is not written

    // Master (camera 0): its own result, with its noise ratios for delta BV 5.
    EXPECT_TRUE(std::memcmp(&out.main.result.ev, &in.main.in.ev, sizeof(fw::EvSetting)) == 0);
    EXPECT_EQ_U(out.main.result.plineIdx, 50);
    EXPECT_EQ_U(out.main.result.cwValue, 100);
    EXPECT_EQ_U(out.main.result.bv, 70);
    EXPECT_EQ_U(out.main.result.deltaBV, 5);
    EXPECT_EQ_U(out.main.result.noiseRatio[0], 1005);
    EXPECT_EQ_U(out.main.result.noiseRatio[1], 2005);
    EXPECT_EQ_U(out.main.result.pad0[3], 0x33);
    EXPECT_EQ_U(out.main.syncGain, 1024);
    // Slave: EV difference (105 - 0) - (100 - 0) = 5, so its own entry 55, all 16 bytes.
    EXPECT_TRUE(std::memcmp(&out.sub.result.ev, &cams[1].table[55], sizeof(fw::EvSetting)) == 0);
    // Input index 50 plus the EV difference of 5. Camera 1's own input index is 50 too, so a slave
    // left on its own setting fails here.
    EXPECT_EQ_U(out.sub.result.plineIdx, 55);
    EXPECT_EQ_U(out.sub.result.deltaBV, 5);           // camera 0's delta BV
    EXPECT_EQ_U(out.sub.result.noiseRatio[0], 1029);  // its own delta BV 40, held at 29
    EXPECT_EQ_U(out.sub.result.noiseRatio[1], 2029);
    // The slave's input had -6 and 501; the expected -5 and 500 are camera 0's. The casts to
    // uint16_t bring both sides to 65531.
    EXPECT_EQ_U(static_cast<uint16_t>(out.sub.result.flareOffset), static_cast<uint16_t>(-5));
    EXPECT_EQ_U(out.sub.result.flareGain, 500);
    // Integer division truncates at both steps, and the order is part of the expected result: 1904
    // * 1079 / 1024 gives 2006, then 2006 * 101 / 1024 gives 197. The input iso of 400 must not
    // survive.
    uint32_t iso = (((cams[1].table[55].afeGain * cams[1].table[55].ispGain) / 1024) * cams[1].nvram.isoAt1x) / 1024;
    EXPECT_EQ_U(out.sub.result.iso, iso);
    // Not taken from camera 0, whose bv is 70: the slave keeps its own here, unlike delta BV and
    // the flare values.
    EXPECT_EQ_U(out.sub.result.bv, 71);
    EXPECT_EQ_U(out.sub.syncGain, 1024);

    // Feature control 1: the debug record.
    fw::AeDebug dbg;
    // The nonzero fill makes the check of tags 25 to 34 count: they have to be cleared by the
    // call, not merely left alone.
    std::memset(&dbg, 0x5a, sizeof dbg);
    EXPECT_EQ_U(ae->SyncAeFeatureCtrl(1, &dbg, nullptr), kOk);
    for (uint32_t k = 0; k < 25; ++k) EXPECT_EQ_U(dbg.tag[k].id, 0x01000000u + k);
    for (uint32_t k = 25; k < 35; ++k) EXPECT_TRUE(dbg.tag[k].id == 0 && dbg.tag[k].value == 0);
    EXPECT_EQ_U(dbg.tag[0].value, 2);
    EXPECT_EQ_U(dbg.tag[1].value, 2);
    EXPECT_EQ_U(dbg.tag[6].value, 0);
    EXPECT_EQ_U(dbg.tag[19].value, 55);
    EXPECT_EQ_U(dbg.tag[21].value, cams[1].table[55].exposure);

    // Feature control 2: the stateless index lookup.
    fw::MapQuery q;
    // Leaves both BV offsets at 0, so the index shift is again 105 - 100 = 5 and master index 10
    // maps to 15.
    std::memset(&q, 0, sizeof q);
    q.masterIdx = 10;
    q.master = &cams[0].pline;
    q.slave = &cams[1].pline;
    fw::MapResult r;
    std::memset(&r, 0, sizeof r);
    EXPECT_EQ_U(ae->SyncAeFeatureCtrl(2, &q, &r), kOk);
    EXPECT_EQ_U(r.slaveIdx, 15);
    EXPECT_TRUE(std::memcmp(&r.ev, &cams[1].table[15], sizeof r.ev) == 0);
    q.masterIdx = 500;  // held within both tables; the raw index is reported
    EXPECT_EQ_U(ae->SyncAeFeatureCtrl(2, &q, &r), kOk);
    EXPECT_EQ_U(r.slaveIdx, 505);
    // Entry 104 shows that both limits apply in turn: 500 is held at the master's last entry 99,
    // and 99 + 5 = 104 lies within the slave's 120. Limiting only the final 505 would give entry
    // 119.
    EXPECT_TRUE(std::memcmp(&r.ev, &cams[1].table[104], sizeof r.ev) == 0);

    // Any other command touches nothing.
    uint8_t a[64], b[64];
    std::memset(a, 0x11, sizeof a);
    std::memset(b, 0x22, sizeof b);
    // An unknown command is not an error: it returns success and leaves both buffers as they were.
    EXPECT_EQ_U(ae->SyncAeFeatureCtrl(7, a, b), kOk);
    EXPECT_TRUE(a[0] == 0x11 && a[63] == 0x11 && b[0] == 0x22 && b[63] == 0x22);

    EXPECT_EQ_U(bDbgAppSyncAe, 0);
    ae->destroyInstance();
    // The old pointer is not used after destroyInstance. The new one is not compared with it,
    // since an allocator may hand out the same address again.
    XelSyncAe* again = XelSyncAe::createInstance();
    EXPECT_TRUE(again != nullptr);
    // The core survives the instance: the debug record still shows the last pass.
    std::memset(&dbg, 0, sizeof dbg);
    again->SyncAeFeatureCtrl(1, &dbg, nullptr);
    EXPECT_EQ_U(dbg.tag[19].value, 55);
    again->destroyInstance();
    delete[] cams;
}

// Runs the AWB half like ae_client, and follows gSyncAwbState at each stage. The same init and
// input records serve several passes, so changes made to them carry over to later checks.
void awb_client() {
    XelSyncAwb* awb = XelSyncAwb::createInstance();
    EXPECT_TRUE(awb != nullptr);
    EXPECT_TRUE(XelSyncAwb::createInstance() == awb);
    EXPECT_EQ_U(gSyncAwbState, 0);
    EXPECT_EQ_U(awb->SyncAwbInit(nullptr), 0x85000007u);

    fw::AwbInit* init = new fw::AwbInit;
    std::memset(init, 0, sizeof *init);
    // Scenario 2 is refused with a status different from the one for a null pointer, and the state
    // stays 0; the same record is accepted once the scenario is 1.
    init->scenario = 2;
    EXPECT_EQ_U(awb->SyncAwbInit(init), 0x85000008u);
    EXPECT_EQ_U(gSyncAwbState, 0);
    init->scenario = 1;
    init->syncMode = 3;  // free run
    init->pp[0] = 1;
    init->pp[1] = 10;
    init->pp[2] = 240;
    init->pp[3] = 20;
    init->blendTh[0] = 8;
    init->blendTh[1] = 10;
    init->blendTh[2] = 5;
    init->blendTh[3] = 100;
    // The input record below carries 0 and 77 instead of 1 and 32, so the check after SyncAwbMain
    // can tell which pair was used.
    init->isFixMapRatio = 1;
    init->camFovRatio = 32;
    for (uint32_t& p : init->prefer) p = 512;
    init->lvLow = init->lvHigh = 50;  // no light-level weighting
    for (uint32_t& p : init->lvPrefer) p = 512;
    EXPECT_EQ_U(awb->SyncAwbInit(init), kOk);
    EXPECT_EQ_U(gSyncAwbState, 1);

    fw::AwbInput* in = new fw::AwbInput;
    std::memset(in, 0, sizeof *in);
    // The blocks cover the frame exactly: 120 * 16 = 1920 and 90 * 16 = 1440.
    in->loc.main = {1920, 1440, 0, 0, 16, 16, 120, 90};
    in->loc.main2 = in->loc.main;
    in->loc.m[0] = in->loc.m[4] = in->loc.m[8] = 1;
    in->loc.isFixMapRatio = 0;
    in->loc.camFovRatio = 77;
    // Owns the block data that aao points to, so it has to live until the last SyncAwbMain call.
    std::vector<uint16_t> child[2];
    fw::AwbCam* cams[2] = {&in->main, &in->main2};
    for (int d = 0; d < 2; ++d) {
        fw::AwbCam& c = *cams[d];
        c.pregain1 = c.pregain2 = {512, 512, 512};
        c.parentNumX = 24;
        c.parentNumY = 18;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 24; ++x) {
                c.parentCount[y][x] = 100;
                // The tables hold sums, not averages: with a count of 100, camera 0 gets 6000 for
                // an average R of 60 and camera 1 gets 6500 for 65.
                c.parentR[y][x] = 100 * (60 + d * 5);
                c.parentG[y][x] = 100 * 80;
                c.parentB[y][x] = 100 * (50 + d * 3);
                // Runs through 0 to 7, one value for each entry of lightModeP0.
                c.parentLightMode[y][x] = (x + y) % 8;
            }
        for (int k = 0; k < 8; ++k) c.lightModeP0[k] = 20;
        for (int k = 0; k < 7; ++k) c.lightSourceProb[k] = 10 + k;
        // Four 16-bit values per block, of which the fourth stays 0. The size is set before data()
        // is taken below, because assign may move the storage.
        child[d].assign(120 * 90 * 4, 0);
        for (size_t k = 0; k < 120 * 90; ++k) {
            child[d][4 * k + 0] = static_cast<uint16_t>(1200 + (k % 97));
            child[d][4 * k + 1] = static_cast<uint16_t>(1500 + (k % 89));
            child[d][4 * k + 2] = static_cast<uint16_t>(1000 + (k % 83));
        }
        c.aao = child[d].data();
        // Not an identity matrix despite its name. Its rows sum to 1 (1.5 - 0.3 - 0.2), so
        // multiplying by it leaves an equal R, G, B triple equal.
        const float id[9] = {1.5f, -0.3f, -0.2f, -0.2f, 1.4f, -0.2f, -0.1f, -0.4f, 1.5f};
        std::memcpy(c.ccm, id, sizeof id);
    }
    in->main.awbGain = {900, 512, 700};
    in->main.cct = 5100;
    in->main2.awbGain = {800, 600, 900};
    in->main2.cct = 4800;

    fw::AwbOutput out;
    std::memset(&out, 0xab, sizeof out);
    EXPECT_EQ_U(awb->SyncAwbMain(in, &out), kOk);
    EXPECT_EQ_U(gSyncAwbState, 3);
    // The interface writes the latched mapping values into the caller's record.
    EXPECT_EQ_U(in->loc.isFixMapRatio, 1);
    EXPECT_EQ_U(in->loc.camFovRatio, 32);
    EXPECT_TRUE(out.mainGain.r == 900 && out.mainGain.g == 512 && out.mainGain.b == 700);
    EXPECT_EQ_U(out.mainCCT, 5100);
    // The main camera's 5100, not the 4800 that main2 put in.
    EXPECT_EQ_U(out.subCCT, 5100);
    // Free run, neutral preference, no smoothing: main2's own gain normalised to green 512.
    EXPECT_EQ_U(out.subGain.r, 682);
    EXPECT_EQ_U(out.subGain.g, 512);
    EXPECT_EQ_U(out.subGain.b, 768);

    fw::AwbDebug* dbg = new fw::AwbDebug;
    std::memset(dbg, 0x5a, sizeof *dbg);
    EXPECT_EQ_U(awb->SyncAwbFeatureCtrl(0, dbg, nullptr), kOk);
    for (uint32_t k = 0; k < 342; ++k) {
        // 307 tags carry an id; the 25 before and the 10 after them must be cleared by the call,
        // since the record was filled with 0x5a.
        bool written = k >= 25 && k <= 331;
        if (written) {
            EXPECT_EQ_U(dbg->tag[k].id, 0x02000000u + k);
        } else {
            EXPECT_TRUE(dbg->tag[k].id == 0 && dbg->tag[k].value == 0);
        }
    }
    EXPECT_EQ_U(dbg->tag[25].value, 2);
    EXPECT_EQ_U(dbg->tag[204].value, 682);
    EXPECT_EQ_U(dbg->tag[207].value, 5100);

    // The three methods, each through a fresh initialisation; the boundary invariants hold.
    for (uint32_t method = 0; method < 3; ++method) {
        // Initialising again on the live instance switches the method, with no destroyInstance
        // between.
        init->syncMode = method;
        EXPECT_EQ_U(awb->SyncAwbInit(init), kOk);
        for (int f = 0; f < 3; ++f) {
            // Changes the input from frame to frame and is not reset between methods: red goes
            // from 810 in the first pass to 890 in the ninth. The exact slave gain depends on the
            // method, so it is only required to be positive.
            in->main2.awbGain.r += 10;
            EXPECT_EQ_U(awb->SyncAwbMain(in, &out), kOk);
            EXPECT_TRUE(out.mainGain.r == 900 && out.mainGain.g == 512 && out.mainGain.b == 700);
            EXPECT_EQ_U(out.subCCT, 5100);
            EXPECT_TRUE(out.subGain.r > 0 && out.subGain.g > 0 && out.subGain.b > 0);
        }
    }

    uint8_t a[64], b[64];
    std::memset(a, 0x11, sizeof a);
    std::memset(b, 0x22, sizeof b);
    // Command 1 is ignored here, although it fetches the debug record in the AE half; the AWB half
    // uses command 0 for that.
    EXPECT_EQ_U(awb->SyncAwbFeatureCtrl(1, a, b), kOk);
    EXPECT_TRUE(a[0] == 0x11 && a[63] == 0x11 && b[0] == 0x22 && b[63] == 0x22);

    awb->destroyInstance();
    // The state is a variable of the library and not a member, so it can still be read after the
    // instance is gone.
    EXPECT_EQ_U(gSyncAwbState, 4);
    XelSyncAwb* again = XelSyncAwb::createInstance();
    EXPECT_EQ_U(gSyncAwbState, 0);
    again->destroyInstance();
    delete dbg;
    delete in;
    delete init;
}

}  // namespace

// Both halves run even when the first one has failures, and the exit status is 1 if any check
// failed in either.
int main() {
    ae_client();
    awb_client();
    if (g_failures != 0) {
        std::printf("ABI client: %d check(s) failed\n", g_failures);
        return 1;
    }
    std::printf("ABI client: both halves behave as documented through the framework's own declarations\n");
    return 0;
}
