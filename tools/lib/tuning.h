// Tuning files: the values a tuner moves (the initialisation records' tuning fields, the NVRAM
// limits and the debug properties) read from and written to the versioned JSON format of
// tools/TUNING_FORMAT.md, and written as C++ initialisers of the records. One table of fields
// drives the reader, the writer, the C export and the format document's field table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "vyr3a/ae_records.h"
#include "vyr3a/awb_records.h"

namespace vyr3a_tools {

constexpr const char* kTuningFormat = "vyr3a-tuning";
constexpr int kTuningVersion = 1;

// The record a field lives in.
enum class TuningRecord { AeInit, NvramMain, NvramSub, AwbInit, Property };
enum class TuningType { U8, U32, I32 };

struct TuningField {
    std::string key;  // the JSON path, e.g. "awb_init.rPPTuning.u4YLowTh" or "properties.debug.sync2a.evdiff"
    TuningRecord record = TuningRecord::AeInit;
    TuningType type = TuningType::U32;
    size_t offset = 0;     // in the record
    int rows = 0;          // 0: a single value; n: an array of n
    int cols = 0;          // with rows: an array of `rows` arrays of `cols`
    std::string unit;      // the value's unit
    std::string range;     // the integration guide's range, as it states it ("" for none)
    bool checked = false;  // lo..hi is the range as numbers: a value outside is warned about
    int64_t lo = 0, hi = 0;
    std::string drives;  // what the value drives
    size_t count() const { return rows == 0 ? 1 : static_cast<size_t>(rows) * static_cast<size_t>(cols ? cols : 1); }
    std::string c_type() const;  // "uint32_t[2][30]" and the like
};

// Every field a tuning file may name, in the order a complete file lists them.
const std::vector<TuningField>& tuning_fields();
// The format document's field table (Markdown), made from tuning_fields().
std::string tuning_field_table();

// The records a tuning is read from or applied to. A null pointer is skipped.
struct TuningTarget {
    SYNC_AE_INIT_INFO_STRUCT* ae = nullptr;
    SYNC_AE_NVRAM_STRUCT* nvram[2] = {nullptr, nullptr};
    SYNC_AWB_INIT_INFO_STRUCT* awb = nullptr;
};

using PropertyList = std::vector<std::pair<std::string, std::string>>;

// A debug property as the library sees it and where its value came from ("rig", "capture",
// "tuning FILE", "environment", "--prop").
struct PropertySource {
    std::string name, value, source;
};

// What one tuning file names: the fields with their values (flattened, row by row) and the
// properties. A partial file names only some.
struct TuningFile {
    std::string path;
    std::vector<std::pair<size_t, std::vector<int64_t>>> values;  // index into tuning_fields()
    PropertyList properties;
};

// Reads and checks a tuning file. False with `err` = "KEY : why" (or "why" for the whole file)
// on a refusal; accepted values outside the guide's range add one "KEY : warning: ..." each to
// `warnings`. `doc`, when given, receives the accepted file as JSON, keys in the file's order.
bool read_tuning_file(const std::string& path, TuningFile& out, std::string& err, std::vector<std::string>& warnings,
                      nlohmann::ordered_json* doc = nullptr);
// Parses a tuning file's text (the reader without the file).
bool parse_tuning(const std::string& text, TuningFile& out, std::string& err, std::vector<std::string>& warnings,
                  nlohmann::ordered_json* doc = nullptr);

// Writes the values a file names into the records (properties are not touched).
void apply_tuning(const TuningFile& t, const TuningTarget& to);
// The complete tuning of the records and properties, as a tuning file holds it.
nlohmann::ordered_json tuning_json(const TuningTarget& from, const PropertyList& props, const std::string& source);
// A tuning as the file's text: arrays of numbers kept on one line.
std::string tuning_text(const nlohmann::ordered_json& j);
// The keys whose values differ between two complete tunings: "key: a -> b" each.
std::vector<std::string> tuning_differences(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);
// The records and properties as C++ initialisers that build against the installed headers.
std::string tuning_c_source(const TuningTarget& from, const PropertyList& props, const std::string& source);

// The debug properties a tuning file may hold: those the library reads, less the dump switches.
bool tuning_property(const std::string& name);
// The tuning properties of a property list (the dump switches dropped).
PropertyList tuning_properties(const PropertyList& props);

}  // namespace vyr3a_tools
