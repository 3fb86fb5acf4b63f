// Tests of vyr3a-log as a user meets it: the simulator's own library log, rewritten the way
// `adb logcat` prints it (threadtime and brief formats) with other processes' lines, logcat's
// markers and a few damaged lines among the library's, over two sessions (the library
// initialised twice). Every frame's fields must equal the simulator's outputs.txt.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "vyr3a/version.h"

namespace {

// The executables come from the build as macros and are placed unquoted in shell commands, so
// their paths must not contain spaces.
const std::string kSim = VYR3A_SIM_EXE;
const std::string kLog = VYR3A_LOG_EXE;

// A file that cannot be opened gives an empty string, so a missing report shows up as a failed
// parse or a wrong line count in the test.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The last newline does not add an empty line: "a\nb\n" gives two entries. The frame counts in the
// test rely on this.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// Returns the exit status of the shell, or -1 when it did not exit normally, a value that no
// expected status matches.
int sh(const std::string& cmd) {
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The process id keeps test processes that run in the same directory apart, and the removal clears
// what an earlier process with the same id may have left.
std::string scratch(const std::string& name) {
    std::string d = "log_scratch_" + std::to_string(::getpid()) + "_" + name;
    sh("rm -rf " + d + " && mkdir -p " + d);
    return d;
}

// "frame 3 ae main idx=.. exp=.. | sub ... | awb main=r,g,b cct=.. sub=r,g,b cct=.." as fields.
std::map<std::string, long long> output_fields(const std::string& line) {
    std::map<std::string, long long> f;
    // The current part and camera carry over from token to token: in "ae main idx=5 | sub idx=6"
    // they turn the two plain keys into ae_main_idx and ae_sub_idx.
    std::string cam = "main", part = "ae";
    std::istringstream in(line);
    for (std::string tok; in >> tok;) {
        if (tok == "|") continue;
        if (tok == "ae" || tok == "awb") {
            part = tok;
            continue;
        }
        if (tok == "main" || tok == "sub") {
            cam = tok;
            continue;
        }
        size_t eq = tok.find('=');
        // Words without "=", such as "frame" and its number, carry no field.
        if (eq == std::string::npos) continue;
        std::string key = tok.substr(0, eq), val = tok.substr(eq + 1);
        // In the AWB part the camera name is itself a key: "main=512,1024,700" fills awb_main_r,
        // _g and _b, and also selects the camera so that the following cct becomes awb_main_cct.
        if (part == "awb" && (key == "main" || key == "sub")) {
            cam = key;
            long long r = 0, g = 0, b = 0;
            std::sscanf(val.c_str(), "%lld,%lld,%lld", &r, &g, &b);
            f["awb_" + cam + "_r"] = r, f["awb_" + cam + "_g"] = g, f["awb_" + cam + "_b"] = b;
            continue;
        }
        // These keys hold two numbers and are split by position: "flare=3,512" for the main camera
        // gives ae_main_flare0 = 3 and ae_main_flare1 = 512.
        if (key == "nr" || key == "flare") {
            long long a = 0, b = 0;
            std::sscanf(val.c_str(), "%lld,%lld", &a, &b);
            f[part + "_" + cam + "_" + key + "0"] = a, f[part + "_" + cam + "_" + key + "1"] = b;
            continue;
        }
        // stoll throws on a value that does not start with a number, so an unexpected field fails
        // the test instead of being read as 0.
        f[part + "_" + cam + "_" + key] = std::stoll(val);
    }
    return f;
}

// Rewrites "D/TAG: message" as logcat prints it.
std::string threadtime(int n, const std::string& prio, const std::string& tag, const std::string& msg, int pid) {
    char b[64];
    int ms = n * 7;
    std::snprintf(b, sizeof b, "12-25 10:%02d:%02d.%03d %5d %5d %s ", (ms / 60000) % 60, (ms / 1000) % 60, ms % 1000,
                  pid, pid + 17, prio.c_str());
    std::string t = tag;
    // Short tags are padded to eight columns and longer ones stay whole, so "Zygote" is followed
    // by two spaces before the colon and the parser has to trim them.
    if (t.size() < 8) t.resize(8, ' ');
    return b + t + ": " + msg;
}

// Gives, for example, "D/Zygote  (  812): message": no time and no thread, with the process id
// right-aligned in five columns.
std::string brief(const std::string& prio, const std::string& tag, const std::string& msg, int pid) {
    char b[32];
    std::snprintf(b, sizeof b, "(%5d): ", pid);
    std::string t = tag;
    if (t.size() < 8) t.resize(8, ' ');
    return prio + "/" + t + b + msg;
}

// The `name` cells of the table under "## `frames.csv`".
std::vector<std::string> documented_columns(const std::string& doc) {
    std::vector<std::string> cols;
    std::istringstream in(doc);
    bool under = false;
    for (std::string line; std::getline(in, line);) {
        // Each second-level heading sets the flag again, so tables in other sections are ignored;
        // a "### " heading does not match and leaves it as it is.
        if (line.rfind("## ", 0) == 0) under = line == "## `frames.csv`";
        // The name starts at index 3, after the bar, space and backtick: in "| `main_bv` |" the
        // closing backtick is at 10, so 7 characters are taken.
        if (under && line.rfind("| `", 0) == 0) cols.push_back(line.substr(3, line.find('`', 3) - 3));
    }
    return cols;
}

// The log and the outputs of one simulator run: the first is what the tool is fed, the second
// holds the values it must recover.
struct Session {
    std::vector<std::string> log, outputs;
};

Session simulate(const std::string& dir, const std::string& args) {
    // A function that returns a value cannot use ASSERT. A failed run is reported here and then,
    // with its lines missing, stops the test at the count of outputs.
    EXPECT_EQ(sh(kSim + " -q --no-progress -o " + dir + " " + args + " >/dev/null 2>&1"), 0);
    return {lines_of(slurp(dir + "/sync.log")), lines_of(slurp(dir + "/outputs.txt"))};
}

}  // namespace

TEST(ToolsLog, RebuildsEveryFrameOfTwoSessionsInBothLogcatFormats) {
    std::string d = scratch("two");
    // Two sessions: the default run, then the camera reopened in another AE mode and AWB method.
    Session s[2] = {simulate(d + "/a", ""), simulate(d + "/b", "-n 90 --ae-mode gain --awb-method 1 --seed 7")};
    // The sessions are joined in the order in which their logs are written below, so entry i here
    // belongs to data row i of the report.
    std::vector<std::string> outputs = s[0].outputs;
    outputs.insert(outputs.end(), s[1].outputs.begin(), s[1].outputs.end());
    // 300 frames of the default run and 90 of the second.
    ASSERT_EQ(outputs.size(), 390u);

    const char* foreign[] = {"I/ActivityManager: Start proc 4711:com.example.camera/u0a123 for activity",
                             "W/CameraService: Camera 0: client disconnected", "D/Zygote: Forked child process 812",
                             "E/BufferQueue: [SurfaceView] dequeueBuffer: BufferQueue has been abandoned"};
    for (const char* format : {"threadtime", "brief"}) {
        SCOPED_TRACE(format);
        const bool tt = std::string(format) == "threadtime";
        // Logcat's own markers are valid input: they must not add to the unparsable count checked
        // below.
        std::string text = "--------- beginning of main\n--------- beginning of system\n";
        // `n` counts the library's lines over both sessions without a restart, and drives the
        // timestamps as well as the places where other lines are mixed in.
        int n = 0, garbage = 0, damaged = 0;
        for (int k = 0; k < 2; ++k) {
            // The second session has another process id, 4000 after 3100, as when the camera
            // process was started again.
            const int pid = 3100 + 900 * k;
            for (const std::string& l : s[k].log) {
                ++n;
                if (n % 5 == 0) {  // another process between the library's lines
                    // Steps of 5 taken modulo 4 reach all four samples in turn: n = 5, 10, 15, 20
                    // picks entries 1, 2, 3, 0.
                    std::string f = foreign[n % 4];
                    // The first ": " ends the tag; later ones, as in "Camera 0: client
                    // disconnected", stay in the message.
                    size_t c = f.find(": ");
                    std::string tag = f.substr(2, c - 2), msg = f.substr(c + 2);
                    text += (tt ? threadtime(n, f.substr(0, 1), tag, msg, 700 + n % 3)
                                : brief(f.substr(0, 1), tag, msg, 700 + n % 3)) +
                            "\n";
                }
                if (n % 997 == 0) {  // a line cut off by the log buffer, and one of the library's damaged
                    // The first line has no logcat prefix at all, while the second has a proper
                    // prefix and tag but a broken message. They are counted apart because only the
                    // second counts towards a line format.
                    text += "ae_out[0] Bv 71  CWV\n";
                    text += (tt ? threadtime(n, "D", "VYRSyncAeCore", "[VyrAECoreMain] ae_out[0] Bv 71  CWV x", pid)
                                : brief("D", "VYRSyncAeCore", "[VyrAECoreMain] ae_out[0] Bv 71  CWV x", pid)) +
                            "\n";
                    ++garbage, ++damaged;
                }
                size_t c = l.find(": ");
                ASSERT_EQ(l.substr(0, 2), "D/");
                std::string tag = l.substr(2, c - 2), msg = l.substr(c + 2);
                text += (tt ? threadtime(n, "D", tag, msg, pid) : brief("D", tag, msg, pid)) + "\n";
            }
        }
        const std::string logf = d + "/device_" + format + ".log";
        // The temporary stream is closed at the end of this statement, so the whole text is on
        // disk before the tool opens it.
        std::ofstream(logf, std::ios::binary) << text;
        for (bool from_stdin : {false, true}) {
            SCOPED_TRACE(from_stdin ? "standard input" : "file");
            const std::string out = d + "/report_" + format + (from_stdin ? "_stdin" : "");
            // The same bytes go in once by name and once through "-", and both runs must pass the
            // same checks.
            const std::string cmd = from_stdin ? kLog + " - -o " + out + " < " + logf
                                               : kLog + " " + logf + " -o " + out;
            ASSERT_EQ(sh(cmd + " >" + out + ".txt 2>&1"), 0) << slurp(out + ".txt");
            auto j = nlohmann::json::parse(slurp(out + "/summary.json"));
            EXPECT_EQ(j["lines"]["unparsable"].get<int>(), garbage + damaged);
            EXPECT_EQ(j["sessions"].size(), 2u);
            EXPECT_EQ(j["sessions"][0]["frames"].get<int>(), 300);
            EXPECT_EQ(j["sessions"][1]["frames"].get<int>(), 90);
            EXPECT_EQ(j["incomplete_frames"].get<int>(), 0);
            EXPECT_EQ(j["version"], VYR3A_VERSION_STRING);  // the report says what produced it
            // Each line with a valid prefix counts: the library's, one foreign line per full five
            // of `n`, and the damaged ones. Markers and prefixless garbage have no format.
            EXPECT_EQ(j["line_formats"][format].get<size_t>(),
                      s[0].log.size() + s[1].log.size() + static_cast<size_t>(n / 5) + static_cast<size_t>(damaged));
            std::vector<std::string> csv = lines_of(slurp(out + "/frames.csv"));
            // One header line and 390 frames.
            ASSERT_EQ(csv.size(), 391u);
            std::vector<std::string> head;
            {
                std::istringstream h(csv[0]);
                for (std::string c; std::getline(h, c, ',');) head.push_back(c);
            }
            // Both sides are ordered lists, so a column added, renamed or moved in only one of the
            // document and the tool fails here.
            EXPECT_EQ(documented_columns(slurp(VYR3A_LOG_REPORT_FORMAT_MD)), head);
            {
                std::set<std::string> files;
                for (const auto& f : j["files"]) files.insert(f.get<std::string>());
                // An exact set: a file missing from the list fails, and so does an additional one.
                EXPECT_EQ(files, (std::set<std::string>{"frames.csv", "summary.json", "chart.svg", "index.html"}));
            }
            // Column of the report for each field of outputs.txt the library's lines carry.
            const std::map<std::string, std::string> kColumn = {{"ae_main_exp", "main_exp_us"},
                                                                {"ae_main_afe", "main_afe"},
                                                                {"ae_main_isp", "main_isp"},
                                                                {"ae_main_idx", "main_pline_idx"},
                                                                {"ae_main_bv", "main_bv"},
                                                                {"ae_main_sync", "main_sync_gain"},
                                                                {"ae_main_iso", "main_iso"},
                                                                {"ae_main_flare0", "main_flare_offset"},
                                                                {"ae_main_flare1", "main_flare_gain"},
                                                                {"ae_sub_exp", "sub_exp_us"},
                                                                {"ae_sub_afe", "sub_afe"},
                                                                {"ae_sub_isp", "sub_isp"},
                                                                {"ae_sub_idx", "sub_pline_idx"},
                                                                {"ae_sub_bv", "sub_bv"},
                                                                {"ae_sub_sync", "sub_sync_gain"},
                                                                {"ae_sub_iso", "sub_iso"},
                                                                {"ae_sub_flare0", "sub_flare_offset"},
                                                                {"ae_sub_flare1", "sub_flare_gain"},
                                                                {"awb_main_r", "master_r"},
                                                                {"awb_main_g", "master_g"},
                                                                {"awb_main_b", "master_b"},
                                                                {"awb_main_cct", "master_cct"},
                                                                {"awb_sub_r", "slave_r"},
                                                                {"awb_sub_g", "slave_g"},
                                                                {"awb_sub_b", "slave_b"}};
            // Finds each column by its header name, so the value checks below do not depend on the
            // column order.
            std::map<std::string, size_t> col;
            for (const auto& kv : kColumn) {
                auto it = std::find(head.begin(), head.end(), kv.second);
                ASSERT_NE(it, head.end()) << kv.second;
                col[kv.first] = static_cast<size_t>(it - head.begin());
            }
            int checked = 0;
            for (size_t i = 0; i < outputs.size(); ++i) {
                std::vector<std::string> row;
                std::istringstream r(csv[i + 1]);
                for (std::string c; std::getline(r, c, ',');) row.push_back(c);
                // The frame number restarts with the session: output 299 is session 0 frame 299,
                // and output 300 is session 1 frame 0.
                ASSERT_EQ(row[0], i < 300 ? "0" : "1");
                ASSERT_EQ(row[1], std::to_string(i < 300 ? i : i - 300));
                auto want = output_fields(outputs[i]);
                for (const auto& kv : col) {
                    // Asserted first because operator[] would insert a 0 for a missing field,
                    // which could then match a 0 in the report.
                    ASSERT_TRUE(want.count(kv.first)) << kv.first << " in " << outputs[i];
                    // at() throws on a row with too few cells, where plain indexing would read
                    // past its end.
                    ASSERT_EQ(row.at(kv.second), std::to_string(want[kv.first]))
                        << "frame row " << i << " " << kv.first;
                    ++checked;
                }
                // Only threadtime lines carry a clock, so this cell is required in that format
                // alone.
                if (tt) {
                    EXPECT_FALSE(row[3].empty());
                }
            }
            // 390 frames times the 25 mapped fields, 9750 comparisons: this fails if the loops
            // skipped anything.
            EXPECT_EQ(checked, 390 * 25);
        }
    }
}

TEST(ToolsLog, RefusesBadInputsAndOutputsAtOnce) {
    std::string d = scratch("bad");
    // A regular file, used as a readable input and also as an output path that cannot become a
    // directory.
    std::ofstream(d + "/afile") << "x\n";
    struct Case {
        std::string args, message;
        int rc;
    } cases[] = {
        {d + "/nonexistent.log -o " + d + "/r1",
         "vyr3a-log: " + d + "/nonexistent.log : cannot open: No such file or directory", 1},
        {d + " -o " + d + "/r2", "vyr3a-log: " + d + " : is a directory", 1},
        {d + "/afile -o " + d + "/afile", "vyr3a-log: -o " + d + "/afile : exists and is not a directory", 1},
        {"", "vyr3a-log: command line : FILE is required", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Standard output and standard error go to one file, so the message is found at its start
        // only if nothing was printed before it.
        EXPECT_EQ(sh(kLog + " " + c.args + " >" + d + "/out.txt 2>&1"), c.rc);
        std::string out = slurp(d + "/out.txt");
        EXPECT_EQ(out.rfind(c.message, 0), 0u) << out;
    }
    // A log with nothing of the library is a report of no frames, not a failure.
    std::ofstream(d + "/empty.log") << "--------- beginning of main\nnot a log line\n";
    EXPECT_EQ(sh(kLog + " " + d + "/empty.log -o " + d + "/r3 >/dev/null 2>&1"), 0);
    auto j = nlohmann::json::parse(slurp(d + "/r3/summary.json"));
    EXPECT_EQ(j["frames"].get<int>(), 0);
    // Of the two lines only the second counts as unparsable; the first is a logcat marker.
    EXPECT_EQ(j["lines"]["unparsable"].get<int>(), 1);
}
