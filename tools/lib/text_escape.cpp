// UTF-8 repair and escaping for the report formats.
#include "text_escape.h"

namespace vyr3a_tools {

namespace {

// Repairs and escapes text for reports. utf8_char measures one character or rejects the byte;
// valid_utf8 copies or replaces by its answer. xml_escape runs valid_utf8 first and then goes byte
// by byte, which works because the bytes of longer characters are 0x80 or above.
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 character at s[i] (RFC 3629), or 0.
size_t utf8_char(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // A0 here and 90 after F0 shut out overlong forms; 9F after ED shuts out surrogates, and
        // 8F after F4 code points above U+10FFFF.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

}  // namespace

std::string valid_utf8(std::string_view s) {
    std::string o;
    o.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t n = utf8_char(s, i);
        if (n == 0) {
            o += kReplacement;
            // Advancing one byte lets a good character right after a bad byte survive; the cut
            // pair E2 82 becomes two replacements.
            ++i;
        } else {
            o.append(s.data() + i, n);
            i += n;
        }
    }
    return o;
}

std::string xml_escape(std::string_view s) {
    const std::string t = valid_utf8(s);
    std::string o;
    o.reserve(t.size());
    for (char c : t) {
        switch (c) {
            case '<': o += "&lt;"; break;
            case '>': o += "&gt;"; break;
            case '&': o += "&amp;"; break;
            case '"': o += "&quot;"; break;
            case '\t':
            case '\n':
            case '\r': o += c; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) o += kReplacement;
                else
                    o += c;
        }
    }
    return o;
}

bool has_control_character(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

std::string json_text(const nlohmann::ordered_json& j, int indent) {
    // ensure_ascii is false, so valid UTF-8 stays readable; the replace handler keeps dump from
    // throwing on bad bytes.
    return j.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + (indent >= 0 ? "\n" : "");
}

}  // namespace vyr3a_tools
