// AE diagnostic dumps: the statistics bitmap byte for byte, file numbering per camera, the
// missing-directory path, the null-buffer hold, and the P-line table text file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ae_core/dumps.h"
#include "ae_core/exposure.h"
#include "ae_core/state.h"
#include "vyr3a/ae_records.h"
#include "support/log_capture.h"

namespace {

constexpr u32 kLine = 512;

bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

std::vector<u8> read_file(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class AeDumpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vyr3a_aedump_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        use_dir(root_);
        std::memset(gDumpStatIndex, 0, sizeof gDumpStatIndex);
        std::memset(&m_vyrAE, 0, sizeof m_vyrAE);
        bDbgSyncAe = 0;
        stats_.assign(kLine * 90, 0);
        buf_ = SYNC_AE_AAO_BUFFER_INTO_STRUCT{};
        buf_.pAaoBuf = stats_.data();
        buf_.u4LineSize = kLine;
    }
    void TearDown() override {
        bDbgSyncAe = 0;
        ::unsetenv("VYR3A_DUMP_DIR");
        std::string cmd = "rm -rf '" + root_ + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    }
    void use_dir(const std::string& d) {
        dir_ = d;
        ::setenv("VYR3A_DUMP_DIR", d.c_str(), 1);
    }
    void block(u32 x, u32 y, u8 b0, u8 b1, u8 b2) {
        u8* p = &stats_[y * kLine + 4 * x];
        p[0] = b0;
        p[1] = b1;
        p[2] = b2;
        p[3] = 0xCC;  // the fourth byte is never pictured
    }
    std::string root_, dir_;
    std::vector<u8> stats_;
    SYNC_AE_AAO_BUFFER_INTO_STRUCT buf_;
    vyr3a_test::LogCapture log_;
};

TEST_F(AeDumpsTest, BitmapLayout) {
    for (u32 y = 0; y < 90; ++y)
        for (u32 x = 0; x < 120; ++x) block(x, y, u8(x), u8(y), u8(x + y));
    block(0, 0, 10, 20, 30);
    block(119, 89, 1, 2, 3);
    DumpStatBuff(0, buf_);
    const std::vector<u8> f = read_file(dir_ + "/AAO_0_0.bmp");
    ASSERT_EQ(f.size(), 32454u);
    const u8 header[54] = {0x42, 0x4D, 0xC6, 0x7E, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                           120,  0,    0,    0,    90, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0,
                           0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<u8>(f.begin(), f.begin() + 54), std::vector<u8>(header, header + 54));
    // Block bytes 2, 1, 0 at 54 + 360 y + 3 x, statistics row 0 first, no row padding.
    EXPECT_EQ(f[54], 30);
    EXPECT_EQ(f[55], 20);
    EXPECT_EQ(f[56], 10);
    EXPECT_EQ(f[32451], 3);
    EXPECT_EQ(f[32452], 2);
    EXPECT_EQ(f[32453], 1);
    const u32 x = 7, y = 40;
    EXPECT_EQ(f[54 + 360 * y + 3 * x + 0], u8(x + y));
    EXPECT_EQ(f[54 + 360 * y + 3 * x + 1], u8(y));
    EXPECT_EQ(f[54 + 360 * y + 3 * x + 2], u8(x));
}

TEST_F(AeDumpsTest, FilesAreNumberedPerCameraFromItsOwnCounter) {
    bDbgSyncAe = 1;
    DumpStatBuff(0, buf_);
    DumpStatBuff(1, buf_);
    DumpStatBuff(0, buf_);
    DumpStatBuff(1, buf_);
    for (const char* n : {"AAO_0_0.bmp", "AAO_1_0.bmp", "AAO_0_1.bmp", "AAO_1_1.bmp"})
        EXPECT_TRUE(exists(dir_ + "/" + n)) << n;
    EXPECT_EQ(gDumpStatIndex[0], 2u);
    EXPECT_EQ(gDumpStatIndex[1], 2u);
    EXPECT_EQ(log_.messages("VYRSyncAeCore"),
              (std::vector<std::string>{"[DumpStatBuff] File : " + dir_ + "/AAO_0_0.bmp",
                                        "[DumpStatBuff] File : " + dir_ + "/AAO_1_0.bmp",
                                        "[DumpStatBuff] File : " + dir_ + "/AAO_0_1.bmp",
                                        "[DumpStatBuff] File : " + dir_ + "/AAO_1_1.bmp"}));
}

TEST_F(AeDumpsTest, MissingDirectoryLosesTheFirstDumpAndCreatesTheDirectory) {
    for (int on = 0; on < 2; ++on) {
        log_.clear();
        bDbgSyncAe = u32(on);
        use_dir(root_ + (on ? "/on" : "/off"));
        std::memset(gDumpStatIndex, 0, sizeof gDumpStatIndex);
        DumpStatBuff(1, buf_);
        EXPECT_TRUE(exists(dir_));
        EXPECT_FALSE(exists(dir_ + "/AAO_1_0.bmp"));
        DumpStatBuff(1, buf_);
        EXPECT_TRUE(exists(dir_ + "/AAO_1_1.bmp"));
        EXPECT_EQ(gDumpStatIndex[1], 2u);
        const std::vector<std::string> want =
            on ? std::vector<std::string>{"[DumpStatBuff] Fail to open file to save file: " + dir_ + "/AAO_1_0.bmp",
                                          "mkdir err = 0", "[DumpStatBuff] File : " + dir_ + "/AAO_1_1.bmp"}
               : std::vector<std::string>{};
        EXPECT_EQ(log_.messages(), want) << on;
    }
}

TEST_F(AeDumpsTest, DirectoryThatCannotBeCreatedReportsMinusOne) {
    bDbgSyncAe = 1;
    use_dir(root_ + "/no/such");
    DumpStatBuff(0, buf_);
    EXPECT_EQ(log_.messages(),
              (std::vector<std::string>{"[DumpStatBuff] Fail to open file to save file: " + dir_ + "/AAO_0_0.bmp",
                                        "mkdir err = -1"}));
    EXPECT_EQ(gDumpStatIndex[0], 1u);
}

TEST_F(AeDumpsTest, NullStatisticsWriteNoFileButUseUpTheNumber) {
    bDbgSyncAe = 1;
    SYNC_AE_AAO_BUFFER_INTO_STRUCT none{};
    DumpStatBuff(0, none);
    EXPECT_FALSE(exists(dir_ + "/AAO_0_0.bmp"));
    EXPECT_EQ(gDumpStatIndex[0], 1u);
    EXPECT_TRUE(log_.lines().empty());
    DumpStatBuff(0, buf_);
    EXPECT_TRUE(exists(dir_ + "/AAO_0_1.bmp"));
}

TEST_F(AeDumpsTest, CountersContinueFromTheirValue) {
    gDumpStatIndex[1] = 41;
    DumpStatBuff(1, buf_);
    EXPECT_TRUE(exists(dir_ + "/AAO_1_41.bmp"));
    EXPECT_EQ(gDumpStatIndex[1], 42u);
    EXPECT_EQ(gDumpStatIndex[0], 0u);
}

TEST_F(AeDumpsTest, CameraWithoutACounterDumpsNothing) {
    const u32 before[4] = {gDumpStatIndex[0], gDumpStatIndex[1], gDumpStatIndex[2], gDumpStatIndex[3]};
    DumpStatBuff(4, buf_);
    EXPECT_EQ(std::memcmp(before, gDumpStatIndex, sizeof before), 0);
    EXPECT_FALSE(exists(dir_ + "/AAO_4_0.bmp"));
}

TEST_F(AeDumpsTest, PlineTableFileHas200SignedLines) {
    for (int i = 0; i < 200; ++i) gSyncPlineTbl[1][i] = strEvSetting{u32(i * 10), u32(1024 + i), u32(2048), {}};
    gSyncPlineTbl[1][199].u4Eposuretime = 0xFFFFFFFFu;  // printed as signed
    gSyncPlineTbl[1][198].u4IspGain = 0x80000000u;
    m_vyrAE.u4DumpTable = 1;
    bDbgSyncAe = 1;
    DumpPlineTbl(1, 0, -5);
    const std::string path = dir_ + "/1_PlineTbl_Mode0_EvDiff-5.dat";
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string want;
    for (int i = 0; i < 200; ++i) {
        char line[96];
        const int e = i == 199 ? -1 : i * 10;
        const long long isp = i == 198 ? -2147483648LL : 2048;
        std::snprintf(line, sizeof line, "{%d, %d, %lld, 0, 0, 0}, \n", e, 1024 + i, isp);
        want += line;
    }
    EXPECT_EQ(ss.str(), want);
    EXPECT_EQ(log_.messages("VYRSyncAeCore"), std::vector<std::string>{"[DumpPlineTbl] Dump Table file  " + path});
}

TEST_F(AeDumpsTest, PlineTableNeedsTheSwitch) {
    bDbgSyncAe = 1;
    m_vyrAE.u4DumpTable = 0;
    DumpPlineTbl(0, 2, 7);
    EXPECT_FALSE(exists(dir_ + "/0_PlineTbl_Mode2_EvDiff7.dat"));
    EXPECT_TRUE(log_.lines().empty());

    m_vyrAE.u4DumpTable = 1;
    bDbgSyncAe = 0;
    DumpPlineTbl(0, 2, 7);
    EXPECT_TRUE(exists(dir_ + "/0_PlineTbl_Mode2_EvDiff7.dat"));
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(AeDumpsTest, PlineTableMissingDirectory) {
    m_vyrAE.u4DumpTable = 1;
    bDbgSyncAe = 1;
    use_dir(root_ + "/later");
    DumpPlineTbl(0, 3, 30);
    const std::string path = dir_ + "/0_PlineTbl_Mode3_EvDiff30.dat";
    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(exists(dir_));
    EXPECT_EQ(log_.messages(), (std::vector<std::string>{"[DumpPlineTbl] Dump Table file  " + path,
                                                         "fail to open file to save file: " + path, "mkdir err = 0"}));
    DumpPlineTbl(0, 3, 30);
    EXPECT_TRUE(exists(path));
}

// A dump directory so long that a file's path does not fit what the system can open: no dump
// is written under a shortened name (which would be another file, the same one every time);
// both dumps take the failed-open branch and report -1.
TEST_F(AeDumpsTest, PathTooLongForTheSystemWritesNoFile) {
    std::string dir = root_;
    while (dir.size() < 4088) {
        dir += "/" + std::string(std::min<size_t>(200, 4088 - dir.size()), 'd');
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0) << dir.size();
    }
    use_dir(dir);  // "<dir>/AAO" still fits; "<dir>/AAO_0_0.bmp" does not
    bDbgSyncAe = 1;
    m_vyrAE.u4DumpTable = 1;
    EXPECT_EQ(DumpStatBuff(0, buf_), -1);
    EXPECT_EQ(DumpStatBuff(0, buf_), -1);
    EXPECT_EQ(DumpPlineTbl(0, 1, 5), -1);
    EXPECT_EQ(gDumpStatIndex[0], 2u);
    std::string cmd = "test -z \"$(ls -A '" + dir + "')\"";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "a file was written in the dump directory";
    const std::vector<std::string> msgs = log_.messages();
    ASSERT_EQ(msgs.size(), 7u);
    EXPECT_EQ(msgs[0].rfind("[DumpStatBuff] Fail to open file to save file: ", 0), 0u);
    EXPECT_EQ(msgs[1], "mkdir err = -1");
    EXPECT_EQ(msgs[4].rfind("[DumpPlineTbl] Dump Table file  ", 0), 0u);
    EXPECT_EQ(msgs[5].rfind("fail to open file to save file: ", 0), 0u);
    EXPECT_EQ(msgs[6], "mkdir err = -1");
}

TEST_F(AeDumpsTest, PlineTableOfACameraBeyondTheTablesIsNotWritten) {
    m_vyrAE.u4DumpTable = 1;
    DumpPlineTbl(4, 0, 0);
    EXPECT_FALSE(exists(dir_ + "/4_PlineTbl_Mode0_EvDiff0.dat"));
}

}  // namespace
