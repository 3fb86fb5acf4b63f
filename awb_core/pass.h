// The per-frame AWB pass: runs the chosen method chain for main2, tints the result with the
// light-source preference bias, normalises it, smooths it over three frames and fills the
// output record. The main camera's gain always passes through unchanged.
#pragma once

#include <cstddef>

#include "exact/short_types.h"
#include "vyr3a/awb_core.h"
#include "vyr3a/awb_records.h"

// VyrAwbCoreMain is declared in vyr3a/awb_core.h.

// The module copy of the input record holds the record's head and each camera's fields but
// those in [kAwbCamUnheldFrom, kAwbCamUnheldTo): its parent-block arrays and the reserved words
// after them, which are read from the caller's record only.
constexpr std::size_t kAwbCamUnheldFrom = offsetof(SYNC_AWB_CAM_INFO_STRUCT, i4ParentBlkR);
constexpr std::size_t kAwbCamUnheldTo = offsetof(SYNC_AWB_CAM_INFO_STRUCT, u4ParentBlkNumX);

// Module-private (the bench's floors use it): copies into `dst` what the module copy holds of
// `src`; the rest of `dst` is left as it was.
void AwbCopyHeldInput(SYNC_AWB_INPUT_INFO_STRUCT& dst, const SYNC_AWB_INPUT_INFO_STRUCT& src);
