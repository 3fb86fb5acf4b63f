// Records of the AWB statistics-window mapping: both cameras' statistics layout and the
// projective transform between them, the pixel and block corners of the two windows, and
// the 320-byte mapping record handed to the AWB core.
#pragma once

#include <stddef.h>

#include "vyr3a/types.h"

#ifndef VYR3A_UNSUPPORTED_TARGET

// One camera's statistics layout, in pixels of the frame the statistics cover.
struct SYNC_AWB_AAO_CONFIG_STRUCT {
    // The fields are unsigned while the corners in SYNC_AWB_POINT_T are int32_t. In a mixed
    // comparison C++ converts the signed side, so a corner of -1 becomes 4294967295 and looks
    // larger than a width of 4000 unless the width is cast to a signed type first.
    uint32_t u4Width;
    uint32_t u4Height;
    uint32_t u4OffsetX;
    uint32_t u4OffsetY;
    uint32_t u4BlockWidth;
    uint32_t u4BlockHeight;
    uint32_t u4BlockNumX;
    uint32_t u4BlockNumY;
};

// Geometry of both cameras and the main-to-main2 transform (offset 12 of the input record).
struct SYNC_AWB_LOCATION_TRANS_STRUCT {
    SYNC_AWB_AAO_CONFIG_STRUCT rMainAaoCfg;
    SYNC_AWB_AAO_CONFIG_STRUCT rMain2AaoCfg;
    // Nine integer coefficients, row by row. A projective transform divides by its third row: x' =
    // (M11*x + M12*y + M13) / (M31*x + M32*y + M33), and y' takes the second row over the same
    // divisor. One common factor on all nine leaves the mapped point unchanged; a factor on the
    // first row alone does not. A coefficient of 1000000 times x = 4000 gives 4000000000, beyond
    // int32_t, so such sums need a wider type.
    int32_t M11;
    int32_t M12;
    int32_t M13;
    int32_t M21;
    int32_t M22;
    int32_t M23;
    int32_t M31;
    int32_t M32;
    int32_t M33;
    // This pair travels with the geometry in each frame's input, while the initialisation record
    // holds a pair of the same names. They are separate storage, so changing one does not change
    // the other.
    uint32_t isFixMapRatio;
    uint32_t CamFovRatio;
};

// Serves for pixel positions and for block indices alike, so only the enclosing record tells which
// unit a value is in. Being signed, it can hold a corner that the transform puts left of or above
// the frame.
struct SYNC_AWB_POINT_T {
    int32_t i4X;
    int32_t i4Y;
};

// Both layouts and the two windows' corners in pixels.
struct SyncAWB_LocationInfo_Input_Strurct {
    // The layouts are held by value, in the order they have at the start of the transform record:
    // main at 0, main2 at 32.
    SYNC_AWB_AAO_CONFIG_STRUCT rMainAaoCfg;
    SYNC_AWB_AAO_CONFIG_STRUCT rMain2AaoCfg;
    SYNC_AWB_POINT_T rMainLU;
    SYNC_AWB_POINT_T rMainRU;
    SYNC_AWB_POINT_T rMainLD;
    SYNC_AWB_POINT_T rMainRD;
    SYNC_AWB_POINT_T rMain2LU;
    SYNC_AWB_POINT_T rMain2RU;
    SYNC_AWB_POINT_T rMain2LD;
    SYNC_AWB_POINT_T rMain2RD;
};

// The same corners as statistics-block indices.
struct SyncAWB_LocationInfo_Output_Strurct {
    // The points keep the order they have in the input record, so each output offset is the input
    // offset less 64: rMain2RD moves from 120 to 56.
    SYNC_AWB_POINT_T rMainLU;
    SYNC_AWB_POINT_T rMainRU;
    SYNC_AWB_POINT_T rMainLD;
    SYNC_AWB_POINT_T rMainRD;
    SYNC_AWB_POINT_T rMain2LU;
    SYNC_AWB_POINT_T rMain2RU;
    SYNC_AWB_POINT_T rMain2LD;
    SYNC_AWB_POINT_T rMain2RD;
};

// The mapping handed to the AWB core: block-index windows of both cameras (RD exclusive).
struct SYNC_AWB_AAO_MAPPING_INFO_STRUCT {
    // With RD exclusive, LU (10, 5) and RD (20, 15) cover columns 10 to 19 and rows 5 to 14, which
    // is 100 blocks. A loop must therefore stop with < and not <=, and equal LU and RD mean an
    // empty window.
    SYNC_AWB_POINT_T rMainLU;
    SYNC_AWB_POINT_T rMainRU;
    SYNC_AWB_POINT_T rMainLD;
    SYNC_AWB_POINT_T rMainRD;
    // Keeps main2's window at its fixed place, 32 + 128 = 160. The mapping function fills only the
    // two windows, so these bytes have a defined value only because the caller clears the record
    // first.
    uint8_t reserved_at_32[128];
    SYNC_AWB_POINT_T rMain2LU;
    SYNC_AWB_POINT_T rMain2RU;
    SYNC_AWB_POINT_T rMain2LD;
    SYNC_AWB_POINT_T rMain2RD;
    // Completes the second half, which repeats the first: 32 bytes of corners and 128 reserved,
    // 320 in total.
    uint8_t reserved_at_192[128];
};

// These checks stop the build when a field is added, moved or resized, instead of letting the
// other side of the interface read the wrong bytes.
static_assert(sizeof(SYNC_AWB_AAO_CONFIG_STRUCT) == 32, "AAO config is 32 bytes");
static_assert(offsetof(SYNC_AWB_AAO_CONFIG_STRUCT, u4Width) == 0, "layout");
static_assert(offsetof(SYNC_AWB_AAO_CONFIG_STRUCT, u4Height) == 4, "layout");
static_assert(offsetof(SYNC_AWB_AAO_CONFIG_STRUCT, u4OffsetX) == 8, "layout");
static_assert(offsetof(SYNC_AWB_AAO_CONFIG_STRUCT, u4OffsetY) == 12, "layout");
static_assert(offsetof(SYNC_AWB_AAO_CONFIG_STRUCT, u4BlockWidth) == 16, "layout");
static_assert(offsetof(SYNC_AWB_AAO_CONFIG_STRUCT, u4BlockHeight) == 20, "layout");
static_assert(offsetof(SYNC_AWB_AAO_CONFIG_STRUCT, u4BlockNumX) == 24, "layout");
static_assert(offsetof(SYNC_AWB_AAO_CONFIG_STRUCT, u4BlockNumY) == 28, "layout");

// 2 * 32 for the layouts, 9 * 4 for the matrix and 2 * 4 for the last pair. The per-frame input
// record embeds this struct at 12, so its size also fixes where the main camera record starts: 12
// + 108 = 120.
static_assert(sizeof(SYNC_AWB_LOCATION_TRANS_STRUCT) == 108, "location transform is 108 bytes");
static_assert(offsetof(SYNC_AWB_LOCATION_TRANS_STRUCT, rMainAaoCfg) == 0, "layout");
static_assert(offsetof(SYNC_AWB_LOCATION_TRANS_STRUCT, rMain2AaoCfg) == 32, "layout");
static_assert(offsetof(SYNC_AWB_LOCATION_TRANS_STRUCT, M11) == 64, "layout");
static_assert(offsetof(SYNC_AWB_LOCATION_TRANS_STRUCT, M12) == 68, "layout");
static_assert(offsetof(SYNC_AWB_LOCATION_TRANS_STRUCT, M13) == 72, "layout");
static_assert(offsetof(SYNC_AWB_LOCATION_TRANS_STRUCT, M21) == 76, "layout");
static_assert(offsetof(SYNC_AWB_LOCATION_TRANS_STRUCT, M22) == 80, "layout");
static_assert(offsetof(SYNC_AWB_LOCATION_TRANS_STRUCT, M23) == 84, "layout");
static_assert(offsetof(SYNC_AWB_LOCATION_TRANS_STRUCT, M31) == 88, "layout");
static_assert(offsetof(SYNC_AWB_LOCATION_TRANS_STRUCT, M32) == 92, "layout");
static_assert(offsetof(SYNC_AWB_LOCATION_TRANS_STRUCT, M33) == 96, "layout");
static_assert(offsetof(SYNC_AWB_LOCATION_TRANS_STRUCT, isFixMapRatio) == 100, "layout");
static_assert(offsetof(SYNC_AWB_LOCATION_TRANS_STRUCT, CamFovRatio) == 104, "layout");

static_assert(sizeof(SYNC_AWB_POINT_T) == 8, "point is 8 bytes");
static_assert(offsetof(SYNC_AWB_POINT_T, i4X) == 0, "layout");
static_assert(offsetof(SYNC_AWB_POINT_T, i4Y) == 4, "layout");

static_assert(sizeof(SyncAWB_LocationInfo_Input_Strurct) == 128, "location input is 128 bytes");
static_assert(offsetof(SyncAWB_LocationInfo_Input_Strurct, rMainAaoCfg) == 0, "layout");
static_assert(offsetof(SyncAWB_LocationInfo_Input_Strurct, rMain2AaoCfg) == 32, "layout");
static_assert(offsetof(SyncAWB_LocationInfo_Input_Strurct, rMainLU) == 64, "layout");
static_assert(offsetof(SyncAWB_LocationInfo_Input_Strurct, rMainRU) == 72, "layout");
static_assert(offsetof(SyncAWB_LocationInfo_Input_Strurct, rMainLD) == 80, "layout");
static_assert(offsetof(SyncAWB_LocationInfo_Input_Strurct, rMainRD) == 88, "layout");
static_assert(offsetof(SyncAWB_LocationInfo_Input_Strurct, rMain2LU) == 96, "layout");
static_assert(offsetof(SyncAWB_LocationInfo_Input_Strurct, rMain2RU) == 104, "layout");
static_assert(offsetof(SyncAWB_LocationInfo_Input_Strurct, rMain2LD) == 112, "layout");
static_assert(offsetof(SyncAWB_LocationInfo_Input_Strurct, rMain2RD) == 120, "layout");

static_assert(sizeof(SyncAWB_LocationInfo_Output_Strurct) == 64, "location output is 64 bytes");
static_assert(offsetof(SyncAWB_LocationInfo_Output_Strurct, rMainLU) == 0, "layout");
static_assert(offsetof(SyncAWB_LocationInfo_Output_Strurct, rMainRU) == 8, "layout");
static_assert(offsetof(SyncAWB_LocationInfo_Output_Strurct, rMainLD) == 16, "layout");
static_assert(offsetof(SyncAWB_LocationInfo_Output_Strurct, rMainRD) == 24, "layout");
static_assert(offsetof(SyncAWB_LocationInfo_Output_Strurct, rMain2LU) == 32, "layout");
static_assert(offsetof(SyncAWB_LocationInfo_Output_Strurct, rMain2RU) == 40, "layout");
static_assert(offsetof(SyncAWB_LocationInfo_Output_Strurct, rMain2LD) == 48, "layout");
static_assert(offsetof(SyncAWB_LocationInfo_Output_Strurct, rMain2RD) == 56, "layout");

static_assert(sizeof(SYNC_AWB_AAO_MAPPING_INFO_STRUCT) == 320, "mapping record is 320 bytes");
static_assert(offsetof(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, rMainLU) == 0, "layout");
static_assert(offsetof(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, rMainRU) == 8, "layout");
static_assert(offsetof(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, rMainLD) == 16, "layout");
static_assert(offsetof(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, rMainRD) == 24, "layout");
static_assert(offsetof(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, reserved_at_32) == 32, "layout");
static_assert(offsetof(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, rMain2LU) == 160, "layout");
static_assert(offsetof(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, rMain2RU) == 168, "layout");
static_assert(offsetof(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, rMain2LD) == 176, "layout");
static_assert(offsetof(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, rMain2RD) == 184, "layout");
static_assert(offsetof(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, reserved_at_192) == 192, "layout");

#endif  // VYR3A_UNSUPPORTED_TARGET
