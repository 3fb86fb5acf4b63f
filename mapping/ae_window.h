// AE statistics-window mapping: projects the main camera's statistics window into the second
// camera through the calibrated projective matrix and expresses both windows in statistics-block
// indices. The AE pass does not consume the result; the mapping shows in its log lines.
#pragma once

#include "exact/short_types.h"
#include "vyr3a/ae_core.h"

// calAAO_AE_Mapping_Info and CalAEStatWinMapping are declared in vyr3a/ae_core.h.
