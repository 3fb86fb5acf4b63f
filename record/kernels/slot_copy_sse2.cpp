// The slot copy on x86-64: non-temporal 16-byte stores from the first 16-byte boundary of the
// destination, plain bytes before it and after the last whole 16 bytes; an sfence before the
// slot is published, since a release store does not order non-temporal stores.
#include <emmintrin.h>
#include <stdint.h>

#include "record/slot_copy.h"

namespace vyr3a_record {

void slot_copy_stream_sse2(void* dst, const void* src, size_t n) {
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    size_t head = (16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15;
    if (head > n) head = n;
    slot_copy_plain(d, s, head);
    size_t i = head;
    for (; i + 64 <= n; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
    }
    for (; i + 16 <= n; i += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    slot_copy_plain(d + i, s + i, n - i);
}

namespace {
void fence() { _mm_sfence(); }
}  // namespace

const SlotCopy kSlotCopy = {slot_copy_stream_sse2, fence};

}  // namespace vyr3a_record
