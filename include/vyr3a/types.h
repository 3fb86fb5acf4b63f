// Result codes and the AE enums shared by every boundary record (scalars are <stdint.h>
// types), plus the export macro that marks the names the library makes visible.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The boundary records hold 64-bit pointers at fixed offsets, so a target whose pointers are
// not 8 bytes cannot use them. One error says so, and then every public header declares
// nothing, so that no layout check adds errors of its own.
#if defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ != 8
#error "libvyr3a: the boundary records need a 64-bit target (8-byte pointers); build the 64-bit variant only"
#define VYR3A_UNSUPPORTED_TARGET 1
#endif

#ifndef VYR3A_UNSUPPORTED_TARGET

#if defined(_WIN32)
#define VYR3A_EXPORT __declspec(dllexport)
#else
#define VYR3A_EXPORT __attribute__((visibility("default")))
#endif

// Result codes: bit 31 marks an error, bits 24..30 hold 5.
#define S_SYNC_OK 0x05000000u
#define E_SYNC_NOT_IMPLEMENTED 0x85000001u
#define E_SYNC_NULL_INIT 0x85000007u
#define E_SYNC_BAD_SCENARIO 0x85000008u

// Sync mode: how the slave's setting is derived from the master's.
enum SYNC_AE_MODE_SELECTION : int32_t {
    SYNC_AE_MODE_INDEX = 0,
    SYNC_AE_MODE_EXPTIME = 1,
    SYNC_AE_MODE_GAIN = 2,
    SYNC_AE_MODE_COPY = 3,
};

// Camera scenario code: carried through, never compared.
enum SYNC_AE_CAM_SCENARIO_ENUM : int32_t {
    SYNC_AE_CAM_SCENARIO_DEFAULT = 0,
};

static_assert(sizeof(SYNC_AE_MODE_SELECTION) == 4, "mode is 32-bit");
static_assert(sizeof(SYNC_AE_CAM_SCENARIO_ENUM) == 4, "scenario is 32-bit");

#endif  // VYR3A_UNSUPPORTED_TARGET
