// Text from outside the tools (file names, scene names, log lines) made safe for the formats
// it goes into: invalid UTF-8 replaced by U+FFFD, XML's special characters and the control
// characters XML does not allow replaced for HTML and SVG, and JSON written with the same
// replacement, so that no input makes a report invalid or a tool fail.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vyr3a_tools {

// `s` with every byte that does not begin or continue a well-formed UTF-8 character (a cut
// character, a Latin-1 byte, an overlong form, a surrogate) replaced by U+FFFD.
std::string valid_utf8(std::string_view s);

// `s` as XML or HTML text or attribute value: valid UTF-8, & < > " as references, and the
// control characters other than tab, line feed and carriage return replaced by U+FFFD.
std::string xml_escape(std::string_view s);

// True when `s` holds a control character (below 0x20, or 0x7F).
bool has_control_character(std::string_view s);

// JSON text of `j` (indented by `indent`, or on one line for -1) with invalid UTF-8 in its
// strings replaced by U+FFFD instead of failing.
std::string json_text(const nlohmann::ordered_json& j, int indent = 2);

}  // namespace vyr3a_tools
