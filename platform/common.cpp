// Pieces of the platform layer shared by both backends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace vyr3a {
namespace platform {

namespace {

// Digits of v in base 10 or 16, written backwards from `end`; returns the first digit.
// Two digits per step from a table of 00..99: the same digits with half the divisions.
const char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* digits10(unsigned v, char* end) {
    char* p = end;
    while (v >= 100u) {
        const unsigned k = (v % 100u) * 2u;
        v /= 100u;
        *--p = kPairs[k + 1];
        *--p = kPairs[k];
    }
    if (v >= 10u) {
        *--p = kPairs[v * 2u + 1];
        *--p = kPairs[v * 2u];
    } else {
        *--p = static_cast<char>('0' + v);
    }
    return p;
}
char* digits16(unsigned v, char* end) {
    char* p = end;
    do {
        *--p = "0123456789abcdef"[v & 15u];
        v >>= 4;
    } while (v != 0);
    return p;
}

}  // namespace

int format_message(char* buf, std::size_t cap, const char* fmt, va_list ap) {
    if (cap == 0) return std::vsnprintf(buf, cap, fmt, ap);
    va_list work;
    va_copy(work, ap);
    char* out = buf;
    char* const last = buf + cap - 1;  // room for the terminator
    bool ok = true;
    const char* f = fmt;
    while (ok && *f != '\0') {
        if (*f != '%') {
            if (out == last) {
                ok = false;
                break;
            }
            *out++ = *f++;
            continue;
        }
        ++f;
        if (*f == '%') {
            if (out == last) {
                ok = false;
                break;
            }
            *out++ = '%';
            ++f;
            continue;
        }
        bool zero = false;
        if (*f == '0') {
            zero = true;
            ++f;
        }
        unsigned width = 0;
        while (*f >= '0' && *f <= '9') {
            width = width * 10 + static_cast<unsigned>(*f - '0');
            ++f;
            if (width > 64) break;
        }
        if (width > 64) {
            ok = false;
            break;
        }
        char num[16];
        char* const numEnd = num + sizeof num;
        const char* text = nullptr;
        std::size_t len = 0;
        bool negative = false;
        switch (*f) {
            case 'd':
            case 'i': {
                const int v = va_arg(work, int);
                negative = v < 0;
                const unsigned mag = negative ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
                text = digits10(mag, numEnd);
                break;
            }
            case 'u': text = digits10(va_arg(work, unsigned), numEnd); break;
            case 'x': text = digits16(va_arg(work, unsigned), numEnd); break;
            case 's':
                text = zero ? nullptr : va_arg(work, const char*);
                if (text == nullptr) ok = false;  // "(null)" and a 0 flag are left to vsnprintf
                break;
            default: ok = false; break;
        }
        if (!ok) break;
        ++f;
        if (*(f - 1) == 's') {
            len = std::strlen(text);
        } else {
            len = static_cast<std::size_t>(numEnd - text);
        }
        const std::size_t body = len + (negative ? 1u : 0u);
        const std::size_t pad = width > body ? width - body : 0;
        if (static_cast<std::size_t>(last - out) < body + pad) {
            ok = false;
            break;
        }
        if (!zero) {
            for (std::size_t k = 0; k < pad; ++k) *out++ = ' ';
            if (negative) *out++ = '-';
        } else {
            if (negative) *out++ = '-';
            for (std::size_t k = 0; k < pad; ++k) *out++ = '0';
        }
        if (*(f - 1) == 's') {
            std::memcpy(out, text, len);
            out += len;
        } else {
            for (std::size_t k = 0; k < len; ++k) *out++ = text[k];  // at most 10 digits
        }
    }
    va_end(work);
    if (!ok) return std::vsnprintf(buf, cap, fmt, ap);
    *out = '\0';
    return static_cast<int>(out - buf);
}

int atoi_exact(const char* s) {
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
