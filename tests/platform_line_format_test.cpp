// The log-line formatters against vsnprintf: the direct one (formats held in variables) on the
// formats the library writes, random formats built from supported and unsupported conversions,
// random arguments and buffers too small for the text; the one made for each literal format on
// a table of formats of every kind. Text and return value must be vsnprintf's, byte for byte.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/log_capture.h"

namespace {

struct Result {
    std::string text;
    int ret;
};

// The direct formatter's result.
Result fast(std::size_t cap, const char* fmt, ...) {
    static char buf[8192];
    std::memset(buf, 0x7f, sizeof buf);
    va_list ap;
    va_start(ap, fmt);
    const int r = vyr3a::platform::format_message(buf, cap, fmt, ap);
    va_end(ap);
    return {std::string(buf), r};
}

Result reference(std::size_t cap, const char* fmt, ...) {
    static char buf[8192];
    std::memset(buf, 0x7f, sizeof buf);
    va_list ap;
    va_start(ap, fmt);
    const int r = std::vsnprintf(buf, cap, fmt, ap);
    va_end(ap);
    return {std::string(buf), r};
}

void expect_same(const Result& a, const Result& b, const std::string& fmt) {
    EXPECT_EQ(a.text, b.text) << fmt;
    EXPECT_EQ(a.ret, b.ret) << fmt;
}

int random_int(std::mt19937& rng) {
    switch (rng() % 5) {
        case 0: return static_cast<int>(rng() % 10);
        case 1: return static_cast<int>(rng() % 4000) - 2000;
        case 2: return static_cast<int>(rng());
        case 3: return rng() % 2 ? INT_MIN : INT_MAX;
        default: return -static_cast<int>(rng() % 100);
    }
}

TEST(PlatformLineFormat, LibraryLinesMatchVsnprintf) {
    // A sample of the lines the passes write on every frame, with their own kinds of values.
    const char* fmts[] = {
        "[%s] ae_out[%d] Bv %d  CWV %d  SyncG %d  Idx %d  Exp %d  Afe %d  Isp %d  FOff %d  FG %d ISO %d\n",
        "[%s] Master Gain: %4d %4d %4d  CCT %d",
        "[Method %d]: IsFreeRun %d  without smooth Result Gain %4d %4d %4d",
        "[%s] Main LU:(%d,%d), Main2 LU:(%d,%d)",
        "main AAO config witdh=%d, height=%d, offsetX=%d, offsetY=%d\n",
        "[%d] LightMode  %08x  Count %3d  RGB %4d %4d %4d",
        "[%s] Bayer  RGB(%3d %3d %3d)  Y %3d",
        "M11= %d, M12=%d, M13=%d",
        "100%% done %d",
    };
    std::mt19937 rng(7);
    for (const char* f : fmts) {
        for (int k = 0; k < 200; ++k) {
            int v[11];
            for (int& x : v) x = random_int(rng);
            if (f[0] == '[' && f[1] == '%' && f[2] == 's') {
                expect_same(fast(4096, f, "VyrAECoreMain", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                                 v[10]),
                            reference(4096, f, "VyrAECoreMain", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                                      v[9], v[10]),
                            f);
            } else {
                expect_same(fast(4096, f, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]),
                            reference(4096, f, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]), f);
            }
        }
    }
}

TEST(PlatformLineFormat, RandomFormatsAndSmallBuffersMatchVsnprintf) {
    // Integer conversions only after an optional leading string, so any format can take the same
    // argument list; unsupported flags, precisions and lengths must fall back to vsnprintf.
    const char* specs[] = {"%d",  "%i",  "%u",  "%x",   "%3d", "%4d", "%08x", "%05d", "%0d",  "%12u", "%-4d",
                           "%+d", "% d", "%#x", "%.3d", "%X",  "%o",  "%c",   "%%",   "%65d", "%2x",  "%010i"};
    const char* lits[] = {"", " ", "abc", "  x=", "(", ",", ")\n", "\n"};
    std::mt19937 rng(11);
    for (int k = 0; k < 4000; ++k) {
        std::string f = rng() % 2 ? "[%s] " : "";
        const bool withString = !f.empty();
        const int n = static_cast<int>(rng() % 8);
        for (int i = 0; i < n; ++i) {
            f += lits[rng() % (sizeof lits / sizeof lits[0])];
            f += specs[rng() % (sizeof specs / sizeof specs[0])];
        }
        int v[8];
        for (int& x : v) x = random_int(rng);
        const std::size_t caps[] = {4096, 1, 8, static_cast<std::size_t>(rng() % 40 + 1)};
        for (std::size_t cap : caps) {
            if (withString) {
                const char* s = rng() % 8 == 0 ? "" : "GetAeSyncSetting";
                expect_same(fast(cap, f.c_str(), s, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]),
                            reference(cap, f.c_str(), s, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), f);
            } else {
                expect_same(fast(cap, f.c_str(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]),
                            reference(cap, f.c_str(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), f);
            }
        }
    }
}

TEST(PlatformLineFormat, StringsWidthsNullAndFloatsFallBackOrMatch) {
    expect_same(fast(4096, "[%12s]|%3s|", "ab", "abcdef"), reference(4096, "[%12s]|%3s|", "ab", "abcdef"), "%12s");
    expect_same(fast(4096, "%s %d", static_cast<const char*>(nullptr), 3),
                reference(4096, "%s %d", static_cast<const char*>(nullptr), 3), "null %s");
    expect_same(fast(4096, "[%s] (%f,%f,%f)", "x", 1.5, -0.25, 3.0),
                reference(4096, "[%s] (%f,%f,%f)", "x", 1.5, -0.25, 3.0), "%f");
    int x = 0;
    expect_same(fast(4096, "AAO %p LineSize %d", static_cast<void*>(&x), 480),
                reference(4096, "AAO %p LineSize %d", static_cast<void*>(&x), 480), "%p");
    expect_same(fast(4096, "trailing %"), reference(4096, "trailing %"), "lone %");
    std::string longText(5000, 'a');
    expect_same(fast(4096, "%s!", longText.c_str()), reference(4096, "%s!", longText.c_str()), "too long");
}


TEST(PlatformLineFormat, RunsAndNumbersFillingTheBufferExactlyMatchVsnprintf) {
    // Literal runs and strings of every length across the copy's size classes, and numbers at
    // each digit-count boundary, cut by buffers ending just before, at and after each piece.
    const unsigned nums[] = {0u,          9u,        10u,        99u,        100u,        999u,        1000u,
                             9999u,       10000u,    99999u,     100000u,    999999u,     1000000u,    9999999u,
                             10000000u,   99999999u, 100000000u, 999999999u, 1000000000u, 2147483647u, 2147483648u,
                             4294967295u, 15u,       16u,        255u,       256u,        4095u,       4096u,
                             65535u,      65536u,    0xfffffffu, 0x10000000u};
    const char* specs[] = {"%d", "%u", "%x", "%i", "%12d", "%012d", "%11u", "%09x"};
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (std::size_t len = 0; len <= 40; ++len) {
        const std::string lit = alphabet.substr(0, len);
        for (const char* spec : specs) {
            for (unsigned v : nums) {
                const std::string f = lit + spec + lit + "|%s|" + spec;
                const std::string arg = alphabet.substr(0, (len * 7) % 41);
                for (std::size_t cap = 1; cap <= 2 * len + 30; ++cap) {
                    expect_same(fast(cap, f.c_str(), v, arg.c_str(), ~v), reference(cap, f.c_str(), v, arg.c_str(), ~v),
                                f + " cap " + std::to_string(cap));
                }
            }
        }
    }
}

int format_twice(std::string& first, std::string& second, const char* fmt, ...) {
    char a[256], b[256];
    va_list ap;
    va_start(ap, fmt);
    const int r = vyr3a::platform::format_message(a, sizeof a, fmt, ap);
    const int r2 = std::vsnprintf(b, sizeof b, fmt, ap);
    va_end(ap);
    first = a;
    second = b;
    return r == r2 ? r : -1000;
}

TEST(PlatformLineFormat, ArgumentListIsLeftForTheCaller) {
    // The same va_list serves vsnprintf after the direct formatter has read every argument.
    std::string a, b;
    EXPECT_EQ(format_twice(a, b, "[%s] %d %u %x %5d", "tag", -7, 8u, 255u, 42), 19);
    EXPECT_EQ(a, b);
    EXPECT_EQ(format_twice(a, b, "%d %d %d %d %d %d %d %d %d", 1, 2, 3, 4, 5, 6, 7, 8, 9), 17);  // some on the stack
    EXPECT_EQ(a, b);
    EXPECT_EQ(format_twice(a, b, "%f %d", 1.5, 3), 10);  // handed to vsnprintf
    EXPECT_EQ(a, b);
}

// What the split takes on itself and what it leaves to the direct formatter whole.
#define SPLIT(f) vyr3a::platform::FormatPlan<vyr3a::platform::format_steps(f)>(f)
constexpr auto kLibraryLine = SPLIT("[%s] ae_out[%d] Bv %d  %4d %08x %u%%|%12s");
static_assert(vyr3a::platform::format_steps("[%s] ae_out[%d] Bv %d  %4d %08x %u%%|%12s") == 9, "one step each");
static_assert(kLibraryLine.ok && kLibraryLine.steps[0].conv == 's' && kLibraryLine.steps[0].len == 1,
              "a string after one literal byte");
static_assert(kLibraryLine.steps[3].conv == 'd' && kLibraryLine.steps[3].width == 4 && !kLibraryLine.steps[3].zero,
              "a width");
static_assert(kLibraryLine.steps[4].conv == 'x' && kLibraryLine.steps[4].width == 8 && kLibraryLine.steps[4].zero,
              "a 0 flag and a width");
static_assert(kLibraryLine.steps[6].conv == '%' && kLibraryLine.steps[7].conv == 's' && kLibraryLine.steps[8].conv == 0,
              "a literal percent, a padded string and the end");
static_assert(!SPLIT("(%f)").ok, "floats go whole");
static_assert(!SPLIT("%65d").ok, "widths above 64 go whole");
static_assert(!SPLIT("%05s").ok, "a 0 flag on a string goes whole");
static_assert(!SPLIT("100%").ok, "a lone percent at the end goes whole");
static_assert(SPLIT("no conversion").ok && SPLIT("%%%%%d").ok, "a plain text, percents");
static_assert(!vyr3a::platform::FormatPlan<2>("%d %d").ok, "more steps than room go whole");
#undef SPLIT

// A literal line written by the code made for its format, and by snprintf into a buffer of the
// same size: the same text and return value.
#define EXPECT_LINE(...) \
    do { \
        struct F { \
            static constexpr decltype(auto) get() { return VYR_LOG_FORMAT_(__VA_ARGS__, 0); } \
        }; \
        static char made[vyr3a::platform::kLineBuffer], ref[vyr3a::platform::kLineBuffer]; \
        std::memset(made, 0x7f, sizeof made); \
        std::memset(ref, 0x7f, sizeof ref); \
        const int n = vyr3a::platform::format_line<F>(made, __VA_ARGS__); \
        const int r = std::snprintf(ref, sizeof ref, __VA_ARGS__); \
        EXPECT_EQ(n, r) << VYR_LOG_FORMAT_(__VA_ARGS__, 0); \
        EXPECT_STREQ(made, ref) << VYR_LOG_FORMAT_(__VA_ARGS__, 0); \
    } while (0)

// A null string the compiler cannot see as one.
const char* volatile kNullText = nullptr;

TEST(PlatformLineFormat, LiteralLinesMatchSnprintf) {
    std::mt19937 rng(5);
    const std::string longText(5000, 'a');
    const std::string nearFull(4095 - 11, 'b');  // with "%s!%d" and 10 digits: one byte over
    for (int k = 0; k < 300; ++k) {
        int v[11];
        for (int& x : v) x = random_int(rng);
        const unsigned u = static_cast<unsigned>(v[3]);
        const char* name = k % 7 == 0 ? "" : "VyrAECoreMain";
        // Lines the passes write on every frame.
        EXPECT_LINE("[%s] ae_out[%d] Bv %d  CWV %d  SyncG %d  Idx %d  Exp %d  Afe %d  Isp %d  FOff %d  FG %d ISO %d\n",
                    name, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]);
        EXPECT_LINE("SyncAeMain %s u4AfeGain=%d\n", k % 2 ? "main" : "main2", v[0]);
        EXPECT_LINE("[%d] LightMode  %08x  Count %3d  RGB %4d %4d %4d", v[0], u, v[1], v[2], v[3], v[4]);
        // Every conversion, flag and width the split takes, unsigned arguments to %d and signed
        // ones to %u and %x, the widths next to the number of digits.
        EXPECT_LINE("%i|%u|%x|%%|%0d|%05d|%012i|%3u|%010u|%2x|%08x|%64d|%12s|%3s|%s%%", v[0], u, u, v[1], v[2], v[3],
                    v[4], u, u, u, v[5], "ab", "abcdef", name);
        EXPECT_LINE("%d %u %x", u, v[6], v[7]);
        EXPECT_LINE("no conversion");
        // What goes to snprintf: other conversions and flags, a null string, a text too long.
        EXPECT_LINE("%-4d|%+d|% d|%.3d|%X|%o|%c|%#x|%65d", v[0], v[1], v[2], v[3], u, u, 'c', u, v[4]);
        EXPECT_LINE("[%s] (%f) %p", name, 1.5 * v[0], static_cast<void*>(&v[0]));
        EXPECT_LINE("%s %d", kNullText, v[1]);
        EXPECT_LINE("%s!", longText.c_str());
        EXPECT_LINE("%s!%d", nearFull.c_str(), k % 2 ? 7 : 1234567890);
    }
}
#undef EXPECT_LINE

}  // namespace
