// The frames the benchmarks run: a realistic two-camera scene for each half, the pass through
// the public interface, and the floor that only moves the bytes that pass has to move. Both the
// timed benchmarks and the instruction-count harness use these, so they measure the same work.
#pragma once

#include <cstddef>

namespace vyr3a_bench {

// One benchmarked frame kind: `setup` initialises the half (outside any timing), `frame` runs
// one frame.
struct Case {
    const char* name;  // e.g. "AE/BayerMono/pass"
    const char* pair;  // the pass a floor or a step belongs to (its own name for a pass)
    bool floor;        // false for a pass and for a step of one (timed against the pass's floors)
    void (*setup)();
    void (*frame)();
};

// Every case, passes and floors interleaved (pass first).
const Case* cases(std::size_t* count);

// Prints every case's name, one per line ("--list").
void print_case_names();

// Sends log lines to a sink that discards them and clears every debug property.
void quiet_platform();

// Runs `n` frames of a case; the instruction-count harness collects inside this call only.
void run_frames(const Case& c, long n);

// "NAME:N": sets the case up, runs one warm-up frame (P-line tables, smoothing history), then N
// frames through run_frames. 0, or 2 with a message for a malformed argument or an unknown case.
int run_frames_named(const char* arg);

}  // namespace vyr3a_bench
