// The per-frame AWB pass: runs the chosen method chain for main2, tints the result with the
// light-source preference bias, normalises it, smooths it over three frames and fills the
// output record. The main camera's gain always passes through unchanged.
#pragma once

#include "records/types.h"

struct SYNC_AWB_AAO_MAPPING_INFO_STRUCT;
struct SYNC_AWB_INPUT_INFO_STRUCT;
struct SYNC_AWB_OUTPUT_INFO_STRUCT;

// One pass; fills the whole output record. The result is always 0.
VYR3A_EXPORT i32 VyrAwbCoreMain(SYNC_AWB_AAO_MAPPING_INFO_STRUCT* pMapping,
                                SYNC_AWB_INPUT_INFO_STRUCT* pInput,
                                SYNC_AWB_OUTPUT_INFO_STRUCT* pOutput);
