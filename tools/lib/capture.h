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

#include "vyr3a/ae_records.h"
#include "vyr3a/awb_records.h"

namespace vyr3a_tools {

constexpr char kCaptureMagic[8] = {'V', 'Y', 'R', '3', 'A', 'C', 'A', 'P'};
// Version 2 stores each frame's payload compressed with zstd; version 1 (uncompressed frames)
// is still read.
constexpr uint32_t kCaptureVersion = 2;
constexpr uint32_t kCaptureOldestVersion = 1;
constexpr uint32_t kCaptureHeaderSize = 32;
constexpr uint32_t kByteOrderMark = 0x01020304u;

constexpr uint32_t fourcc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}
constexpr uint32_t kChunkProps = fourcc('P', 'R', 'O', 'P');
constexpr uint32_t kChunkAeInit = fourcc('A', 'E', 'I', 'N');
constexpr uint32_t kChunkAwbInit = fourcc('A', 'W', 'I', 'N');
constexpr uint32_t kChunkFrame = fourcc('F', 'R', 'A', 'M');
constexpr uint32_t kChunkEnd = fourcc('E', 'N', 'D', ' ');

uint32_t crc32(const void* data, size_t n, uint32_t crc = 0);

using Properties = std::vector<std::pair<std::string, std::string>>;
// The debug.sync2a.* properties as the host sees them now (from DEBUG_SYNC2A_* variables).
Properties current_properties();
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
    FILE* f_ = nullptr;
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
    enum class Item { Properties, Init, Frame, End, Error };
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

private:
    bool read_exact(void* p, size_t n, const char* what, std::string& err);
    std::string where() const;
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
};

}  // namespace vyr3a_tools
