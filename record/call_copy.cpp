// Call copies in the layout of the capture chunks (see call_copy.h and tools/CAPTURE_FORMAT.md).
#include "record/call_copy.h"

#include <string.h>

#include "record/capture_chunks.h"
#include "record/slot_copy.h"
#include "vyr3a/ae_debug_record.h"
#include "vyr3a/awb_debug_record.h"
#include "vyr3a/sync_ae.h"
#include "vyr3a/sync_awb.h"

namespace vyr3a_record {

using namespace vyr3a_capture;

// Refusal is sticky: once a request fails, later smaller ones fail too, so a slot never holds a
// payload with a gap. The test subtracts because n_ never exceeds cap_, while n_ + n could wrap.
// With cap_ 10 and n_ 8, a request for 4 sees 2 < 4 and fails.
bool SlotWriter::room(size_t n) {
    if (!ok_ || cap_ - n_ < n) ok_ = false;
    return ok_;
}

void SlotWriter::u32(uint32_t v) {
    if (!room(4)) return;
    // Least significant byte first whatever the host's order: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) p_[n_ + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    n_ += 4;
}

// Room for the count and the bytes is claimed in one test, so a count is never left behind without
// its data. The count field has 32 bits, hence the UINT32_MAX limit.
void SlotWriter::put(const void* src, size_t n, void (*copy)(void*, const void*, size_t)) {
    if (src == nullptr) n = 0;
    if (n > UINT32_MAX || !room(4 + n)) {
        ok_ = false;
        return;
    }
    u32(static_cast<uint32_t>(n));
    if (n > 0) copy(p_ + n_, src, n);
    n_ += n;
}

void SlotWriter::blob(const void* src, size_t n) { put(src, n, slot_copy_plain); }

// The kernel may use non-temporal stores, which a release store does not order. No fence is issued
// here, so the one held beside the copy function in kSlotCopy has to run before the slot is
// published.
void SlotWriter::bulk(const void* src, size_t n) { put(src, n, kSlotCopy.copy); }

// Offsets must ascend without overlapping, or pointers[k] - at would wrap. With 8-byte pointers at
// 8 and 24 in a 32-byte record, it copies 0 to 8, zeros 8 to 16, copies 16 to 24, zeros 24 to 32,
// and the last copy has length 0.
void SlotWriter::bulk_record(const void* src, size_t n, const size_t* pointers, size_t count) {
    if (src == nullptr) n = 0;
    if (n > UINT32_MAX || !room(4 + n)) {
        ok_ = false;
        return;
    }
    u32(static_cast<uint32_t>(n));
    // The bytes between the pointer fields through the kernel, the fields themselves as plain
    // zeros: no byte is written twice.
    const uint8_t* from = static_cast<const uint8_t*>(src);
    uint8_t* to = p_ + n_;
    size_t at = 0;
    // The n > 0 test keeps a null record from writing zeros, as only the 4 count bytes were
    // reserved for it.
    for (size_t k = 0; k < count && n > 0; ++k) {
        kSlotCopy.copy(to + at, from + at, pointers[k] - at);
        memset(to + pointers[k], 0, sizeof(void*));
        at = pointers[k] + sizeof(void*);
    }
    if (n > 0) kSlotCopy.copy(to + at, from + at, n - at);
    n_ += n;
}

namespace {

// After a failed write the record may not be in the slot and the offset may lie past its end, so
// the writer's state is checked first.
void zero_at(SlotWriter& w, size_t record_start, size_t field_offset) {
    if (w.ok()) memset(w.at(record_start + field_offset), 0, sizeof(void*));
}

// A record blob whose pointer fields (ascending offsets within the record) are written as zero.
template <class T, size_t N>
void put_record(SlotWriter& w, const T* rec, const size_t (&pointer_offsets)[N]) {
    w.bulk_record(rec, sizeof(T), pointer_offsets, N);
}

// Checks bulk_record's precondition at compile time. With 8-byte pointers, offsets 8 and 12 are
// rejected because 12 < 8 + 8.
constexpr bool ascending_fields(const size_t* offsets, size_t n, size_t record_bytes) {
    for (size_t k = 0; k < n; ++k)
        if (offsets[k] + sizeof(void*) > record_bytes || (k > 0 && offsets[k] < offsets[k - 1] + sizeof(void*)))
            return false;
    return true;
}

// Nothing is zeroed here; a record whose pointer fields must be cleared goes through put_record.
template <class T>
void put_plain(SlotWriter& w, const T* rec) {
    w.blob(rec, sizeof(T));
}

// Offsets are relative to one channel, so put_ae_inputs adds the position of main_ch or sub_ch.
// The last one is a sum because the pointer sits in a nested buffer record.
constexpr size_t kChannelPointers[] = {offsetof(SYNC_AE_INPUT_INFO_STRUCT, pPlineInfo),
                                       offsetof(SYNC_AE_INPUT_INFO_STRUCT, pAeNvram),
                                       offsetof(SYNC_AE_INPUT_INFO_STRUCT, rAaoBuf) +
                                           offsetof(SYNC_AE_AAO_BUFFER_INTO_STRUCT, pAaoBuf)};

// Mirrors the four blobs put_ae_inputs writes per channel, each with a 4-byte count, and takes the
// P-line table at its maximum length. A blob added there must be added here too.
size_t ae_channel_bytes(uint32_t line_size) {
    return 4 + sizeof(SYNC_AE_PLINE_INFO_STRUCT) + 4 + kMaxPlineEntries * sizeof(strEvSetting) + 4 +
           sizeof(SYNC_AE_NVRAM_STRUCT) + 4 + static_cast<size_t>(ae_stats_bytes(line_size));
}

}  // namespace

size_t ae_call_bytes(uint32_t line_size) {
    return 8 + 4 + sizeof(SYNC_AE_INPUT_STRUCT) + 2 * ae_channel_bytes(line_size) + 4 + sizeof(SYNC_AE_OUTPUT_STRUCT);
}

// The leading 8 bytes are the call number and result code. A 24 by 18 grid gives 8 * 25 * 24 * 18
// = 86400 statistics bytes for each of the two cameras.
size_t awb_call_bytes(uint32_t parent_x, uint32_t parent_y) {
    return 8 + 4 + sizeof(SYNC_AWB_INPUT_INFO_STRUCT) +
           2 * (4 + static_cast<size_t>(child_stats_bytes(parent_x, parent_y))) + 4 +
           sizeof(SYNC_AWB_OUTPUT_INFO_STRUCT);
}

void put_ae_inputs(SlotWriter& w, uint32_t number, const SYNC_AE_INPUT_STRUCT* in) {
    w.u32(number);
    w.u32(0);  // the result code, set by put_ae_outputs
    // Skips the blob's count: in an empty writer the two words above take 8 bytes, so the record
    // itself starts at 12.
    const size_t start = w.size() + 4;
    // A plain copy, because the pointer fields are overwritten just below and bulk must not be
    // used for bytes that are rewritten.
    w.blob(in, sizeof *in);
    if (in == nullptr) return;
    const size_t main_at = offsetof(SYNC_AE_INPUT_STRUCT, main_ch), sub_at = offsetof(SYNC_AE_INPUT_STRUCT, sub_ch);
    for (size_t off : kChannelPointers) {
        zero_at(w, start, main_at + off);
        zero_at(w, start, sub_at + off);
    }
    const SYNC_AE_INPUT_INFO_STRUCT* ch[2] = {&in->main_ch, &in->sub_ch};
    for (const SYNC_AE_INPUT_INFO_STRUCT* c : ch) {
        const SYNC_AE_PLINE_INFO_STRUCT* pl = c->pPlineInfo;
        static constexpr size_t pointers[] = {offsetof(SYNC_AE_PLINE_INFO_STRUCT, pEvSetting)};
        static_assert(ascending_fields(pointers, 1, sizeof(SYNC_AE_PLINE_INFO_STRUCT)), "pointer fields");
        put_record(w, pl, pointers);
        if (pl == nullptr) {
            // A missing P-line record still gets an empty table blob, so each channel keeps its
            // four blobs in the same order.
            w.u32(0);
        } else {
            w.bulk(pl->pEvSetting, sizeof(strEvSetting) * pline_entries(pl->u4IndexNum));
        }
        put_plain(w, c->pAeNvram);
        // Computed in 64 bits and tested before the cast, which could cut the value short where
        // size_t has 32 bits. With a 64-bit size_t the test cannot fire, and put refuses sizes
        // above UINT32_MAX instead.
        const uint64_t stats = ae_stats_bytes(c->rAaoBuf.u4LineSize);
        if (c->rAaoBuf.pAaoBuf != nullptr && stats > SIZE_MAX / 2) {
            w.fail();
            return;
        }
        w.bulk(c->rAaoBuf.pAaoBuf, static_cast<size_t>(stats));
    }
}

// Offset 4 is the placeholder left by put_ae_inputs, so the call must start at the beginning of
// the writer's memory and its inputs must be written first.
void put_ae_outputs(SlotWriter& w, uint32_t rc, const SYNC_AE_OUTPUT_STRUCT* out) {
    if (w.ok()) {
        uint8_t* p = w.at(4);
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(rc >> (8 * i));
    }
    put_plain(w, out);
}

void put_awb_inputs(SlotWriter& w, uint32_t number, const SYNC_AWB_INPUT_INFO_STRUCT* in) {
    w.u32(number);
    w.u32(0);
    static constexpr size_t pointers[] = {offsetof(SYNC_AWB_INPUT_INFO_STRUCT, rMainCam) +
                                              offsetof(SYNC_AWB_CAM_INFO_STRUCT, pAaoBuf),
                                          offsetof(SYNC_AWB_INPUT_INFO_STRUCT, rMain2Cam) +
                                              offsetof(SYNC_AWB_CAM_INFO_STRUCT, pAaoBuf)};
    static_assert(ascending_fields(pointers, 2, sizeof(SYNC_AWB_INPUT_INFO_STRUCT)), "pointer fields");
    put_record(w, in, pointers);
    if (in == nullptr) return;
    const SYNC_AWB_CAM_INFO_STRUCT* cams[2] = {&in->rMainCam, &in->rMain2Cam};
    for (const SYNC_AWB_CAM_INFO_STRUCT* c : cams) {
        // Checked only when there is a buffer, since a null one is written as an empty blob
        // whatever its grid says.
        if (c->pAaoBuf != nullptr && (c->u4ParentBlkNumX > kMaxParentX || c->u4ParentBlkNumY > kMaxParentY)) {
            w.fail();  // a grid no capture holds: the call is not recorded
            return;
        }
        w.bulk(c->pAaoBuf, static_cast<size_t>(child_stats_bytes(c->u4ParentBlkNumX, c->u4ParentBlkNumY)));
    }
}

void put_awb_outputs(SlotWriter& w, uint32_t rc, const SYNC_AWB_OUTPUT_INFO_STRUCT* out) {
    if (w.ok()) {
        uint8_t* p = w.at(4);
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(rc >> (8 * i));
    }
    put_plain(w, out);
}

// The main camera's NVRAM blob comes before the sub camera's, and a null pointer leaves an empty
// blob in its place.
void put_ae_init(SlotWriter& w, const SYNC_AE_INIT_INFO_STRUCT& init) {
    static constexpr size_t pointers[] = {offsetof(SYNC_AE_INIT_INFO_STRUCT, rMainCam) +
                                              offsetof(SYNC_AE_CAM_INIT_STRUCT, pAeNvram),
                                          offsetof(SYNC_AE_INIT_INFO_STRUCT, rSubCam) +
                                              offsetof(SYNC_AE_CAM_INIT_STRUCT, pAeNvram)};
    static_assert(ascending_fields(pointers, 2, sizeof(SYNC_AE_INIT_INFO_STRUCT)), "pointer fields");
    put_record(w, &init, pointers);
    put_plain(w, init.rMainCam.pAeNvram);
    put_plain(w, init.rSubCam.pAeNvram);
}

void put_awb_init(SlotWriter& w, const SYNC_AWB_INIT_INFO_STRUCT& init) { put_plain(w, &init); }

void put_feature(SlotWriter& w, uint32_t half, uint32_t after_calls, uint32_t cmd, uint32_t rc, const void* filled,
                 size_t filled_bytes) {
    // Four words make 16 bytes; a command that fills nothing adds just a zero count, 20 bytes in
    // all.
    w.u32(half);
    w.u32(after_calls);
    w.u32(cmd);
    w.u32(rc);
    w.blob(filled, filled_bytes);
}

size_t feature_filled_bytes(uint32_t half, uint32_t cmd) {
    if (half == kHalfAe && cmd == SYNC_AE_FEATURE_GET_DEBUG_INFO)
        return sizeof(dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T);
    if (half == kHalfAwb && cmd == SYNC_AWB_FEATURE_GET_DEBUG_INFO)
        return sizeof(dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T);
    return 0;
}

}  // namespace vyr3a_record
