// Copies one call of either half, with every record and buffer it points to, into a slot of
// fixed size, laid out as the uncompressed payload of its capture chunk (pointers written as
// zero, an empty blob for a null pointer). Runs on the HAL's thread: plain copies into memory
// given to it, no allocation, no lock.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vyr3a/ae_records.h"
#include "vyr3a/awb_records.h"

namespace vyr3a_record {

// Appends into [data, data + cap); once something does not fit, ok() is false and nothing
// more is written.
class SlotWriter {
public:
    SlotWriter(uint8_t* data, size_t cap) : p_(data), cap_(cap) {}
    void u32(uint32_t v);
    // A u32 byte count and the bytes; a null `src` writes an empty blob.
    void blob(const void* src, size_t n);
    // The same for a large buffer none of whose bytes is rewritten in the slot afterwards
    // (statistics, P-line tables): copied with the slot copy's kernel (slot_copy.h).
    void bulk(const void* src, size_t n);
    // The same for a record whose pointer fields (`count` offsets into it, ascending, each
    // with a whole pointer inside the record) are written as zero.
    void bulk_record(const void* src, size_t n, const size_t* pointers, size_t count);
    // The offset of the next byte and a pointer to an earlier offset (for fields set later).
    size_t size() const { return n_; }
    uint8_t* at(size_t off) { return p_ + off; }
    bool ok() const { return ok_; }
    // Marks the copy as not fitting (a call no capture can hold).
    void fail() { ok_ = false; }

private:
    bool room(size_t n);
    void put(const void* src, size_t n, void (*copy)(void*, const void*, size_t));
    uint8_t* p_;
    size_t cap_;
    size_t n_ = 0;
    bool ok_ = true;
};

// Bytes the largest call of each kind takes with these statistics sizes.
size_t ae_call_bytes(uint32_t line_size);
size_t awb_call_bytes(uint32_t parent_x, uint32_t parent_y);

// The inputs of an AE call: number, a result-code placeholder (offset 4), the input record and
// the buffers behind it. Outputs follow with put_ae_outputs once the call returned.
void put_ae_inputs(SlotWriter& w, uint32_t number, const SYNC_AE_INPUT_STRUCT* in);
void put_ae_outputs(SlotWriter& w, uint32_t rc, const SYNC_AE_OUTPUT_STRUCT* out);
void put_awb_inputs(SlotWriter& w, uint32_t number, const SYNC_AWB_INPUT_INFO_STRUCT* in);
void put_awb_outputs(SlotWriter& w, uint32_t rc, const SYNC_AWB_OUTPUT_INFO_STRUCT* out);

// The AE and AWB initialisation chunks' payloads (as in every capture version).
void put_ae_init(SlotWriter& w, const SYNC_AE_INIT_INFO_STRUCT& init);
void put_awb_init(SlotWriter& w, const SYNC_AWB_INIT_INFO_STRUCT& init);

// A feature-control call: half, the number of calls of that half before it, command, result
// code and the record the command filled (empty for a command that fills none).
void put_feature(SlotWriter& w, uint32_t half, uint32_t after_calls, uint32_t cmd, uint32_t rc, const void* filled,
                 size_t filled_bytes);

// The record a feature-control command fills and its size (0: none the recorder keeps).
size_t feature_filled_bytes(uint32_t half, uint32_t cmd);

}  // namespace vyr3a_record
