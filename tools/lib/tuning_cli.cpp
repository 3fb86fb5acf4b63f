// Tuning files on the tools' command lines: reading, property layers, writing.
#include "tuning_cli.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>

#include "capture.h"
#include "cli.h"
#include "output_paths.h"
#include "report.h"

namespace vyr3a_tools {

// Loads tuning files, settles which debug property value wins, and writes or applies the result.
// The list read_tunings fills feeds two consumers: layer_properties takes the files' properties,
// retune_frame their record values. capture_target and retune_frame work through pointers into the
// capture's own storage, so what is written through them changes the capture itself. Reading stops
// at the first refused file, and files accepted before it stay in `out`.
bool read_tunings(const std::string& tool, const std::vector<std::string>& paths, std::vector<TuningFile>& out) {
    for (const std::string& p : paths) {
        std::string err = check_input_file(p, false);
        std::vector<std::string> warnings;
        TuningFile t;
        // A failed path check skips the read and keeps its own message. Warnings are printed only
        // once the file is accepted; a refusal prints just `err`.
        if (err.empty() && read_tuning_file(p, t, err, warnings)) {
            for (const std::string& w : warnings) fail_line(tool, p, w);
            out.push_back(std::move(t));
            continue;
        }
        fail_line(tool, p, err);
        return false;
    }
    return true;
}

std::vector<PropertySource> layer_properties(const PropertyList& base, const std::string& base_source,
                                             const std::vector<TuningFile>& tunings, const PropertyList* env,
                                             const std::vector<std::string>& props) {
    std::map<std::string, PropertySource> layers;
    auto put = [&](const std::string& name, const std::string& value, const std::string& source) {
        // Replaces value and source together, so the last put wins: base 1, tuning 2, then --prop
        // 3 leaves one entry, 3 from "--prop". The calls below must therefore run from lowest to
        // highest precedence.
        layers[name] = PropertySource{name, value, source};
    };
    for (const auto& kv : base) put(kv.first, kv.second, base_source);
    for (const TuningFile& t : tunings)
        for (const auto& kv : t.properties) put(kv.first, kv.second, "tuning " + t.path);
    if (env != nullptr)
        for (const auto& kv : *env) put(kv.first, kv.second, "environment");
    for (const std::string& kv : props) {
        // Splits at the first '=', so "a=b=c" sets a to "b=c"; an entry without '=' adds no layer.
        const size_t eq = kv.find('=');
        if (eq != std::string::npos) put(kv.substr(0, eq), kv.substr(eq + 1), "--prop");
    }
    std::vector<PropertySource> out;
    Properties visible;
    for (const auto& l : layers) {
        out.push_back(l.second);
        visible.emplace_back(l.second.name, l.second.value);
    }
    apply_properties(visible);
    return out;
}

int write_tuning_outputs(const std::string& tool, const TuningTarget& from, const PropertyList& props,
                         const std::string& source, const std::string& json_path, const std::string& c_path) {
    std::string err;
    if (!json_path.empty()) {
        if (!write_text_file(json_path, tuning_text(tuning_json(from, props, source)), err))
            return fail_line(tool, json_path, err), kExitFailure;
        std::cout << "Tuning: " << json_path << "\n";
    }
    // The JSON is already written here, so a failure of the export leaves that file in place.
    if (!c_path.empty()) {
        if (!write_text_file(c_path, tuning_c_source(from, props, source), err))
            return fail_line(tool, c_path, err), kExitFailure;
        std::cout << "C++ initialisers: " << c_path << "\n";
    }
    return stdout_written(tool) ? kExitOk : kExitFailure;
}

bool dump_switch_on(const std::string& name, const std::string& value) {
    // Base 0 accepts decimal, 0x hex and leading-0 octal; text with no leading number, such as
    // "true", parses as 0 and counts as off.
    return (name == "debug.sync2a.dumptable" || name == "debug.sync2a.dumpstat") &&
           std::strtol(value.c_str(), nullptr, 0) != 0;
}

void warn_unapplied_property(const std::string& tool, const std::string& name, const std::string& value) {
    fail_line(tool, property_env_name(name) + "=" + value,
              "warning: not applied; the capture's properties are used (--keep-env applies the environment's, "
              "--prop sets one)");
}

namespace {
SYNC_AE_NVRAM_STRUCT* nvram_of(std::vector<uint8_t>& bytes) {
    // The exact size match guards the cast. The result points into `bytes`, so it is valid only
    // until that vector reallocates or dies.
    return bytes.size() == sizeof(SYNC_AE_NVRAM_STRUCT) ? reinterpret_cast<SYNC_AE_NVRAM_STRUCT*>(bytes.data())
                                                        : nullptr;
}
}  // namespace

TuningTarget capture_target(CapturedInit& in) {
    SYNC_AWB_INIT_INFO_STRUCT* awb = in.awb.size() == sizeof(SYNC_AWB_INIT_INFO_STRUCT) ? in.awb_record() : nullptr;
    return TuningTarget{&in.ae, {nvram_of(in.ae_nvram[0]), nvram_of(in.ae_nvram[1])}, awb};
}

void retune_frame(const std::vector<TuningFile>& tunings, const SYNC_AE_OUTPUT_STRUCT* prev, CapturedFrame& fr) {
    const TuningTarget nv{nullptr, {nvram_of(fr.ae_cam[0].nvram), nvram_of(fr.ae_cam[1].nvram)}, nullptr};
    // Later files overwrite earlier ones where they name the same field; the null ae and awb
    // pointers limit this to NVRAM values.
    for (const TuningFile& t : tunings) apply_tuning(t, nv);
    if (prev != nullptr) {
        fr.ae_in.main_ch.u4SyncGain = prev->main_ch.u4SyncGain;
        fr.ae_in.sub_ch.u4SyncGain = prev->sub_ch.u4SyncGain;
    }
}

}  // namespace vyr3a_tools
