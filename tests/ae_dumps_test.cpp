// AE diagnostic dumps: the statistics bitmap byte for byte, file numbering per camera, the
// missing-directory path, the null-buffer hold, the P-line table text file, and dumps that fail
// half-way (a full file system), meet a symbolic link or replace an earlier file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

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
#include "support/log_capture.h"
#include "vyr3a/ae_records.h"

namespace {

// Runs DumpStatBuff and DumpPlineTbl against a real scratch directory and judges them by the files
// left there, the return values, the per-camera counters and the captured log. The dumps find
// their directory through the VYR3A_DUMP_DIR environment variable, which use_dir keeps in step
// with the fixture's own copy of the path. Global switches steer them: bDbgSyncAe turns the log
// messages on, and m_vyrAE.u4DumpTable must be set for a P-line table to be written. When a file
// cannot be opened the dump tries to create the directory, which helps only later calls.
constexpr u32 kLine = 512;

// stat follows symbolic links, so a link whose target is missing counts as not existing.
bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// A file that cannot be opened reads as empty, so callers check the size before they index into
// the result.
std::vector<u8> read_file(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string read_text(const std::string& p) {
    const std::vector<u8> b = read_file(p);
    return std::string(b.begin(), b.end());
}

// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before the function returns.
void write_text(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Every name in a directory (hidden ones included), sorted.
std::vector<std::string> names_in(const std::string& dir) {
    // A directory that cannot be opened gives an empty list, the same as an empty directory.
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Files of this process can grow to `bytes` only (a write beyond fails with EFBIG instead of
// raising SIGXFSZ): a full file system for the duration of the scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // The signal has to be ignored before the limit drops, because the default action of
        // SIGXFSZ ends the process.
        old_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = saved_;
        // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged
        // process can still raise the soft one again in the destructor.
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        // The old handler comes back only after the old limit does, so no write can meet the
        // lowered limit with the default action in force.
        std::signal(SIGXFSZ, old_);
    }

private:
    rlimit saved_{};
    void (*old_)(int) = nullptr;
};

class AeDumpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/vyr3a_aedump_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        use_dir(root_);
        // The counters are globals that keep counting across tests. File names such as AAO_0_0.bmp
        // hold only when they start from zero.
        std::memset(gDumpStatIndex, 0, sizeof gDumpStatIndex);
        std::memset(&m_vyrAE, 0, sizeof m_vyrAE);
        bDbgSyncAe = 0;
        stats_.assign(kLine * 90, 0);
        buf_ = SYNC_AE_AAO_BUFFER_INTO_STRUCT{};
        // buf_ borrows the storage of stats_, so the vector must not be resized after this point.
        // block() changes its bytes in place.
        buf_.pAaoBuf = stats_.data();
        buf_.u4LineSize = kLine;
    }
    void TearDown() override {
        bDbgSyncAe = 0;
        ::unsetenv("VYR3A_DUMP_DIR");
        // Removes only root_, so a directory passed to use_dir has to lie below it to be cleaned
        // up.
        std::string cmd = "rm -rf '" + root_ + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    }
    // Sets the path only and does not create the directory, which lets tests point the dumps at a
    // missing one.
    void use_dir(const std::string& d) {
        dir_ = d;
        ::setenv("VYR3A_DUMP_DIR", d.c_str(), 1);
    }
    void block(u32 x, u32 y, u8 b0, u8 b1, u8 b2) {
        // A row is 512 bytes long but its 120 blocks fill only 480, so a reader that ignored
        // u4LineSize would drift by 32 bytes a row. Valid blocks are x below 120 and y below 90.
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
    // The first and last blocks get three different byte values each, so a swapped byte order or a
    // flipped row order shows at both ends of the file.
    block(0, 0, 10, 20, 30);
    block(119, 89, 1, 2, 3);
    DumpStatBuff(0, buf_);
    const std::vector<u8> f = read_file(dir_ + "/AAO_0_0.bmp");
    // A 54-byte header plus 120 * 90 blocks of 3 bytes gives 54 + 32400 = 32454.
    ASSERT_EQ(f.size(), 32454u);
    // Bytes 2 to 5 hold the file size low byte first: 0x7EC6 is 32454. Then come the pixel offset
    // 54, the info header size 40, width 120, height 90, one plane and 24 bits per pixel.
    const u8 header[54] = {0x42, 0x4D, 0xC6, 0x7E, 0,  0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                           120,  0,    0,    0,    90, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 0, 0,
                           0,    0,    0,    0,    0,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0};
    EXPECT_EQ(std::vector<u8>(f.begin(), f.begin() + 54), std::vector<u8>(header, header + 54));
    // Block bytes 2, 1, 0 at 54 + 360 y + 3 x, statistics row 0 first, no row padding.
    EXPECT_EQ(f[54], 30);
    EXPECT_EQ(f[55], 20);
    EXPECT_EQ(f[56], 10);
    // The last block, x = 119 and y = 89, starts at 54 + 360 * 89 + 3 * 119 = 32451. Rows of 360
    // bytes are already a multiple of four, as the format asks.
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
    // The cameras alternate so that a counter shared between them would give the numbers 0, 1, 2,
    // 3 instead of 0, 0, 1, 1.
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
    // Runs once with logging off and once with it on. Files and counters must come out the same,
    // and only the messages may differ.
    for (int on = 0; on < 2; ++on) {
        log_.clear();
        bDbgSyncAe = u32(on);
        use_dir(root_ + (on ? "/on" : "/off"));
        std::memset(gDumpStatIndex, 0, sizeof gDumpStatIndex);
        DumpStatBuff(1, buf_);
        EXPECT_TRUE(exists(dir_));
        EXPECT_FALSE(exists(dir_ + "/AAO_1_0.bmp"));
        // The first call used up number 0 although it wrote nothing, so this one writes
        // AAO_1_1.bmp into the directory the first call created.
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
    // The parent directory is missing too, and mkdir creates one level only, so it fails and its
    // result -1 is logged.
    use_dir(root_ + "/no/such");
    DumpStatBuff(0, buf_);
    EXPECT_EQ(log_.messages(),
              (std::vector<std::string>{"[DumpStatBuff] Fail to open file to save file: " + dir_ + "/AAO_0_0.bmp",
                                        "mkdir err = -1"}));
    EXPECT_EQ(gDumpStatIndex[0], 1u);
}

TEST_F(AeDumpsTest, NullStatisticsWriteNoFileButUseUpTheNumber) {
    bDbgSyncAe = 1;
    // Value initialisation leaves pAaoBuf null. The dump then logs nothing even with logging on,
    // yet the counter still moves from 0 to 1.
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
    // Index 4 is one past the four counters saved above. The comparison afterwards shows that none
    // of them was changed in its place.
    DumpStatBuff(4, buf_);
    EXPECT_EQ(std::memcmp(before, gDumpStatIndex, sizeof before), 0);
    EXPECT_FALSE(exists(dir_ + "/AAO_4_0.bmp"));
}

TEST_F(AeDumpsTest, PlineTableFileHas200SignedLines) {
    for (int i = 0; i < 200; ++i) gSyncPlineTbl[1][i] = strEvSetting{u32(i * 10), u32(1024 + i), u32(2048), {}};
    // The fields are unsigned but the file shows them as signed: 0xFFFFFFFF appears as -1, and
    // 0x80000000 in the next line as -2147483648.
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
        // Each line has the three settings, three zeros, and a space between the last comma and
        // the newline. The comparison is exact, so that trailing space counts.
        std::snprintf(line, sizeof line, "{%d, %d, %lld, 0, 0, 0}, \n", e, 1024 + i, isp);
        want += line;
    }
    EXPECT_EQ(ss.str(), want);
    EXPECT_EQ(log_.messages("VYRSyncAeCore"), std::vector<std::string>{"[DumpPlineTbl] Dump Table file  " + path});
}

// Covers the two switches apart: logging on with the table switch off writes nothing, and the
// table switch on with logging off writes the file silently.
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
    // The table dump names its file before trying to open it, so that message appears even when
    // the open fails. The bitmap dump logs its file name only on success.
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
        // Each component stays within 200 characters because a single name is limited as well as
        // the whole path. The last step may end one over the target: from 4044 characters it adds
        // a slash and 44 more, giving 4089.
        dir += "/" + std::string(std::min<size_t>(200, 4088 - dir.size()), 'd');
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0) << dir.size();
    }
    // Linux allows 4095 characters in a path. With 4089 in the directory, "/AAO" makes 4093 and
    // fits, while "/AAO_0_0.bmp" makes 4101 and does not.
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
    // Each bitmap dump logs two messages, the failed open and the mkdir result, and the table dump
    // logs three, so the table's messages start at index 4.
    ASSERT_EQ(msgs.size(), 7u);
    EXPECT_EQ(msgs[0].rfind("[DumpStatBuff] Fail to open file to save file: ", 0), 0u);
    EXPECT_EQ(msgs[1], "mkdir err = -1");
    EXPECT_EQ(msgs[4].rfind("[DumpPlineTbl] Dump Table file  ", 0), 0u);
    EXPECT_EQ(msgs[5].rfind("fail to open file to save file: ", 0), 0u);
    EXPECT_EQ(msgs[6], "mkdir err = -1");
}

TEST_F(AeDumpsTest, FailedWritesLeaveNothingPartialAndLinksAreReplacedNotFollowed) {
    // Both dumps (a 32454-byte bitmap, a 200-line table) into a directory that holds, under the
    // dump names, earlier good files or symbolic links to a file outside it, or that is missing,
    // with or without a full file system (a 1024-byte file-size limit).
    enum class Before { kEarlierFiles, kLinks, kNoDirectory };
    struct Case {
        const char* name;
        Before before;
        bool full;
    };
    const Case cases[] = {
        {"earlier files, full file system", Before::kEarlierFiles, true},
        {"earlier files replaced", Before::kEarlierFiles, false},
        {"symbolic links replaced", Before::kLinks, false},
        {"symbolic links, full file system", Before::kLinks, true},
        {"missing directory", Before::kNoDirectory, false},
    };
    for (u32 i = 0; i < 200; ++i) gSyncPlineTbl[1][i] = strEvSetting{100000u + i, 20480u, 4096u, {}};
    std::string table;
    // Each line is 33 bytes, so the table is 6600 bytes and, like the bitmap, cannot fit under the
    // 1024-byte limit.
    for (u32 i = 0; i < 200; ++i) table += "{" + std::to_string(100000 + i) + ", 20480, 4096, 0, 0, 0}, \n";
    block(3, 4, 10, 20, 30);
    m_vyrAE.u4DumpTable = 1;
    bDbgSyncAe = 1;
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a directory of its own, so files written by one case cannot pass for the
        // result of the next.
        use_dir(root_ + "/case" + std::to_string(k++));
        const std::string bmp = dir_ + "/AAO_0_5.bmp", dat = dir_ + "/1_PlineTbl_Mode0_EvDiff-5.dat";
        // The link target lies beside the dump directory, not in it, so it does not appear in the
        // directory listing checked below.
        const std::string target = dir_ + "-target";
        write_text(target, "not a dump");
        if (c.before != Before::kNoDirectory) {
            ASSERT_EQ(::mkdir(dir_.c_str(), 0700), 0);
        }
        if (c.before == Before::kEarlierFiles) {
            write_text(bmp, "earlier bitmap");
            write_text(dat, "earlier table");
        }
        if (c.before == Before::kLinks) {
            ASSERT_EQ(::symlink(target.c_str(), bmp.c_str()), 0);
            ASSERT_EQ(::symlink(target.c_str(), dat.c_str()), 0);
        }
        // The counter is set back for each case so that the bitmap dump aims at AAO_0_5.bmp, the
        // name prepared above.
        gDumpStatIndex[0] = 5;
        log_.clear();
        int statResult, tableResult;
        {
            // The limit holds for the whole process, so the scope covers just the two dump calls.
            // The checks and their output run after it is lifted.
            FileSizeLimit limit(c.full ? 1024 : RLIM_INFINITY);
            statResult = DumpStatBuff(0, buf_);
            tableResult = DumpPlineTbl(1, 0, -5);
        }
        EXPECT_EQ(gDumpStatIndex[0], 6u);
        EXPECT_EQ(read_text(target), "not a dump");  // never written through a link
        // Without the directory the bitmap fails and creates it; the table then goes in.
        const bool statWritten = !c.full && c.before != Before::kNoDirectory, tableWritten = !c.full;
        EXPECT_EQ(statResult, statWritten ? 0 : -1);
        EXPECT_EQ(tableResult, tableWritten ? 0 : -1);
        std::vector<std::string> want;
        if (statWritten) {
            want.push_back("[DumpStatBuff] File : " + bmp);
        } else {
            want.push_back("[DumpStatBuff] Fail to open file to save file: " + bmp);
            // mkdir succeeds only when the directory was missing. In the full file system cases it
            // already exists, so the attempt returns -1.
            want.push_back(c.before == Before::kNoDirectory ? "mkdir err = 0" : "mkdir err = -1");
        }
        want.push_back("[DumpPlineTbl] Dump Table file  " + dat);
        if (!tableWritten) {
            want.push_back("fail to open file to save file: " + dat);
            want.push_back("mkdir err = -1");
        }
        EXPECT_EQ(log_.messages(), want);
        // Only the dump names, nothing partial or temporary beside them.
        std::vector<std::string> names{"1_PlineTbl_Mode0_EvDiff-5.dat"};
        // After a failed write the earlier file or link is still there under this name, so it is
        // missing only when the directory did not exist at first.
        if (c.before != Before::kNoDirectory) names.push_back("AAO_0_5.bmp");
        EXPECT_EQ(names_in(dir_), names);
        struct stat st;
        if (statWritten) {
            // Whole files of their own in place of what was there.
            ASSERT_EQ(::lstat(bmp.c_str(), &st), 0);
            // lstat looks at the name itself without following a link, so a regular file here
            // means the link was replaced.
            EXPECT_TRUE(S_ISREG(st.st_mode));
            const std::vector<u8> f = read_file(bmp);
            ASSERT_EQ(f.size(), 32454u);
            // Block (3, 4) starts at 54 + 360 * 4 + 3 * 3 = 1503, and its third byte, 30, comes
            // first.
            EXPECT_EQ(f[54 + 360 * 4 + 9], 30);
        }
        if (tableWritten) {
            ASSERT_EQ(::lstat(dat.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(read_text(dat), table);
        }
        // A dump that fails half-way must leave the earlier file with its old content, so the old
        // name may not be truncated or removed before the new data is complete.
        if (c.full && c.before == Before::kEarlierFiles) {
            EXPECT_EQ(read_text(bmp), "earlier bitmap");
            EXPECT_EQ(read_text(dat), "earlier table");
        }
        // The links themselves must survive a failed dump too, still as links and not as partial
        // files.
        if (c.full && c.before == Before::kLinks) {
            ASSERT_EQ(::lstat(bmp.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            ASSERT_EQ(::lstat(dat.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        }
    }
}

TEST_F(AeDumpsTest, PlineTableOfACameraBeyondTheTablesIsNotWritten) {
    // The table switch is on, so the absent file is due to the camera index and not to a disabled
    // dump.
    m_vyrAE.u4DumpTable = 1;
    DumpPlineTbl(4, 0, 0);
    EXPECT_FALSE(exists(dir_ + "/4_PlineTbl_Mode0_EvDiff0.dat"));
}

}  // namespace
