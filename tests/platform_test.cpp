// Host platform layer: property mapping and defaults, property values read in place and their
// numbers (atoi_exact against strtoll), log line format, dump directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/log_capture.h"

namespace p = vyr3a::platform;

namespace {

// Copies the whole file through its stream buffer. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Standard error goes to a temporary file while the scope lasts; text() reads what came.
class StderrToFile {
public:
    // Works on descriptor 2 itself, so output through the stderr stream and direct writes to the
    // descriptor both land in the file. mkstemp replaces the X characters in tmpl, so path_ has to
    // be copied after that call. Once dup2 has run, descriptor 2 refers to the file by itself and
    // fd can be closed.
    StderrToFile() {
        char tmpl[] = "/tmp/vyr3a_stderr_XXXXXX";
        const int fd = mkstemp(tmpl);
        path_ = tmpl;
        saved_ = dup(2);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrToFile() {
        restore();
        unlink(path_.c_str());
    }
    // Puts the real standard error back before reading, so the capture ends with the first call
    // and later output is not collected.
    std::string text() {
        restore();
        return file_text(path_);
    }

private:
    // Runs from text() and again from the destructor. Setting saved_ to -1 makes the second run do
    // nothing; without it, a descriptor number already closed, and perhaps reused by then, would
    // be copied over standard error and closed again.
    void restore() {
        if (saved_ < 0) return;
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

TEST(HostPlatform, PropertyComesFromUpperCasedEnvironmentName) {
    unsetenv("DEBUG_SYNC2A_DUMPTABLE");
    EXPECT_EQ(p::property_int("debug.sync2a.dumptable", "0"), 0);
    EXPECT_EQ(p::property_int("debug.sync2a.regression", "1"), 1);
    setenv("DEBUG_SYNC2A_DUMPTABLE", "7", 1);
    EXPECT_EQ(p::property_int("debug.sync2a.dumptable", "0"), 7);  // read at every lookup
    setenv("DEBUG_SYNC2A_DUMPTABLE", "", 1);
    EXPECT_EQ(p::property_int("debug.sync2a.dumptable", "3"), 3);  // empty gives the default
    setenv("DEBUG_SYNC2A_DUMPTABLE", "abc", 1);
    EXPECT_EQ(p::property_int("debug.sync2a.dumptable", "3"), 0);  // atoi of a non-number
    // The blank is skipped, the sign is taken and the digits stop at x, which leaves -12.
    setenv("DEBUG_SYNC2A_DUMPTABLE", " -12xyz", 1);
    EXPECT_EQ(p::property_int("debug.sync2a.dumptable", "0"), -12);
    unsetenv("DEBUG_SYNC2A_DUMPTABLE");
}

// A batch read gives what one read per key gives: names that only share a prefix stay apart,
// unset and empty entries give the defaults, and batches longer than one look work through.
TEST(HostPlatform, BatchReadMatchesSingleReads) {
    // mod, mode and modex are each a prefix of the next. A lookup that compared only the length of
    // the shorter name would give mod the value 3 or 5 instead of its default 11.
    vyr3a_test::ScopedProperties props({{"debug.sync2a.mode", "3"},
                                        {"debug.sync2a.modex", "5"},
                                        {"debug.sync2a.evdiff", ""},
                                        {"debug.sync2a.k7", "-7"},
                                        {"debug.sync2a.k19", "19"}});
    unsetenv("DEBUG_SYNC2A_MOD");
    std::vector<std::string> keys = {
        "debug.sync2a.mod",   "debug.sync2a.modex", "debug.sync2a.mode", "debug.sync2a.evdiff", "",
        std::string(300, 'k')};
    // Six fixed keys come first, so k0 to k19 sit at index 6 + k and the batch has 26 entries.
    for (int k = 0; k < 20; ++k) keys.push_back("debug.sync2a.k" + std::to_string(k));
    std::vector<p::PropertyRead> reads;
    // Each entry keeps a pointer into a string of keys, so keys must not grow or change from here
    // on. The starting value -1 is none of the values expected below, so an entry the batch read
    // leaves untouched shows up.
    for (const std::string& k : keys) reads.push_back({k.c_str(), "11", -1});
    p::property_ints(reads.data(), static_cast<int>(reads.size()));
    // The single read serves as the reference for the whole batch; the fixed numbers below then
    // pin chosen entries, so the two ways cannot agree on a wrong value there.
    for (const p::PropertyRead& r : reads) EXPECT_EQ(r.value, p::property_int(r.key, r.dflt)) << r.key;
    EXPECT_EQ(reads[0].value, 11);
    EXPECT_EQ(reads[1].value, 5);
    EXPECT_EQ(reads[2].value, 3);
    EXPECT_EQ(reads[3].value, 11);
    EXPECT_EQ(reads[4].value, 11);
    EXPECT_EQ(reads[5].value, 11);
    // Index 13 is k7 and index 25 is k19, both well down the batch, with unset names around them
    // that fall back to 11.
    EXPECT_EQ(reads[6 + 7].value, -7);
    EXPECT_EQ(reads[6 + 19].value, 19);

    // Names of 255 characters are looked up; longer ones have no entry, whatever is set.
    const std::string key255 = "debug.sync2a." + std::string(242, 'q'), key256 = key255 + "q";
    // The prefix has 13 characters, so 242 more make 255 and one further Q makes 256. Both
    // variables are really set, so the default expected for the longer key can only come from its
    // length.
    const std::string env255 = "DEBUG_SYNC2A_" + std::string(242, 'Q'), env256 = env255 + "Q";
    setenv(env255.c_str(), "8", 1);
    setenv(env256.c_str(), "9", 1);
    p::PropertyRead edge[] = {{key255.c_str(), "1", 0}, {key256.c_str(), "1", 0}};
    p::property_ints(edge, 2);
    EXPECT_EQ(edge[0].value, 8);
    EXPECT_EQ(edge[1].value, 1);
    unsetenv(env255.c_str());
    unsetenv(env256.c_str());
}

TEST(HostPlatform, PropertyValueIsCutAt91Characters) {
    // A 92-byte buffer holds 91 characters and the terminator, so the ones fill it exactly.
    std::string v(91, '1');
    v += "99";  // beyond the 92-byte buffer
    vyr3a_test::ScopedProperties props({{"debug.sync2a.mode", v}});
    EXPECT_EQ(p::property_int("debug.sync2a.mode", "0"), p::atoi_exact(std::string(91, '1').c_str()));
}

TEST(HostPlatform, AtoiKeepsLowBitsOfTheLongValue) {
    // The wanted numbers are the low 32 bits of the 64-bit value. 2147483648 sets only bit 31 and
    // turns into the smallest int; 4294967297 is 2^32 + 1 and leaves 1; twenty nines are clamped
    // to the largest long long, whose low 32 bits are all ones, so -1. The smallest int is written
    // as a subtraction because 2147483648 does not fit an int literal.
    struct {
        const char* in;
        int want;
    } cases[] = {{"0", 0},
                 {"42", 42},
                 {"-1", -1},
                 {"2147483647", 2147483647},
                 {"2147483648", -2147483647 - 1},
                 {"4294967297", 1},
                 {"99999999999999999999", -1},
                 {"", 0},
                 {"+5", 5}};
    for (auto c : cases) EXPECT_EQ(p::atoi_exact(c.in), c.want) << c.in;
}

TEST(HostPlatform, AtoiMatchesStrtolForEveryShape) {
    // Leading digits read directly, everything else (blanks, no digits, 19 and more digits)
    // through strtoll: the low 32 bits of strtoll's value either way.
    const char* cases[] = {"",
                           "0",
                           "-0",
                           "+0",
                           "7",
                           "-7",
                           "+7",
                           "-",
                           "+",
                           "--1",
                           "+-1",
                           " 12",
                           "\t-3",
                           "12abc",
                           "-2147483648",
                           "2147483647",
                           "2147483648",
                           "4294967295",
                           "4294967296",
                           "-4294967297",
                           "999999999999999999",
                           "-999999999999999999",
                           "1000000000000000000",
                           "9223372036854775807",
                           "9223372036854775808",
                           "-9223372036854775809",
                           "99999999999999999999",
                           "00000000000000000000012",
                           "0x10",
                           "1e5",
                           "3 4"};
    for (const char* c : cases) {
        // The expected number goes through unsigned types, where narrowing is defined as modulo
        // 2^32. So -4294967297 gives -1, while -9223372036854775809 is first clamped to the
        // smallest long long, whose low 32 bits are 0. Base 10 makes 0x10 stop at the x and give
        // 0, and 1e5 give 1.
        const long long v = std::strtoll(c, nullptr, 10);
        EXPECT_EQ(vyr3a::platform::atoi_exact(c),
                  static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long long>(v))))
            << c;
    }
}

TEST(HostPlatform, PropertyValuesReadInPlaceMatchTheCutBuffer) {
    // Values of up to 91 characters are read where they stand, longer ones through the cut
    // 92-byte buffer: the same numbers either way.
    namespace p = vyr3a::platform;
    // The padded values sit on both sides of the limit. 90 blanks and a 5 make 91 characters and
    // give 5; with 91 blanks the 5 is cut off and the result is 0. 89 zeros and 12 give 12; with
    // 90 zeros only the 1 survives, so the result is 1.
    const std::string cases[] = {"",
                                 "7",
                                 "-12abc",
                                 " 42",
                                 std::string(90, ' ') + "5",
                                 std::string(91, ' ') + "5",
                                 std::string(89, '0') + "12",
                                 std::string(90, '0') + "12",
                                 std::string(91, '9'),
                                 "4294967297",
                                 "99999999999999999999"};
    for (const std::string& v : cases) {
        vyr3a_test::ScopedProperties props({{"debug.sync2a.evdiff", v}});
        char cut[92] = {};
        // strncpy adds no terminator when the source fills its limit, so the zero initialisation
        // of the 92nd byte ends the string. An empty value stands for the default 3, as in the
        // lookup.
        std::strncpy(cut, v.empty() ? "3" : v.c_str(), 91);
        EXPECT_EQ(p::property_int("debug.sync2a.evdiff", "3"), p::atoi_exact(cut)) << v;
    }
    // The default text passes the same cut as a set value: 91 blanks followed by a 6 lose the 6
    // and give 0.
    for (const std::string& d : {std::string("8"), std::string(91, ' ') + "6", std::string(95, '1')}) {
        // A null value has to leave the property without an entry, since the lookup below must
        // fall through to the default.
        p::set_property("debug.sync2a.evdiff", nullptr);
        char cut[92] = {};
        std::strncpy(cut, d.c_str(), 91);
        EXPECT_EQ(p::property_int("debug.sync2a.evdiff", d.c_str()), p::atoi_exact(cut)) << d;
    }
}

TEST(HostPlatform, LogFileGetsTaggedLinesWithoutTrailingNewlines) {
    char path[] = "/tmp/vyr3a_log_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the name is needed: the logger opens the file itself through VYR3A_LOG.
    close(fd);
    setenv("VYR3A_LOG", path, 1);
    // The three calls end in one, two and no newlines. All of them must come out with exactly one,
    // behind a D/ prefix and the tag.
    p::log("AppSyncAe", "[SyncAeInit] Enter SyncAeInit\n");
    p::log("VYRSyncAeCore", "a=%d\n\n", 5);
    p::log("AppSyncAwb", "no newline");
    unsetenv("VYR3A_LOG");
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(),
              "D/AppSyncAe: [SyncAeInit] Enter SyncAeInit\n"
              "D/VYRSyncAeCore: a=5\n"
              "D/AppSyncAwb: no newline\n");
    unlink(path);
}

TEST(HostPlatform, TwoThreadsLogWholeLines) {
    char path[] = "/tmp/vyr3a_log_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    setenv("VYR3A_LOG", path, 1);
    auto work = [](const char* tag) {
        for (int i = 0; i < 500; ++i) p::log(tag, "line %d of a fairly long message to interleave\n", i);
    };
    std::thread a(work, "AE"), b(work, "AWB");
    // Both threads must have finished before the file is read, or the counts could miss lines
    // still to come.
    a.join();
    b.join();
    unsetenv("VYR3A_LOG");
    std::ifstream in(path);
    std::string line;
    int ae = 0, awb = 0;
    while (std::getline(in, line)) {
        // A line that begins in the middle of another message matches neither prefix and is
        // reported with its text. The two counts then show that no line was lost.
        if (line.rfind("D/AE: line ", 0) == 0) ++ae;
        else if (line.rfind("D/AWB: line ", 0) == 0)
            ++awb;
        else
            ADD_FAILURE() << "torn line: " << line;
    }
    EXPECT_EQ(ae, 500);
    EXPECT_EQ(awb, 500);
    unlink(path);
}

TEST(HostPlatform, LogLinesTheFileDoesNotTakeGoToStandardErrorAfterOneWarning) {
    // /dev/full opens but takes no write: every line goes to standard error, the first after
    // one warning line. A file that takes them gets them, and standard error nothing.
    char path[] = "/tmp/vyr3a_log_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // file is what the temporary file at path must hold after the case, whichever log target the
    // case names; err is the whole text expected on standard error.
    struct Case {
        const char* log;
        std::string file, err;
    };
    const std::string warn = "W/vyr3a: cannot write the log file /dev/full (" + std::string(strerror(ENOSPC)) +
                             "); its lines go to standard error\n";
    // A FIFO no one reads does not hold the caller: it does not open, and the lines go the same way.
    const std::string fifo = std::string(path) + ".fifo";
    // Opening a FIFO for writing without blocking fails with ENXIO while it has no reader, which
    // is the error text expected in the warning. A blocking open would hang the test here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string fifo_warn = "W/vyr3a: cannot write the log file " + fifo + " (" + strerror(ENXIO) +
                                  "); its lines go to standard error\n";
    // The writable file comes last because the two cases before it expect that same file to be
    // still empty. The FIFO case expects a warning of its own although /dev/full has already had
    // one, so the warning is due once per target, not once per process.
    const Case cases[] = {
        {"/dev/full", "", warn + "D/AE: one\nD/AE: two 2\n"},
        {fifo.c_str(), "", fifo_warn + "D/AE: one\nD/AE: two 2\n"},
        {path, "D/AE: one\nD/AE: two 2\n", ""},
    };
    for (const Case& c : cases) {
        setenv("VYR3A_LOG", c.log, 1);
        // Has to be in place before the first log call, since the warning is written along with
        // the first line.
        StderrToFile err;
        p::log("AE", "one\n");
        p::log("AE", "two %d", 2);
        EXPECT_EQ(err.text(), c.err) << c.log;
        EXPECT_EQ(file_text(path), c.file) << c.log;
    }
    unsetenv("VYR3A_LOG");
    unlink(fifo.c_str());
    unlink(path);
}

TEST(HostPlatform, AMessageWithALineBreakStaysOneLine) {
    // Text from outside (a dump directory) with a line break must not start a line of its own.
    char path[] = "/tmp/vyr3a_log_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    setenv("VYR3A_LOG", path, 1);
    // The line feed and the carriage return inside the argument each become a blank, while the
    // newline at the end of the format is dropped as usual. The fake D/AppSyncAe: text therefore
    // stays inside the one line.
    p::log("VYRSyncAeCore", "[DumpStatBuff] File : %s\n", "/tmp/d\nD/AppSyncAe: Enter VyrAECoreInit\r/AAO_0_0.bmp");
    unsetenv("VYR3A_LOG");
    EXPECT_EQ(file_text(path),
              "D/VYRSyncAeCore: [DumpStatBuff] File : /tmp/d D/AppSyncAe: Enter VyrAECoreInit /AAO_0_0.bmp\n");
    unlink(path);
}

TEST(HostPlatform, LogFileStaysOpenUntilTheVariableNamesAnotherAndProcessesKeepLinesWhole) {
    char a[] = "/tmp/vyr3a_log_XXXXXX", b[] = "/tmp/vyr3a_log_XXXXXX";
    // The loop runs over pointers to the two arrays, so mkstemp writes the real names into a and b
    // themselves. The name in moved can only be built after this.
    for (char* path : {a, b}) {
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    const std::string moved = std::string(a) + ".moved";
    setenv("VYR3A_LOG", a, 1);
    p::log("AE", "first");
    // The open file follows its rename: the name is not opened again for the next line.
    ASSERT_EQ(rename(a, moved.c_str()), 0);
    p::log("AE", "second");
    EXPECT_EQ(file_text(moved), "D/AE: first\nD/AE: second\n");
    // The old name must not exist again, which shows that the second line did not create the file
    // anew.
    EXPECT_NE(access(a, F_OK), 0);
    // Another name: that file from the next line on.
    setenv("VYR3A_LOG", b, 1);
    p::log("AE", "third");
    EXPECT_EQ(file_text(moved), "D/AE: first\nD/AE: second\n");
    EXPECT_EQ(file_text(b), "D/AE: third\n");

    // Two processes appending to one file: every line whole.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    const char* who = child == 0 ? "CHILD" : "PARENT";
    for (int i = 0; i < 400; ++i)
        p::log(who, "line %d of a message long enough to be torn %s", i, std::string(200, 'x').c_str());
    // _exit ends the child without exit handlers or a flush of inherited stdio buffers. With a
    // plain return the child would go on as a second copy of the test program.
    if (child == 0) _exit(0);
    int status = 0;
    // Waiting for the child ensures that all its 400 lines are written before the file is read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    unsetenv("VYR3A_LOG");
    std::ifstream in(b);
    std::string line;
    int lines[2] = {0, 0};
    std::getline(in, line);  // "third"
    const std::string tail = " of a message long enough to be torn " + std::string(200, 'x');
    while (std::getline(in, line)) {
        const bool c = line.rfind("D/CHILD: line ", 0) == 0, par = line.rfind("D/PARENT: line ", 0) == 0;
        // Both ends of the line are checked, because a torn line can still begin correctly. The
        // size test comes first, since the unsigned subtraction would wrap on a line shorter than
        // the tail.
        if ((c || par) && line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            ++lines[c ? 0 : 1];
        else
            ADD_FAILURE() << "torn line: " << line;
    }
    EXPECT_EQ(lines[0], 400);
    EXPECT_EQ(lines[1], 400);
    unlink(moved.c_str());
    unlink(b);
}

TEST(HostPlatform, CaptureSeesMessagesWithTags) {
    vyr3a_test::LogCapture cap;
    p::log("VYRSyncAwbCore", "[%s] x=%d\n", "Fn", 3);
    auto lines = cap.lines();
    // An assertion that stops the test, because the checks below index the first element.
    ASSERT_EQ(lines.size(), 1u);
    // The capture gets the tag and the formatted message apart, without the D/ prefix and the
    // trailing newline that belong to the file format.
    EXPECT_EQ(lines[0].tag, "VYRSyncAwbCore");
    EXPECT_EQ(lines[0].message, "[Fn] x=3");
}

TEST(HostPlatform, DumpDirectoryOverride) {
    unsetenv("VYR3A_DUMP_DIR");
    EXPECT_STREQ(p::dump_dir(), "/sdcard/2async");
    // The variable is looked up again on a later call, so a directory set after the first use
    // still takes effect.
    setenv("VYR3A_DUMP_DIR", "/tmp/somewhere", 1);
    EXPECT_STREQ(p::dump_dir(), "/tmp/somewhere");
    unsetenv("VYR3A_DUMP_DIR");
}

}  // namespace
