// The rule of a slot copy (see slot_copy.h).
#include "record/slot_copy.h"

#include <string.h>

namespace vyr3a_record {

void slot_copy_plain(void* dst, const void* src, size_t n) {
    if (n > 0) memcpy(dst, src, n);
}

}  // namespace vyr3a_record
