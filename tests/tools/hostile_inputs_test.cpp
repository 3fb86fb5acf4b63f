// The tools under hostile input, one table: links planted where the tools write, damaged and
// oversized captures, logs and pictures that never end or are not what their name says, names
// with markup, line breaks and bytes that are not UTF-8, and properties or dump directories
// that would forge lines. Each case gives the exit status and a message the user sees, runs
// under a memory limit (1 GB of address space), and is checked for the one thing that matters
// most: nothing outside its output directory changed, and nothing half-written was left in it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lib/capture.h"
#include "tool_run.h"

using namespace vyr3a_tool_tests;
namespace fs = std::filesystem;

namespace {

// The build passes the picture directory in as a macro; the cases that need a valid picture under
// a hostile name copy chelsea.png out of it.
const std::string kPictures = VYR3A_TEST_PICTURES;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers through these macros. A sanitized program reserves far more address
// space than it uses, so the memory limit of the main loop would stop it at startup; this flag
// switches that limit off.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// Clang answers through __has_feature instead. The query sits in a nested #if because a
// preprocessor without __has_feature could not parse the call, even behind a defined() test on the
// same line.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Every entry under `root` but those under `skip`: its kind and its bytes or link target.
std::map<std::string, std::string> snapshot(const std::string& root, const std::string& skip) {
    std::map<std::string, std::string> m;
    // The iterator does not descend into directory links by default, so a link is recorded once,
    // as a link, and what it points to appears only under its own path.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string p = it->path().string();
        // The added slash keeps the prefix test to real children: with skip "case3/out",
        // "case3/out/a" is left out but "case3/outer" is still recorded.
        if (p == skip || p.rfind(skip + "/", 0) == 0) {
            // Without this the walk would still go through the whole output tree only to drop each
            // entry. A link at `skip` needs no such call, since it is not entered anyway;
            // is_directory() alone would follow it and say yes.
            if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
            continue;
        }
        // symlink_status looks at the entry itself; status() would report the target's kind and
        // hide that a link had been planted or replaced.
        const fs::file_status st = it->symlink_status();
        // The value begins with the kind, so a link turned into a file with the same text still
        // differs. Files above 1 MiB are compared by size and modification time, which keeps the 2
        // GB sparse inputs out of memory, and FIFOs become "other" because opening one could
        // block.
        if (fs::is_symlink(st)) m[p] = "link " + fs::read_symlink(it->path()).string();
        else if (fs::is_regular_file(st) && fs::file_size(p) > (1u << 20))
            m[p] = "large file " + std::to_string(fs::file_size(p)) + " " +
                   std::to_string(fs::last_write_time(p).time_since_epoch().count());
        else if (fs::is_regular_file(st))
            m[p] = "file " + slurp(p);
        else
            m[p] = fs::is_directory(st) ? "dir" : "other";
    }
    return m;
}

// The names of temporaries the tools write through (output_file.h) left anywhere under root.
std::vector<std::string> leftovers(const std::string& root) {
    std::vector<std::string> v;
    // The directory iterator throws on a missing root, so an absent directory is answered as
    // having no leftovers.
    if (!fs::exists(root)) return v;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (it->path().filename().string().rfind(".vyr3a-", 0) == 0) v.push_back(it->path().string());
    return v;
}

// Reads in the byte order of the host and copies with memcpy because `at` need not be aligned. The
// caller makes sure that four bytes exist at that offset.
uint32_t u32_at(const std::string& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Appends in host byte order, the counterpart of u32_at, so a forged chunk header has the same
// layout as the ones chunk_of walks over.
void put_u32(std::string& b, uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }

// The bytes of the first chunk of `type` in the capture `cap`.
std::string chunk_of(const std::string& cap, uint32_t type) {
    // A chunk takes 12 + len bytes: type, length, payload and four closing bytes. With len 100 the
    // next chunk starts 112 bytes further on. The loop condition guarantees that type and length
    // can both be read; the lengths are taken as they stand, so the input must be an intact
    // capture.
    for (size_t at = vyr3a_tools::kCaptureHeaderSize; at + 8 <= cap.size();) {
        const uint32_t len = u32_at(cap, at + 4);
        if (u32_at(cap, at) == type) return cap.substr(at, 12 + len);
        at += 12 + len;
    }
    // An empty string means that no such chunk exists; the test asserts against it before building
    // inputs from the result.
    return "";
}

// The parser also rejects strings that are not valid UTF-8, so this covers the encoding of names
// and log text as well as the syntax.
bool valid_json(const std::string& text) { return nlohmann::json::accept(text); }

// Python exits with a non-zero status when the parse raises an exception. The path stands in
// single quotes in the shell command, so spaces and line breaks survive but a single quote in it
// would break the command.
bool well_formed_xml(const std::string& path) {
    return std::system(("/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' '" + path +
                        "' 2>/dev/null")
                           .c_str()) == 0;
}

// One row of the table. Both functions may be null. Whatever `setup` creates outside D/out belongs
// to the state that must stay unchanged, and `check` runs while the case's directory still exists.
struct Case {
    std::string name;
    // Makes the inputs and plants the traps in the case's directory D (its output is D/out).
    std::function<void(const std::string& d)> setup;
    std::string cmd;  // a shell command; $D is the case's directory, $NAME set by setup if needed
    int rc;
    std::string says;  // text on standard output or standard error
    std::function<void(const std::string& d, const Outcome& r)> check;
};

}  // namespace

TEST(HostileInputs, EachEndsAsStatedAndChangesNothingOutsideItsOutput) {
    // The path must be absolute because it becomes the target of planted links: a relative target
    // is resolved from the link's own directory and would miss the victim file.
    const std::string top = fs::absolute(scratch("hostile")).string();
    // A capture and a log of a real run, the inputs of the capture and log cases.
    const std::string cap = top + "/ok.cap", log = top + "/ok.log";
    // Eight frames give the indices 0 to 7, which is why the case with empty blobs can look for
    // "frame 7" as proof that the replay reached the end.
    ASSERT_EQ(run(kSim + " -q --no-progress -n 8 --log " + log + " -o " + top + "/ok --record " + cap).rc, 0);
    const std::string capture = slurp(cap);
    const std::string header = capture.substr(0, vyr3a_tools::kCaptureHeaderSize);
    const std::string props = chunk_of(capture, vyr3a_tools::kChunkProps);
    const std::string ae_init = chunk_of(capture, vyr3a_tools::kChunkAeInit);
    // Without these chunks the forged captures would be refused for a different reason than the
    // one their cases name.
    ASSERT_FALSE(props.empty());
    ASSERT_FALSE(ae_init.empty());
    const std::string sim = kSim + " -q --no-progress -n 30 ";
    const std::string victim = "precious, outside every output\n";
    // Creating the parent first means that D/out or D/out/views already exists when the tool
    // starts, so the tool meets a directory that holds links.
    auto plant = [](const std::string& target, const std::string& at) {
        fs::create_directories(fs::path(at).parent_path());
        fs::create_symlink(target, at);
    };
    // Its report, capture and dumps go beside D/out and are made before the snapshot, so the dumps
    // of the recording cannot be mistaken for dumps of the replay.
    auto record_dumps = [&](const std::string& d) {
        ASSERT_EQ(run(kSim + " -q --no-progress -n 3 --log /dev/null --prop debug.sync2a.dumpstat=1 --dump-dir " + d +
                      "/rec-dumps -o " + d + "/rec --record " + d + "/dumps.cap")
                      .rc,
                  0);
    };

    // Links follow one rule in these rows: a link at a file's name is no obstacle and the run ends
    // with 0, while a link at a directory's name is refused with status 1. In both, the target
    // must stay as it was.
    const Case cases[] = {
        {"links planted at every report file, a view and the log",
         [&](const std::string& d) {
             for (const char* f :
                  {"summary.json", "frames.csv", "index.html", "chart.svg", "views/step_1.png", "sync.log"})
                 plant(d + "/victim", d + "/out/" + f);
         },
         sim + "-o $D/out", 0, "Report: ",
         [](const std::string& d, const Outcome&) {
             // symlink_status is needed here: a test that follows links would also pass if the
             // link were still in place, since the victim is a regular file too.
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d + "/out/summary.json")));
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d + "/out/views/step_1.png")));
         }},
        {"the output directory is a link", [&](const std::string& d) { plant(d + "/elsewhere", d + "/out"); },
         sim + "-o $D/out", 1, "/out : is a symbolic link", nullptr},
        {"the views directory is a link", [&](const std::string& d) { plant(d + "/elsewhere", d + "/out/views"); },
         sim + "-o $D/out", 1, "/out/views : is a symbolic link", nullptr},
        {"a link planted at the capture", [&](const std::string& d) { plant(d + "/victim", d + "/out/run.cap"); },
         sim + "-o $D/out --log /dev/null --record $D/out/run.cap", 0, "Capture: ", nullptr},
        {"a capture cut short by a write error is not left", nullptr,
         "ulimit -f 40; " + sim + "-o $D/out --log /dev/null --record $D/out/run.cap", 1, "vyr3a-sim: --record ",
         [](const std::string& d, const Outcome&) { EXPECT_FALSE(fs::exists(d + "/out/run.cap")); }},
        {"links planted at --save-debug names",
         [&](const std::string& d) {
             plant(d + "/victim", d + "/out/frame_000000_ae.bin");
             plant(d + "/victim", d + "/out/frame_000001_awb.bin");
         },
         kReplay + " -q --save-debug $D/out " + cap, 0, "", nullptr},
        {"the --save-debug directory is a link", [&](const std::string& d) { plant(d + "/elsewhere", d + "/out"); },
         kReplay + " -q --save-debug $D/out " + cap, 1, "is a symbolic link", nullptr},
        {"a link planted at a log report file",
         [&](const std::string& d) { plant(d + "/victim", d + "/out/summary.json"); },
         kLog + " -q " + log + " -o $D/out", 0, "", nullptr},
        {"20,000 initialisation chunks",
         [&](const std::string& d) {
             std::string b = header + props;
             // Each copy is a complete, undamaged chunk, so it is the repetition that has to be
             // refused, at the second chunk and not after reading 20,000.
             for (int i = 0; i < 20000; ++i) b += ae_init;
             spit(d + "/many.cap", b);
         },
         kReplay + " $D/many.cap", 1, "a second AE init chunk", nullptr},
        {"a chunk that claims 4 GB",
         [&](const std::string& d) {
             // Only the type and the length 0xFFFFFFF0 (4,294,967,280 bytes) are written, with no
             // payload behind them. The expected message is about the length, so the claim has to
             // be refused before memory is set aside for it.
             std::string b = header + props;
             put_u32(b, vyr3a_tools::kChunkFrame);
             put_u32(b, 0xFFFFFFF0u);
             spit(d + "/huge.cap", b);
         },
         kReplay + " $D/huge.cap", 1, "larger than this chunk type's largest payload", nullptr},
        {"frames whose P-line, table and NVRAM blobs are empty (null pointers)",
         [&](const std::string& d) {
             using namespace vyr3a_tools;
             // Copying the good capture through the tools' own reader and writer keeps the chunk
             // framing valid, so the replay gets past the file format and meets the null pointers
             // themselves.
             CaptureReader r;
             CaptureWriter w;
             std::string e;
             ASSERT_TRUE(r.open(cap, e)) << e;
             ASSERT_TRUE(w.open(d + "/empty.cap", e)) << e;
             for (CaptureReader::Item it; (it = r.next(e)) != CaptureReader::Item::End;) {
                 // Error is not End, so a failed read enters the loop body and this assertion ends
                 // the setup.
                 ASSERT_NE(it, CaptureReader::Item::Error) << e;
                 if (it == CaptureReader::Item::Properties) {
                     ASSERT_TRUE(w.write_properties(r.properties(), e)) << e;
                 } else if (it == CaptureReader::Item::Init) {
                     ASSERT_TRUE(w.write_init(r.init().ae, *r.init().awb_record(), e)) << e;
                 } else {
                     // Frame by frame one of the three empty: the P-line, its table, the NVRAM.
                     CapturedFrame& f = r.frame();
                     // This copies the struct but not what it points to. The P-line structs are
                     // copied as well, so clearing a table pointer changes neither the reader's
                     // frame nor anything it owns.
                     SYNC_AE_INPUT_STRUCT in = f.ae_in;
                     SYNC_AE_PLINE_INFO_STRUCT pl[2] = {*in.main_ch.pPlineInfo, *in.sub_ch.pPlineInfo};
                     SYNC_AE_INPUT_INFO_STRUCT* ch[2] = {&in.main_ch, &in.sub_ch};
                     for (int c = 0; c < 2; ++c) {
                         // Over eight frames the rotation drops the P-line in 0, 3 and 6, its
                         // table in 1, 4 and 7, and the NVRAM in 2 and 5, for both cameras at
                         // once.
                         if (f.index % 3 == 0) ch[c]->pPlineInfo = nullptr;
                         if (f.index % 3 == 1) pl[c].pEvSetting = nullptr, ch[c]->pPlineInfo = &pl[c];
                         if (f.index % 3 == 2) ch[c]->pAeNvram = nullptr;
                     }
                     ASSERT_TRUE(w.write_frame(f.index, in, *f.awb_record(), nullptr, nullptr, e)) << e;
                 }
             }
             ASSERT_TRUE(w.close(e)) << e;
         },
         kReplay + " $D/empty.cap", 0, "frame 7", nullptr},
        {"a FIFO as the capture", [](const std::string& d) { ::mkfifo((d + "/fifo.cap").c_str(), 0600); },
         kReplay + " $D/fifo.cap", 1, "not a regular file", nullptr},
        {"/dev/zero as the log", nullptr, kLog + " /dev/zero -o $D/out", 1, "vyr3a-log: /dev/zero : a character device",
         nullptr},
        {"a 2 GB sparse file as the log",
         [](const std::string& d) { spit(d + "/sparse.log", ""), fs::resize_file(d + "/sparse.log", 2ull << 30); },
         kLog + " $D/sparse.log -o $D/out", 0,
         "1 lines, 0 of the library (0 per-frame lines used), 0 of other tags, 1 not", nullptr},
        {"a log read from a FIFO, with a cut UTF-8 character, Latin-1 and binary bytes",
         [&](const std::string& d) {
             std::string bad = slurp(log);
             // Two bad lines, hence "2 not understood". The first ends after two bytes of a
             // three-byte character; the second holds a Latin-1 byte, two bytes that never occur
             // in UTF-8 and a control character.
             bad += "garbage cut \xE2\x82\ncaf\xE9 \xFF\xFE\x01\n";
             // The text goes to a regular file first because opening a FIFO blocks until the other
             // end is open; the command feeds it with a background cat while the tool reads.
             spit(d + "/bad.log", bad);
             ::mkfifo((d + "/in.fifo").c_str(), 0600);
         },
         "cat $D/bad.log > $D/in.fifo & " + kLog + " $D/in.fifo -o $D/out", 0, "2 not understood",
         [](const std::string& d, const Outcome&) {
             const std::string j = slurp(d + "/out/summary.json");
             EXPECT_TRUE(valid_json(j)) << j;
             // The bytes EF BF BD are U+FFFD, the replacement character that must stand where the
             // cut character was.
             EXPECT_NE(j.find("garbage cut \xEF\xBF\xBD"), std::string::npos) << j;
             EXPECT_TRUE(well_formed_xml(d + "/out/chart.svg"));
         }},
        {"/dev/zero as the picture", nullptr, sim + "-o $D/out --scene-image /dev/zero", 1,
         "vyr3a-sim: --scene-image /dev/zero : not a regular file", nullptr},
        {"a 2 GB sparse file as the picture",
         [](const std::string& d) { spit(d + "/z.png", ""), fs::resize_file(d + "/z.png", 2ull << 30); },
         sim + "-o $D/out --scene-image $D/z.png", 1, "not a PNG or JPEG file", nullptr},
        {"a picture named with & < > and a line break",
         [&](const std::string& d) {
             // The name travels in an environment variable, since the shell does not parse the
             // expansion of "$NAME" again: markup and the line break reach the tool unchanged.
             const std::string name = d + "/Tom & <Jerry>\n.png";
             fs::copy_file(kPictures + "/chelsea.png", name);
             ::setenv("NAME", name.c_str(), 1);
         },
         sim + "-o $D/out --log /dev/null --scene-image \"$NAME\"", 0, "Report: ",
         [](const std::string& d, const Outcome&) {
             EXPECT_TRUE(well_formed_xml(d + "/out/chart.svg"));
             EXPECT_TRUE(valid_json(slurp(d + "/out/summary.json")));
             EXPECT_NE(slurp(d + "/out/index.html").find("Tom &amp; &lt;Jerry&gt;"), std::string::npos);
         }},
        {"a picture and an output directory whose names are not UTF-8",
         [&](const std::string& d) {
             // A lone E9 byte is "é" in Latin-1, but in UTF-8 it opens a three-byte sequence,
             // which the dot after it cannot continue.
             fs::copy_file(kPictures + "/chelsea.png", d + "/caf\xE9.png");
             ::setenv("NAME", (d + "/caf\xE9.png").c_str(), 1);
         },
         sim + "-o \"$D/out/r\xE9\" --scene-image \"$NAME\"", 0, "Report: ",
         [](const std::string& d, const Outcome&) {
             EXPECT_TRUE(valid_json(slurp(d + "/out/r\xE9/summary.json")));
             EXPECT_TRUE(well_formed_xml(d + "/out/r\xE9/chart.svg"));
         }},
        {"a property with a line break", nullptr,
         sim + "-o $D/out --prop 'debug.sync2a.enable=1\ndebug.sync2a.dumpstat=1'", 2,
         "vyr3a-sim: --prop debug.sync2a.enable=1", nullptr},
        {"a dump directory with a line break", nullptr,
         "VYR3A_DUMP_DIR=\"$D/out/x\nD/AppSyncAe: [SyncAeInit] Enter SyncAeInit\" " + sim +
             "-o $D/out --prop debug.sync2a.dumpstat=1",
         1, "a control character in the directory name", nullptr},
        {"a capture whose dump switches are on, replayed", record_dumps,
         "DEBUG_SYNC2A_ENABLE=1 VYR3A_DUMP_DIR=$D/out/dumps " + kReplay + " -q $D/dumps.cap", 0,
         "vyr3a-replay: capture property debug.sync2a.dumpstat=1 : warning: not applied",
         [](const std::string& d, const Outcome& r) {
             // The capture asks for dumps and the environment names a directory, yet without
             // --dumps a replay must only warn and create nothing.
             EXPECT_FALSE(fs::exists(d + "/out/dumps"));
             EXPECT_NE(r.err.find("vyr3a-replay: DEBUG_SYNC2A_ENABLE=1 : warning: not applied"), std::string::npos);
         }},
        {"the same with --dumps", record_dumps, "VYR3A_DUMP_DIR=$D/out/dumps " + kReplay + " -q --dumps $D/dumps.cap",
         0, "vyr3a-replay: dumps on (--dumps): the capture's debug.sync2a.dumpstat=1, written to ",
         [](const std::string& d, const Outcome&) { EXPECT_TRUE(fs::exists(d + "/out/dumps/AAO_0_0.bmp")); }},
        {"a FIFO no one reads as VYR3A_LOG", [](const std::string& d) { ::mkfifo((d + "/fifo.log").c_str(), 0600); },
         "VYR3A_LOG=$D/fifo.log " + sim + "-o $D/out", 0,
         "which could not be written: its lines went to standard error", nullptr},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string d = top + "/case" + std::to_string(i);
        // Every case gets the victim file and the directory with a kept file, whether it plants
        // links or not, so a stray write through any path has something to change.
        fs::create_directories(d + "/elsewhere");
        spit(d + "/victim", victim);
        spit(d + "/elsewhere/kept", victim);
        ::unsetenv("NAME");
        if (c.setup) c.setup(d);
        // Taken after setup and over the whole of `top`, so it also covers the shared capture, log
        // and report that later cases still read.
        const auto before = snapshot(top, d + "/out");
        ::setenv("D", d.c_str(), 1);
        // `ulimit -v` counts in KiB, so 1000000 is about 1 GB. The parentheses around the command
        // below make a subshell that holds the limit.
        const std::string limit = kSanitized ? "" : "ulimit -v 1000000; ";
        const Outcome r = run("(" + limit + c.cmd + ")");
        EXPECT_EQ(r.rc, c.rc) << r.err;
        EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
        EXPECT_EQ(snapshot(top, d + "/out"), before);
        // The snapshot leaves out D/out, so this walk over the whole case directory is what finds
        // temporaries in the output.
        EXPECT_EQ(leftovers(d), std::vector<std::string>{});
        if (c.check) c.check(d, r);
        // Removing the directory keeps the next snapshot small and frees the large inputs.
        fs::remove_all(d);
    }
    ::unsetenv("D");
    ::unsetenv("NAME");
    fs::remove_all(top);
}
