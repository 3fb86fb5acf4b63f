// The AWB debug-information record the framework stores in the image's EXIF debug area:
// 342 entries of (tag, value); the tag of entry k is 0x02000000 + k when the entry is written.
#pragma once

#include <stddef.h>

#include "vyr3a/types.h"

#ifndef VYR3A_UNSUPPORTED_TARGET

namespace dbg_cam_vyr_param_3 {

constexpr uint32_t VYR_AWB_DEBUG_TAG_BASE = 0x02000000u;
constexpr int VYR_AWB_DEBUG_TAG_NUM = 342;

struct VYR_AWB_DEBUG_TAG_T {
    uint32_t u4FieldID;
    uint32_t u4FieldValue;
};

struct VYR_AWB_DEBUG_INFO_T {
    VYR_AWB_DEBUG_TAG_T Tag[VYR_AWB_DEBUG_TAG_NUM];
};

static_assert(sizeof(VYR_AWB_DEBUG_TAG_T) == 8, "debug entry is 8 bytes");
static_assert(offsetof(VYR_AWB_DEBUG_TAG_T, u4FieldID) == 0, "tag first");
static_assert(offsetof(VYR_AWB_DEBUG_TAG_T, u4FieldValue) == 4, "value second");
static_assert(sizeof(VYR_AWB_DEBUG_INFO_T) == 2736, "AWB debug record is 2736 bytes");
static_assert(offsetof(VYR_AWB_DEBUG_INFO_T, Tag) == 0, "entries start at byte 0");

}  // namespace dbg_cam_vyr_param_3

#endif  // VYR3A_UNSUPPORTED_TARGET
