// How a call's buffers are copied into its slot. The rule is a plain copy. A slot is written
// once on the HAL's thread and next read by the writer thread, long after it has left the
// HAL's caches, so the copy's kernel may write past the caches instead (x86-64), leaving them
// to the library's pass that follows; slot_published() then orders those writes before the
// store that publishes the slot. The build chooses the kernel: record/kernels/.
#pragma once

#include <stddef.h>

namespace vyr3a_record {

// The rule: the n bytes at src into dst.
void slot_copy_plain(void* dst, const void* src, size_t n);

// The x86-64 kernel: the same bytes with stores that bypass the caches (SSE2, the baseline).
void slot_copy_stream_sse2(void* dst, const void* src, size_t n);

// The copy the recorder uses, and what it calls before it publishes a slot written with it.
struct SlotCopy {
    void (*copy)(void* dst, const void* src, size_t n);
    void (*published)();
};
extern const SlotCopy kSlotCopy;

}  // namespace vyr3a_record
