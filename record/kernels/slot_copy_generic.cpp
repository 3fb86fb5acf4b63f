// The slot copy on every other processor: the rule itself, and nothing to order before a slot
// is published beyond the release store.
#include "record/slot_copy.h"

namespace vyr3a_record {

namespace {
void nothing() {}
}  // namespace

const SlotCopy kSlotCopy = {slot_copy_plain, nothing};

}  // namespace vyr3a_record
