// The bring-up recorder (libvyr3a_record): wrappers around the two interface instances that
// pass every call through unchanged and, while the property "debug.sync2a.record" holds a
// number of slots N (1 to 900), copy each call with everything it points to into a ring the
// recorder's writer thread turns into a capture file (tools/CAPTURE_FORMAT.md, version 3).
//
//     XelSyncAe* ae = vyr3a::record::wrap(XelSyncAe::createInstance());
//     XelSyncAwb* awb = vyr3a::record::wrap(XelSyncAwb::createInstance());
//     ... use ae and awb exactly as the instances themselves ...
//
// A capture is written when the property goes back to 0, on flush() and at destroyInstance;
// files go to "/data/vendor/camera/vyr3a" on a device and to VYR3A_DUMP_DIR on a workstation.
#pragma once

#include <stdint.h>

#include "vyr3a/sync_ae.h"
#include "vyr3a/sync_awb.h"

#ifndef VYR3A_UNSUPPORTED_TARGET

// The names libvyr3a_record exports (the library's own carry VYR3A_EXPORT).
#define VYR3A_RECORD_EXPORT __attribute__((visibility("default")))

namespace vyr3a {
namespace record {

// Returns an instance that forwards every operation to `inner` (nullptr for nullptr). The
// first wrap starts the writer thread. destroyInstance on the wrapper hands the capture over,
// destroys `inner` and frees the wrapper.
VYR3A_RECORD_EXPORT XelSyncAe* wrap(XelSyncAe* inner);
VYR3A_RECORD_EXPORT XelSyncAwb* wrap(XelSyncAwb* inner);

// Hands what was recorded so far over to the writer thread, which writes it as one capture;
// returns at once. Recording goes on into the next capture.
VYR3A_RECORD_EXPORT void flush();

// What the writer thread has done so far (for tests and for a HAL's own diagnostics).
struct Status {
    uint32_t captures_written;  // captures renamed into place
    uint32_t write_failures;    // captures that could not be written
    uint32_t slots;             // slots per half, 0 before recording was first switched on
    uint32_t pending;           // calls recorded and not yet in a file, plus captures handed over
    uint32_t dropped;           // calls not recorded for want of a free slot, in captures closed so far
};
VYR3A_RECORD_EXPORT Status status();

}  // namespace record
}  // namespace vyr3a

#endif  // VYR3A_UNSUPPORTED_TARGET
