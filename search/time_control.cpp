// Time control: the budget of a move, its deadline on the processor clock, and the conversion of a
// ponder search into a timed one. Every time here is processor time of the whole process.
#include <algorithm>

#include "core/clock.h"
#include "search/engine.h"

namespace {

// The divisor of the remaining time by how much of it is left: base + (32 - phase) / 2 for a time
// in lower <= t < upper. Times from 30 s up to a minute, and from 15 minutes on, fall in no row.
struct TimeRow {
    int32_t base;
    int32_t upper;
    int32_t lower;
};
constexpr TimeRow TimeRows[7] = {
    {25, 900000, 180000}, {23, 180000, 60000}, {21, 30000, 10000}, {19, 10000, 5000},
    {17, 5000, 1000},     {15, 1000, 0},       {0, 0, 0}};
constexpr int64_t UncoveredDivisor = 30;

// Clock values beyond about 35,000 years are taken as that much, so that no sum or product of
// them overflows.
constexpr int64_t ClockLimit = int64_t(1) << 50;

int64_t clampClock(int64_t ms) {
    return std::clamp(ms, -ClockLimit, ClockLimit);
}

} // namespace

int64_t Engine::timeBudget() const {
    if (searchMode == SearchMode::MoveTime) return clampClock(moveTime);
    const bool white = board.sideToMove == Color::White;
    const int64_t left = clampClock(white ? wtime : btime);
    const int64_t increment = clampClock(white ? winc : binc);
    if (movesToGo >= 2) return increment + left / movesToGo;
    if (movesToGo == 1) return increment + (left * 95) / 100;
    int64_t divisor = UncoveredDivisor;
    for (const TimeRow& row : TimeRows) {
        if (row.lower <= left && left < row.upper) {
            divisor = (32 - board.phase) / 2 + row.base;
            break;
        }
    }
    return increment + left / divisor;
}

void Engine::ponderHit() {
    ponderHitSeen = true;
    convertToTimedSearch();
}

void Engine::convertToTimedSearch() {
    Search& search = globalSearch;
    // The budget counts from the start of the ponder search: the time pondered is spent.
    const int64_t elapsed = std::max<int64_t>(cpuTimeMs() - search.startTime, 10);
    search.budget = timeBudget() - elapsed;
    search.setDeadline();
    // Only now that the deadline stands may the clock be tested.
    search.depthLimited = false;
    search.infinite = false;
}

int64_t Search::msToClock(int64_t ms) {
    return int64_t(double(clampClock(ms)) / 1000.0 * 1000000.0);
}

void Search::setDeadline() {
    deadline = cpuTimeUs() + msToClock(budget - 10);
}
