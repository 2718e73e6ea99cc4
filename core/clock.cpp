/*
 * Measures processor time summed over the process's threads.
 */
#include "core/clock.h"

#include <ctime>

// Sub-microsecond remainders are dropped: 1999 ns gives 1.
int64_t cpuTimeUs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + static_cast<int64_t>(now.tv_nsec) / 1000;
}
