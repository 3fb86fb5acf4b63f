// vyr3a-dbg: decodes an AE (280-byte) or AWB (2736-byte) debug-information record, from a
// file or standard input, into named fields, after checking its size and every tag; with
// --fields, prints the entry tables it decodes with.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <vector>

#include "lib/cli.h"
#include "lib/debug_fields.h"
#include "lib/output_paths.h"
#include "lib/text_escape.h"

using namespace vyr3a_tools;

namespace {

const std::string kTool = "vyr3a-dbg";
// Larger than any record; a longer input is refused without being read whole.
constexpr size_t kReadLimit = 1u << 20;

// Reads at most kReadLimit + 1 bytes; false with the reason on a read error.
bool read_all(std::FILE* f, std::vector<uint8_t>& bytes, std::string& why) {
    uint8_t buf[65536];
    // Exactly 1,048,576 bytes pass: sixteen full reads reach the limit, the loop goes round once
    // more, and the empty seventeenth read ends it. If that read is full as well, the vector holds
    // 1,114,112 bytes, the loop stops and the size test below refuses the input.
    while (bytes.size() <= kReadLimit) {
        size_t n = std::fread(buf, 1, sizeof buf, f);
        bytes.insert(bytes.end(), buf, buf + n);
        if (n < sizeof buf) break;
    }
    // A short count from fread means either end of input or an error, so the loop ends the same
    // way for both and ferror tells them apart. This comes before the size test, so a read error
    // is reported as such.
    if (std::ferror(f)) {
        why = "cannot read: " + errno_text(errno);
        return false;
    }
    if (bytes.size() > kReadLimit) {
        why = "more than " + std::to_string(kReadLimit) + " bytes, not a debug record";
        return false;
    }
    return true;
}

// Takes one record through reading, decoding and printing. The library's decoder sees the whole
// input at once, and nothing reaches standard output until the record has been decoded and its
// kind accepted.
int run(int argc, char** argv) {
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
    app.footer(std::string(exit_codes_help()) + "\nMemory: about 5 MB (a record is read up to 1 MiB).");
    int rc = kExitOk;
    if (!parse_command_line(app, argc, argv, kTool, rc)) return rc;
    // Handled before any input is opened, so the record argument plays no part. With auto both
    // tables are printed with a blank line between them; ae or awb prints its own table alone.
    if (fields) {
        if (kind != "awb") std::cout << debug_fields_table(DebugKind::Ae);
        if (kind == "auto") std::cout << "\n";
        if (kind != "ae") std::cout << debug_fields_table(DebugKind::Awb);
        return stdout_written(kTool) ? kExitOk : kExitFailure;
    }

    std::vector<uint8_t> bytes;
    std::string name = path == "-" ? "standard input" : path;
    std::string why;
    if (path == "-") {
        if (!read_all(stdin, bytes, why)) return fail_line(kTool, name, why), kExitFailure;
    } else {
        if (!(why = check_input_file(path, true)).empty()) return fail_line(kTool, path, why), kExitFailure;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) return fail_line(kTool, path, "cannot open: " + errno_text(errno)), kExitFailure;
        // The file is closed before the result is looked at, so both outcomes release it; `why`
        // already holds the text made from errno, which fclose could change.
        const bool ok = read_all(f, bytes, why);
        std::fclose(f);
        if (!ok) return fail_line(kTool, path, why), kExitFailure;
    }
    DecodedRecord rec;
    std::string err;
    if (!decode_debug_record(bytes, rec, err)) {
        std::cerr << "vyr3a-dbg: " << name << ": " << err << "\n";
        return kExitFailure;
    }
    const char* got = rec.kind == DebugKind::Ae ? "ae" : "awb";
    // --type does not steer the decoding: the kind is found from the bytes first and then
    // compared, so a valid AWB record given with --type ae is decoded and then refused.
    if (kind != "auto" && kind != got) {
        std::cerr << "vyr3a-dbg: " << name << ": expected an " << kind << " record, found an " << got << " record\n";
        return kExitFailure;
    }
    if (json) {
        std::cout << json_text(debug_json(rec));
    } else {
        std::cout << debug_text(rec);
    }
    return stdout_written(kTool) ? kExitOk : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) { return run_tool(kTool, run, argc, argv); }
