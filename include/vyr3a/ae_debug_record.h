// The AE half's block of the image's EXIF debug area: 35 tag/value word pairs, of which the
// core fills the first 25 with a snapshot of its state. Self-contained so a framework can
// compare it with its own copy of the layout.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vyr3a/types.h"

#ifndef VYR3A_UNSUPPORTED_TARGET

namespace dbg_cam_vyr_param_3 {

// Number of entries of the AE debug record; entries from VYR_AE_DEBUG_TAG_USED on stay zero.
enum : uint32_t { VYR_AE_DEBUG_TAG_NUM = 35, VYR_AE_DEBUG_TAG_USED = 25 };
// Tag of entry k is VYR_AE_DEBUG_TAG_BASE + k (high byte 0x01 marks the AE half).
enum : uint32_t { VYR_AE_DEBUG_TAG_BASE = 0x01000000u };

struct VYR_AE_DEBUG_TAG_T {
    uint32_t u4FieldID;     // tag
    uint32_t u4FieldValue;  // value; signed values as their two's-complement pattern
};

struct VYR_AE_DEBUG_INFO_T {
    VYR_AE_DEBUG_TAG_T Tag[VYR_AE_DEBUG_TAG_NUM];
};

static_assert(sizeof(VYR_AE_DEBUG_TAG_T) == 8, "AE debug entry is 8 bytes");
static_assert(offsetof(VYR_AE_DEBUG_TAG_T, u4FieldID) == 0, "tag first");
static_assert(offsetof(VYR_AE_DEBUG_TAG_T, u4FieldValue) == 4, "value second");
static_assert(sizeof(VYR_AE_DEBUG_INFO_T) == 280, "AE debug record is 280 bytes");
static_assert(offsetof(VYR_AE_DEBUG_INFO_T, Tag) == 0, "entries start the record");
#define VYR_AE_DEBUG_ENTRY_AT(k) \
    static_assert(offsetof(VYR_AE_DEBUG_INFO_T, Tag) + (k) * sizeof(VYR_AE_DEBUG_TAG_T) == 8 * (k), "entry offset")
VYR_AE_DEBUG_ENTRY_AT(0);
VYR_AE_DEBUG_ENTRY_AT(1);
VYR_AE_DEBUG_ENTRY_AT(2);
VYR_AE_DEBUG_ENTRY_AT(3);
VYR_AE_DEBUG_ENTRY_AT(4);
VYR_AE_DEBUG_ENTRY_AT(5);
VYR_AE_DEBUG_ENTRY_AT(6);
VYR_AE_DEBUG_ENTRY_AT(7);
VYR_AE_DEBUG_ENTRY_AT(8);
VYR_AE_DEBUG_ENTRY_AT(9);
VYR_AE_DEBUG_ENTRY_AT(10);
VYR_AE_DEBUG_ENTRY_AT(11);
VYR_AE_DEBUG_ENTRY_AT(12);
VYR_AE_DEBUG_ENTRY_AT(13);
VYR_AE_DEBUG_ENTRY_AT(14);
VYR_AE_DEBUG_ENTRY_AT(15);
VYR_AE_DEBUG_ENTRY_AT(16);
VYR_AE_DEBUG_ENTRY_AT(17);
VYR_AE_DEBUG_ENTRY_AT(18);
VYR_AE_DEBUG_ENTRY_AT(19);
VYR_AE_DEBUG_ENTRY_AT(20);
VYR_AE_DEBUG_ENTRY_AT(21);
VYR_AE_DEBUG_ENTRY_AT(22);
VYR_AE_DEBUG_ENTRY_AT(23);
VYR_AE_DEBUG_ENTRY_AT(24);
VYR_AE_DEBUG_ENTRY_AT(25);
VYR_AE_DEBUG_ENTRY_AT(26);
VYR_AE_DEBUG_ENTRY_AT(27);
VYR_AE_DEBUG_ENTRY_AT(28);
VYR_AE_DEBUG_ENTRY_AT(29);
VYR_AE_DEBUG_ENTRY_AT(30);
VYR_AE_DEBUG_ENTRY_AT(31);
VYR_AE_DEBUG_ENTRY_AT(32);
VYR_AE_DEBUG_ENTRY_AT(33);
VYR_AE_DEBUG_ENTRY_AT(34);
#undef VYR_AE_DEBUG_ENTRY_AT

}  // namespace dbg_cam_vyr_param_3

#endif  // VYR3A_UNSUPPORTED_TARGET
