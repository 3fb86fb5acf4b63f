// The chunk types and payload limits of capture format version 3 that the recorder writes and
// the workstation tools read (tools/CAPTURE_FORMAT.md): one AE or AWB call per chunk, numbered
// within its half, and feature-control calls, beside the initialisation and property chunks.
#pragma once

#include <stdint.h>

namespace vyr3a_capture {

constexpr uint32_t fourcc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// The chunks every version has.
constexpr uint32_t kChunkProps = fourcc('P', 'R', 'O', 'P');
constexpr uint32_t kChunkAeInit = fourcc('A', 'E', 'I', 'N');
constexpr uint32_t kChunkAwbInit = fourcc('A', 'W', 'I', 'N');
constexpr uint32_t kChunkEnd = fourcc('E', 'N', 'D', ' ');

constexpr uint32_t kVersionCalls = 3;                           // the first version with call chunks
constexpr uint32_t kChunkAeCall = fourcc('A', 'E', 'C', 'L');   // one SyncAeMain
constexpr uint32_t kChunkAwbCall = fourcc('A', 'W', 'C', 'L');  // one SyncAwbMain
constexpr uint32_t kChunkFeature = fourcc('F', 'C', 'T', 'L');  // one SyncAeFeatureCtrl / SyncAwbFeatureCtrl

constexpr uint32_t kHalfAe = 0;
constexpr uint32_t kHalfAwb = 1;

// Limits a call must keep to be recorded (the reader holds every capture to them).
constexpr uint32_t kMaxPlineEntries = 200;  // the library reads at most 200 entries
constexpr uint32_t kMaxParentX = 24;
constexpr uint32_t kMaxParentY = 18;
constexpr uint32_t kMinAeLineSize = 480;  // 120 blocks of 4 bytes

inline uint64_t ae_stats_bytes(uint32_t line_size) { return static_cast<uint64_t>(line_size) * 89u + 480u; }
inline uint64_t child_stats_bytes(uint32_t nx, uint32_t ny) { return 8ull * 25u * nx * ny; }
// Entries of a P-line table as the library reads them.
inline uint32_t pline_entries(uint32_t index_num) {
    return index_num > kMaxPlineEntries ? kMaxPlineEntries : index_num;
}

}  // namespace vyr3a_capture
