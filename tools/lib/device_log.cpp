// Device-log reader. The logcat line forms are recognised by hand (a few fixed separators), and
// each library message by a pattern of its literal text with "%d" for a number and a blank for
// any run of blanks (the library pads numbers with %4d), so a line costs one pass over it.
#include "device_log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vyr3a_tools {

namespace {

// Caps only the stored example lines; the unparsable counter keeps counting past it.
constexpr size_t kExamples = 10;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void skip_blanks(std::string_view s, size_t& p) {
    while (p < s.size() && s[p] == ' ') ++p;
}

// Leaves p on the first non-digit and returns false if no digit was there, so a caller can use it
// both to step over a number and to require one.
bool digits(std::string_view s, size_t& p) {
    size_t b = p;
    while (p < s.size() && is_digit(s[p])) ++p;
    return p > b;
}

std::string_view rstrip(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool is_priority(char c) {
    return c == 'V' || c == 'D' || c == 'I' || c == 'W' || c == 'E' || c == 'F' || c == 'A' || c == 'S';
}

// The views point into the text given to parse_line, so they are valid only while that line is;
// whatever is kept longer is copied into a std::string. A format of kNone means the line was not
// recognised.
struct Parsed {
    enum Format { kNone, kThreadtime, kTime, kBrief, kHost, kMarker } format = kNone;
    std::string_view time, tag, msg;
};

// "P/TAG(  PID): msg" or "P/TAG: msg" from position p.
bool parse_brief(std::string_view s, size_t p, Parsed& r, bool timed) {
    // The length test comes first so that s[p] and s[p + 1] both exist.
    if (p + 2 > s.size() || !is_priority(s[p]) || s[p + 1] != '/') return false;
    size_t colon = s.find(": ", p + 2);
    // The line arrives with its trailing blanks stripped, so an empty message leaves "I/TAG:" with
    // no ": " to find. A colon as the very last character is then taken as the separator and the
    // message stays empty.
    size_t end = colon == std::string_view::npos ? (s.size() > p + 2 && s.back() == ':' ? s.size() - 1 : colon) : colon;
    if (end == std::string_view::npos) return false;
    std::string_view head = s.substr(p + 2, end - (p + 2));
    r.msg = colon == std::string_view::npos ? std::string_view() : s.substr(colon + 2);
    // Looks for the last "(" so that a tag may itself contain brackets. Only blanks and digits up
    // to the closing bracket count as a PID: "I/Foo( 123): x" gives tag "Foo", while "I/Foo(a): x"
    // falls through and keeps "Foo(a)" as the tag of a host line.
    if (!head.empty() && head.back() == ')') {
        size_t open = head.rfind('(');
        if (open != std::string_view::npos) {
            size_t q = open + 1;
            skip_blanks(head, q);
            if (digits(head, q) && q + 1 == head.size()) {
                r.tag = rstrip(head.substr(0, open));
                r.format = timed ? Parsed::kTime : Parsed::kBrief;
                return true;
            }
        }
    }
    // After a timestamp the PID is required; without a timestamp its absence is what marks the
    // host form.
    if (timed) return false;
    r.tag = head;
    r.format = Parsed::kHost;
    return true;
}

Parsed parse_line(std::string_view s) {
    Parsed r;
    if (s.rfind("--------- ", 0) == 0) {
        r.format = Parsed::kMarker;
        return r;
    }
    size_t p = 0;
    // Date: MM-DD or YYYY-MM-DD, then HH:MM:SS.mmm.
    if (s.size() > 18 && is_digit(s[0]) && is_digit(s[1])) {
        size_t q = 0;
        // The first group must be two digits (a month) or four (a year). The early returns of r
        // here still carry kNone, since the format is set only on success.
        if (!digits(s, q) || q >= s.size() || s[q] != '-' || !(q == 2 || q == 4)) return r;
        ++q;
        if (!digits(s, q) || q >= s.size()) return r;
        // A second dash means the date began with a year, so one more group follows: "2024-05-06"
        // takes this branch and "05-06" does not.
        if (s[q] == '-') {
            ++q;
            if (!digits(s, q)) return r;
        }
        if (q >= s.size() || s[q] != ' ') return r;
        skip_blanks(s, q);
        size_t t0 = q;
        while (q < s.size() && (is_digit(s[q]) || s[q] == ':' || s[q] == '.')) ++q;
        if (q == t0 || q >= s.size() || s[q] != ' ') return r;
        // Holds date and time together, from the start of the line to the end of the clock digits.
        r.time = s.substr(0, q);
        skip_blanks(s, q);
        // What follows the time tells the two timed forms apart: a digit starts the PID of
        // threadtime, anything else must be the priority letter of the "P/TAG" form. A failure
        // returns a fresh Parsed because r may already be partly filled.
        if (q < s.size() && !is_digit(s[q])) return parse_brief(s, q, r, true) ? r : Parsed{};
        // threadtime: PID TID P TAG: msg
        if (!digits(s, q)) return Parsed{};
        skip_blanks(s, q);
        if (!digits(s, q)) return Parsed{};
        skip_blanks(s, q);
        if (q + 2 > s.size() || !is_priority(s[q]) || s[q + 1] != ' ') return Parsed{};
        q += 2;
        // The tag ends at the first ": ", so later colons stay in the message. Padding between tag
        // and colon is removed below.
        size_t colon = s.find(": ", q);
        if (colon == std::string_view::npos) {
            if (s.back() != ':') return Parsed{};
            colon = s.size() - 1;
            r.msg = std::string_view();
        } else {
            r.msg = s.substr(colon + 2);
        }
        r.tag = rstrip(s.substr(q, colon - q));
        r.format = Parsed::kThreadtime;
        return r;
    }
    return parse_brief(s, p, r, false) ? r : Parsed{};
}

// Matches `msg` against `pat` ("%d" a signed number, ' ' any run of blanks, else literal),
// storing the numbers in order; trailing blanks of the message are ignored.
bool match(std::string_view msg, const char* pat, int64_t* v, int nv) {
    size_t p = 0;
    int k = 0;
    for (const char* c = pat; *c != '\0';) {
        // A run of blanks in the pattern matches any number of blanks in the message, including
        // none, so "Idx %d" accepts "Idx   12" as well as "Idx12".
        if (*c == ' ') {
            while (*c == ' ') ++c;
            skip_blanks(msg, p);
            continue;
        }
        if (c[0] == '%' && c[1] == 'd') {
            c += 2;
            skip_blanks(msg, p);
            bool neg = p < msg.size() && msg[p] == '-';
            if (neg) ++p;
            size_t b = p;
            // At most 12 digits are read, which int64_t holds without overflow. A 13th digit still
            // standing there makes the match fail instead of splitting the number in two.
            int64_t x = 0;
            while (p < msg.size() && is_digit(msg[p]) && p - b < 12) x = x * 10 + (msg[p++] - '0');
            if (p == b || (p < msg.size() && is_digit(msg[p])) || k >= nv) return false;
            v[k++] = neg ? -x : x;
            continue;
        }
        if (p >= msg.size() || msg[p] != *c) return false;
        ++p, ++c;
    }
    skip_blanks(msg, p);
    // The whole message must be used up and exactly nv numbers stored, so on success every
    // v[0..nv-1] is set. On failure v may be partly overwritten.
    return p == msg.size() && k == nv;
}

// Both conversions keep the low 32 bits, so a value reads the same whether it was printed signed
// or unsigned: s32 of 4294967295 is -1, and u32 of -1 is 4294967295.
int32_t s32(int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x))); }
uint32_t u32(int64_t x) { return static_cast<uint32_t>(static_cast<uint64_t>(x)); }

constexpr std::string_view kAeTag = "VYRSyncAeCore", kAwbTag = "VYRSyncAwbCore";

// All four tags count as library lines, but line() passes only the two core tags on to frame_line.
bool library_tag(std::string_view t) { return t == kAeTag || t == kAwbTag || t == "AppSyncAe" || t == "AppSyncAwb"; }

}  // namespace

// Closes the session in progress before adding the new one, because flush_session writes its
// frames to the last entry of out_.sessions. The init flags start false; the caller sets the one
// for the half whose init line it has just read.
void DeviceLogReader::new_session(bool initialised, std::string_view time) {
    flush_session();
    LogSession s;
    s.first_line = out_.stats.lines;
    s.initialised = initialised;
    s.start_time = std::string(time);
    out_.sessions.push_back(s);
    ae_init_ = awb_init_ = false;
    open_ = true;
}

// Joins the halves by position: the k-th AE frame and the k-th AWB frame become frame k. The
// longer half sets the count, so 3 AE and 2 AWB frames give 3 frames, the last with default AWB
// data. Does nothing when no session is open.
void DeviceLogReader::flush_session() {
    if (!open_) return;
    const int session = static_cast<int>(out_.sessions.size()) - 1;
    const size_t n = std::max(ae_.size(), awb_.size());
    for (size_t k = 0; k < n; ++k) {
        LogFrame f = k < ae_.size() ? ae_[k] : LogFrame{};
        if (k < awb_.size()) {
            f.awb = awb_[k].awb;
            // The joined frame takes the line and time of whichever half was logged first, or
            // those of the AWB half when there is no AE frame k.
            if (k >= ae_.size() || (awb_[k].line != 0 && awb_[k].line < f.line)) {
                f.line = awb_[k].line;
                f.time = awb_[k].time;
            }
        }
        f.session = session;
        f.frame = static_cast<int>(k);
        out_.frames.push_back(std::move(f));
    }
    out_.sessions.back().frames = static_cast<int>(n);
    ae_.clear();
    awb_.clear();
    open_ = false;
}

void DeviceLogReader::frame_line(std::string_view tag, std::string_view msg, std::string_view time) {
    int64_t v[12];
    const size_t line = out_.stats.lines;
    auto bad = [&]() {
        ++out_.stats.unparsable;
        if (out_.stats.unparsable_examples.size() < kExamples)
            out_.stats.unparsable_examples.emplace_back(line, std::string(msg.substr(0, 200)));
    };
    // Appends an empty frame to one half. A log that begins after the library's init still gets a
    // session, marked as not initialised. The returned reference holds only until the next
    // push_back on that vector.
    auto start = [&](std::vector<LogFrame>& half) -> LogFrame& {
        if (!open_) new_session(false, time);
        LogFrame f;
        f.line = line;
        f.time = std::string(time);
        half.push_back(std::move(f));
        return half.back();
    };
    if (tag == kAeTag) {
        if (msg.rfind("[VyrAECoreInit] Enter VyrAECoreInit", 0) == 0) {
            // An init line joins the open session only if that session has seen just the other
            // half's init and no frames yet. AE init followed by AWB init is thus one session,
            // while a second AE init or an init after frames starts another.
            if (!open_ || ae_init_ || !ae_.empty() || !awb_.empty()) new_session(true, time);
            out_.sessions.back().initialised = true;
            ae_init_ = true;
            return;
        }
        // Other messages of the AE core are ignored without counting as unparsable; only a line
        // with this prefix that fails the full pattern does.
        if (msg.rfind("[VyrAECoreMain] ae_out[", 0) != 0) return;
        // The range check on v[0] matters because it indexes the per-camera array below.
        if (!match(msg,
                   "[VyrAECoreMain] ae_out[%d] Bv %d CWV %d SyncG %d Idx %d Exp %d Afe %d Isp %d FOff %d FG %d ISO %d",
                   v, 11) ||
            (v[0] != 0 && v[0] != 1))
            return bad();
        const int c = static_cast<int>(v[0]);
        // A new frame starts when this camera already has its line, or when camera 0 follows
        // camera 1. The order 0, 1, 0 gives one full frame and the start of a second; 1, 0 gives
        // two frames. The emptiness test must come before back().
        LogFrame* f = (!open_ || ae_.empty() || ae_.back().ae[c].present || (c == 0 && ae_.back().ae[1].present))
                          ? &start(ae_)
                          : &ae_.back();
        LogAeCam& a = f->ae[c];
        a.present = true;
        a.bv = s32(v[1]), a.cw_value = u32(v[2]), a.sync_gain = u32(v[3]), a.pline_idx = s32(v[4]);
        a.exp_us = u32(v[5]), a.afe = u32(v[6]), a.isp = u32(v[7]);
        a.flare_offset = s32(v[8]), a.flare_gain = s32(v[9]), a.iso = u32(v[10]);
        ++out_.stats.frame_lines;
        return;
    }
    // AWB core.
    if (msg.rfind("[VyrAwbCoreInit] Enter VyrAwbCoreInit", 0) == 0) {
        if (!open_ || awb_init_ || !ae_.empty() || !awb_.empty()) new_session(true, time);
        out_.sessions.back().initialised = true;
        awb_init_ = true;
        return;
    }
    // Returns the current AWB frame unless it already holds a line of the kind named by flag, in
    // which case a new frame starts. A repeated line therefore does not overwrite earlier values
    // even if the Master line between them was lost.
    auto cur = [&](bool LogAwb::*flag) -> LogAwb& {
        if (!open_ || awb_.empty() || awb_.back().awb.*flag) return start(awb_).awb;
        return awb_.back().awb;
    };
    if (msg.rfind("[VyrAwbCoreMain] Master Gain:", 0) == 0) {
        if (!match(msg, "[VyrAwbCoreMain] Master Gain: %d %d %d CCT %d", v, 4)) return bad();
        // The Master line opens a frame unconditionally; the lines after it are gathered into that
        // frame through cur.
        LogAwb& a = start(awb_).awb;
        a.master = true;
        for (int k = 0; k < 3; ++k) a.master_gain[k] = s32(v[k]);
        a.master_cct = s32(v[3]);
    } else if (msg.rfind("[VyrAwbCoreMain] Slave  Gain:", 0) == 0 ||
               msg.rfind("[VyrAwbCoreMain] Slave Gain:", 0) == 0) {
        if (!match(msg, "[VyrAwbCoreMain] Slave Gain: %d %d %d CCT %d", v, 4)) return bad();
        LogAwb& a = cur(&LogAwb::slave);
        a.slave = true;
        for (int k = 0; k < 3; ++k) a.slave_in_gain[k] = s32(v[k]);
        a.slave_cct = s32(v[3]);
    } else if (msg.rfind("[Method ", 0) == 0) {
        if (!match(msg, "[Method %d]: IsFreeRun %d without smooth Result Gain %d %d %d", v, 5)) return bad();
        LogAwb& a = cur(&LogAwb::method_line);
        a.method_line = true;
        a.method = s32(v[0]), a.free_run = s32(v[1]);
        for (int k = 0; k < 3; ++k) a.unsmoothed[k] = s32(v[2 + k]);
    } else if (msg.rfind("After smooth Result Gain", 0) == 0) {
        if (!match(msg, "After smooth Result Gain %d %d %d", v, 3)) return bad();
        LogAwb& a = cur(&LogAwb::smoothed_line);
        a.smoothed_line = true;
        for (int k = 0; k < 3; ++k) a.smoothed[k] = s32(v[k]);
    } else if (msg.rfind("[VyrAwbCoreMain] Do Smooth ", 0) == 0) {
        if (!match(msg, "[VyrAwbCoreMain] Do Smooth %d result output Gain: %d %d %d", v, 4)) return bad();
        LogAwb& a = cur(&LogAwb::output);
        a.output = true;
        a.smooth_on = s32(v[0]);
        for (int k = 0; k < 3; ++k) a.slave_gain[k] = s32(v[1 + k]);
    } else {
        // Returns early so that unrelated AWB messages are not counted as frame lines.
        return;
    }
    ++out_.stats.frame_lines;
}

void DeviceLogReader::line(std::string_view text) {
    // Counted before any test, blank lines included, so the line numbers stored in frames,
    // sessions and examples are 1-based positions in the log.
    ++out_.stats.lines;
    text = rstrip(text);
    if (text.empty()) return;
    Parsed p = parse_line(text);
    switch (p.format) {
        case Parsed::kNone:
            ++out_.stats.unparsable;
            if (out_.stats.unparsable_examples.size() < kExamples)
                out_.stats.unparsable_examples.emplace_back(out_.stats.lines, std::string(text.substr(0, 200)));
            return;
        case Parsed::kMarker: ++out_.stats.foreign_lines; return;
        case Parsed::kThreadtime: ++out_.stats.threadtime; break;
        case Parsed::kTime: ++out_.stats.time; break;
        case Parsed::kBrief: ++out_.stats.brief; break;
        case Parsed::kHost: ++out_.stats.host; break;
    }
    if (!library_tag(p.tag)) {
        ++out_.stats.foreign_lines;
        return;
    }
    ++out_.stats.library_lines;
    if (p.tag == kAeTag || p.tag == kAwbTag) frame_line(p.tag, p.msg, p.time);
}

// The last session has no following init line to close it, so it is flushed here before the result
// is moved out. Resetting out_ lets the reader begin again from empty.
LogRead DeviceLogReader::finish() {
    flush_session();
    LogRead r = std::move(out_);
    out_ = LogRead{};
    return r;
}

// Counts the dropped line too, which keeps the numbers of later lines in step with the log.
void DeviceLogReader::overlong_line() {
    ++out_.stats.lines;
    ++out_.stats.unparsable;
    if (out_.stats.unparsable_examples.size() < kExamples)
        out_.stats.unparsable_examples.emplace_back(out_.stats.lines, "(a line of more than " +
                                                                          std::to_string(kMaxLogLine) +
                                                                          " bytes, skipped)");
}

// Reads in blocks and assembles lines itself, so one endless line cannot grow the buffer beyond
// kMaxLogLine. On a read error out is left untouched.
bool read_device_log(std::istream& in, LogRead& out, std::string& err) {
    DeviceLogReader reader;
    std::string line;
    line.reserve(kMaxLogLine);
    bool overlong = false;  // the current line passed kMaxLogLine: its bytes are dropped up to its end
    std::vector<char> buf(64 * 1024);
    for (;;) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        // The last block is usually short and sets the stream's fail state, yet its bytes are
        // valid; gcount tells how many there are, and the loop ends only when a read brings none.
        const size_t got = static_cast<size_t>(in.gcount());
        if (got == 0) break;
        const char* p = buf.data();
        const char* end = p + got;
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            const char* stop = nl != nullptr ? nl : end;
            if (!overlong) {
                const size_t n = static_cast<size_t>(stop - p);
                // Tested before appending, with the part kept from earlier blocks included. Once
                // the limit is passed, the remaining pieces are skipped until the newline, and the
                // line is reported once.
                if (line.size() + n > kMaxLogLine) {
                    overlong = true;
                    line.clear();
                } else {
                    line.append(p, n);
                }
            }
            // No newline in the rest of the block: the piece stays in line and the next block
            // continues it, so "ab" at the end of one block and "c\n" at the start of the next
            // give "abc".
            if (nl == nullptr) break;
            if (overlong) reader.overlong_line();
            else
                reader.line(line);
            line.clear();
            overlong = false;
            p = nl + 1;
        }
    }
    // Handles a last line that has no newline at its end.
    if (overlong) reader.overlong_line();
    else if (!line.empty())
        reader.line(line);
    // Only bad() means failure here, since reaching the end of the input also sets eof and fail.
    if (in.bad()) {
        err = "read error";
        return false;
    }
    out = reader.finish();
    return true;
}

}  // namespace vyr3a_tools
