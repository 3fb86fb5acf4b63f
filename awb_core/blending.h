// Gain blending: derives main2's gain from the parent blocks of the light modes both
// cameras consider present, scaling main's gain by the ratio of the two cameras' average
// colours; thin statistics fall back to the advanced result or to main2's own gain.
#pragma once

#include "exact/short_types.h"
#include "vyr3a/awb_core.h"

// SyncAwbBlending is declared in vyr3a/awb_core.h.
