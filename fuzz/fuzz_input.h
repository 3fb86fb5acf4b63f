// Decoding of fuzz input into record fields: a byte reader that yields zeros once the input
// is used up, a picker that favours the values where arithmetic breaks (0, 1, -1, the 32-bit
// extremes, the documented limits), and a small generator for bulk statistics so that a short
// input still fills whole buffers. The records themselves are built through the shared
// builders (tests/builders/record_builders.h).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "tests/builders/record_builders.h"

namespace vyr3a_fuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : p_(data), n_(size) {}

    uint8_t byte() { return i_ < n_ ? p_[i_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    uint32_t u32() { return static_cast<uint32_t>(u16()) | (static_cast<uint32_t>(u16()) << 16); }
    bool flag() { return (byte() & 1) != 0; }
    size_t left() const { return n_ - i_; }

    // Any 32-bit value, with the interesting ones picked often.
    uint32_t wild() {
        uint8_t sel = byte();
        switch (sel & 15) {
            case 0: return 0;
            case 1: return 1;
            case 2: return 0xFFFFFFFFu;
            case 3: return 0x80000000u;
            case 4: return 0x7FFFFFFFu;
            case 5: return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte())));
            case 6: return byte();
            case 7: return u16();
            case 8: return 1024u << (byte() & 7);
            case 9: return 512u + static_cast<uint32_t>(static_cast<int8_t>(byte()));
            case 10: return 0x10000u << (byte() & 15);
            default: return u32();
        }
    }
    int32_t swild() { return static_cast<int32_t>(wild()); }

    // A plausible value near `center` most of the time, any value otherwise.
    uint32_t near(uint32_t center, uint32_t spread) {
        uint8_t sel = byte();
        if (sel < 200) return center + (spread ? u16() % (2 * spread + 1) : 0) - spread;
        return wild();
    }

    // A single-precision matrix element: ordinary, zero, NaN, infinite, huge or tiny.
    float element(float usual) {
        uint8_t sel = byte();
        switch (sel & 15) {
            case 0: return 0.0f;
            case 1: return std::numeric_limits<float>::quiet_NaN();
            case 2: return std::numeric_limits<float>::infinity();
            case 3: return -std::numeric_limits<float>::infinity();
            case 4: return 3.0e38f;
            case 5: return -3.0e38f;
            case 6: return 1.0e-40f;
            case 7: {
                uint32_t bits = u32();
                float f;
                std::memcpy(&f, &bits, sizeof f);
                return f;
            }
            default: return usual + static_cast<float>(static_cast<int8_t>(byte())) / 64.0f;
        }
    }

private:
    const uint8_t* p_;
    size_t n_;
    size_t i_ = 0;
};

// Bulk content: base + (next & mask), from a seed taken out of the input.
class Bulk {
public:
    Bulk(Input& in) : rng_(in.u32() | 1u), base_(in.u16()), mask_(in.u16()) {}
    Bulk(uint32_t seed, uint32_t base, uint32_t mask) : rng_(seed | 1u), base_(base), mask_(mask) {}
    uint32_t next() { return base_ + (rng_.next() & mask_); }

private:
    vyr3a_test::Xorshift32 rng_;  // first: the seed is read before base and mask
    uint32_t base_;
    uint32_t mask_;
};

// One camera's statistics layout (the AE and AWB configuration records share their field
// names): any values, or values near a plausible layout.
struct ConfigCentres {
    uint32_t width, height, offset_x, offset_y, block_w, block_h, blocks_x, blocks_y;
    uint32_t spread_size, spread_offset;
};
// The fields are drawn in the layout's order (a braced list is evaluated left to right).
template <typename Cfg>
void fill_config(Input& in, Cfg& c, bool wild, const ConfigCentres& d) {
    if (wild) {
        vyr3a_test::set_aao_config(c, vyr3a_test::AaoLayout{in.wild(), in.wild(), in.wild(), in.wild(), in.wild(),
                                                            in.wild(), in.wild(), in.wild()});
    } else {
        vyr3a_test::set_aao_config(
            c, vyr3a_test::AaoLayout{in.near(d.width, d.spread_size), in.near(d.height, d.spread_size),
                                     in.near(d.offset_x, d.spread_offset ? d.spread_offset : d.offset_x),
                                     in.near(d.offset_y, d.spread_offset ? d.spread_offset : d.offset_y),
                                     in.near(d.block_w, d.block_w), in.near(d.block_h, d.block_h),
                                     in.near(d.blocks_x, 8), in.near(d.blocks_y, 8)});
    }
}

// The projective matrix: any values, or near the identity.
template <typename Trans>
void fill_matrix(Input& in, Trans& t, bool wild) {
    int32_t* m = &t.M11;
    for (int k = 0; k < 9; ++k) m[k] = wild ? in.swild() : ((k % 4 == 0) ? 1 : 0) + static_cast<int8_t>(in.byte()) / 32;
}

// Fuzz runs log with the switches on; the text is formatted but not written anywhere.
void quiet_logs();
// Points the dump directory at a scratch directory and empties it.
void scratch_dumps();

}  // namespace vyr3a_fuzz
