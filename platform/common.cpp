// Pieces of the platform layer shared by both backends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace vyr3a {
namespace platform {

namespace {

// Digit pairs 00..99: two digits per step, half the multiply-shift steps of one at a time.
const char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Number of decimal digits of v, by compares: the branches are predicted, so the position of
// whatever follows the number does not wait for a chain of arithmetic on the value.
inline unsigned count10(unsigned v) {
    if (v < 10u) return 1;
    if (v < 100u) return 2;
    if (v < 1000u) return 3;
    if (v < 10000u) return 4;
    if (v < 100000u) return 5;
    if (v < 1000000u) return 6;
    if (v < 10000000u) return 7;
    if (v < 100000000u) return 8;
    if (v < 1000000000u) return 9;
    return 10;
}
inline unsigned count16(unsigned v) { return (35u - static_cast<unsigned>(__builtin_clz(v | 1u))) >> 2; }

// The digits of v written backwards so that the last one lands just before `end`.
inline void put10(char* end, unsigned v) {
    while (v >= 100u) {
        const unsigned k = (v % 100u) * 2u;
        v /= 100u;
        end -= 2;
        std::memcpy(end, kPairs + k, 2);
    }
    if (v >= 10u) {
        std::memcpy(end - 2, kPairs + v * 2u, 2);
    } else {
        end[-1] = static_cast<char>('0' + v);
    }
}
inline void put16(char* end, unsigned v) {
    do {
        *--end = "0123456789abcdef"[v & 15u];
        v >>= 4;
    } while (v != 0);
}

// n bytes from src to dst, n known to fit: overlapping pairs of loads and stores for the short
// runs a log format has, touching only bytes inside both ranges.
inline void copy_run(char* dst, const char* src, std::size_t n) {
    if (n >= 8) {
        if (n > 16) {
            std::memcpy(dst, src, n);
            return;
        }
        uint64_t a, b;
        std::memcpy(&a, src, 8);
        std::memcpy(&b, src + n - 8, 8);
        std::memcpy(dst, &a, 8);
        std::memcpy(dst + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, src, 4);
        std::memcpy(&b, src + n - 4, 4);
        std::memcpy(dst, &a, 4);
        std::memcpy(dst + n - 4, &b, 4);
    } else if (n != 0) {
        const char a = src[0], b = src[n / 2], c = src[n - 1];
        dst[0] = a;
        dst[n / 2] = b;
        dst[n - 1] = c;
    }
}

// One integer conversion: [spaces][-]digits, or [-][zeros]digits with the 0 flag. False
// (nothing written) when it does not fit in `room`.
inline bool put_number(char*& out, std::size_t& room, unsigned mag, bool negative, unsigned width, bool zero,
                       bool hex) {
    const unsigned nd = hex ? count16(mag) : count10(mag);
    const unsigned body = nd + (negative ? 1u : 0u);
    const unsigned pad = width > body ? width - body : 0u;
    const std::size_t total = body + pad;
    if (total > room) return false;
    char* p = out;
    if (!zero) {
        for (unsigned k = 0; k < pad; ++k) *p++ = ' ';
        if (negative) *p++ = '-';
    } else {
        if (negative) *p++ = '-';
        for (unsigned k = 0; k < pad; ++k) *p++ = '0';
    }
    if (hex) {
        put16(p + nd, mag);
    } else {
        put10(p + nd, mag);
    }
    out += total;
    room -= total;
    return true;
}

// va_copy for the x86-64 calling convention, one field at a time. The va_list was just set up
// by va_start with separate 4- and 8-byte stores; the compiler's own copy reads it with one
// 16-byte load that cannot be forwarded from those stores and waits for them to reach the
// cache. Reading each field as it was stored (the empty asm keeps them from being merged into
// one wide load again) gives the same copy without the wait.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define VYR3A_FIELD_VA_COPY 1
static_assert(sizeof(va_list) == 24, "x86-64 va_list: gp_offset, fp_offset, overflow_arg_area, reg_save_area");
inline void copy_va_list(va_list dst, va_list src) {
    unsigned char* d = reinterpret_cast<unsigned char*>(dst);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    uint32_t gp, fp;
    uint64_t overflow, save;
    std::memcpy(&gp, s, 4);
    std::memcpy(&fp, s + 4, 4);
    std::memcpy(&overflow, s + 8, 8);
    std::memcpy(&save, s + 16, 8);
    asm("" : "+r"(gp), "+r"(fp), "+r"(overflow), "+r"(save));
    std::memcpy(d, &gp, 4);
    std::memcpy(d + 4, &fp, 4);
    std::memcpy(d + 8, &overflow, 8);
    std::memcpy(d + 16, &save, 8);
}
#else
#define VYR3A_FIELD_VA_COPY 0
#endif

// The working copy of a caller's list: taken at the start of a formatter, ended at its end.
#if VYR3A_FIELD_VA_COPY
#define VYR3A_WORK_COPY(work, ap) copy_va_list(work, ap)
#define VYR3A_WORK_END(work) ((void)0)
#else
#define VYR3A_WORK_COPY(work, ap) va_copy(work, ap)
#define VYR3A_WORK_END(work) va_end(work)
#endif

// Bytes that end a literal run of a format: the terminator and '%'.
struct StopTable {
    unsigned char stop[256];
};
constexpr StopTable make_stop_table() {
    StopTable t{};
    t.stop[0] = 1;
    t.stop[static_cast<unsigned char>('%')] = 1;
    return t;
}
constexpr StopTable kStops = make_stop_table();

// The first '%' or terminator at or after f, one table test per byte, four bytes per step; a
// byte is read only once every byte before it is known not to be the terminator.
inline const char* run_end(const char* f) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(f);
    for (;; p += 4) {
        if (kStops.stop[p[0]]) return reinterpret_cast<const char*>(p);
        if (kStops.stop[p[1]]) return reinterpret_cast<const char*>(p + 1);
        if (kStops.stop[p[2]]) return reinterpret_cast<const char*>(p + 2);
        if (kStops.stop[p[3]]) return reinterpret_cast<const char*>(p + 3);
    }
}

// vsnprintf on a copy of ap, so that the caller's list stays unread on this path too.
int vsnprintf_copy(char* buf, std::size_t cap, const char* fmt, va_list ap) {
    va_list again;
    va_copy(again, ap);
    const int r = std::vsnprintf(buf, cap, fmt, again);
    va_end(again);
    return r;
}

inline unsigned magnitude(int v) { return v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v); }

// One conversion, 'd', 'u', 'x', 's' (no 0 flag) or '%', with its 0 flag and width, its argument
// taken from *ap. False when vsnprintf must write the line itself: a null string, or a text
// that does not fit in `room`.
__attribute__((always_inline)) inline bool put_conversion(char*& out, std::size_t& room, char conv, unsigned width,
                                                          bool zero, va_list* ap) {
    if (conv == 'd') {
        const int v = va_arg(*ap, int);
        return put_number(out, room, magnitude(v), v < 0, width, zero, false);
    }
    if (conv == 's') {
        const char* text = va_arg(*ap, const char*);
        if (text == nullptr) return false;  // "(null)" is left to vsnprintf
        const std::size_t len = std::strlen(text);
        const std::size_t pad = width > len ? width - len : 0;
        if (len + pad > room) return false;
        for (std::size_t k = 0; k < pad; ++k) *out++ = ' ';
        copy_run(out, text, len);
        out += len;
        room -= len + pad;
        return true;
    }
    if (conv == '%') {
        if (room == 0) return false;
        *out++ = '%';
        --room;
        return true;
    }
    return put_number(out, room, va_arg(*ap, unsigned), false, width, zero, conv == 'x');
}

}  // namespace

int format_message(char* buf, std::size_t cap, const char* fmt, va_list ap) {
    if (cap == 0) return vsnprintf_copy(buf, cap, fmt, ap);
    va_list work;
    VYR3A_WORK_COPY(work, ap);
    char* out = buf;
    std::size_t room = cap - 1;  // bytes that may still be written before the terminator
    const char* f = fmt;
    bool ok = false;
    for (;;) {
        // A literal run: found first, then checked against the room once and copied whole.
        const char* run = f;
        f = run_end(f);
        const std::size_t n = static_cast<std::size_t>(f - run);
        if (n > room) break;
        copy_run(out, run, n);
        out += n;
        room -= n;
        if (*f == '\0') {
            ok = true;
            break;
        }
        const ConversionSpec sp = parse_conversion(f + 1);
        if (sp.conv == 0 || !put_conversion(out, room, sp.conv, sp.width, sp.zero, &work)) break;
        f = sp.next;
    }
    VYR3A_WORK_END(work);
    if (!ok) return vsnprintf_copy(buf, cap, fmt, ap);
    *out = '\0';
    return static_cast<int>(out - buf);
}

int format_fallback(char* buf, std::size_t cap, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int r = std::vsnprintf(buf, cap, fmt, ap);
    va_end(ap);
    return r;
}

namespace line {
// Room is checked by the callers, for the longest text each of these can write.
constexpr std::size_t kRoom = static_cast<std::size_t>(-1);

char* put_int(char* out, int v) {
    std::size_t room = kRoom;
    put_number(out, room, magnitude(v), v < 0, 0, false, false);
    return out;
}
char* put_unsigned(char* out, unsigned v) {
    std::size_t room = kRoom;
    put_number(out, room, v, false, 0, false, false);
    return out;
}
char* put_padded(char* out, unsigned mag, bool negative, unsigned width, bool zero, bool hex) {
    std::size_t room = kRoom;
    put_number(out, room, mag, negative, width, zero, hex);
    return out;
}
char* put_text(char* out, const char* s, std::size_t len, unsigned width) {
    for (std::size_t k = len; k < width; ++k) *out++ = ' ';
    copy_run(out, s, len);
    return out + len;
}
}  // namespace line

int atoi_exact(const char* s) {
    // A value that starts with its digits (after at most a sign) and has at most 18 of them is
    // what strtoll reads, without overflow; anything else (leading blanks, longer numbers, no
    // digits) is read by strtoll itself.
    const bool minus = s[0] == '-';
    const char* d = (s[0] == '-' || s[0] == '+') ? s + 1 : s;
    if (static_cast<unsigned>(d[0] - '0') < 10u) {
        uint64_t mag = 0;
        int k = 0;
        for (; k < 18 && static_cast<unsigned>(d[k] - '0') < 10u; ++k)
            mag = mag * 10u + static_cast<unsigned>(d[k] - '0');
        if (k < 18 || static_cast<unsigned>(d[k] - '0') >= 10u) {
            const uint64_t v = minus ? 0u - mag : mag;
            return static_cast<int>(static_cast<uint32_t>(v));
        }
    }
    long long v = std::strtoll(s, nullptr, 10);
    return static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long long>(v)));
}

void log(const char* tag, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vlog(tag, fmt, ap);
    va_end(ap);
}

}  // namespace platform
}  // namespace vyr3a
