// Capture files: every frame's library inputs (the records and every buffer they point to),
// the initialisation records and the debug properties, in the versioned chunked format that
// tools/CAPTURE_FORMAT.md documents. The writer follows the records' pointers; the reader
// checks every length and checksum and rebuilds the pointers into its own buffers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "output_file.h"
#include "record/capture_chunks.h"
#include "vyr3a/ae_records.h"
#include "vyr3a/awb_records.h"

namespace vyr3a_tools {

constexpr char kCaptureMagic[8] = {'V', 'Y', 'R', '3', 'A', 'C', 'A', 'P'};
// Version 2 stores each frame's payload compressed with zstd; version 1 (uncompressed frames)
// is still read.
constexpr uint32_t kCaptureVersion = 2;
constexpr uint32_t kCaptureOldestVersion = 1;
// Version 3 (the recorder's, record/capture_chunks.h) holds the calls of each half as chunks of
// their own; readers take it too.
constexpr uint32_t kCaptureNewestVersion = 3;
constexpr uint32_t kCaptureHeaderSize = 32;
constexpr uint32_t kByteOrderMark = 0x01020304u;

// The chunk types every version has come from the recorder's list of them; frames are the
// chunk of versions 1 and 2.
using vyr3a_capture::fourcc;
using vyr3a_capture::kChunkAeInit;
using vyr3a_capture::kChunkAwbInit;
using vyr3a_capture::kChunkEnd;
using vyr3a_capture::kChunkProps;
constexpr uint32_t kChunkFrame = fourcc('F', 'R', 'A', 'M');

// Limits a writer keeps and a reader checks: the properties' text, and the distance between two
// rows of AE statistics (the rows hold 480 bytes; a larger line size is padding).
constexpr size_t kMaxPropertiesText = 64 * 1024;
constexpr uint32_t kMaxAeLineSize = 64 * 1024;

uint32_t crc32(const void* data, size_t n, uint32_t crc = 0);

using Properties = std::vector<std::pair<std::string, std::string>>;
// The debug.sync2a.* properties as the host sees them now (from DEBUG_SYNC2A_* variables).
Properties current_properties();
// The environment variable of a property: debug.sync2a.enable -> DEBUG_SYNC2A_ENABLE.
std::string property_env_name(const std::string& name);
// Make exactly these properties visible to the library (clears other DEBUG_SYNC2A_* variables).
void apply_properties(const Properties& props);

// Initialisation records with the buffers they point to; pointers are rebound by bind().
struct CapturedInit {
    SYNC_AE_INIT_INFO_STRUCT ae{};
    std::vector<uint8_t> ae_nvram[2];  // 348 bytes each, or empty for a null pointer
    std::vector<uint8_t> awb;          // SYNC_AWB_INIT_INFO_STRUCT
    void bind();
    SYNC_AWB_INIT_INFO_STRUCT* awb_record() { return reinterpret_cast<SYNC_AWB_INIT_INFO_STRUCT*>(awb.data()); }
};

struct CapturedAeCam {
    std::vector<uint8_t> pline;  // SYNC_AE_PLINE_INFO_STRUCT, or empty
    std::vector<uint8_t> table;  // u4IndexNum entries of strEvSetting
    std::vector<uint8_t> nvram;  // SYNC_AE_NVRAM_STRUCT, or empty
    std::vector<uint8_t> aao;    // 89 * u4LineSize + 480 bytes, or empty
};

struct CapturedFrame {
    uint32_t index = 0;
    SYNC_AE_INPUT_STRUCT ae_in{};
    CapturedAeCam ae_cam[2];
    std::vector<uint8_t> awb_in;    // SYNC_AWB_INPUT_INFO_STRUCT
    std::vector<uint8_t> child[2];  // child-block statistics of main and main2, or empty
    bool has_outputs = false;
    SYNC_AE_OUTPUT_STRUCT ae_out{};
    SYNC_AWB_OUTPUT_INFO_STRUCT awb_out{};
    void bind();
    SYNC_AWB_INPUT_INFO_STRUCT* awb_record() { return reinterpret_cast<SYNC_AWB_INPUT_INFO_STRUCT*>(awb_in.data()); }
};

// One recorded call of a half (version 3): its number within the half, result code, inputs as
// handed over (has_in false: a null input pointer) and outputs (has_out false: a null output).
struct CapturedAeCall {
    uint32_t number = 0, rc = 0;
    bool has_in = false, has_out = false;
    SYNC_AE_INPUT_STRUCT in{};
    CapturedAeCam cam[2];
    SYNC_AE_OUTPUT_STRUCT out{};
    void bind();
};

struct CapturedAwbCall {
    uint32_t number = 0, rc = 0;
    bool has_out = false;
    std::vector<uint8_t> in;        // SYNC_AWB_INPUT_INFO_STRUCT, or empty for a null pointer
    std::vector<uint8_t> child[2];  // child-block statistics of main and main2, or empty
    SYNC_AWB_OUTPUT_INFO_STRUCT out{};
    void bind();
    SYNC_AWB_INPUT_INFO_STRUCT* record() {
        return in.empty() ? nullptr : reinterpret_cast<SYNC_AWB_INPUT_INFO_STRUCT*>(in.data());
    }
};

// A feature-control call (version 3): half (0 AE, 1 AWB), the calls of that half before it,
// command, result code and the record it filled (empty when the recorder keeps none).
struct CapturedFeature {
    uint32_t half = 0, after_calls = 0, cmd = 0, rc = 0;
    std::vector<uint8_t> filled;
};

class CaptureWriter {
public:
    ~CaptureWriter();
    // On a failure `err` is the reason alone ("cannot write: ..."); the caller names the file.
    bool open(const std::string& path, std::string& err);
    bool write_properties(const Properties& props, std::string& err);
    bool write_init(const SYNC_AE_INIT_INFO_STRUCT& ae, const SYNC_AWB_INIT_INFO_STRUCT& awb, std::string& err);
    // Records the inputs as they are before the library sees them, and optionally its outputs.
    bool write_frame(uint32_t index, const SYNC_AE_INPUT_STRUCT& ae_in, const SYNC_AWB_INPUT_INFO_STRUCT& awb_in,
                     const SYNC_AE_OUTPUT_STRUCT* ae_out, const SYNC_AWB_OUTPUT_INFO_STRUCT* awb_out, std::string& err);
    bool close(std::string& err);

private:
    bool write_chunk(uint32_t type, const std::vector<uint8_t>& payload, std::string& err);
    OutputFile out_;
    FILE* f_ = nullptr;  // out_'s stream while open
    std::string path_;
    uint32_t frames_ = 0;
    std::vector<uint8_t> packed_;  // the compressed frame, reused
    std::shared_ptr<void> cctx_;   // zstd compression context, reused

public:
    uint64_t raw_frame_bytes() const { return raw_bytes_; }        // frame payloads before compression
    uint64_t stored_frame_bytes() const { return stored_bytes_; }  // the same as stored

private:
    uint64_t raw_bytes_ = 0, stored_bytes_ = 0;
};

// Streams a capture chunk by chunk. Every failure names the file, the chunk (and frame) and
// the byte offset where the reader stopped.
class CaptureReader {
public:
    // Versions 1 and 2 give Init once both initialisation chunks were read, then Frames; version
    // 3 gives AeInit and AwbInit for each initialisation chunk and a call item per call chunk.
    enum class Item { Properties, Init, Frame, End, Error, AeInit, AwbInit, AeCall, AwbCall, Feature };
    ~CaptureReader();
    // On a failure `err` is the reason alone ("cannot write: ..."); the caller names the file.
    bool open(const std::string& path, std::string& err);
    // After Init, init() is complete (both AE and AWB init chunks read); after Frame, frame().
    Item next(std::string& err);
    const Properties& properties() const { return props_; }
    CapturedInit& init() { return init_; }
    CapturedFrame& frame() { return frame_; }
    uint32_t frames_read() const { return frames_; }
    uint32_t version() const { return version_; }
    // Version 3: after AeCall, AwbCall or Feature; the end marker's dropped-call counts.
    CapturedAeCall& ae_call() { return ae_call_; }
    CapturedAwbCall& awb_call() { return awb_call_; }
    const CapturedFeature& feature() const { return feature_; }
    uint32_t calls_read() const { return calls_; }
    uint32_t dropped(int half) const { return dropped_[half]; }

private:
    bool read_exact(void* p, size_t n, const char* what, std::string& err);
    std::string where() const;
    Item end_of_capture(std::string& err);
    // The steps of next(), one chunk: its header, payload and checksum, the decompression, then
    // what the chunk's type holds. `bytes` is the payload as read or decompressed, `base` the
    // file offset its first byte is named by in messages (0 for decompressed bytes).
    bool read_chunk_header(uint32_t& type, uint32_t& len, std::string& err);
    bool read_payload(uint32_t len, std::vector<uint8_t>& payload, std::string& err);
    bool unpack(const std::vector<uint8_t>& payload, bool call_chunk, std::string& err);
    Item read_properties(const std::vector<uint8_t>& payload, std::string& err);
    bool read_init_chunk(uint32_t type, const std::vector<uint8_t>& bytes, uint64_t base, std::string& err);
    Item read_end(const std::vector<uint8_t>& bytes, uint64_t base, std::string& err);
    Item read_frame(const std::vector<uint8_t>& bytes, uint64_t base, std::string& err);
    FILE* f_ = nullptr;
    std::string path_;
    uint64_t size_ = 0;
    uint64_t chunk_offset_ = 0;
    std::string chunk_name_;
    bool have_ae_init_ = false, have_awb_init_ = false, ended_ = false;
    uint32_t frames_ = 0;
    uint32_t version_ = 0;
    std::shared_ptr<void> dctx_;  // zstd decompression context, reused
    std::vector<uint8_t> unpacked_;
    Properties props_;
    CapturedInit init_;
    CapturedFrame frame_;
    Item read_call_chunk(uint32_t type, const std::vector<uint8_t>& payload, uint64_t base, std::string& err);
    CapturedAeCall ae_call_;
    CapturedAwbCall awb_call_;
    CapturedFeature feature_;
    uint32_t calls_ = 0;
    uint32_t dropped_[2] = {0, 0};
};

}  // namespace vyr3a_tools
