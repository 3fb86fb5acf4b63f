// The short scalar names the library's own sources are written with. Private to the source
// tree: the installed headers spell the same types with <stdint.h> names.
#pragma once

#include <stdint.h>

#include "vyr3a/types.h"

typedef uint8_t u8;
typedef uint32_t u32;
typedef int16_t i16;
typedef int32_t i32;
