// The report directory's index.html: one self-contained page (styles inline, no script, no
// server, nothing fetched) that shows the report's tables, its chart and its pictures by
// relative links into the same directory, so it opens straight from the file system.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vyr3a_tools {

struct HtmlTable {
    std::string caption;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

// A box drawn over a picture: a part of it in the picture's own pixels, with a label.
struct HtmlMark {
    int x = 0, y = 0, w = 0, h = 0;
    std::string label;
    bool fail = false;  // drawn red, else amber
};

struct HtmlPicture {
    std::string src;  // relative to the report directory
    std::string caption;
    int width = 0;                      // shown width in CSS pixels, 0 for the picture's own
    int own_width = 0, own_height = 0;  // the picture's size, needed for marks
    std::vector<HtmlMark> marks;
};

struct HtmlPage {
    std::string title;
    std::vector<std::string> paragraphs;  // plain text, escaped when written
    std::vector<HtmlTable> tables;
    std::string chart;  // relative path of the chart, empty for none
    std::string pictures_heading;
    std::vector<std::string> pictures_notes;
    std::vector<HtmlPicture> pictures;
    std::vector<std::pair<std::string, std::string>> files;  // name, what it holds
};

std::string html_page(const HtmlPage& page);
std::string html_escape(const std::string& s);

}  // namespace vyr3a_tools
