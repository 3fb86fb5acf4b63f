// Names of the entries of the AE (280-byte) and AWB (2736-byte) debug-information records,
// and their decoding with a check of every tag; plus the one-line and JSON forms of a
// frame's library outputs that the simulator and the replay tool share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vyr3a/ae_debug_record.h"
#include "vyr3a/ae_records.h"
#include "vyr3a/awb_debug_record.h"
#include "vyr3a/awb_records.h"
#include "vyr3a/sync_ae.h"
#include "vyr3a/sync_awb.h"

namespace vyr3a_tools {

enum class DebugKind { Ae, Awb };

struct DebugField {
    int entry;
    std::string name;
    bool is_signed;
    std::string meaning;
};

const std::vector<DebugField>& debug_fields(DebugKind kind);
// The entry table as a Markdown table (entry, tag, field, meaning), as docs/integration.md
// carries it.
std::string debug_fields_table(DebugKind kind);
constexpr size_t kAeDebugSize = 280;
constexpr size_t kAwbDebugSize = 2736;

struct DecodedField {
    int entry;
    std::string name;
    uint32_t raw;
    int64_t value;  // raw read as signed or unsigned, as the field is
};

struct DecodedRecord {
    DebugKind kind = DebugKind::Ae;
    std::vector<DecodedField> fields;
};

// Checks the size and every tag (entries outside the used range must be all zero).
bool decode_debug_record(const std::vector<uint8_t>& bytes, DecodedRecord& out, std::string& err);
// A half's debug record as the library fills it now (zeroed first, then through its feature
// control).
dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T ae_debug_record(XelSyncAe* ae);
dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T awb_debug_record(XelSyncAwb* awb);
// Rebuilds the record bytes from decoded fields (tags regenerated).
std::vector<uint8_t> encode_debug_record(const DecodedRecord& rec);
std::string debug_text(const DecodedRecord& rec);
nlohmann::ordered_json debug_json(const DecodedRecord& rec);

std::string outputs_text(uint32_t frame, const SYNC_AE_OUTPUT_STRUCT& ae, const SYNC_AWB_OUTPUT_INFO_STRUCT& awb);
nlohmann::ordered_json outputs_json(uint32_t frame, const SYNC_AE_OUTPUT_STRUCT& ae,
                                    const SYNC_AWB_OUTPUT_INFO_STRUCT& awb);
// One call of one half as a capture of version 3 holds it: its number within the half, result
// code and outputs (nullptr: the call had no output record).
std::string ae_call_text(uint32_t number, uint32_t rc, const SYNC_AE_OUTPUT_STRUCT* ae);
std::string awb_call_text(uint32_t number, uint32_t rc, const SYNC_AWB_OUTPUT_INFO_STRUCT* awb);
nlohmann::ordered_json ae_call_json(uint32_t number, uint32_t rc, const SYNC_AE_OUTPUT_STRUCT* ae);
nlohmann::ordered_json awb_call_json(uint32_t number, uint32_t rc, const SYNC_AWB_OUTPUT_INFO_STRUCT* awb);

}  // namespace vyr3a_tools
