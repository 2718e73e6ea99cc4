// The engine's one clock: a monotonic wall clock (CLOCK_MONOTONIC). Every time the engine measures,
// limits or prints is wall time, because that is the time a GUI's clock runs on: it goes on while the
// engine waits for a processor on a busy machine. The clock never jumps when the system time is set,
// and it is read as 64-bit values on every target.
#pragma once

#include <cstdint>

// Microseconds since an arbitrary fixed point; the unit of the searches' deadline tests.
int64_t wallTimeUs();

// Milliseconds on the same clock.
inline int64_t wallTimeMs() {
    return wallTimeUs() / 1000;
}
