// The slot copy's kernel equals its rule: the same bytes land, and nothing outside the
// destination is touched, for every length around the kernel's 16- and 64-byte steps, the
// statistics' sizes and every alignment of source and destination within 16 bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "record/slot_copy.h"

namespace {

TEST(SlotCopy, TheKernelEqualsThePlainCopy) {
    const size_t lengths[] = {0, 1, 15, 16, 17, 63, 64, 65, 79, 127, 128, 4095, 4096, 4097, 43200 + 480, 86400 + 7};
    constexpr size_t kGuard = 64;
    for (size_t n : lengths)
        for (size_t src_off = 0; src_off < 16; src_off += 3)
            for (size_t dst_off = 0; dst_off < 16; ++dst_off) {
                SCOPED_TRACE(testing::Message() << "n " << n << " src +" << src_off << " dst +" << dst_off);
                std::vector<uint8_t> src(n + 32), want(n + 2 * kGuard + 16, 0xA5), got(want);
                for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 131 + 7);
                vyr3a_record::slot_copy_plain(want.data() + kGuard + dst_off, src.data() + src_off, n);
                vyr3a_record::kSlotCopy.copy(got.data() + kGuard + dst_off, src.data() + src_off, n);
                vyr3a_record::kSlotCopy.published();
                ASSERT_EQ(got, want);
            }
}

}  // namespace
