// Records of the AE statistics-window mapping: each camera's statistics layout, the
// projective transform from main pixels to main2 pixels, and the corner records the mapping
// fills, in pixels and in statistics-block indices.
#pragma once

#include <stddef.h>

#include "vyr3a/types.h"

#ifndef VYR3A_UNSUPPORTED_TARGET

// One camera's statistics layout, in pixels of the frame the statistics cover.
struct SYNC_AE_AAO_CONFIG_STRUCT {
    // Both cameras' copies of this record sit back to back in the transform and corner-input
    // records below, so reordering or widening a field here moves everything that follows in those
    // records too.
    uint32_t u4Width;
    uint32_t u4Height;
    // The offsets are unsigned while corner points are signed. Subtracting one from a smaller
    // corner without a cast wraps: 10 - 16 gives 4294967290, not -6.
    uint32_t u4OffsetX;
    uint32_t u4OffsetY;
    // Nothing in the type rules out zero, and the fuzz helper's wild mode can supply it, so code
    // that divides by a block size has to handle zero first.
    uint32_t u4BlockWidth;
    uint32_t u4BlockHeight;
    // These last two are counts of blocks, not pixels. With 120 blocks of width 16 the grid spans
    // 1920 pixels; the 32-bit product wraps if both factors are large, as 65536 * 65536 gives 0.
    uint32_t u4BlockNumX;
    uint32_t u4BlockNumY;
};
static_assert(sizeof(SYNC_AE_AAO_CONFIG_STRUCT) == 32, "SYNC_AE_AAO_CONFIG_STRUCT size");
static_assert(offsetof(SYNC_AE_AAO_CONFIG_STRUCT, u4Width) == 0, "u4Width");
static_assert(offsetof(SYNC_AE_AAO_CONFIG_STRUCT, u4Height) == 4, "u4Height");
static_assert(offsetof(SYNC_AE_AAO_CONFIG_STRUCT, u4OffsetX) == 8, "u4OffsetX");
static_assert(offsetof(SYNC_AE_AAO_CONFIG_STRUCT, u4OffsetY) == 12, "u4OffsetY");
static_assert(offsetof(SYNC_AE_AAO_CONFIG_STRUCT, u4BlockWidth) == 16, "u4BlockWidth");
static_assert(offsetof(SYNC_AE_AAO_CONFIG_STRUCT, u4BlockHeight) == 20, "u4BlockHeight");
static_assert(offsetof(SYNC_AE_AAO_CONFIG_STRUCT, u4BlockNumX) == 24, "u4BlockNumX");
static_assert(offsetof(SYNC_AE_AAO_CONFIG_STRUCT, u4BlockNumY) == 28, "u4BlockNumY");

// Both statistics layouts and the 3x3 matrix from main pixels to main2 pixels, row by row.
struct SYNC_AE_LOCATION_TRANS_STRUCT {
    SYNC_AE_AAO_CONFIG_STRUCT rMainAaoCfg;
    SYNC_AE_AAO_CONFIG_STRUCT rMain2AaoCfg;
    // The nine elements must stay adjacent and in this order: fill_matrix in the fuzz helpers
    // takes the address of M11 and indexes 0..8 from it. Its test k % 4 == 0 picks 0, 4 and 8,
    // which are M11, M22 and M33, the diagonal of the identity.
    int32_t M11;
    int32_t M12;
    int32_t M13;
    int32_t M21;
    int32_t M22;
    int32_t M23;
    // This row is what makes the transform projective: with 0, 0, 1 here it reduces to an affine
    // one.
    int32_t M31;
    int32_t M32;
    int32_t M33;
};
// Two 32-byte layouts and nine 4-byte elements make 100. With only 4-byte members the record can
// start at offset 4 of SYNC_AE_INPUT_STRUCT and end at 104, where Scenario begins; an 8-byte
// member would raise the alignment and break that.
static_assert(sizeof(SYNC_AE_LOCATION_TRANS_STRUCT) == 100, "SYNC_AE_LOCATION_TRANS_STRUCT size");
static_assert(offsetof(SYNC_AE_LOCATION_TRANS_STRUCT, rMainAaoCfg) == 0, "rMainAaoCfg");
static_assert(offsetof(SYNC_AE_LOCATION_TRANS_STRUCT, rMain2AaoCfg) == 32, "rMain2AaoCfg");
static_assert(offsetof(SYNC_AE_LOCATION_TRANS_STRUCT, M11) == 64, "M11");
static_assert(offsetof(SYNC_AE_LOCATION_TRANS_STRUCT, M12) == 68, "M12");
static_assert(offsetof(SYNC_AE_LOCATION_TRANS_STRUCT, M13) == 72, "M13");
static_assert(offsetof(SYNC_AE_LOCATION_TRANS_STRUCT, M21) == 76, "M21");
static_assert(offsetof(SYNC_AE_LOCATION_TRANS_STRUCT, M22) == 80, "M22");
static_assert(offsetof(SYNC_AE_LOCATION_TRANS_STRUCT, M23) == 84, "M23");
static_assert(offsetof(SYNC_AE_LOCATION_TRANS_STRUCT, M31) == 88, "M31");
static_assert(offsetof(SYNC_AE_LOCATION_TRANS_STRUCT, M32) == 92, "M32");
static_assert(offsetof(SYNC_AE_LOCATION_TRANS_STRUCT, M33) == 96, "M33");

// Carries no unit of its own: the input corners below are pixels, the output and mapping corners
// are block indices. Being signed, it can hold a position left of or above the frame origin.
struct SYNC_AE_POINT_T {
    int32_t i4X;
    int32_t i4Y;
};
static_assert(sizeof(SYNC_AE_POINT_T) == 8, "SYNC_AE_POINT_T size");
static_assert(offsetof(SYNC_AE_POINT_T, i4X) == 0, "i4X");
static_assert(offsetof(SYNC_AE_POINT_T, i4Y) == 4, "i4Y");

// Both layouts and both windows' corners in pixels (LU/RU/LD/RD: left-upper, right-upper,
// left-lower, right-lower).
struct SyncAE_LocationInfo_Input_Strurct {
    SYNC_AE_AAO_CONFIG_STRUCT rMainAaoCfg;
    SYNC_AE_AAO_CONFIG_STRUCT rMain2AaoCfg;
    // Corners run left to right, then top to bottom, main before main2; the output record repeats
    // this order.
    SYNC_AE_POINT_T rMainLU;
    SYNC_AE_POINT_T rMainRU;
    SYNC_AE_POINT_T rMainLD;
    SYNC_AE_POINT_T rMainRD;
    SYNC_AE_POINT_T rMain2LU;
    SYNC_AE_POINT_T rMain2RU;
    SYNC_AE_POINT_T rMain2LD;
    SYNC_AE_POINT_T rMain2RD;
};
// Two 32-byte layouts plus eight 8-byte points give 128, with no padding.
static_assert(sizeof(SyncAE_LocationInfo_Input_Strurct) == 128, "SyncAE_LocationInfo_Input_Strurct size");
static_assert(offsetof(SyncAE_LocationInfo_Input_Strurct, rMainAaoCfg) == 0, "rMainAaoCfg");
static_assert(offsetof(SyncAE_LocationInfo_Input_Strurct, rMain2AaoCfg) == 32, "rMain2AaoCfg");
static_assert(offsetof(SyncAE_LocationInfo_Input_Strurct, rMainLU) == 64, "rMainLU");
static_assert(offsetof(SyncAE_LocationInfo_Input_Strurct, rMainRU) == 72, "rMainRU");
static_assert(offsetof(SyncAE_LocationInfo_Input_Strurct, rMainLD) == 80, "rMainLD");
static_assert(offsetof(SyncAE_LocationInfo_Input_Strurct, rMainRD) == 88, "rMainRD");
static_assert(offsetof(SyncAE_LocationInfo_Input_Strurct, rMain2LU) == 96, "rMain2LU");
static_assert(offsetof(SyncAE_LocationInfo_Input_Strurct, rMain2RU) == 104, "rMain2RU");
static_assert(offsetof(SyncAE_LocationInfo_Input_Strurct, rMain2LD) == 112, "rMain2LD");
static_assert(offsetof(SyncAE_LocationInfo_Input_Strurct, rMain2RD) == 120, "rMain2RD");

// The same eight corners as statistics-block indices.
struct SyncAE_LocationInfo_Output_Strurct {
    // CalAEStatWinMapping writes these eight corners only once both windows pass its check, so
    // they count as a result only after a pass.
    SYNC_AE_POINT_T rMainLU;
    SYNC_AE_POINT_T rMainRU;
    SYNC_AE_POINT_T rMainLD;
    SYNC_AE_POINT_T rMainRD;
    SYNC_AE_POINT_T rMain2LU;
    SYNC_AE_POINT_T rMain2RU;
    SYNC_AE_POINT_T rMain2LD;
    SYNC_AE_POINT_T rMain2RD;
};
static_assert(sizeof(SyncAE_LocationInfo_Output_Strurct) == 64, "SyncAE_LocationInfo_Output_Strurct size");
static_assert(offsetof(SyncAE_LocationInfo_Output_Strurct, rMainLU) == 0, "rMainLU");
static_assert(offsetof(SyncAE_LocationInfo_Output_Strurct, rMainRU) == 8, "rMainRU");
static_assert(offsetof(SyncAE_LocationInfo_Output_Strurct, rMainLD) == 16, "rMainLD");
static_assert(offsetof(SyncAE_LocationInfo_Output_Strurct, rMainRD) == 24, "rMainRD");
static_assert(offsetof(SyncAE_LocationInfo_Output_Strurct, rMain2LU) == 32, "rMain2LU");
static_assert(offsetof(SyncAE_LocationInfo_Output_Strurct, rMain2RU) == 40, "rMain2RU");
static_assert(offsetof(SyncAE_LocationInfo_Output_Strurct, rMain2LD) == 48, "rMain2LD");
static_assert(offsetof(SyncAE_LocationInfo_Output_Strurct, rMain2RD) == 56, "rMain2RD");

// Mapping result: main's block corners at 0, main2's at 160; the two 128-byte spans after
// them are never written by the mapping (the caller clears the record first).
struct SYNC_AE_AAO_MAPPING_INFO_STRUCT {
    // The first 32 bytes match the start of the output record, but main2's corners lie at 32 there
    // and at 160 here, so the two cameras' groups cannot be copied across as one block.
    SYNC_AE_POINT_T rMainLU;
    SYNC_AE_POINT_T rMainRU;
    SYNC_AE_POINT_T rMainLD;
    SYNC_AE_POINT_T rMainRD;
    // Keeps main2's corners at 32 + 128 = 160. Since the mapping leaves this span alone, it holds
    // whatever the caller put there.
    uint8_t reserved_at_32[128];
    SYNC_AE_POINT_T rMain2LU;
    SYNC_AE_POINT_T rMain2RU;
    SYNC_AE_POINT_T rMain2LD;
    SYNC_AE_POINT_T rMain2RD;
    uint8_t reserved_at_192[128];
};
// Two equal halves of 160 bytes, one per camera: four points (32) and a 128-byte span each.
static_assert(sizeof(SYNC_AE_AAO_MAPPING_INFO_STRUCT) == 320, "SYNC_AE_AAO_MAPPING_INFO_STRUCT size");
static_assert(offsetof(SYNC_AE_AAO_MAPPING_INFO_STRUCT, rMainLU) == 0, "rMainLU");
static_assert(offsetof(SYNC_AE_AAO_MAPPING_INFO_STRUCT, rMainRU) == 8, "rMainRU");
static_assert(offsetof(SYNC_AE_AAO_MAPPING_INFO_STRUCT, rMainLD) == 16, "rMainLD");
static_assert(offsetof(SYNC_AE_AAO_MAPPING_INFO_STRUCT, rMainRD) == 24, "rMainRD");
static_assert(offsetof(SYNC_AE_AAO_MAPPING_INFO_STRUCT, reserved_at_32) == 32, "reserved_at_32");
static_assert(offsetof(SYNC_AE_AAO_MAPPING_INFO_STRUCT, rMain2LU) == 160, "rMain2LU");
static_assert(offsetof(SYNC_AE_AAO_MAPPING_INFO_STRUCT, rMain2RU) == 168, "rMain2RU");
static_assert(offsetof(SYNC_AE_AAO_MAPPING_INFO_STRUCT, rMain2LD) == 176, "rMain2LD");
static_assert(offsetof(SYNC_AE_AAO_MAPPING_INFO_STRUCT, rMain2RD) == 184, "rMain2RD");
static_assert(offsetof(SYNC_AE_AAO_MAPPING_INFO_STRUCT, reserved_at_192) == 192, "reserved_at_192");

#endif  // VYR3A_UNSUPPORTED_TARGET
