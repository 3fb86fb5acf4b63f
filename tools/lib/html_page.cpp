// index.html writer.
#include "html_page.h"

#include <cstdio>
#include <sstream>

#include "text_escape.h"

namespace vyr3a_tools {

// Builds the whole HTML text of a report page in memory, from the head down to the closing tags,
// and returns it as one string. Page text passes through html_escape, which hands it to
// xml_escape, while link and image targets pass through href, whose output has no character that
// needs escaping in an attribute. Table cells are aligned by what numeric finds in them. Sections
// without data are left out, and no state is kept between calls.
std::string html_escape(const std::string& s) { return xml_escape(s); }

namespace {

// A relative link: each path segment percent-encoded where it is not a plain character.
std::string href(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string o;
    // The bytes are read as unsigned because a negative char would shift to a negative index into
    // kHex. A space becomes %20, and the two UTF-8 bytes C3 A9 become %C3%A9.
    for (unsigned char c : path) {
        // The slash stays plain so that directories still separate. The percent sign is not plain,
        // so a name that already holds "%20" comes out as "%2520" and still leads to that very
        // name.
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '/' || c == '~';
        if (plain) o += static_cast<char>(c);
        else
            o += '%', o += kHex[c >> 4], o += kHex[c & 15];
    }
    return o;
}

// Numbers are set flush right, text flush left.
bool numeric(const std::string& s) {
    // An empty cell counts as a number, so a missing value gets the plain td and no text class.
    if (s.empty()) return true;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    bool digit = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') digit = true;
        else if (s[i] != '.' && s[i] != ',')
            return false;
    }
    // At least one digit is required: "-12.5" and "1,024" are numbers, while a lone "-" used as a
    // placeholder is text.
    return digit;
}

}  // namespace

std::string html_page(const HtmlPage& p) {
    std::ostringstream o;
    // The policy refuses scripts and outside resources, and 'unsafe-inline' is what lets the style
    // block and the style attributes of the marks work. In the styles, display:block on a marked
    // image removes the gap below it, so the span is exactly as high as the picture and
    // percentages measured on it hold.
    o << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src 'self' file:; "
         "style-src 'unsafe-inline'\">\n"
      << "<title>" << html_escape(p.title) << "</title>\n"
      << "<style>\n"
         "body{font-family:sans-serif;margin:24px;color:#222;max-width:1200px}\n"
         "h1{font-size:22px}h2{font-size:17px;margin-top:28px}\n"
         "table{border-collapse:collapse;margin:8px 0 16px}caption{text-align:left;font-weight:bold;padding:4px 0}\n"
         "td,th{border:1px solid #bbb;padding:3px 8px;text-align:right}th{background:#f0f0f0}\n"
         "td:first-child,th:first-child,td.text{text-align:left}\n"
         "figure{display:inline-block;margin:0 16px 16px 0;vertical-align:top}\n"
         "figcaption{font-size:13px;max-width:660px}img{border:1px solid #ccc}\n"
         ".files td{text-align:left}\n"
         ".marked{position:relative;display:inline-block}.marked img{display:block}\n"
         ".mark{position:absolute;box-sizing:border-box;border:2px solid}\n"
         "</style>\n</head>\n<body>\n";
    o << "<h1>" << html_escape(p.title) << "</h1>\n";
    for (const std::string& s : p.paragraphs) o << "<p>" << html_escape(s) << "</p>\n";
    for (const HtmlTable& t : p.tables) {
        o << "<table>\n";
        if (!t.caption.empty()) o << "<caption>" << html_escape(t.caption) << "</caption>\n";
        if (!t.header.empty()) {
            o << "<tr>";
            for (const std::string& h : t.header) o << "<th>" << html_escape(h) << "</th>";
            o << "</tr>\n";
        }
        for (const auto& r : t.rows) {
            o << "<tr>";
            for (const std::string& c : r)
                o << (numeric(c) ? "<td>" : "<td class=\"text\">") << html_escape(c) << "</td>";
            o << "</tr>\n";
        }
        o << "</table>\n";
    }
    if (!p.chart.empty())
        o << "<h2>Chart</h2>\n<p><img id=\"chart\" src=\"" << href(p.chart) << "\" alt=\"chart\"></p>\n";
    // A heading alone opens this section, even with no pictures; pictures without a heading get
    // "Pictures".
    if (!p.pictures.empty() || !p.pictures_heading.empty()) {
        o << "<h2>" << html_escape(p.pictures_heading.empty() ? "Pictures" : p.pictures_heading) << "</h2>\n";
        for (const std::string& s : p.pictures_notes) o << "<p>" << html_escape(s) << "</p>\n";
        for (const HtmlPicture& pic : p.pictures) {
            // The own size is the divisor for the mark positions, so without it the picture is
            // shown with no boxes.
            const bool marked = !pic.marks.empty() && pic.own_width > 0 && pic.own_height > 0;
            o << "<figure><a href=\"" << href(pic.src) << "\">";
            if (marked) o << "<span class=\"marked\">";
            o << "<img src=\"" << href(pic.src) << "\" alt=\"" << html_escape(pic.src) << "\"";
            if (pic.width > 0) o << " width=\"" << pic.width << "\"";
            o << ">";
            if (marked) {
                for (const HtmlMark& m : pic.marks) {
                    char b[200];
                    // Positions are percentages of the picture's own size, so the boxes stay in
                    // place at whatever width it is shown: x = 160 in a picture 640 wide gives
                    // left:25.000%. The 100.0 keeps the division out of integers.
                    std::snprintf(b, sizeof b, "left:%.3f%%;top:%.3f%%;width:%.3f%%;height:%.3f%%;border-color:%s",
                                  100.0 * m.x / pic.own_width, 100.0 * m.y / pic.own_height,
                                  100.0 * m.w / pic.own_width, 100.0 * m.h / pic.own_height,
                                  m.fail ? "#e00000" : "#f0a000");
                    o << "<span class=\"mark\" style=\"" << b << "\" title=\"" << html_escape(m.label) << "\"></span>";
                }
                o << "</span>";
            }
            // The inline limit overrides the stylesheet's 660px, so a long caption wraps at the
            // width of its picture.
            o << "</a><figcaption" << (pic.width > 0 ? " style=\"max-width:" + std::to_string(pic.width) + "px\"" : "")
              << ">" << html_escape(pic.caption) << "</figcaption></figure>\n";
        }
    }
    if (!p.files.empty()) {
        o << "<h2>Files</h2>\n<table class=\"files\">\n";
        for (const auto& f : p.files)
            o << "<tr><td><a href=\"" << href(f.first) << "\">" << html_escape(f.first) << "</a></td><td>"
              << html_escape(f.second) << "</td></tr>\n";
        o << "</table>\n";
    }
    o << "</body>\n</html>\n";
    return o.str();
}

}  // namespace vyr3a_tools
