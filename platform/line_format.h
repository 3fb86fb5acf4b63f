// Log lines with a literal format, written by code made for that format while the library is
// built (platform.h's VYR_LOG). The format is split into literal runs and conversions at compile
// time; the runs are copies of known length, each conversion takes its argument as the type it
// reads (no argument list is walked at run time), and the longest text the line can have is
// known, so nothing is checked per conversion. A format with anything the split does not take,
// a null string or a text longer than the buffer goes to vsnprintf with the same arguments, so
// the text is always vsnprintf's.
#pragma once

#include <cstddef>
#include <cstring>
#include <tuple>
#include <utility>

namespace vyr3a {
namespace platform {

// The conversion after a '%' (p just past it) as both the split below and format_message take
// it: 'd' ('i' too), 'u', 'x', 's' (without the 0 flag) or '%', with its 0 flag and its width
// (at most 64), and the first byte after it. conv is 0 for anything else, which vsnprintf writes.
struct ConversionSpec {
    char conv;
    unsigned char width;
    bool zero;
    const char* next;
};
constexpr ConversionSpec parse_conversion(const char* p) {
    ConversionSpec sp{0, 0, false, p};
    char c = *p;
    if (c == '%') {
        sp.conv = '%';
        sp.next = p + 1;
        return sp;
    }
    if (c == '0') {
        sp.zero = true;
        c = *++p;
    }
    unsigned width = 0;
    while (c >= '0' && c <= '9') {
        width = width * 10 + static_cast<unsigned>(c - '0');
        if (width > 64) return sp;
        c = *++p;
    }
    sp.width = static_cast<unsigned char>(width);
    if (c == 'd' || c == 'i') sp.conv = 'd';
    else if (c == 'u' || c == 'x')
        sp.conv = c;
    else if (c == 's' && !sp.zero)
        sp.conv = 's';
    else
        return sp;
    sp.next = p + 1;
    return sp;
}

// A literal format string split into steps: the literal run before each conversion (offset and
// length in the format) and the conversion itself ('d', 'u', 'x', 's', '%', or 0 after the last
// run), with its 0 flag and width. A format with anything format_message would hand to
// vsnprintf (another conversion, a flag, a width above 64, a lone '%' at the end) is not split
// (ok = false) and goes to vsnprintf whole.
struct FormatStep {
    unsigned short lit, len;
    char conv;
    unsigned char width;
    bool zero;
};
// Steps of the split of f: one per conversion ("%%" included), and the last run; more when
// the format is not split.
template <std::size_t N>
constexpr std::size_t format_steps(const char (&f)[N]) {
    std::size_t k = 1;
    for (std::size_t i = 0; i + 1 < N && f[i] != '\0'; ++i) {
        if (f[i] != '%') continue;
        ++k;
        if (f[i + 1] == '%') ++i;
    }
    return k;
}

// The split of a format into at most K steps (format_steps gives the K it needs).
template <std::size_t K>
struct FormatPlan {
    FormatStep steps[K] = {};
    bool ok = true;

    template <std::size_t N>
    constexpr explicit FormatPlan(const char (&f)[N]) {
        std::size_t i = 0, run = 0, k = 0;
        if (N >= 65536) ok = false;
        while (ok) {
            if (k == K) {  // more steps than room: not split
                ok = false;
                return;
            }
            if (i + 1 >= N || f[i] == '\0') {  // the end: the last run
                steps[k] = FormatStep{static_cast<unsigned short>(run), static_cast<unsigned short>(i - run), 0, 0,
                                      false};
                return;
            }
            if (f[i] != '%') {
                ++i;
                continue;
            }
            const ConversionSpec sp = parse_conversion(f + i + 1);
            if (sp.conv == 0) {
                ok = false;
                return;
            }
            steps[k++] = FormatStep{static_cast<unsigned short>(run), static_cast<unsigned short>(i - run), sp.conv,
                                    sp.width, sp.zero};
            i = static_cast<std::size_t>(sp.next - f);
            run = i;
        }
    }
};

// Size of the buffer a line is formatted into (the text and its terminator).
constexpr std::size_t kLineBuffer = 4096;

// Writes the formatted text msg (a kLineBuffer buffer; n the formatter's return value) as one
// debug-priority log line under `tag`.
void log_text(const char* tag, char* msg, int n);

// vsnprintf(buf, cap, fmt, ...).
int format_fallback(char* buf, std::size_t cap, const char* fmt, ...);

namespace line {
// Writers of one conversion at `out`, which has room for it; each returns the end of its text.
char* put_int(char* out, int v);            // %d
char* put_unsigned(char* out, unsigned v);  // %u
char* put_padded(char* out, unsigned mag, bool negative, unsigned width, bool zero, bool hex);
char* put_text(char* out, const char* s, std::size_t len, unsigned width);  // %s, %<width>s
}  // namespace line

// What is known of the format Fmt::get() (a string literal) while the library is built.
template <class Fmt>
struct LineFormat {
    static constexpr std::size_t kSteps = format_steps(Fmt::get());
    static constexpr FormatPlan<kSteps> plan{Fmt::get()};
    static constexpr const char* text() { return Fmt::get(); }

    // Arguments taken by the steps before step i.
    static constexpr std::size_t args_before(std::size_t i) {
        std::size_t n = 0;
        for (std::size_t k = 0; k < i; ++k) n += plan.steps[k].conv != '%' ? 1 : 0;
        return n;
    }
    // Longest text of the line, each string counted as its width (its length is added when the
    // line is written).
    static constexpr std::size_t longest() {
        std::size_t n = 0;
        for (std::size_t k = 0; k < kSteps; ++k) {
            const FormatStep& st = plan.steps[k];
            const std::size_t w = st.width;
            std::size_t c = 0;
            if (st.conv == 'd') c = 11;
            if (st.conv == 'u') c = 10;
            if (st.conv == 'x') c = 8;
            if (st.conv == '%') c = 1;
            n += st.len + (c > w ? c : w);
        }
        return n;
    }
};

// The length of step I's string (strings only), added to `extra`; a null string clears `ok`.
template <class L, std::size_t I, class Args>
inline void measure_step(const Args& args, std::size_t& len, std::size_t& extra, bool& ok) {
    constexpr FormatStep st = L::plan.steps[I];
    if constexpr (st.conv == 's') {
        const char* s = std::get<L::args_before(I)>(args);
        if (s == nullptr) {
            ok = false;  // "(null)" is left to vsnprintf
        } else {
            len = std::strlen(s);
            extra += len;
        }
    }
    (void)args, (void)len, (void)extra, (void)ok;
}

// Step I of the line: its literal run, then its conversion (`len`: the string's length).
template <class L, std::size_t I, class Args>
inline char* put_step(char* out, const Args& args, std::size_t len) {
    constexpr FormatStep st = L::plan.steps[I];
    std::memcpy(out, L::text() + st.lit, st.len);
    out += st.len;
    if constexpr (st.conv == 'd') {
        const int v = static_cast<int>(std::get<L::args_before(I)>(args));
        if constexpr (st.width == 0) {
            out = line::put_int(out, v);
        } else {
            const unsigned mag = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
            out = line::put_padded(out, mag, v < 0, st.width, st.zero, false);
        }
    } else if constexpr (st.conv == 'u' || st.conv == 'x') {
        const unsigned v = static_cast<unsigned>(std::get<L::args_before(I)>(args));
        if constexpr (st.conv == 'u' && st.width == 0) {
            out = line::put_unsigned(out, v);
        } else {
            out = line::put_padded(out, v, false, st.width, st.zero, st.conv == 'x');
        }
    } else if constexpr (st.conv == 's') {
        out = line::put_text(out, std::get<L::args_before(I)>(args), len, st.width);
    } else if constexpr (st.conv == '%') {
        *out++ = '%';
    }
    (void)args, (void)len;
    return out;
}

// The line into buf (kLineBuffer bytes) step by step, or -1 (nothing promised of buf) when
// vsnprintf must write it: a null string, or a text that may not fit.
template <class L, class Args, std::size_t... I>
inline int put_steps(char* buf, const Args& args, std::index_sequence<I...>) {
    std::size_t lens[L::kSteps] = {};
    std::size_t extra = 0;
    bool ok = true;
    (measure_step<L, I>(args, lens[I], extra, ok), ...);
    if (!ok || L::longest() + extra > kLineBuffer - 1) return -1;
    char* out = buf;
    ((out = put_step<L, I>(out, args, lens[I])), ...);
    *out = '\0';
    return static_cast<int>(out - buf);
}

// snprintf(buf, kLineBuffer, Fmt::get(), a...) for the literal format Fmt::get() (fmt: the same
// format).
template <class Fmt, class... A>
int format_line(char* buf, const char* fmt, A... a) {
    using L = LineFormat<Fmt>;
    if constexpr (L::plan.ok) {
        const int n = put_steps<L>(buf, std::forward_as_tuple(a...), std::make_index_sequence<L::kSteps>());
        if (n >= 0) return n;
    }
    return format_fallback(buf, kLineBuffer, fmt, a...);
}

// One log line of the literal format Fmt::get(); a function of its own per format, so that a
// call site only passes the arguments.
template <class Fmt, class... A>
__attribute__((noinline)) void log_line(const char* tag, const char* fmt, A... a) {
    char msg[kLineBuffer];
    log_text(tag, msg, format_line<Fmt>(msg, fmt, a...));
}

}  // namespace platform
}  // namespace vyr3a
