// vyr3a-dbg: decodes an AE (280-byte) or AWB (2736-byte) debug-information record, from a
// file or standard input, into named fields, after checking its size and every tag; with
// --fields, prints the entry tables it decodes with.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "lib/debug_fields.h"

using namespace vyr3a_tools;

int main(int argc, char** argv) {
    std::string path = "-";
    bool json = false;
    std::string kind = "auto";
    CLI::App app{"vyr3a-dbg: decodes a libvyr3a debug-information record (AE 280 bytes, AWB 2736 bytes)."};
    app.add_option("record", path, "record file, or - for standard input")->capture_default_str();
    app.add_flag("--json", json, "print JSON instead of text");
    app.add_option("--type", kind, "expected record: auto, ae or awb")
        ->check(CLI::IsMember({"auto", "ae", "awb"}))
        ->capture_default_str();
    bool fields = false;
    app.add_flag("--fields", fields,
                 "print the entry table (entry, tag, field, meaning) of the --type record, or of both, and exit");
    CLI11_PARSE(app, argc, argv);
    if (fields) {
        if (kind != "awb") std::cout << debug_fields_table(DebugKind::Ae);
        if (kind == "auto") std::cout << "\n";
        if (kind != "ae") std::cout << debug_fields_table(DebugKind::Awb);
        return 0;
    }

    std::vector<uint8_t> bytes;
    std::string name = path == "-" ? "standard input" : path;
    if (path == "-") {
        std::cin >> std::noskipws;
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream f(path, std::ios::binary);
        if (!f) {
            std::cerr << "vyr3a-dbg: cannot open " << path << "\n";
            return 1;
        }
        bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    DecodedRecord rec;
    std::string err;
    if (!decode_debug_record(bytes, rec, err)) {
        std::cerr << "vyr3a-dbg: " << name << ": " << err << "\n";
        return 1;
    }
    const char* got = rec.kind == DebugKind::Ae ? "ae" : "awb";
    if (kind != "auto" && kind != got) {
        std::cerr << "vyr3a-dbg: " << name << ": expected an " << kind << " record, found an " << got << " record\n";
        return 1;
    }
    if (json) {
        std::cout << debug_json(rec).dump(2) << "\n";
    } else {
        std::cout << debug_text(rec);
    }
    return 0;
}
