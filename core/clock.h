// Processor time used by the whole process (all threads, user and system), the one clock behind every
// time the engine measures, limits or prints. It is read from a 64-bit source on every target, so it
// never wraps in a long game (a 32-bit clock() would after 36 minutes).
#pragma once

#include <cstdint>

// Microseconds of processor time; the unit of the searches' deadline tests.
int64_t cpuTimeUs();

// Milliseconds of processor time.
inline int64_t cpuTimeMs() {
    return cpuTimeUs() * 1000 / 1000000;
}
