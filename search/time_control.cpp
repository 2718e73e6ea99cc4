// Time control: the budget of a move, the limit its clock sets, the deadline that follows from both
// and the hard deadline of its first iteration, and what "ponderhit" does to a pondering search.
// Every time here is wall time on the monotonic clock, which is the time a GUI's clock runs on.
#include <algorithm>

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

// The part of the time given for a move that the engine never uses: between the engine and the GUI's
// clock lie the pipe, the GUI itself and, on a busy machine, the wait for a processor, both when the
// "go" comes and when the answer goes. The deadline margin below comes on top of it on a clock.
constexpr int64_t TimeReserveMs = 30;
// The deadline lies this much before the end of the budget: the search notices it within a few
// hundred nodes, unwinds and writes its answer.
constexpr int64_t DeadlineMarginMs = 10;

// Clock values beyond about 35,000 years are taken as that much, so that no sum or product of
// them overflows.
constexpr int64_t ClockLimit = int64_t(1) << 50;

int64_t clampClock(int64_t ms) {
    return std::clamp(ms, -ClockLimit, ClockLimit);
}

bool hasClock(int searchMode) {
    return searchMode == SearchMode::Clock || searchMode == SearchMode::MovesToGo;
}

} // namespace

int64_t Engine::timeLimit() const {
    if (searchMode == SearchMode::MoveTime) return clampClock(moveTime) - TimeReserveMs;
    if (!hasClock(searchMode)) return -TimeReserveMs;
    return clampClock(board.sideToMove == Color::White ? wtime : btime) - TimeReserveMs;
}

int64_t Engine::timeBudget() const {
    if (searchMode == SearchMode::MoveTime) return clampClock(moveTime);
    if (!hasClock(searchMode)) return 0;
    const bool white = board.sideToMove == Color::White;
    const int64_t left = clampClock(white ? wtime : btime);
    const int64_t increment = clampClock(white ? winc : binc);
    int64_t budget;
    if (movesToGo >= 2) {
        budget = increment + left / movesToGo;
    } else if (movesToGo == 1) {
        budget = increment + (left * 95) / 100;
    } else {
        int64_t divisor = UncoveredDivisor;
        for (const TimeRow& row : TimeRows) {
            if (row.lower <= left && left < row.upper) {
                divisor = (32 - board.phase) / 2 + row.base;
                break;
            }
        }
        budget = increment + left / divisor;
    }
    // The increment arrives only after the move: the move must be made on the time that is left.
    return std::min(budget, timeLimit());
}

int64_t Engine::deadlineAfter(int64_t budget, int64_t elapsed) const {
    return std::min(budget - DeadlineMarginMs, timeLimit()) - elapsed;
}

int64_t Engine::hardDeadlineAfter(int64_t elapsed) const {
    // On a clock, the deadline of a budget of all the time left; a fixed move time is all there is.
    return deadlineAfter(searchMode == SearchMode::MoveTime ? timeBudget() : timeLimit(), elapsed);
}

void Engine::ponderHit() {
    const std::lock_guard<std::mutex> lock(limitsMutex);
    if (limitsSet) {
        applyPonderHit();
    } else {
        ponderHitPending = true; // the search thread has not set the search up yet
    }
}

void Engine::applyPonderHit() {
    Search& search = globalSearch;
    if (infinite) return;
    if (searchMode == SearchMode::Depth || searchMode == SearchMode::SearchMoves) {
        search.infinite = false; // it answers once it has reached its depth
        return;
    }
    // The budget counts from the start of the ponder search: the time pondered is spent.
    const int64_t nowUs = wallTimeUs();
    const int64_t elapsed = std::max<int64_t>(nowUs / 1000 - search.startTime, 10);
    const int64_t budget = timeBudget();
    search.budget = budget - elapsed;
    search.setDeadlines(nowUs, deadlineAfter(budget, elapsed), hardDeadlineAfter(elapsed));
    // Only now that the deadlines stand may the clock be tested.
    search.depthLimited = false;
    search.infinite = false;
}

int64_t Search::msToClock(int64_t ms) {
    return int64_t(double(clampClock(ms)) / 1000.0 * 1000000.0);
}

void Search::setDeadlines(int64_t fromUs, int64_t ms, int64_t hardMs) {
    deadline = fromUs + msToClock(ms);
    hardDeadline = fromUs + msToClock(hardMs);
}
