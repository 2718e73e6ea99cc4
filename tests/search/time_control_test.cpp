// Time control: the budget of a move from the clock fields (the rows by remaining time and phase, the
// gap between 30 s and a minute, moves to go, a fixed move time, black's fields, absurd clocks), the
// conversion to the processor clock, the stop test, the search set-up by mode, and a ponderhit's new
// budget and deadline, also when it comes before the search has set itself up.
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
        {"no time left: the increment", StartFen, SearchMode::Clock, 0, 300, 0, 0, 0, 0, 300},
        {"behind on time: no row", StartFen, SearchMode::Clock, -3000, 0, 0, 0, 0, 0, -100},
        {"with increment", StartFen, SearchMode::Clock, 180000, 500, 0, 0, 0, 0, 180000 / 41 + 500},
        // Moves to go
        {"one move to go", StartFen, SearchMode::Clock, 10000, 500, 0, 0, 1, 0, 10000},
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
         ClockLimit + ClockLimit / 30},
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

TEST(TimeBudget, MillisecondsToProcessorClock) {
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

TEST(TimeBudget, TheDeadlineLiesTheBudgetLessTenMillisecondsAhead) {
    Search& search = globalSearch;
    for (const int64_t budget : {int64_t(2000), int64_t(10), int64_t(0), INT64_MAX}) {
        search.budget = budget;
        const int64_t before = cpuTimeUs();
        search.setDeadline();
        const int64_t after = cpuTimeUs();
        const int64_t ahead = Search::msToClock(budget - 10);
        EXPECT_GE(search.deadline.load(), before + ahead) << budget;
        EXPECT_LE(search.deadline.load(), after + ahead) << budget;
    }
}

// ---------------------------------------------------------------------------------------------------
// The stop test

TEST(ShouldStop, TheClockCountsOnlyInATimedSearchAndOnlyEveryFewNodes) {
    Engine& engine = engineForNewGame(StartFen);
    Search& search = globalSearch;
    const int64_t past = cpuTimeUs() - 1;
    const int64_t future = cpuTimeUs() + int64_t(1000000000);
    const struct {
        const char* name;
        bool depthLimited, infinite;
        int64_t deadline;
        uint64_t nodes, mask;
        bool stopRequested;
        bool stop;
    } cases[] = {
        {"timed, past the deadline, on a check", false, false, past, 0, 4095, false, true},
        {"timed, past the deadline, between checks", false, false, past, 1, 4095, false, false},
        {"timed, past the deadline, 4096 nodes", false, false, past, 4096, 4095, false, true},
        {"timed, past the deadline, 256 nodes", false, false, past, 256, 4095, false, false},
        {"timed, small mask, 256 nodes", false, false, past, 256, 255, false, true},
        {"timed, before the deadline", false, false, future, 0, 4095, false, false},
        {"depth-limited, past the deadline", true, false, past, 0, 4095, false, false},
        {"infinite, past the deadline", false, true, past, 0, 4095, false, false},
        {"depth-limited, stop requested", true, false, future, 1, 4095, true, true},
        {"infinite, stop requested", false, true, future, 0, 4095, true, true},
        {"timed, stop requested", false, false, future, 7, 4095, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        search.depthLimited = c.depthLimited;
        search.infinite = c.infinite;
        search.deadline = c.deadline;
        search.nodes = c.nodes;
        search.nodeCheckMask = c.mask;
        engine.stopRequested = c.stopRequested;
        EXPECT_EQ(search.shouldStop(), c.stop);
    }
    engine.stopRequested = false;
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
        bool ponder;
        int64_t moveTime;
        int64_t wtime;
        bool depthLimited, infinite;
        int maxDepth;
        int64_t budget; // -1: the one before
        uint64_t mask;
    } cases[] = {
        {"depth", SearchMode::Depth, false, 0, 180000, true, false, 7, -1, 4095},
        {"depth, pondering", SearchMode::Depth, true, 0, 0, true, true, 7, -1, 4095},
        {"clock", SearchMode::Clock, false, 0, 180000, false, false, 80, 4390, 4095},
        {"clock, pondering", SearchMode::Clock, true, 0, 180000, false, true, 80, 4390, 4095},
        {"clock, short", SearchMode::Clock, false, 0, 20000, false, false, 80, 20000 / 37, 255},
        {"move time of a second", SearchMode::MoveTime, false, 1000, 0, false, false, 80, 1000, 255},
        {"move time above a second", SearchMode::MoveTime, false, 1001, 0, false, false, 80, 1001, 4095},
        {"infinite", SearchMode::Infinite, false, 0, 180000, false, true, 80, -1, 4095},
    };
    Engine& engine = engineForNewGame(StartFen);
    Search& search = globalSearch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.searchMode = c.mode;
        engine.ponder = c.ponder;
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

        const int64_t before = cpuTimeMs();
        setUpSearchOfMatedPosition(engine);
        const int64_t after = cpuTimeMs();

        EXPECT_EQ(search.depthLimited.load(), c.depthLimited);
        EXPECT_EQ(search.infinite.load(), c.infinite);
        EXPECT_EQ(search.maxDepth, c.maxDepth);
        EXPECT_EQ(search.budget.load(), c.budget < 0 ? 1234 : c.budget);
        EXPECT_EQ(search.nodeCheckMask, c.mask);
        EXPECT_GE(search.startTime.load(), before);
        EXPECT_LE(search.startTime.load(), after);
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

// A ponderhit outside a search is applied by the set-up of every later search called directly, until
// a search is posted. One search of a mated position, posted to the search thread, takes it away so
// that it reaches no other test.
void clearPonderHit(Engine& engine) {
    engine.lockIdle();
    engine.setFen(Mated);
    engine.searchMode = SearchMode::Depth;
    engine.depth = 1;
    const Lines lines = captureLines([&] {
        engine.startSearch();
        Engine::unlock();
        // Returns once the search thread has written its answer and waits again.
        engine.lockIdle();
        Engine::unlock();
    });
    EXPECT_EQ(lines, Lines{"bestmove (none)"});
    engineForNewGame(StartFen);
}

TEST(PonderHit, TheTimePonderedIsSpentAndTheSearchBecomesTimed) {
    Engine& engine = engineForNewGame(StartFen);
    Search& search = globalSearch;
    engine.searchMode = SearchMode::MoveTime;
    engine.moveTime = 5000;
    const struct {
        const char* name;
        int64_t pondered;
        int64_t budget;
    } cases[] = {
        {"three seconds pondered", 3000, 2000},
        // At least 10 ms count as spent.
        {"4 ms pondered", 4, 4990},
        {"no time pondered", 0, 4990},
        {"a start in the future", -500, 4990},
        {"longer than the budget", 7000, -2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        search.depthLimited = true;
        search.infinite = true;
        search.startTime = cpuTimeMs() - c.pondered;
        const int64_t before = cpuTimeUs();
        engine.ponderHit();
        const int64_t after = cpuTimeUs();
        // The processor time between the two calls may add a millisecond to what was pondered.
        EXPECT_LE(search.budget.load(), c.budget);
        EXPECT_GE(search.budget.load(), c.budget - 2);
        const int64_t ahead = Search::msToClock(search.budget - 10);
        EXPECT_GE(search.deadline.load(), before + ahead);
        EXPECT_LE(search.deadline.load(), after + ahead);
        EXPECT_FALSE(search.depthLimited.load());
        EXPECT_FALSE(search.infinite.load());
    }
    clearPonderHit(engine);
}

TEST(PonderHit, OneThatComesBeforeTheSearchSetUpIsAppliedByIt) {
    Engine& engine = engineForNewGame(StartFen);
    Search& search = globalSearch;
    engine.wtime = 180000;
    engine.ponderHit();

    // "go ponder depth 5": the set-up makes a pondering depth-limited search, then applies the hit.
    engine.searchMode = SearchMode::Depth;
    engine.ponder = true;
    engine.depth = 5;
    setUpSearchOfMatedPosition(engine);
    EXPECT_FALSE(search.depthLimited.load());
    EXPECT_FALSE(search.infinite.load());
    EXPECT_EQ(search.budget.load(), 4390 - 10);

    // Once a search has been posted, a search finds nothing to apply.
    clearPonderHit(engine);
    engine.searchMode = SearchMode::Depth;
    engine.ponder = true;
    setUpSearchOfMatedPosition(engine);
    EXPECT_TRUE(search.depthLimited.load());
    EXPECT_TRUE(search.infinite.load());
    engineForNewGame(StartFen);
}

} // namespace
