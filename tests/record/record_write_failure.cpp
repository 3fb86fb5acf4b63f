// A capture that cannot be written costs one log line and no later call: the first capture
// goes to a directory that cannot be created, the next one (after the directory is fixed) must
// hold every call made after the first capture was handed over.
// Usage: vyr3a_record_write_failure BAD_DIR GOOD_DIR   (the log goes to VYR3A_LOG)
#include <cstdio>
#include <cstdlib>

#include "tests/record/record_scene.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    ::setenv("VYR3A_DUMP_DIR", argv[1], 1);
    ::setenv("DEBUG_SYNC2A_RECORD", "64", 1);
    const auto [a, w, v, ae, awb] = vyr3a_record_test::start_session();
    uint32_t f = 0;
    for (; f < 5; ++f) vyr3a_record_test::run_frame(ae, *a, awb, *w, v, f);
    vyr3a::record::flush();
    if (!vyr3a_record_test::wait_for_writer()) return 1;
    const vyr3a::record::Status first = vyr3a::record::status();
    // The writer is idle: the directory can change under it.
    ::setenv("VYR3A_DUMP_DIR", argv[2], 1);
    for (; f < 12; ++f) vyr3a_record_test::run_frame(ae, *a, awb, *w, v, f);
    ae->destroyInstance();
    awb->destroyInstance();
    if (!vyr3a_record_test::wait_for_writer()) return 1;
    const vyr3a::record::Status second = vyr3a::record::status();
    delete a;
    delete w;
    std::printf("first capture: %u written, %u failed; second: %u written, %u failed\n", first.captures_written,
                first.write_failures, second.captures_written, second.write_failures);
    return first.write_failures == 1 && first.captures_written == 0 && second.captures_written == 1 &&
                   second.write_failures == 1
               ? 0
               : 1;
}
