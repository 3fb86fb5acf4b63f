// vyr3a-replay: re-runs a capture through both halves of the library and prints each
// frame's outputs (text or JSON), optionally saving each frame's debug records and checking
// the outputs against those recorded with the capture.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <map>
#include <vector>

#include "lib/capture.h"
#include "lib/cli.h"
#include "lib/contract_check.h"
#include "lib/debug_fields.h"
#include "lib/output_file.h"
#include "lib/output_paths.h"
#include "lib/text_escape.h"
#include "lib/tuning_cli.h"
#include "lib/what_if.h"
#include "vyr3a/ae_debug_record.h"
#include "vyr3a/awb_debug_record.h"
#include "vyr3a/sync_ae.h"
#include "vyr3a/sync_awb.h"

using namespace vyr3a_tools;

namespace {

const std::string kTool = "vyr3a-replay";

// Writes one debug record whole through a temporary in `dir`; "" or the reason.
std::string save(const OutputDir& dir, const std::string& name, const void* p, size_t n) {
    std::string err;
    return write_output_file(dir, name, std::string(static_cast<const char*>(p), n), err) ? "" : err;
}

// --check: every finding of the contract check, then the summary; 0 clean, 1 with findings or
// when the capture cannot be read to its end.
int check_capture(const std::string& path) {
    CaptureReader reader;
    std::string err;
    if (!reader.open(path, err)) {
        std::cerr << "vyr3a-replay: " << err << "\n";
        return kExitFailure;
    }
    ContractCheck check;
    size_t shown = 0;
    // `shown` is the number of findings already printed, and it outlives each call of the lambda.
    // If the first item yields two findings, entries 0 and 1 are printed and `shown` becomes 2;
    // the next call starts at entry 2 and prints nothing when none were added.
    auto show = [&]() {
        for (; shown < check.findings().size(); ++shown) std::cout << finding_text(check.findings()[shown]) << "\n";
    };
    uint32_t calls = 0;
    for (;;) {
        const CaptureReader::Item item = reader.next(err);
        if (item == CaptureReader::Item::Error) {
            // Findings go out and standard output is flushed before the error is written, so the
            // two streams keep their order on a shared terminal. No summary follows, as the totals
            // would cover part of the capture.
            show();
            std::cout.flush();
            std::cerr << "vyr3a-replay: " << err << "\n";
            return kExitFailure;
        }
        if (item == CaptureReader::Item::End) break;
        // An Init item carries the records of both halves, while AeInit and AwbInit concern one
        // half each. A frame stands for one AE and one AWB call and so adds 2: three frames and
        // one AeCall give 7 calls. Items such as Properties hold no call to check and fall to the
        // default.
        switch (item) {
            case CaptureReader::Item::Init:
                check.ae_init(reader.init());
                check.awb_init(reader.init());
                break;
            case CaptureReader::Item::AeInit: check.ae_init(reader.init()); break;
            case CaptureReader::Item::AwbInit: check.awb_init(reader.init()); break;
            case CaptureReader::Item::Frame:
                check.frame(reader.frame());
                calls += 2;
                break;
            case CaptureReader::Item::AeCall:
                check.ae_call(reader.ae_call());
                ++calls;
                break;
            case CaptureReader::Item::AwbCall:
                check.awb_call(reader.awb_call());
                ++calls;
                break;
            default: break;
        }
        show();
    }
    // Counts the findings by kind. The map sorts by name, so the bracketed list has the same order
    // from run to run, for instance " (2 a, 1 b)" for three findings of kinds b, a, a. Without
    // findings the text stays empty and the brackets are left out.
    std::map<std::string, size_t> kinds;
    for (const Finding& f : check.findings()) ++kinds[f.kind];
    std::string by_kind;
    for (const auto& k : kinds) by_kind += (by_kind.empty() ? " (" : ", ") + std::to_string(k.second) + " " + k.first;
    if (!by_kind.empty()) by_kind += ")";
    std::cout << "check: " << check.findings().size() << " finding" << (check.findings().size() == 1 ? "" : "s")
              << " in " << calls << " calls" << by_kind << "\n";
    if (reader.version() >= 3 && (reader.dropped(0) != 0 || reader.dropped(1) != 0))
        std::cout << "check: the recorder dropped " << reader.dropped(0) << " AE and " << reader.dropped(1)
                  << " AWB calls, which were not checked\n";
    if (!stdout_written(kTool)) return kExitFailure;
    return check.findings().empty() ? kExitOk : kExitFailure;
}

// The capture's properties as the replay applies them: its dump switches only with --dumps.
// Every switch left out is named in a warning (the environment's DEBUG_SYNC2A_* variables
// were named before the capture was opened); `applied_dumps` lists the dump switches applied.
Properties replay_properties(const Properties& recorded, bool dumps, std::string& applied_dumps) {
    Properties out;
    for (const auto& kv : recorded) {
        if (dump_switch_on(kv.first, kv.second)) {
            if (!dumps) {
                fail_line(kTool, "capture property " + kv.first + "=" + kv.second,
                          "warning: not applied (the capture's dump switches apply only with --dumps)");
                continue;
            }
            applied_dumps += (applied_dumps.empty() ? "" : ", ") + kv.first + "=" + kv.second;
        }
        out.push_back(kv);
    }
    return out;
}

// Settles options, properties and output paths first, then branches: --check and -o hand over to
// their own functions, and everything else runs through the item loop. That loop serves two kinds
// of capture: versions below 3 give whole frames holding both halves, version 3 gives single calls
// in recorded order. Once the library instances may exist, each return goes through `finish`,
// which closes the JSON array and destroys them.
int run(int argc, char** argv) {
    std::string path, debug_dir, log_path, write_tuning, export_c, out_dir;
    std::vector<std::string> captures, tuning_paths, props;
    bool json = false, keep_env = false, verify = false, quiet = false, check = false, dumps = false;
    CLI::App app{
        "vyr3a-replay: re-runs a vyr3a-sim --record capture through the library and prints the outputs of "
        "every frame."};
    app.add_option("capture", captures, "capture file (with -o, one or more)")->required();
    app.add_option("-o,--out", out_dir,
                   "what-if report directory: the recorded frames under --tuning against the recorded outputs, "
                   "with a page; several captures give a batch page and one report each");
    app.add_flag("--json", json, "print the outputs as JSON");
    app.add_option("--save-debug", debug_dir,
                   "write each frame's AE and AWB debug records to DIR/frame_NNNNNN_{ae,awb}.bin (a version-3 "
                   "capture: after each call, NNNNNN its number within its half)");
    app.add_flag("--verify", verify, "compare each frame's outputs, byte for byte, with those in the capture");
    app.add_flag("--check", check,
                 "run nothing: report every input outside the integration guide's contract, per call and field, "
                 "with what the library does with it; exit 1 with findings");
    app.add_flag("--keep-env", keep_env,
                 "keep the debug.sync2a.* properties of this environment instead of the capture's");
    // A vector option in CLI11 would otherwise go on taking the arguments after it, so "--tuning
    // t.txt run.cap" would swallow the capture. With extra arguments off, each --tuning takes one
    // value and must be repeated for more. --prop below has the same need.
    app.add_option("--tuning", tuning_paths,
                   "re-run under this tuning file over the capture's (tools/TUNING_FORMAT.md); may be given more than "
                   "once, later files win; each camera's u4SyncGain then comes from the previous frame's new output")
        ->type_name("FILE")
        ->allow_extra_args(false);
    app.add_option("--prop", props, "set a debug property over all others, e.g. --prop debug.sync2a.enable=1")
        ->allow_extra_args(false);
    app.add_option("--write-tuning", write_tuning,
                   "write the capture's complete tuning (tuning files and properties applied) to FILE and exit")
        ->type_name("FILE");
    app.add_option("--export-c", export_c,
                   "write that tuning as C++ initialisers of the library's records to FILE and exit")
        ->type_name("FILE");
    app.add_flag("--dumps", dumps,
                 "apply the capture's dump switches (debug.sync2a.dumptable, dumpstat); without it they are left "
                 "off and named in a warning");
    app.add_option("--log", log_path, "library log file (default: discarded unless VYR3A_LOG is set)");
    app.add_flag("-q,--quiet", quiet, "print no per-frame outputs");
    app.footer(std::string(exit_codes_help()) +
               " With --verify, 3 when some frames' outputs differ. With --check, 1 when there are findings." +
               "\nMemory: at most about 40 MB on a version-1 or -2 capture, about 200 MB on a version-3 one (each "
               "chunk is checked against its type's largest payload, 12 MB for a frame and 64 MiB for a call, "
               "before anything is allocated for it).");
    int rc = kExitOk;
    if (!parse_command_line(app, argc, argv, kTool, rc)) return rc;
    // Assignments are checked before any file is touched, so a mistyped one ends the run as a
    // usage error with nothing created.
    for (const std::string& p : props) {
        const std::string why = check_property_assignment(p);
        if (!why.empty()) return fail_line(kTool, "--prop " + p, why), kExitUsage;
    }
    // From here on, more than one capture implies -o. The single-capture paths below, --check
    // among them, can therefore use captures[0] alone; the option is required, so that entry
    // exists.
    if (captures.size() > 1 && out_dir.empty())
        return fail_line(kTool, "command line", "several captures need -o DIR (a what-if batch)"), kExitUsage;
    if (!out_dir.empty() &&
        (json || verify || check || !debug_dir.empty() || !write_tuning.empty() || !export_c.empty()))
        return fail_line(kTool, "-o " + out_dir,
                         "a what-if report cannot be combined with --json, --verify, --check, --save-debug, "
                         "--write-tuning or --export-c"),
               kExitUsage;
    path = captures[0];
    std::vector<TuningFile> tunings;
    if (!read_tunings(kTool, tuning_paths, tunings)) return kExitUsage;
    // The environment's properties: applied with --keep-env, else named (never silently dropped).
    const Properties env = current_properties();
    if (!keep_env)
        for (const auto& kv : env) warn_unapplied_property(kTool, kv.first, kv.second);

    // Every output checked before the first frame: the log, the debug-record directory, then
    // the capture itself; a failing check takes back what the earlier ones created.
    std::string why;
    CreatedPaths created;
    const char* env_log = std::getenv("VYR3A_LOG");
    // --log takes precedence: VYR3A_LOG is checked only without it, and an empty variable counts
    // as unset.
    if (!log_path.empty()) {
        if (!(why = check_appendable(log_path, &created)).empty())
            return fail_line(kTool, "--log " + log_path, why), kExitFailure;
    } else if (env_log != nullptr && env_log[0] != '\0') {
        if (!(why = check_appendable(env_log, &created)).empty())
            return fail_line(kTool, std::string("VYR3A_LOG=") + env_log, why), kExitFailure;
    }
    OutputDir debug_out;
    // `why` serves both steps: ensure_directory returns its reason, open fills it in. The
    // directory stays open in `debug_out`, through which each record is later written.
    if (!debug_dir.empty() &&
        (!(why = ensure_directory(debug_dir, &created)).empty() || !debug_out.open(debug_dir, why)))
        return fail_line(kTool, "--save-debug " + debug_dir, why), created.undo(), kExitFailure;
    for (const std::string& c : captures)
        if (!(why = check_input_file(c, false)).empty()) return fail_line(kTool, c, why), created.undo(), kExitFailure;
    if (check) return check_capture(path);
    if (!out_dir.empty() && !(why = ensure_directory(out_dir, &created)).empty())
        return fail_line(kTool, "-o " + out_dir, why), created.undo(), kExitFailure;
    // The option replaces a VYR3A_LOG from the environment, as the last argument 1 means
    // overwrite. It has to be set before default_log supplies the fallback and before the first
    // library instance is created.
    if (!log_path.empty()) ::setenv("VYR3A_LOG", log_path.c_str(), 1);
    default_log("/dev/null");
    if (!out_dir.empty()) {
        // A capture that cannot be replayed takes back what the checks made (an empty -o directory).
        const int done = run_what_if(kTool, captures, ReplaySetup{tunings, keep_env, &env, props}, out_dir);
        if (done != kExitOk) created.undo();
        return done;
    }

    CaptureReader reader;
    std::string err;
    if (!reader.open(path, err)) {
        std::cerr << "vyr3a-replay: " << err << "\n";
        return 1;
    }
    if (reader.version() >= 3 && (!tunings.empty() || !write_tuning.empty() || !export_c.empty()))
        return fail_line(kTool, path,
                         "a version-3 capture (calls recorded by the recorder) is not replayed under a tuning or "
                         "written as one; record the run with vyr3a-sim --record"),
               kExitFailure;
    // Turns true at the first item of the capture, so the properties are layered once and later
    // items leave them alone.
    bool layered = false;
    XelSyncAe* ae = nullptr;
    XelSyncAwb* awb = nullptr;
    // Declared outside the loop because `ae_out` has to survive from one frame to the next: under
    // a tuning, retune_frame reads the previous frame's result from it.
    SYNC_AE_OUTPUT_STRUCT ae_out;
    SYNC_AWB_OUTPUT_INFO_STRUCT awb_out;
    bool first_json = true;
    uint32_t frames_run = 0;
    int mismatches = 0;
    std::string applied_dumps;
    // Closes the array according to what was printed: with no element yet it writes "[" and "]" to
    // give a valid empty array, otherwise a line break and "]". Null instances are skipped, so it
    // can be called before either half exists. The code passed in is returned, which lets callers
    // write `return finish(1)`.
    auto finish = [&](int rc) {
        if (json && !quiet) std::cout << (first_json ? "[" : "\n") << "]\n";
        if (ae != nullptr) ae->destroyInstance();
        if (awb != nullptr) awb->destroyInstance();
        return rc;
    };
    // --save-debug: one half's debug record after a call, as frame_NNNNNN_ae.bin or _awb.bin;
    // false, with the line said, when it cannot be written.
    auto save_debug = [&](bool ae_half, uint32_t number) {
        char name[64];
        std::snprintf(name, sizeof name, "frame_%06u_%s.bin", number, ae_half ? "ae" : "awb");
        std::string failed;
        if (ae_half) {
            const auto dbg = ae_debug_record(ae);
            failed = save(debug_out, name, &dbg, sizeof dbg);
        } else {
            const auto dbg = awb_debug_record(awb);
            failed = save(debug_out, name, &dbg, sizeof dbg);
        }
        if (failed.empty()) return true;
        std::cout.flush();
        fail_line(kTool, "--save-debug " + debug_dir + "/" + name, failed);
        return false;
    };
    for (;;) {
        CaptureReader::Item item = reader.next(err);
        if (item == CaptureReader::Item::Error) {
            std::cout.flush();
            std::cerr << "vyr3a-replay: " << err << "\n";
            return finish(1);
        }
        if (item == CaptureReader::Item::End) break;
        // Properties, lowest first: the capture's (none with --keep-env; its dump switches only with
        // --dumps), the tuning files', the environment's (with --keep-env), --prop; made visible
        // before the first initialisation.
        if (!layered) {
            const Properties none;
            layer_properties(keep_env ? none : replay_properties(reader.properties(), dumps, applied_dumps), "capture",
                             tunings, keep_env ? &env : nullptr, props);
            layered = true;
            if (!applied_dumps.empty()) {
                // The dump directory, as the simulator makes it: before the first frame dumps.
                const char* dump_env = std::getenv("VYR3A_DUMP_DIR");
                const bool given = dump_env != nullptr && dump_env[0] != '\0';
                const std::string dir = given ? dump_env : "/sdcard/2async";
                const std::string what = given ? "VYR3A_DUMP_DIR=" + dir : "dump directory " + dir;
                if (!(why = check_dump_dir_text(dir)).empty() || !(why = ensure_directory(dir)).empty()) {
                    fail_line(kTool, what, why);
                    return finish(1);
                }
            }
        }
        if (item == CaptureReader::Item::Properties) continue;
        if (item == CaptureReader::Item::Init) {
            CapturedInit& in = reader.init();
            // The records are changed in place, in the order the files were given, which is what
            // makes a later file win. Both the export below and the two Init calls then see the
            // tuned values.
            for (const TuningFile& t : tunings) apply_tuning(t, capture_target(in));
            // Leaves before any instance is created: writing a tuning needs the records and the
            // properties, not a run. current_properties() is read again here, after the layering,
            // so the written file includes the capture's, the tuning files' and the --prop values.
            if (!write_tuning.empty() || !export_c.empty())
                return finish(write_tuning_outputs(kTool, capture_target(in), current_properties(), "capture " + path,
                                                   write_tuning, export_c));
            ae = XelSyncAe::createInstance();
            awb = XelSyncAwb::createInstance();
            uint32_t rc_ae = ae->SyncAeInit(&in.ae);
            uint32_t rc_awb = awb->SyncAwbInit(in.awb_record());
            // Both halves are initialised before either result is tested, so one message can show
            // both codes. A refusal by either one ends the replay, since the frames that follow
            // depend on both.
            if (rc_ae != S_SYNC_OK || rc_awb != S_SYNC_OK) {
                std::fprintf(
                    stderr,
                    "vyr3a-replay: %s: the library refused the initialisation records (AE 0x%08X, AWB 0x%08X)\n",
                    path.c_str(), rc_ae, rc_awb);
                return finish(1);
            }
            continue;
        }
        if (item == CaptureReader::Item::AeInit || item == CaptureReader::Item::AwbInit) {
            // Version 3: each initialisation where the recording had it.
            if (ae == nullptr) ae = XelSyncAe::createInstance();
            if (awb == nullptr) awb = XelSyncAwb::createInstance();
            CapturedInit& in = reader.init();
            if (item == CaptureReader::Item::AeInit) ae->SyncAeInit(&in.ae);
            else
                awb->SyncAwbInit(in.awb_record());
            continue;
        }
        if (item == CaptureReader::Item::AeCall || item == CaptureReader::Item::AwbCall ||
            item == CaptureReader::Item::Feature) {
            // Calls may come in a capture before any initialisation, so the instances are made
            // here if needed. Both are made whichever half the item is for, and the code below can
            // use either pointer.
            if (ae == nullptr) ae = XelSyncAe::createInstance();
            if (awb == nullptr) awb = XelSyncAwb::createInstance();
            std::string line;
            nlohmann::ordered_json j;
            bool same = true, printed = true;
            uint32_t number = 0;
            const char* half = "AE";
            if (item == CaptureReader::Item::AeCall) {
                CapturedAeCall& c = reader.ae_call();
                SYNC_AE_OUTPUT_STRUCT out;
                // Zeroed because the comparison below covers every byte, padding and fields the
                // library leaves alone included; leftover stack contents would show up as
                // differences.
                std::memset(&out, 0, sizeof out);
                // Null arguments are part of the recording: a call made without an input or output
                // record is repeated with nullptr in that place, so the library takes the same
                // path and returns its code for that case.
                const uint32_t rc = ae->SyncAeMain(c.has_in ? &c.in : nullptr, c.has_out ? &out : nullptr);
                line = ae_call_text(c.number, rc, c.has_out ? &out : nullptr);
                if (json) j = ae_call_json(c.number, rc, c.has_out ? &out : nullptr);
                // The return code always has to match; the bytes are compared only if the recorded
                // call had an output record. A call without one is thus judged by its code alone.
                same = rc == c.rc && (!c.has_out || std::memcmp(&out, &c.out, sizeof out) == 0);
                number = c.number;
            } else if (item == CaptureReader::Item::AwbCall) {
                CapturedAwbCall& c = reader.awb_call();
                SYNC_AWB_OUTPUT_INFO_STRUCT out;
                std::memset(&out, 0, sizeof out);
                const uint32_t rc = awb->SyncAwbMain(c.record(), c.has_out ? &out : nullptr);
                line = awb_call_text(c.number, rc, c.has_out ? &out : nullptr);
                if (json) j = awb_call_json(c.number, rc, c.has_out ? &out : nullptr);
                same = rc == c.rc && (!c.has_out || std::memcmp(&out, &c.out, sizeof out) == 0);
                number = c.number;
                half = "AWB";
            } else {
                // The debug records are asked for again and compared; other commands are not
                // replayed (their inputs are not recorded).
                const CapturedFeature& f = reader.feature();
                printed = false;
                // Nothing was recorded as filled in, so there is nothing to compare and the
                // command is not issued. The `continue` also skips the printing and saving below.
                if (f.filled.empty()) continue;
                std::vector<uint8_t> rec(f.filled.size(), 0);
                const uint32_t rc = f.half == 0 ? ae->SyncAeFeatureCtrl(f.cmd, rec.data(), nullptr)
                                                : awb->SyncAwbFeatureCtrl(f.cmd, rec.data(), nullptr);
                // Vector equality covers length and contents. `printed` is false for these items,
                // so they give no output line and no saved file, but with --verify a difference is
                // still reported and counted.
                same = rc == f.rc && rec == f.filled;
                number = f.after_calls;
                half = f.half == 0 ? "AE debug record after call" : "AWB debug record after call";
            }
            if (!quiet && printed) {
                if (json) {
                    // The separator goes before each element and not after it, so the last one
                    // needs no special case: "[" opens the first, a comma precedes the others, and
                    // `finish` adds the closing bracket.
                    std::cout << (first_json ? "[\n" : ",\n") << json_text(j, -1);
                    first_json = false;
                } else {
                    std::cout << line;
                }
            }
            if (verify && !same) {
                std::cerr << "vyr3a-replay: " << half << " " << (printed ? "call " : "") << number
                          << ": outputs differ from the recorded ones\n";
                ++mismatches;
            }
            // After each call, that half's debug record, named by the call's number.
            if (!debug_dir.empty() && printed && !save_debug(item == CaptureReader::Item::AeCall, number))
                return finish(1);
            continue;
        }
        CapturedFrame& fr = reader.frame();
        // Must come before the memset below, which clears the previous frame's output that is
        // handed over here. The first frame has no predecessor, and `ae_out` is not yet filled, so
        // it gets nullptr. `frames_run` is raised only afterwards: 0 at the first frame, 1 at the
        // second.
        if (!tunings.empty()) retune_frame(tunings, frames_run > 0 ? &ae_out : nullptr, fr);
        ++frames_run;
        // Cleared for each frame so that bytes the library does not write are the same in each
        // run; --verify compares whole structures, padding included.
        std::memset(&ae_out, 0, sizeof ae_out);
        std::memset(&awb_out, 0, sizeof awb_out);
        ae->SyncAeMain(&fr.ae_in, &ae_out);
        awb->SyncAwbMain(fr.awb_record(), &awb_out);
        if (!quiet) {
            if (json) {
                std::cout << (first_json ? "[\n" : ",\n") << json_text(outputs_json(fr.index, ae_out, awb_out), -1);
                first_json = false;
            } else {
                std::cout << outputs_text(fr.index, ae_out, awb_out);
            }
        }
        if (verify) {
            // Without recorded outputs there is nothing to verify against, so the run ends with 1.
            // A difference, by contrast, is counted and the replay goes on, so one run names all
            // the frames that differ.
            if (!fr.has_outputs) {
                std::cerr << "vyr3a-replay: frame " << fr.index << ": the capture holds no recorded outputs\n";
                return finish(1);
            }
            if (std::memcmp(&ae_out, &fr.ae_out, sizeof ae_out) != 0 ||
                std::memcmp(&awb_out, &fr.awb_out, sizeof awb_out) != 0) {
                std::cerr << "vyr3a-replay: frame " << fr.index << ": outputs differ from the recorded ones\n";
                ++mismatches;
            }
        }
        // AE is saved first, and a failure there stops before AWB is tried. save_debug has already
        // printed the reason, so only the exit is left to do.
        if (!debug_dir.empty() && (!save_debug(true, fr.index) || !save_debug(false, fr.index))) return finish(1);
    }
    if (reader.version() >= 3 && (reader.dropped(0) != 0 || reader.dropped(1) != 0))
        std::cerr << "vyr3a-replay: the recorder dropped " << reader.dropped(0) << " AE and " << reader.dropped(1)
                  << " AWB calls; the calls after a dropped one need not reproduce\n";
    // The verdict goes to standard error and leaves standard output to the frames or the JSON.
    // Exit code 3 keeps differing outputs apart from 1, a replay that could not be completed.
    if (verify && reader.version() >= 3) {
        if (mismatches > 0) {
            std::cerr << "vyr3a-replay: " << mismatches << " of " << reader.calls_read() << " calls differ\n";
            return finish(3);
        }
        std::cerr << "vyr3a-replay: all " << reader.calls_read() << " calls reproduce the recorded outputs\n";
    } else if (verify) {
        if (mismatches > 0) {
            std::cerr << "vyr3a-replay: " << mismatches << " of " << reader.frames_read() << " frames differ\n";
            return finish(3);
        }
        std::cerr << "vyr3a-replay: all " << reader.frames_read() << " frames reproduce the recorded outputs\n";
    }
    if (!applied_dumps.empty()) {
        const char* dir = std::getenv("VYR3A_DUMP_DIR");
        std::cerr << kTool << ": dumps on (--dumps): the capture's " << applied_dumps << ", written to "
                  << (dir != nullptr && dir[0] != '\0' ? dir : "/sdcard/2async") << "\n";
    }
    // `finish` runs before stdout_written so that the closing bracket of the JSON is part of the
    // output being checked. A failed write overrides the 0.
    const int done = finish(0);
    return stdout_written(kTool) ? done : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) { return run_tool(kTool, run, argc, argv); }
