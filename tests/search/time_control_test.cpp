// Time control: the budget of a move from the clock fields (the rows by remaining time and phase, the
// gap between 30 s and a minute, moves to go, a fixed move time, black's fields, absurd clocks), its
// cap by the time left, a model of whole games that shows the reserve holds the clock, the conversion
// to clock units, the stop test, the search set-up by mode, and a ponderhit's new budget and
// deadline, also when it comes before the search has set itself up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/clock.h"
#include "search/engine.h"
#include "tests/search/search_test_support.h"

namespace {

const char* const BlackToMove = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1";
// Kings and pawns only: phase 32.
const char* const PawnEnding = "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1";
// Fool's mate: white to move, mated, every piece on the board (phase 0). A search of it sets itself up
// and ends at once.
const char* const Mated = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";

constexpr int64_t ClockLimit = int64_t(1) << 50;
constexpr int64_t NoClock = INT64_MIN;

TEST(TimeBudget, FromTheClockFields) {
    const struct {
        const char* name;
        const char* fen;
        int mode;
        int64_t wtime, winc, btime, binc;
        int movesToGo;
        int64_t moveTime;
        int64_t budget;
    } cases[] = {
        // Rows by remaining time: divisor (32 - phase) / 2 + base.
        {"row 1, phase 0", StartFen, SearchMode::Clock, 180000, 0, 0, 0, 0, 0, 180000 / 41},
        {"row 1, phase 32", PawnEnding, SearchMode::Clock, 180000, 0, 0, 0, 0, 0, 7200},
        {"row 1, just below 15 minutes", StartFen, SearchMode::Clock, 899999, 0, 0, 0, 0, 0, 899999 / 41},
        {"15 minutes: no row", StartFen, SearchMode::Clock, 900000, 0, 0, 0, 0, 0, 30000},
        {"an hour: no row", StartFen, SearchMode::Clock, 3600000, 0, 0, 0, 0, 0, 120000},
        {"row 2, top", StartFen, SearchMode::Clock, 179999, 0, 0, 0, 0, 0, 179999 / 39},
        {"row 2, bottom", StartFen, SearchMode::Clock, 60000, 0, 0, 0, 0, 0, 1538},
        {"between the rows", StartFen, SearchMode::Clock, 45000, 0, 0, 0, 0, 0, 1500},
        {"between the rows, top", StartFen, SearchMode::Clock, 59999, 0, 0, 0, 0, 0, 1999},
        {"between the rows, bottom", StartFen, SearchMode::Clock, 30000, 0, 0, 0, 0, 0, 1000},
        {"row 3, top", StartFen, SearchMode::Clock, 29999, 0, 0, 0, 0, 0, 810},
        {"row 3, bottom", StartFen, SearchMode::Clock, 10000, 0, 0, 0, 0, 0, 10000 / 37},
        {"row 4", StartFen, SearchMode::Clock, 9999, 0, 0, 0, 0, 0, 9999 / 35},
        {"row 5", StartFen, SearchMode::Clock, 4999, 0, 0, 0, 0, 0, 4999 / 33},
        {"row 5, phase 32", PawnEnding, SearchMode::Clock, 1000, 0, 0, 0, 0, 0, 1000 / 17},
        {"row 6", StartFen, SearchMode::Clock, 999, 0, 0, 0, 0, 0, 999 / 31},
        // No time left: the increment would come only after the move. The budget is the time left
        // less the reserve of 30 ms.
        {"no time left", StartFen, SearchMode::Clock, 0, 300, 0, 0, 0, 0, -30},
        {"behind on time", StartFen, SearchMode::Clock, -3000, 0, 0, 0, 0, 0, -3030},
        {"with increment", StartFen, SearchMode::Clock, 180000, 500, 0, 0, 0, 0, 180000 / 41 + 500},
        // Moves to go
        {"one move to go: all but the reserve", StartFen, SearchMode::Clock, 10000, 500, 0, 0, 1, 0, 9970},
        {"two moves to go", StartFen, SearchMode::Clock, 10000, 0, 0, 0, 2, 0, 5000},
        {"forty moves to go", StartFen, SearchMode::MovesToGo, 60000, 0, 0, 0, 40, 0, 1500},
        {"negative moves to go: the rows", StartFen, SearchMode::Clock, 45000, 0, 0, 0, -3, 0, 1500},
        // A fixed time per move looks at nothing else.
        {"move time", StartFen, SearchMode::MoveTime, 180000, 500, 180000, 500, 1, 2500, 2500},
        {"move time 0", StartFen, SearchMode::MoveTime, 180000, 500, 0, 0, 0, 0, 0},
        // Black uses only black's fields.
        {"black", BlackToMove, SearchMode::Clock, 5, 7, 180000, 100, 0, 0, 180000 / 41 + 100},
        {"black, one to go", BlackToMove, SearchMode::Clock, 90000, 900, 10000, 0, 1, 0, 9500},
        // Clocks no game has are taken as 2^50 ms, so that nothing overflows.
        {"huge clock and increment", StartFen, SearchMode::Clock, INT64_MAX, INT64_MAX, 0, 0, 0, 0,
         ClockLimit - 30},
        {"huge clock, one to go", StartFen, SearchMode::Clock, INT64_MAX, 0, 0, 0, 1, 0,
         ClockLimit * 95 / 100},
        {"hugely behind", StartFen, SearchMode::Clock, INT64_MIN, INT64_MIN, 0, 0, 0, 0,
         -ClockLimit - ClockLimit / 30},
        {"huge move time", StartFen, SearchMode::MoveTime, 0, 0, 0, 0, 0, INT64_MAX, ClockLimit},
    };
    Engine& engine = engineForNewGame(StartFen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.setFen(c.fen);
        engine.searchMode = c.mode;
        engine.wtime = c.wtime;
        engine.winc = c.winc;
        engine.btime = c.btime;
        engine.binc = c.binc;
        engine.movesToGo = c.movesToGo;
        engine.moveTime = c.moveTime;
        EXPECT_EQ(engine.timeBudget(), c.budget);
    }
    EXPECT_EQ(fromFen(StartFen).phase, 0);
    EXPECT_EQ(fromFen(PawnEnding).phase, 32);
    engineForNewGame(StartFen);
}

// The budget never goes beyond the time left on the side's clock less the reserve (30 ms): the
// increment arrives only after the move, and the time between the engine and the GUI's clock is
// never the engine's. Where the cap does not bite, the budget is the one of the rows.
TEST(TimeBudget, NeverBeyondTheTimeLeft) {
    const struct {
        const char* name;
        int64_t left, increment;
        int movesToGo;
        int64_t budget;
    } cases[] = {
        {"an increment ten times the clock", 100, 1000, 0, 70},
        {"one move to go, increment above the clock", 1000, 2000, 1, 970},
        {"0.5 s and 0.5 s a move", 500, 500, 0, 470},
        {"two moves to go, large increment", 1000, 1000, 2, 970},
        {"less than the reserve", 20, 1000, 0, -10},
        {"exactly the reserve", 30, 0, 0, 0},
        // The cap does not bite: the rows' budget.
        {"1 s and 10 ms a move", 1000, 10, 0, 10 + 1000 / 33},
        {"10 s and 100 ms a move", 10000, 100, 0, 100 + 10000 / 37},
        {"ten moves in 2 s", 2000, 0, 10, 200},
        {"the last of ten moves, 150 ms left", 150, 0, 1, 120},
        {"the last of ten moves, 1 s left", 1000, 0, 1, 950},
    };
    Engine& engine = engineForNewGame(StartFen);
    engine.searchMode = SearchMode::Clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.wtime = c.left;
        engine.winc = c.increment;
        engine.movesToGo = c.movesToGo;
        EXPECT_EQ(engine.timeBudget(), c.budget);
        EXPECT_EQ(engine.timeLimit(), c.left - 30);
    }
    engineForNewGame(StartFen);
}

// Whole games on a clock, modelled move by move: each move takes everything up to its deadline (at
// least nothing) and then the delay: the time lost between the engine and the GUI's clock, which the
// GUI charges to the engine. The reserve of 30 ms, with the deadline's 10 ms on top, holds the clock
// through a delay of up to 40 ms a move at every one of these time controls. At 1 s + 10 ms no
// engine survives a delay beyond the increment, so that one is played with a fast GUI's 5 ms.
struct ClockGame {
    const char* name;
    int64_t start, increment;
    int movesPerPeriod; // 0: sudden death with increment
    int64_t delay;      // ms a move beyond the deadline
};

// The lowest the clock falls in a game of the given number of moves; below zero at the first loss.
int64_t lowestClock(Engine& engine, const ClockGame& game, int moves) {
    engine.searchMode = game.movesPerPeriod > 0 ? SearchMode::MovesToGo : SearchMode::Clock;
    int64_t clock = game.start, lowest = clock;
    for (int move = 0; move < moves && clock >= 0; ++move) {
        engine.wtime = clock;
        engine.winc = game.increment;
        engine.movesToGo = game.movesPerPeriod > 0 ? game.movesPerPeriod - move % game.movesPerPeriod : 0;
        clock -= std::max<int64_t>(engine.deadlineAfter(engine.timeBudget(), 0), 0) + game.delay;
        lowest = std::min(lowest, clock);
        clock += game.increment;
        if (game.movesPerPeriod > 0 && (move + 1) % game.movesPerPeriod == 0) clock += game.start;
    }
    return lowest;
}

TEST(TimeBudget, TheReserveHoldsTheClockThroughTheGuisDelay) {
    const ClockGame held[] = {
        {"1 s + 10 ms, 5 ms delay", 1000, 10, 0, 5},       {"0.5 s + 0.5 s, 40 ms delay", 500, 500, 0, 40},
        {"10 moves in 2 s, 40 ms delay", 2000, 0, 10, 40}, {"2 s + 50 ms, 40 ms delay", 2000, 50, 0, 40},
        {"10 s + 100 ms, 40 ms delay", 10000, 100, 0, 40}, {"10 s + 100 ms, 15 ms delay", 10000, 100, 0, 15},
        {"1 min + 1 s, 40 ms delay", 60000, 1000, 0, 40},
    };
    Engine& engine = engineForNewGame(PawnEnding); // phase 32: the largest share of the clock
    for (const ClockGame& game : held) {
        SCOPED_TRACE(game.name);
        EXPECT_GE(lowestClock(engine, game, 400), 0);
    }
    // A longer delay eats into the clock wherever the cap bites: the margin is all there is.
    const ClockGame lost[] = {
        {"0.5 s + 0.5 s, 41 ms delay", 500, 500, 0, 41},
        {"10 moves in 2 s, 41 ms delay", 2000, 0, 10, 41},
    };
    for (const ClockGame& game : lost) {
        SCOPED_TRACE(game.name);
        EXPECT_LT(lowestClock(engine, game, 400), 0);
    }
    engineForNewGame(StartFen);
}

TEST(TimeBudget, MillisecondsToClockUnits) {
    const struct {
        int64_t ms;
        int64_t clock;
    } cases[] = {
        {0, 0},
        {1, 1000},
        {10, 10000},
        {1990, 1990000},
        {123456789, 123456789000},
        {-10, -10000},
        // The conversion goes through a double and truncates toward zero.
        {1001, 1000999},
        {ClockLimit, ClockLimit * 1000},
        {INT64_MAX, ClockLimit * 1000},
        {INT64_MIN, -ClockLimit * 1000},
    };
    for (const auto& c : cases) EXPECT_EQ(Search::msToClock(c.ms), c.clock) << c.ms << " ms";
}

// The deadline lies the budget less 10 ms after the start, and never beyond the limit: on a clock
// the budget is within it already; a fixed move time keeps the whole reserve of 30 ms. The hard
// deadline of the first iteration is the deadline of the most the move may take.
TEST(TimeBudget, TheDeadline) {
    const struct {
        const char* name;
        int mode;
        int64_t wtime, moveTime, budget, elapsed;
        int64_t deadline, hardDeadline;
    } cases[] = {
        // On a clock the hard deadline is the one of a budget of all the time left.
        {"clock", SearchMode::Clock, 180000, 0, 4390, 0, 4380, 179960},
        {"clock, capped budget", SearchMode::Clock, 100, 0, 70, 0, 60, 60},
        {"clock, 250 ms left", SearchMode::Clock, 250, 0, 250 / 31, 0, 250 / 31 - 10, 210},
        {"clock, no time", SearchMode::Clock, 0, 0, -30, 0, -40, -40},
        {"clock, after 3 s of pondering", SearchMode::Clock, 180000, 0, 5000, 3000, 1990, 176960},
        // A fixed move time has no more time than its budget.
        {"move time", SearchMode::MoveTime, 0, 1000, 1000, 0, 970, 970},
        {"move time 10 ms", SearchMode::MoveTime, 0, 10, 10, 0, -20, -20},
        {"move time, after 100 ms of pondering", SearchMode::MoveTime, 0, 500, 500, 100, 370, 370},
        {"no clock", SearchMode::Infinite, 180000, 1000, 0, 0, -30, -40},
    };
    Engine& engine = engineForNewGame(StartFen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.searchMode = c.mode;
        engine.wtime = c.wtime;
        engine.moveTime = c.moveTime;
        EXPECT_EQ(engine.deadlineAfter(c.budget, c.elapsed), c.deadline);
        EXPECT_EQ(engine.hardDeadlineAfter(c.elapsed), c.hardDeadline);
    }
    Search& search = globalSearch;
    for (const int64_t ms : {int64_t(1990), int64_t(0), int64_t(-40), INT64_MAX}) {
        search.setDeadlines(12345, ms, ms - 7);
        EXPECT_EQ(search.deadline.load(), 12345 + Search::msToClock(ms)) << ms;
        EXPECT_EQ(search.hardDeadline.load(), 12345 + Search::msToClock(ms - 7)) << ms;
    }
    engineForNewGame(StartFen);
}

// ---------------------------------------------------------------------------------------------------
// The stop test

// The clock counts only in a timed search, and only on every few nodes. Until the first iteration
// is complete only the hard deadline counts, and the clock is first read after 4096 nodes; from then
// on the deadline counts.
TEST(ShouldStop, TheClockCountsOnlyInATimedSearchAndOnlyEveryFewNodes) {
    Engine& engine = engineForNewGame(StartFen);
    Search& search = globalSearch;
    const int64_t past = wallTimeUs() - 1;
    const int64_t future = wallTimeUs() + int64_t(1000000000);
    const struct {
        const char* name;
        bool depthLimited, infinite, firstIterationDone;
        int64_t deadline, hardDeadline;
        uint64_t nodes, mask;
        bool stopRequested;
        bool stop;
    } cases[] = {
        // After the first iteration: the deadline.
        {"timed, past the deadline, on a check", false, false, true, past, future, 8192, 4095, false, true},
        {"timed, past the deadline, node 0", false, false, true, past, future, 0, 4095, false, true},
        {"timed, past it, between checks", false, false, true, past, future, 4097, 4095, false, false},
        {"timed, past it, 256 nodes", false, false, true, past, future, 256, 4095, false, false},
        {"timed, small mask, 256 nodes", false, false, true, past, future, 256, 255, false, true},
        {"timed, before the deadline", false, false, true, future, future, 4096, 4095, false, false},
        // In the first iteration: the hard deadline, from 4096 nodes on.
        {"first iteration, past the deadline", false, false, false, past, future, 4096, 255, false, false},
        {"first iteration, past the hard deadline", false, false, false, past, past, 4096, 255, false, true},
        {"first iteration, past it, later", false, false, false, past, past, 8192, 4095, false, true},
        {"first iteration, past it, small mask", false, false, false, past, past, 4352, 255, false, true},
        {"first iteration, between checks", false, false, false, past, past, 4353, 255, false, false},
        {"first iteration, before 4096 nodes", false, false, false, past, past, 3840, 255, false, false},
        {"first iteration, node 0", false, false, false, past, past, 0, 255, false, false},
        // Without a clock of its own only the request counts.
        {"depth-limited, past both", true, false, true, past, past, 0, 4095, false, false},
        {"infinite, past both", false, true, true, past, past, 0, 4095, false, false},
        {"depth-limited, first iteration", true, false, false, past, past, 4096, 4095, false, false},
        {"depth-limited, stop requested", true, false, true, future, future, 1, 4095, true, true},
        {"infinite, stop requested", false, true, true, future, future, 0, 4095, true, true},
        {"timed, stop requested", false, false, true, future, future, 7, 4095, true, true},
        {"first iteration, stop requested", false, false, false, future, future, 7, 255, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        search.depthLimited = c.depthLimited;
        search.infinite = c.infinite;
        search.firstIterationDone = c.firstIterationDone;
        search.deadline = c.deadline;
        search.hardDeadline = c.hardDeadline;
        search.nodes = c.nodes;
        search.nodeCheckMask = c.mask;
        engine.stopRequested = c.stopRequested;
        search.stopped = false;
        EXPECT_EQ(search.shouldStop(), c.stop);
        // Once stopped, the search stays stopped, whatever the nodes and the request do.
        search.nodes += 1;
        engine.stopRequested = false;
        EXPECT_EQ(search.shouldStop(), c.stop);
    }
    engine.stopRequested = false;
    search.stopped = false;
    search.nodes = 0;
}

// ---------------------------------------------------------------------------------------------------
// The search set-up and ponderhit

// Runs a search of a mated position: it sets itself up and writes only its answer.
void setUpSearchOfMatedPosition(Engine& engine) {
    engine.setFen(Mated);
    EXPECT_EQ(runSearch(engine), Lines{"bestmove (none)"});
}

TEST(SearchSetUp, LimitsByMode) {
    const struct {
        const char* name;
        int mode;
        bool ponder, infinite;
        int64_t moveTime;
        int64_t wtime;
        bool searchDepthLimited, searchInfinite;
        int maxDepth;
        int64_t budget; // -1: the one before
        uint64_t mask;
        int64_t deadline, hardDeadline; // ms from the start; NoClock: a search the clock never stops
    } cases[] = {
        {"depth", SearchMode::Depth, false, false, 0, 180000, true, false, 7, -1, 4095, NoClock, NoClock},
        {"depth, pondering", SearchMode::Depth, true, false, 0, 0, true, true, 7, -1, 4095, NoClock, NoClock},
        {"depth, infinite", SearchMode::Depth, false, true, 0, 0, true, true, 7, -1, 4095, NoClock, NoClock},
        {"clock", SearchMode::Clock, false, false, 0, 180000, false, false, 80, 4390, 4095, 4380, 179960},
        {"clock, pondering", SearchMode::Clock, true, false, 0, 180000, false, true, 80, 4390, 4095, 4380,
         179960},
        {"clock, infinite", SearchMode::Clock, false, true, 0, 180000, false, true, 80, 4390, 4095, 4380,
         179960},
        {"clock, short", SearchMode::Clock, false, false, 0, 20000, false, false, 80, 20000 / 37, 255,
         20000 / 37 - 10, 19960},
        {"move time of a second", SearchMode::MoveTime, false, false, 1000, 0, false, false, 80, 1000, 255,
         970, 970},
        {"move time above a second", SearchMode::MoveTime, false, false, 1001, 0, false, false, 80, 1001,
         4095, 971, 971},
        {"infinite", SearchMode::Infinite, false, true, 0, 180000, false, true, 80, -1, 4095, NoClock,
         NoClock},
    };
    Engine& engine = engineForNewGame(StartFen);
    Search& search = globalSearch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.searchMode = c.mode;
        engine.ponder = c.ponder;
        engine.infinite = c.infinite;
        engine.moveTime = c.moveTime;
        engine.wtime = c.wtime;
        engine.depth = 7;
        search.budget = 1234;
        search.nodes = 99;
        search.killers[3][1] = Move(sq("e2"), sq("e4"), NoPiece);
        search.history[WhiteKnight][sq("f3")] = 5;
        search.rootMoveNodes[17] = 5;
        const uint16_t generation = engine.transpositionTable->generation;
        engine.transpositionTable->storeCount = 12345;

        const int64_t before = wallTimeMs();
        setUpSearchOfMatedPosition(engine);
        const int64_t after = wallTimeMs();

        EXPECT_EQ(search.depthLimited.load(), c.searchDepthLimited);
        EXPECT_EQ(search.infinite.load(), c.searchInfinite);
        EXPECT_EQ(search.maxDepth, c.maxDepth);
        EXPECT_EQ(search.budget.load(), c.budget < 0 ? 1234 : c.budget);
        EXPECT_EQ(search.nodeCheckMask, c.mask);
        EXPECT_GE(search.startTime.load(), before);
        EXPECT_LE(search.startTime.load(), after);
        // Both deadlines count from the start, in whole milliseconds.
        if (c.deadline != NoClock) {
            EXPECT_EQ(search.deadline.load() / 1000 - search.startTime.load(), c.deadline);
            EXPECT_EQ(search.hardDeadline.load() / 1000 - search.startTime.load(), c.hardDeadline);
        }
        EXPECT_EQ(search.nodes, 0u);
        EXPECT_EQ(search.killers[3][1].from, 0);
        EXPECT_EQ(search.history[WhiteKnight][sq("f3")], 0);
        EXPECT_EQ(search.rootMoveNodes[17], 0u);
        EXPECT_EQ(engine.transpositionTable->generation, uint16_t(generation + 1));
        EXPECT_EQ(engine.transpositionTable->storeCount, 0u);
    }
    engineForNewGame(StartFen);
}

TEST(SearchSetUp, TheTableGenerationWrapsAfter65535) {
    Engine& engine = engineForNewGame(StartFen);
    engine.searchMode = SearchMode::Depth;
    engine.transpositionTable->generation = 65535;
    setUpSearchOfMatedPosition(engine);
    EXPECT_EQ(engine.transpositionTable->generation, 0);
    engineForNewGame(StartFen);
}

// A timed search that pondered goes on with its budget less the time pondered; its deadline keeps to
// the limit of its own kind.
TEST(PonderHit, TheTimePonderedIsSpentAndTheSearchBecomesTimed) {
    Engine& engine = engineForNewGame(StartFen);
    setUpSearchOfMatedPosition(engine); // the limits are set up: a ponderhit is applied at once
    Search& search = globalSearch;
    const struct {
        const char* name;
        int mode;
        int64_t clock; // the move time, or white's time left
        int64_t pondered;
        int64_t budget, deadline, hardDeadline; // the deadlines in ms from the ponderhit
    } cases[] = {
        {"move time, three seconds pondered", SearchMode::MoveTime, 5000, 3000, 2000, 1970, 1970},
        // At least 10 ms count as spent.
        {"move time, 4 ms pondered", SearchMode::MoveTime, 5000, 4, 4990, 4960, 4960},
        {"move time, no time pondered", SearchMode::MoveTime, 5000, 0, 4990, 4960, 4960},
        {"move time, a start in the future", SearchMode::MoveTime, 5000, -500, 4990, 4960, 4960},
        {"move time, longer than the budget", SearchMode::MoveTime, 5000, 7000, -2000, -2030, -2030},
        {"move time 500, 100 ms pondered", SearchMode::MoveTime, 500, 100, 400, 370, 370},
        {"clock, three seconds pondered", SearchMode::Clock, 180000, 3000, 4390 - 3000, 4380 - 3000,
         179960 - 3000},
        {"moves to go, a second pondered", SearchMode::MovesToGo, 60000, 1000, 60000 / 40 - 1000, 490,
         59960 - 1000},
        // A "go ponder" with no limit of its own has nothing left to search for: it answers.
        {"no limit of its own", SearchMode::Infinite, 180000, 1000, -1000, -1030, -1040},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.searchMode = c.mode;
        engine.moveTime = c.clock;
        engine.wtime = c.clock;
        engine.movesToGo = c.mode == SearchMode::MovesToGo ? 40 : 0;
        search.depthLimited = true;
        search.infinite = true;
        search.startTime = wallTimeMs() - c.pondered;
        const int64_t before = wallTimeUs();
        engine.ponderHit();
        const int64_t after = wallTimeUs();
        // The time between the two readings may add a millisecond to what was pondered.
        EXPECT_LE(search.budget.load(), c.budget);
        EXPECT_GE(search.budget.load(), c.budget - 2);
        EXPECT_GE(search.deadline.load(), before + Search::msToClock(c.deadline - 2));
        EXPECT_LE(search.deadline.load(), after + Search::msToClock(c.deadline));
        EXPECT_GE(search.hardDeadline.load(), before + Search::msToClock(c.hardDeadline - 2));
        EXPECT_LE(search.hardDeadline.load(), after + Search::msToClock(c.hardDeadline));
        EXPECT_FALSE(search.depthLimited.load());
        EXPECT_FALSE(search.infinite.load());
    }
    engineForNewGame(StartFen);
}

// A search to a depth keeps its depth and answers on reaching it; an infinite one waits for "stop".
TEST(PonderHit, KeepsTheLimitOfTheSearchsOwnKind) {
    Engine& engine = engineForNewGame(StartFen);
    setUpSearchOfMatedPosition(engine);
    Search& search = globalSearch;
    const struct {
        const char* name;
        int mode;
        bool infinite;
        bool searchInfinite;
    } cases[] = {
        {"depth", SearchMode::Depth, false, false},
        {"search moves, to the depth", SearchMode::SearchMoves, false, false},
        {"depth, infinite", SearchMode::Depth, true, true},
        {"infinite", SearchMode::Infinite, true, true},
        {"clock, infinite", SearchMode::Clock, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.searchMode = c.mode;
        engine.infinite = c.infinite;
        search.depthLimited = true;
        search.infinite = true;
        search.budget = 1234;
        search.deadline = 5678;
        search.hardDeadline = 9012;
        engine.ponderHit();
        EXPECT_TRUE(search.depthLimited.load());
        EXPECT_EQ(search.infinite.load(), c.searchInfinite);
        EXPECT_EQ(search.budget.load(), 1234);
        EXPECT_EQ(search.deadline.load(), 5678);
        EXPECT_EQ(search.hardDeadline.load(), 9012);
    }
    engineForNewGame(StartFen);
}

// Posts a search of the mated position, sends "ponderhit" before the search thread can take the
// search up (it needs the mutex held here), and returns once the search has answered.
void ponderHitBeforeTheSetUp(Engine& engine, bool hit) {
    engine.lockIdle();
    engine.setFen(Mated);
    const Lines lines = captureLines([&] {
        engine.startSearch();
        if (hit) engine.ponderHit();
        Engine::unlock();
        engine.lockIdle();
        Engine::unlock();
    });
    EXPECT_EQ(lines, Lines{"bestmove (none)"});
}

TEST(PonderHit, OneThatComesBeforeTheSearchSetUpIsAppliedByIt) {
    Engine& engine = engineForNewGame(StartFen);
    Search& search = globalSearch;
    // "go ponder wtime 180000": the set-up makes a pondering timed search, then applies the hit with
    // the time since the "go", at least 10 ms.
    engine.searchMode = SearchMode::Clock;
    engine.ponder = true;
    engine.wtime = 180000;
    ponderHitBeforeTheSetUp(engine, true);
    EXPECT_FALSE(search.depthLimited.load());
    EXPECT_FALSE(search.infinite.load());
    EXPECT_LE(search.budget.load(), 4390 - 10);
    EXPECT_GT(search.budget.load(), 4390 - 1000);

    // "go ponder depth 5": it keeps its depth and stops pondering.
    engine.searchMode = SearchMode::Depth;
    engine.depth = 5;
    ponderHitBeforeTheSetUp(engine, true);
    EXPECT_TRUE(search.depthLimited.load());
    EXPECT_FALSE(search.infinite.load());

    // A "ponderhit" between two searches reaches neither the search before nor the one after.
    engine.ponderHit();
    ponderHitBeforeTheSetUp(engine, false);
    EXPECT_TRUE(search.depthLimited.load());
    EXPECT_TRUE(search.infinite.load());
    engineForNewGame(StartFen);
}

} // namespace
