// vyr3a-sim: runs the built-in dual-camera rig through both halves of the library and
// reports how closely the two cameras agree with the library's settings and free-running.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>

#include "lib/ab_compare.h"
#include "lib/capture.h"
#include "lib/cli.h"
#include "lib/compare.h"
#include "lib/output_file.h"
#include "lib/output_paths.h"
#include "lib/photo_scene.h"
#include "lib/report.h"
#include "lib/sim_model.h"
#include "lib/simulator.h"
#include "lib/stderr_watch.h"
#include "lib/tuning_cli.h"

using namespace vyr3a_tools;

namespace {

// Turns the command line into one SimConfig, checks it, then either writes tuning files and exits
// or simulates and reports. Options holds the raw text of the numeric options until check_values
// parses them into its cfg, which later steps read. run fixes the order: values first, then
// pictures, properties, the early-exit tuning outputs, output paths, the log, and last run_compare
// or run_once. The process environment is shared state: set_up_log puts the log and dump paths
// there and run_once reads the log path back. Failures print one line through fail_line or
// standard error and become an exit code.
const std::string kTool = "vyr3a-sim";

// Numeric options stay strings here so that check_values can apply its own ranges and quote the
// user's text in the failure line. An empty string or vector means the option was not given, which
// is why sub_stop and light have no default text. The initialisers double as the defaults shown in
// the help, since add_options captures them from these fields.
struct Options {
    SimConfig cfg;
    std::string out_dir = "report";
    std::string frames = "300", ae_policy = "0", awb_method = "0", seed = "1";
    std::string ae_mode = "index";
    std::string latency = "1,1,1", sub_start = "0", sub_stop = "";
    std::string light;
    std::string regression = "auto";
    std::string log_path, dump_dir;
    std::vector<std::string> props;
    std::vector<std::string> tuning_paths;
    std::string write_tuning, export_c, write_model_calibration;
    std::string scene_image;
    std::vector<std::string> scene_pair;
    bool quiet = false, no_progress = false, compare = false;
};

// Checks the numbers, the properties and the modes; false (with the message printed) on the
// first bad one.
bool check_values(Options& o) {
    int64_t v = 0;
    // text is a reference into Options, not a copy, so the table must not outlive `o`. A new plain
    // integer option needs just one more row, as long as its range fits an int, because the parsed
    // int64_t is narrowed when stored.
    struct Num {
        const char* opt;
        const std::string& text;
        int64_t lo, hi;
        int* target;
    } nums[] = {
        {"--frames", o.frames, 1, 1000000, &o.cfg.frames},
        {"--ae-policy", o.ae_policy, 0, 1, &o.cfg.ae_policy},
        {"--awb-method", o.awb_method, 0, 3, &o.cfg.awb_method},
    };
    // --frames has to be stored here, before the --sub-start and --sub-stop checks below, because
    // both take their limits from cfg.frames.
    for (const Num& n : nums) {
        std::string why = parse_integer(n.text, n.lo, n.hi, v);
        if (!why.empty()) {
            fail_line(kTool, std::string(n.opt) + " " + n.text, why);
            return false;
        }
        *n.target = static_cast<int>(v);
    }
    std::string why;
    // --latency EXP,GAIN,ISP: three frame counts.
    {
        // Cuts at each comma and adds the remainder after the loop. "3,2,1" gives "3" (from moves
        // to 2), "2" (from moves to 4), then "1"; "3,2" gives two parts and is refused by the
        // count.
        std::vector<std::string> parts;
        size_t from = 0;
        for (size_t comma; (comma = o.latency.find(',', from)) != std::string::npos; from = comma + 1)
            parts.push_back(o.latency.substr(from, comma - from));
        parts.push_back(o.latency.substr(from));
        if (parts.size() != 3) why = "must be three frame counts EXP,GAIN,ISP, e.g. 3,2,1";
        // The why.empty() test also guards the indexing: with a wrong number of parts the loop
        // never starts, so parts[k] is not read past the end.
        for (size_t k = 0; why.empty() && k < 3; ++k) {
            why = parse_integer(parts[k], 1, static_cast<int64_t>(kMaxLatency), v);
            o.cfg.latency[k] = static_cast<int>(v);
        }
        if (!why.empty()) return fail_line(kTool, "--latency " + o.latency, why), false;
    }
    // --light CCT,EV: one light for the whole run, kelvin and the scene's brightness in EV.
    if (!o.light.empty()) {
        const size_t comma = o.light.find(',');
        int64_t cct = 0, ev = 0;
        if (comma == std::string::npos) why = "must be CCT,EV, e.g. 5000,7";
        // Runs only when a comma was found; otherwise comma is npos and the two substr calls would
        // not split the text at all.
        if (why.empty()) why = parse_integer(o.light.substr(0, comma), 2000, 10000, cct);
        if (why.empty()) why = parse_integer(o.light.substr(comma + 1), -3, 15, ev);
        if (!why.empty()) return fail_line(kTool, "--light " + o.light, why), false;
        // fixed_light is set only after both numbers pass. The brightness is stored as ten units
        // per EV, so "5000,7" becomes Light{70.0, 5000.0} and the accepted -3 to 15 becomes -30 to
        // 150. Note the swapped order: the option gives colour temperature first, Light takes it
        // second.
        o.cfg.fixed_light = true;
        o.cfg.light = Light{10.0 * static_cast<double>(ev), static_cast<double>(cct)};
    }
    // The limits keep at least one frame for the second camera. With 300 frames the start may be 0
    // to 299; with a start of 10 the stop may be 11 to 300, so the stop is the first frame no
    // longer covered. Without --sub-stop, cfg.sub_stop keeps its initial value.
    why = parse_integer(o.sub_start, 0, o.cfg.frames - 1, v);
    if (!why.empty()) return fail_line(kTool, "--sub-start " + o.sub_start, why + " (frames of the run from 0)"), false;
    o.cfg.sub_start = static_cast<int>(v);
    if (!o.sub_stop.empty()) {
        why = parse_integer(o.sub_stop, o.cfg.sub_start + 1, o.cfg.frames, v);
        if (!why.empty())
            return fail_line(kTool, "--sub-stop " + o.sub_stop, why + " (after --sub-start, at most --frames)"), false;
        o.cfg.sub_stop = static_cast<int>(v);
    }
    why = parse_u64(o.seed, o.cfg.seed);
    if (!why.empty()) {
        fail_line(kTool, "--seed " + o.seed, why);
        return false;
    }
    // Names and digits share one map, so "gain" and "2" both give 2. The values are the numbers
    // stored in cfg.ae_mode and must stay in step with it.
    static const std::map<std::string, int> kModes = {{"index", 0}, {"exptime", 1}, {"gain", 2}, {"copy", 3},
                                                      {"0", 0},     {"1", 1},       {"2", 2},    {"3", 3}};
    auto m = kModes.find(o.ae_mode);
    if (m == kModes.end()) {
        fail_line(kTool, "--ae-mode " + o.ae_mode, "must be index, exptime, gain, copy or 0-3");
        return false;
    }
    o.cfg.ae_mode = m->second;
    // Three states in one int: -1 leaves the choice to the rig, 1 forces regression on, 0 forces
    // it off. Anything other than "auto" or "on" would count as off, but the IsMember check in
    // add_options lets no fourth word through.
    o.cfg.regression = o.regression == "auto" ? -1 : (o.regression == "on" ? 1 : 0);
    if (o.compare && !o.cfg.record.empty()) {
        fail_line(kTool, "--record " + o.cfg.record, "cannot be combined with --compare (one capture per run)");
        return false;
    }
    // Checks the assignments without applying them; run layers them later, after the tuning files'
    // and the environment's properties.
    for (const std::string& p : o.props) {
        why = check_property_assignment(p);
        if (!why.empty()) {
            fail_line(kTool, "--prop " + p, why);
            return false;
        }
    }
    // Tuning files come last, so they are not opened when an option value is already wrong.
    return read_tunings(kTool, o.tuning_paths, o.cfg.tunings);
}

// A fresh, empty log `name` in `dir` for this run: whatever stood under the name (a file, a
// planted link) is removed and the file made exclusively, never through a link. "" or the reason.
std::string fresh_log(const std::string& dir, const std::string& name) {
    // Both calls below work relative to this directory descriptor, so the removal and the creation
    // hit the same directory even if its path is renamed in between.
    OutputDir d;
    std::string why;
    if (!d.open(dir, why)) return why;
    // unlinkat removes a link itself, not what it points to. A missing file is the normal case on
    // a first run, so ENOENT is not a failure; a directory under this name is one, because the
    // flags are 0.
    if (::unlinkat(d.fd(), name.c_str(), 0) != 0 && errno != ENOENT) return "cannot replace: " + errno_text(errno);
    // O_EXCL makes the call fail if something has taken the name since the removal, instead of
    // opening it. The descriptor is closed at once: the aim is an empty file that later writers
    // open by path.
    const int fd = ::openat(d.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return "cannot create: " + errno_text(errno);
    ::close(fd);
    return "";
}

// Unset, empty and non-numeric values count as off, since strtol returns 0 for text without
// digits. Base 0 also accepts hex and octal: "1", "0x1" and "-1" are on; "0", "0x0" and "true" are
// off.
bool property_on(const char* env) {
    const char* v = std::getenv(env);
    return v != nullptr && v[0] != '\0' && std::strtol(v, nullptr, 0) != 0;
}

// Every path the run will write, checked before any frame: the log file (--log or VYR3A_LOG),
// the dump directory (when given or when a dump property is on), the capture file and the
// report directory. Prints the failure and returns false on the first bad one; what the
// checks created is recorded in `created` (the caller takes it back on a failure).
bool check_outputs(const Options& o, CreatedPaths& created) {
    // Holds the reason from the latest check; each condition below assigns it and tests it in one
    // step. The returns use the comma operator: fail_line prints, then false is returned.
    std::string why;
    // The order, --log before VYR3A_LOG with an empty variable counting as unset, must match
    // set_up_log, or the path checked would not be the one used. With neither given nothing is
    // checked here, as set_up_log makes sync.log itself once the report directory exists.
    const char* env_log = std::getenv("VYR3A_LOG");
    if (!o.log_path.empty()) {
        if (!(why = check_appendable(o.log_path, &created)).empty())
            return fail_line(kTool, "--log " + o.log_path, why), false;
    } else if (env_log != nullptr && env_log[0] != '\0') {
        if (!(why = check_appendable(env_log, &created)).empty())
            return fail_line(kTool, std::string("VYR3A_LOG=") + env_log, why), false;
    }
    const char* env_dump = std::getenv("VYR3A_DUMP_DIR");
    std::string dump = o.dump_dir;
    // Kept beside the path so that a failure names where the path came from: the option, the
    // variable or the built-in default. It is replaced whenever dump is.
    std::string dump_what = "--dump-dir " + o.dump_dir;
    if (dump.empty() && env_dump != nullptr && env_dump[0] != '\0') {
        dump = env_dump;
        dump_what = std::string("VYR3A_DUMP_DIR=") + env_dump;
    }
    // Without an explicit directory, a dump property that is on still causes writes, so the
    // default directory has to be checked too. With both properties off and no directory named,
    // dump stays empty and the two checks below are skipped.
    const bool dumps = property_on("DEBUG_SYNC2A_DUMPTABLE") || property_on("DEBUG_SYNC2A_DUMPSTAT");
    if (dump.empty() && dumps) {
        dump = "/sdcard/2async";
        dump_what = "dump directory /sdcard/2async (no --dump-dir)";
    }
    // The text is checked before ensure_directory, so a refused path leaves no directory behind.
    if (!dump.empty() && !(why = check_dump_dir_text(dump)).empty()) return fail_line(kTool, dump_what, why), false;
    if (!dump.empty() && !(why = ensure_directory(dump, &created)).empty())
        return fail_line(kTool, dump_what, why), false;
    // Unlike the other checks this one takes no `created`, so nothing it did could be taken back
    // by the caller's undo.
    if (!o.cfg.record.empty() && !(why = check_creatable(o.cfg.record)).empty())
        return fail_line(kTool, "--record " + o.cfg.record, why), false;
    if (!(why = ensure_directory(o.out_dir, &created)).empty()) return fail_line(kTool, "-o " + o.out_dir, why), false;
    return true;
}

// Bytes a frame adds, measured on the built-in rigs (300 frames, studio): a capture frame
// compressed (52 KB tele, 48 KB ultra-wide, 40 KB mono), and the library's log with the
// debug switch off (1.8 KB) and on (9.6 KB); rounded up.
constexpr double kCaptureBytesPerFrame = 56e3;
// The log figure is chosen by DEBUG_SYNC2A_ENABLE in warn_large_outputs. Both are rounded up, so
// the warning comes slightly early rather than late.
constexpr double kLogBytesPerFrame = 2e3, kDebugLogBytesPerFrame = 10e3;
constexpr double kWarnBytes = 1e9;

// A warning on standard error (the run goes on) when the capture or the log would pass 1 GB.
void warn_large_outputs(const Options& o, const std::string& log) {
    // A comparison makes eight runs: four AE sync modes and four AWB methods. This count has to
    // follow run_comparison if a mode or method is added.
    const double runs = o.compare ? 8 : 1;
    const double frames = static_cast<double>(o.cfg.frames) * runs;
    auto warn = [&](const std::string& what, double per_frame) {
        const double total = per_frame * frames;
        // Exactly 1 GB does not warn. A capture crosses the limit at 17858 frames (17858 x 56 KB),
        // the plain log above 500000 frames and the debug log above 100000; with --compare the log
        // limits are reached at an eighth of that, above 62500 and 12500 frames a run.
        if (total <= kWarnBytes) return;
        char b[160];
        std::snprintf(b, sizeof b, "warning: about %.1f GB for %.0f frames (%.0f KB a frame); the run goes on",
                      total / 1e9, frames, per_frame / 1e3);
        fail_line(kTool, what, b);
    };
    if (!o.cfg.record.empty()) warn("--record " + o.cfg.record, kCaptureBytesPerFrame);
    // A log sent to /dev/null takes no space, so its size is not estimated.
    if (log != "/dev/null")
        warn("log " + log, property_on("DEBUG_SYNC2A_ENABLE") ? kDebugLogBytesPerFrame : kLogBytesPerFrame);
}

// The command line: every option into `o`.
void add_options(CLI::App& app, Options& o) {
    // CLI11 keeps references to these fields and fills them during parsing, so `o` must outlive
    // the parse. capture_default_str takes the default text from the field's present value, so
    // fields must hold their defaults before this runs.
    SimConfig& cfg = o.cfg;
    app.footer(std::string(exit_codes_help()) +
               "\nMemory: about 15 MB; with --scene-image or --scene-pair at most about 900 MB (a picture of up to "
               "50 megapixels, checked from its header, is decoded one at a time).");
    app.add_option("-n,--frames", o.frames, "number of frames, 1 to 1000000")->type_name("INT")->capture_default_str();
    app.add_option(
           "--rig", cfg.rig,
           "rig preset: tele (Bayer second camera, 1.5x narrower view), ultrawide (Bayer, 1.5x wider view) or mono")
        ->check(CLI::IsMember(rig_presets()))
        ->capture_default_str();
    app.add_option("--scene", cfg.scene, "scene preset: studio or flat")
        ->check(CLI::IsMember(scene_presets()))
        ->capture_default_str();
    CLI::Option* image = app.add_option("--scene-image", o.scene_image,
                                        "a photograph (PNG or JPEG) as the scene: the wider camera sees all of it, the "
                                        "narrower its middle");
    // expected(2) makes scene_pair hold either nothing or two paths; load_pictures relies on that
    // when it reads index 1 after testing only for empty.
    CLI::Option* pair =
        app.add_option("--scene-pair", o.scene_pair,
                       "LEFT RIGHT: a stereo pair (PNG or JPEG) as the scene, the main camera sees LEFT, "
                       "the second camera RIGHT")
            ->expected(2);
    // An exclusion in CLI11 works in both directions, so these two statements allow at most one of
    // --scene, --scene-image and --scene-pair. The preset's default does not count as given.
    image->excludes(pair);
    app.get_option("--scene")->excludes(image)->excludes(pair);
    app.add_option("--ae-mode", o.ae_mode, "AE sync mode: index, exptime, gain, copy (or 0-3)")->capture_default_str();
    // type_name is set by hand on the numeric options because their fields are strings, and the
    // help would otherwise show them as text.
    app.add_option("--ae-policy", o.ae_policy,
                   "AE sync policy: 1 chooses the master each frame (fewest P-line entries), 0 keeps the main camera")
        ->type_name("INT")
        ->capture_default_str();
    app.add_option("--awb-method", o.awb_method,
                   "AWB sync method: 0 advanced (colour matrices), 1 + blending, 2 + white point, 3 free run")
        ->type_name("INT")
        ->capture_default_str();
    app.add_option("--regression", o.regression, "AE luminance regression: auto (the rig's choice), on, off")
        ->check(CLI::IsMember({"auto", "on", "off"}))
        ->capture_default_str();
    app.add_option("--seed", o.seed, "seed of the sensor noise, 0 to 18446744073709551615")
        ->type_name("UINT")
        ->capture_default_str();
    app.add_option("--latency", o.latency,
                   "EXP,GAIN,ISP: frames until a new exposure time, sensor gain and ISP gain (with the white "
                   "balance) take effect, 1 to 8 each")
        ->type_name("N,N,N")
        ->capture_default_str();
    app.add_option("--sub-start", o.sub_start,
                   "frame the second camera starts at (at its P-line entry for BV 7, white balance 1x); no library "
                   "calls before it")
        ->type_name("INT")
        ->capture_default_str();
    app.add_option("--sub-stop", o.sub_stop, "frame the second camera's (and the library's) calls end at")
        ->type_name("INT");
    app.add_option("--light", o.light,
                   "one light for the whole run instead of the five steps: colour temperature (K) and brightness "
                   "(EV), e.g. 5000,7")
        ->type_name("CCT,EV");
    app.add_flag("--golden", cfg.golden, "both modules at their golden sample (the calibration's reference)");
    app.add_option("-o,--out", o.out_dir, "report directory")->capture_default_str();
    app.add_option("--record", cfg.record, "write every frame's library inputs to this capture file");
    app.add_option("--prop", o.props, "set a debug property as on a device, e.g. --prop debug.sync2a.enable=1");
    app.add_option("--log", o.log_path,
                   "library log file, appended to (default: VYR3A_LOG when set, else OUT/sync.log)");
    app.add_option("--dump-dir", o.dump_dir, "directory for the library's dumps (sets VYR3A_DUMP_DIR)");
    // A vector option would normally take several values after one flag. allow_extra_args(false)
    // limits each --tuning to one file, so a following word is not swallowed as another; the order
    // given is kept, which decides who wins.
    app.add_option("--tuning", o.tuning_paths,
                   "apply a tuning file (tools/TUNING_FORMAT.md) over the rig's; may be given more than once, "
                   "later files win")
        ->type_name("FILE")
        ->allow_extra_args(false);
    app.add_option("--write-tuning", o.write_tuning,
                   "write the rig's complete effective tuning (tuning files and properties applied) to FILE and exit")
        ->type_name("FILE");
    app.add_option("--write-model-calibration", o.write_model_calibration,
                   "write what a perfect calibration line would measure on the rig (calibration values, BV "
                   "offsets, white-point windows), from its model, as a tuning file to FILE and exit")
        ->type_name("FILE");
    app.add_option("--export-c", o.export_c,
                   "write the effective tuning as C++ initialisers of the library's records to FILE and exit")
        ->type_name("FILE");
    app.add_flag("--compare", o.compare,
                 "run the scene once per AE sync mode and once per AWB method and write one table (OUT/compare.csv)");
    app.add_flag("-q,--quiet", o.quiet, "no per-second table");
    app.add_flag("--no-progress", o.no_progress, "no progress line, even on a terminal");
}

// The photographs of --scene-image or --scene-pair, read before anything is written and set as
// the scene; false (with the message printed) when one cannot be read.
bool load_pictures(Options& o) {
    SimConfig& cfg = o.cfg;
    // The scenes are built for the chosen rig, so cfg.rig must be final before this point.
    Rig rig;
    make_rig(cfg.rig, rig);
    std::shared_ptr<const Scene> scenes[2];
    std::string err;
    const bool is_pair = !o.scene_pair.empty();
    // A single photograph passes "" as the second path; a pair passes both. On success scenes[0]
    // is used in either case and scenes[1] just for a pair.
    if (!photo_scenes(rig, is_pair ? o.scene_pair[0] : o.scene_image, is_pair ? o.scene_pair[1] : "", scenes, err)) {
        const std::string what = is_pair ? "--scene-pair" : "--scene-image";
        // The message has the form "file: reason" and is split at the first ": ", so that
        // fail_line gets the file as part of the subject. For example "a.png: too large" becomes
        // "a.png" and "too large"; the +2 skips the separator. A change of that format must be
        // made here too.
        const size_t colon = err.find(": ");
        return fail_line(kTool, what + " " + err.substr(0, colon), err.substr(colon + 2)), false;
    }
    // Replaces the preset's name, so the console lines that print cfg.scene name the picture
    // actually used.
    cfg.scene = scenes[0]->name();
    cfg.scene_source = scenes[0];
    if (is_pair) cfg.scene_sub = scenes[1];
    return true;
}

// The library's log (--log, else VYR3A_LOG, else a fresh OUT/sync.log) and dump directory,
// set in the environment before the library is first used, and the warning about large
// outputs; false (with the message printed) when the log cannot be made.
bool set_up_log(const Options& o) {
    // A log named by --log overrides any VYR3A_LOG already in the environment; the last argument
    // of setenv asks for that.
    if (!o.log_path.empty()) {
        ::setenv("VYR3A_LOG", o.log_path.c_str(), 1);
    } else {
        const char* cur = std::getenv("VYR3A_LOG");
        if (cur == nullptr || cur[0] == '\0') {
            std::string own = o.out_dir + "/sync.log";
            // Needs the report directory, which check_outputs has made by now. Only this default
            // log starts empty; a log the user named is left as it stands.
            std::string why = fresh_log(o.out_dir, "sync.log");
            if (!why.empty()) return fail_line(kTool, "log " + own, why), false;
            default_log(own);
        }
    }
    if (!o.dump_dir.empty()) ::setenv("VYR3A_DUMP_DIR", o.dump_dir.c_str(), 1);
    // Building a std::string from getenv requires the variable to be set, so this has to stay
    // after the branches above.
    warn_large_outputs(o, std::getenv("VYR3A_LOG"));
    return true;
}

// --compare: the scene once per AE sync mode and once per AWB method, one table and one page.
int run_compare(const Options& o) {
    const SimConfig& cfg = o.cfg;
    std::string err;
    Comparison cmp;
    std::cout << "vyr3a-sim: rig " << cfg.rig << ", scene " << cfg.scene << ", " << cfg.frames
              << " frames a run; summary over the settled frames\n";
    // The comma expression prints the message and then yields the exit code. A failed comparison
    // stops here, before any table or page is written.
    if (!run_comparison(cfg, cmp, err)) return std::cerr << kTool << ": " << err << "\n", kExitFailure;
    std::cout << comparison_text(cmp);
    const std::string path = o.out_dir + "/compare.csv";
    if (!write_text_file(path, comparison_csv(cmp), err)) return fail_line(kTool, path, err), kExitFailure;
    // An empty result means success; otherwise it reads "path : reason", split at " : " with +3 to
    // skip the separator. This differs from the ": " used in load_pictures.
    const std::string failed = write_sweep_page(o.out_dir, cfg, cmp);
    if (!failed.empty())
        return fail_line(kTool, failed.substr(0, failed.find(" : ")), failed.substr(failed.find(" : ") + 3)),
               kExitFailure;
    std::cout << "Table: " << path << "; page: " << o.out_dir << "/index.html\n";
    // The table went to standard output, so output that could not be written there turns a
    // finished run into a failure.
    return stdout_written(kTool) ? kExitOk : kExitFailure;
}

// One run with the library and free-running, its report directory and summary.
int run_once(const Options& o) {
    const SimConfig& cfg = o.cfg;
    std::string err;
    SimResult res;
    if (!o.quiet) {
        std::cout << "vyr3a-sim: rig " << cfg.rig << ", scene " << cfg.scene << ", " << cfg.frames << " frames at "
                  << cfg.fps << " fps\n";
    }
    // Whether the library's log file took its lines shows on standard error only.
    StderrWatch watch("W/vyr3a: cannot write the log file ");
    const bool simulated = run_simulation(cfg, std::cout, res, err);
    watch.stop();
    if (!simulated) {
        std::cerr << "vyr3a-sim: " << err << "\n";
        return kExitFailure;
    }
    // Relies on set_up_log having run: the variable must be set, because a std::string cannot be
    // built from a null pointer.
    const std::string log = std::getenv("VYR3A_LOG");
    if (!write_report(ReportInput{cfg, res, o.out_dir, log}, err)) {
        std::cerr << "vyr3a-sim: " << err << "\n";
        return kExitFailure;
    }
    std::cout << summary_text(cfg, res);
    std::string names;
    // The separator goes before every name but the first, giving "a, b, c" without a trailing
    // comma.
    for (const ReportFile& f : report_files()) names += (names.empty() ? "" : ", ") + f.name;
    std::cout << "Report: " << o.out_dir << "/ (" << names << "; library log " << log
              << (watch.seen() ? ", which could not be written: its lines went to standard error" : "") << ")\n";
    if (!cfg.record.empty()) std::cout << "Capture: " << cfg.record << "\n";
    return stdout_written(kTool) ? kExitOk : kExitFailure;
}

// The order matters: nothing is written until the values and pictures have passed, and the two
// tuning branches return before any report directory or log is made. CreatedPaths is used from the
// output checks on, so a refused path or log leaves no new directories behind.
int run(int argc, char** argv) {
    Options o;
    SimConfig& cfg = o.cfg;
    CLI::App app{
        "vyr3a-sim: dual-camera simulator for libvyr3a. With no arguments it runs the built-in rig and "
        "scene and writes a report directory."};
    add_options(app, o);
    int rc = kExitOk;
    // False means the program should end now, with rc already holding the exit code to return.
    if (!parse_command_line(app, argc, argv, kTool, rc)) return rc;
    if (!check_values(o)) return kExitUsage;
    if ((!o.scene_image.empty() || !o.scene_pair.empty()) && !load_pictures(o)) return kExitFailure;
    // Properties: the tuning files', then the environment's, then --prop.
    const PropertyList env = current_properties();
    cfg.property_sources = layer_properties({}, "rig", cfg.tunings, &env, o.props);
    // Uses just the rig's name, so tuning files and properties do not change the result. It
    // returns before --write-tuning and --export-c are looked at.
    if (!o.write_model_calibration.empty()) {
        std::string err;
        if (!write_text_file(o.write_model_calibration, tuning_text(model_calibration(cfg.rig)), err))
            return fail_line(kTool, o.write_model_calibration, err), kExitFailure;
        std::cout << "Tuning: " << o.write_model_calibration << "\n";
        return stdout_written(kTool) ? kExitOk : kExitFailure;
    }
    if (!o.write_tuning.empty() || !o.export_c.empty()) {
        RigRecords rec;
        std::string err;
        if (!rig_records(cfg, true, rec, err)) return std::cerr << kTool << ": " << err << "\n", kExitFailure;
        const std::string source = "vyr3a-sim rig " + cfg.rig;
        // Read again after the layering, unlike `env` above, so the list passed on is the one in
        // force at this point.
        const PropertyList props = current_properties();
        return write_tuning_outputs(kTool, rec.target(), props, source, o.write_tuning, o.export_c);
    }
    CreatedPaths created;
    // undo runs first and the exit code is the value of the comma expression. The reason has
    // already been printed by the function that failed.
    if (!check_outputs(o, created)) return created.undo(), kExitFailure;
    if (!set_up_log(o)) return created.undo(), kExitFailure;
    cfg.table = !o.quiet;
    // Progress needs standard error to be a terminal, so redirecting it to a file switches the
    // progress line off. --quiet acts on the table alone.
    cfg.progress = !o.no_progress && ::isatty(2);
    return o.compare ? run_compare(o) : run_once(o);
}

}  // namespace

// run is passed as a function, leaving the call itself, and whatever surrounds it, to run_tool.
int main(int argc, char** argv) { return run_tool(kTool, run, argc, argv); }
