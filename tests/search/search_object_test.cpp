// The search object and its reports: a new search's state, the score conventions, the line built from a
// child's line, the three info lines (score texts, bound words, nodes per second), the order of the
// root moves between passes and the forecast of the next iteration's time.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

#include "search/search.h"
#include "tests/search/search_test_support.h"

namespace {

// Instances in static storage, as the engine's: one nothing touches, one for the reports.
Search fresh;
// The PrintInfo tests share this instance, and printInfo reads nodes and uciOutput from it rather
// than from its arguments. Each test therefore sets both before it reports, so that the order of
// the tests doesn't matter.
Search reporter;

// The text is two squares run together: in "e2e4" the origin is read at offset 0 and the
// destination at offset 2. Score and type are assigned afterwards because the constructor call
// takes only the squares and the promotion piece.
Move moveWith(const char* text, int score, int type) {
    Move m(sq(text), sq(text + 2), NoPiece);
    m.score = score;
    m.type = type;
    return m;
}

// An empty list gives a line with count 0, which stands for a child without a line of its own. The
// moves carry score 0, so a non-zero score in a built line can only have come from elsewhere.
PvLine lineOf(std::initializer_list<const char*> texts) {
    PvLine line;
    line.clear();
    for (const char* text : texts) line.moves[line.count++] = moveWith(text, 0, MoveType::Quiet);
    return line;
}

// These defaults hold only while no test touches this instance. The depth of 80, the output flag
// and the node mask are the values here that are not zero, false or empty.
TEST(SearchObject, ANewSearchHasNoLimitsNoCountsAndEmptyKillers) {
    EXPECT_EQ(fresh.maxDepth, 80);
    EXPECT_TRUE(fresh.uciOutput);
    EXPECT_EQ(fresh.budget.load(), 0);
    EXPECT_EQ(fresh.startTime.load(), 0);
    EXPECT_FALSE(fresh.depthLimited.load());
    EXPECT_FALSE(fresh.infinite.load());
    EXPECT_EQ(fresh.nodes, 0u);
    EXPECT_EQ(fresh.deadline.load(), 0);
    EXPECT_EQ(fresh.rootMoves.size, 0u);
    EXPECT_EQ(fresh.rootMoves.cursor, 0u);
    EXPECT_EQ(fresh.rootMoves.stage, MoveStage::HashMove);
    // ASSERT rather than EXPECT: a wrong default would repeat in every slot, and one failure is
    // enough.
    for (const auto& ply : fresh.killers)
        for (const Move& k : ply) {
            ASSERT_EQ(k.from, NoSquare);
            ASSERT_EQ(k.to, NoSquare);
            ASSERT_EQ(k.promotion, NoPiece);
            ASSERT_EQ(k.score, 0);
            ASSERT_EQ(k.type, MoveType::Unclassified);
        }
    for (const uint64_t n : fresh.rootMoveNodes) ASSERT_EQ(n, 0u);
    for (const auto& row : fresh.history)
        for (const int value : row) ASSERT_EQ(value, 0);
    EXPECT_EQ(fresh.engine, nullptr);
    EXPECT_TRUE(fresh.noMove.isNone());
    EXPECT_EQ(fresh.noMove.to, NoSquare);
    EXPECT_EQ(fresh.noMove.promotion, NoPiece);
    EXPECT_FALSE(fresh.rootNode.inCheck);
    EXPECT_TRUE(fresh.rootNode.move.isNone());
    EXPECT_EQ(fresh.selDepth, 0);
    EXPECT_EQ(fresh.aspirationDelta, 0);
    // 4095 is 4096 - 1, so nodes & mask is zero once every 4096 nodes. A mask must stay a power of
    // two less one for the checks to be evenly spaced.
    EXPECT_EQ(fresh.nodeCheckMask, 4095u);
}

TEST(SearchObject, MateScoresLieStrictlyBeyond14900AndPawnsOnTheSeventhAreSeenForBothColours) {
    // The bound itself is no mate score on either side: 14900 and -14900 are false, while 14901
    // and -14901 are true.
    const struct {
        int score;
        bool mate;
    } scores[] = {{0, false},     {14900, false}, {-14900, false}, {14901, true},
                  {-14901, true}, {14999, true},  {-15000, true}};
    for (const auto& c : scores) EXPECT_EQ(Search::isMateScore(c.score), c.mate) << c.score;

    // The black pawn on h2 counts although white is to move, so the answer doesn't depend on whose
    // turn it is. Each colour has its own seventh rank: the same two squares, a7 and h2, count for
    // nothing when the colours are swapped.
    const struct {
        const char* fen;
        bool onSeventh;
    } boards[] = {
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", true},   // a white pawn on a7
        {"4k3/8/8/8/8/8/7p/4K3 w - - 0 1", true},   // a black pawn on h2
        {"4k3/p7/8/8/8/8/7P/4K3 w - - 0 1", false}, // each on its own second rank
        {"4k3/8/P7/8/8/7p/8/4K3 b - - 0 1", false}, // one step further back
        {StartFen, false},
    };
    for (const auto& c : boards) EXPECT_EQ(Search::pawnOnSeventh(fromFen(c.fen)), c.onSeventh) << c.fen;
}

TEST(SearchObject, ALineIsTheMoveFollowedByTheChildsLine) {
    // The target starts with five stale moves, so the first update has to shrink it. A version
    // that appended, or left the old count alone, would fail at once.
    PvLine out = lineOf({"a2a3", "a7a6", "b2b3", "b7b6", "c2c3"});
    // The score and type are distinctive, to show that the move is copied whole and not just its
    // squares.
    const Move first = moveWith("e2e4", 321, MoveType::Killer2);

    Search::updatePv(out, lineOf({}), first);
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(out.moves[0].toString(), "e2e4");
    EXPECT_EQ(out.moves[0].score, 321);
    EXPECT_EQ(out.moves[0].type, MoveType::Killer2);

    // The same target now grows from one move to four, so what the previous call left must not
    // show through.
    Search::updatePv(out, lineOf({"e7e5", "g1f3", "b8c6"}), first);
    ASSERT_EQ(out.count, 4);
    const char* const expected[] = {"e2e4", "e7e5", "g1f3", "b8c6"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out.moves[i].toString(), expected[i]);
    EXPECT_EQ(out.moves[0].score, 321);

    // The longest child line a node can be handed.
    PvLine longest;
    // A line holds MaxPvLength moves and the node's own move takes one place, so the child may
    // bring at most MaxPvLength - 1. One more would write past the array.
    longest.clear();
    for (int i = 0; i < MaxPvLength - 1; ++i)
        longest.moves[longest.count++] = moveWith(i % 2 ? "g8f6" : "g1f3", i, 0);
    Search::updatePv(out, longest, first);
    ASSERT_EQ(out.count, MaxPvLength);
    // Each child move carries its index as its score. The last one had index MaxPvLength - 2 and
    // moves one place back, behind the node's own move.
    EXPECT_EQ(out.moves[MaxPvLength - 1].score, MaxPvLength - 2);
}

TEST(SearchObject, ANewGameEmptiesHistoryKillersPawnHashAndTableAndKeepsTheRest) {
    Engine& engine = engineForNewGame(StartFen);
    Search& search = globalSearch;
    const Board start = fromFen(StartFen);
    // The evaluation is run for its side effect, filling the pawn hash entry of this position. The
    // assertion after it makes sure there is something to empty; otherwise the later check for key
    // 0 would prove nothing.
    search.evaluator.evaluate(start, -15000, 15000);
    ASSERT_EQ(search.evaluator.pawnEntry(start.pawnKey).key, start.pawnKey);
    const Move kept(sq("e2"), sq("e4"), NoPiece);
    // The marks lie at the first ply, deep in the table and at the last ply, because clearing
    // stops short of the last one.
    search.killers[0][0] = search.killers[99][1] = search.killers[KillerPlies - 1][0] = kept;
    search.history[WhiteKnight][sq("f3")] = 5;
    search.history[BlackPawn][sq("a1")] = 7;
    search.maxDepth = 13;
    search.budget = 777;
    search.nodes = 4;
    search.selDepth = 9;
    search.aspirationDelta = 23;
    engine.storeHash(start.key, 10, 3, 0, HashFlag::Exact, kept);
    engine.transpositionTable->generation = 12;
    // A different position, so that the comparison of keys after newGame can only hold if the
    // board was really set up again.
    engine.setFen("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    engine.searchMode = SearchMode::MoveTime;
    engine.depth = 9;
    engine.wtime = engine.winc = engine.btime = engine.binc = 1000;
    engine.movesToGo = 3;
    engine.moveTime = 400;
    engine.ponder = true;
    engine.hashSizeMb = 128;

    engine.newGame();
    EXPECT_EQ(engine.board.key, start.key);
    EXPECT_EQ(engine.searchMode, SearchMode::Clock);
    EXPECT_EQ(engine.depth, 5);
    EXPECT_EQ(engine.wtime + engine.winc + engine.btime + engine.binc, 0);
    EXPECT_EQ(engine.movesToGo, 0);
    EXPECT_EQ(engine.moveTime, 0);
    EXPECT_FALSE(engine.ponder);
    EXPECT_EQ(engine.hashSizeMb, 128);
    HashEntry entry;
    EXPECT_FALSE(engine.probeHashEntry(start.key, entry, 0));
    EXPECT_EQ(engine.transpositionTable->generation, 0);

    // The lookup returns the slot for the key whether or not it holds that position, so the stored
    // key tells an emptied slot from a filled one.
    EXPECT_EQ(search.evaluator.pawnEntry(start.pawnKey).key, 0u);
    // Cleared killers are checked against 0, whereas those of an untouched search are checked
    // against NoSquare: emptying the table does not restore the constructed state.
    EXPECT_EQ(search.killers[0][0].from, 0);
    EXPECT_EQ(search.killers[99][1].from, 0);
    EXPECT_EQ(search.killers[KillerPlies - 1][0].toString(), "e2e4")
        << "the last ply's killers are never read";
    EXPECT_EQ(search.history[WhiteKnight][sq("f3")], 0);
    EXPECT_EQ(search.history[BlackPawn][sq("a1")], 0);
    // From here on the values must survive. A new game does not reset the search's limits and
    // counters; nodes, for one, goes back to zero when the next search sets itself up.
    EXPECT_EQ(search.maxDepth, 13);
    EXPECT_EQ(search.budget.load(), 777);
    EXPECT_EQ(search.nodes, 4u);
    EXPECT_EQ(search.selDepth, 9);
    EXPECT_EQ(search.aspirationDelta, 23);
    // Engine and search are shared by all the tests in the program, so the position and tables are
    // put back for whichever runs next.
    engineForNewGame(StartFen);
}

// ---------------------------------------------------------------------------------------------------
// The info lines

Lines report(const PvLine& line, int score, int time, int hashFull, int depth, int selDepth, int alpha,
             int beta) {
    return captureLines(
        [&] { reporter.printInfo(line, score, time, hashFull, depth, selDepth, alpha, beta); });
}

TEST(PrintInfo, ThreeLinesWithDepthScoreLineAndHashFill) {
    reporter.uciOutput = true;
    reporter.nodes = 12345;
    // 12345 * 1000 / 456 is 27072.4, reported as 27072.
    const Lines lines = report(lineOf({"e2e4", "e7e5", "g1f3"}), 37, 456, 17, 9, 14, -15000, 15000);
    EXPECT_EQ(lines, (Lines{"info depth 9 seldepth 14",
                            "info depth 9 score cp 37 time 456 nodes 12345 nps 27072 pv e2e4 e7e5 g1f3",
                            "info nodes 12345 time 456 nps 27072 hashfull 17"}));
}

TEST(PrintInfo, ScoreTextsAndBoundWords) {
    reporter.uciOutput = true;
    reporter.nodes = 1;
    // The text turns into a mate beyond 14700, not at the 14900 of isMateScore. With d = 15000 -
    // |score|, a winning score gives (d + 1) / 2 moves and a losing one d / 2, both truncated:
    // 14997 has d = 3 and gives mate 2, while -14996 has d = 4 and gives mate -2. At the edge,
    // 14701 gives 300 / 2 = 150 and -14701 gives 299 / 2 = 149.
    const struct {
        int score, alpha, beta;
        const char* text;
    } cases[] = {
        {0, -15000, 15000, "cp 0"},
        {-37, -15000, 15000, "cp -37"},
        {14700, -15000, 15000, "cp 14700"},
        {-14700, -15000, 15000, "cp -14700"},
        {14701, -15000, 15000, "mate 150"},
        {-14701, -15000, 15000, "mate -149"},
        {14999, -15000, 15000, "mate 1"},
        {14998, -15000, 15000, "mate 1"},
        {14997, -15000, 15000, "mate 2"},
        {14995, -15000, 15000, "mate 3"},
        {-14998, -15000, 15000, "mate -1"},
        {-14996, -15000, 15000, "mate -2"},
        // Bounds: at or above beta a lower bound, else at or below alpha an upper bound.
        {50, 10, 50, "cp 50 lowerbound"},
        {51, 10, 50, "cp 51 lowerbound"},
        {10, 10, 50, "cp 10 upperbound"},
        {-5, 10, 50, "cp -5 upperbound"},
        {11, 10, 50, "cp 11"},
        {49, 10, 50, "cp 49"},
        {30, 30, 30, "cp 30 lowerbound"},
        {14999, 14980, 14990, "mate 1 lowerbound"},
        {-14998, -14990, -14980, "mate -1 upperbound"},
    };
    // In the row 30, 30, 30 the score meets both bounds, which fixes the order of the two tests:
    // beta comes first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        const Lines lines = report(lineOf({"d2d4"}), c.score, 0, 0, 3, 3, c.alpha, c.beta);
        // Has to stop the test on failure, since the next line indexes into the vector.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1], std::string("info depth 3 score ") + c.text + " time 0 nodes 1 nps 1000 pv d2d4");
    }
}

// Nodes per second: the nodes times 1000 over the milliseconds, at least one.
TEST(PrintInfo, NodesPerSecondOverTheMilliseconds) {
    reporter.uciOutput = true;
    // The quotient is truncated: 12345000 / 1001 is 12332.7 and gives 12332. A time of 0 ms is
    // divided as 1 ms, so the first two rows agree.
    const struct {
        int time;
        uint64_t nodes;
        uint64_t nps;
    } cases[] = {
        {0, 12345, 12345000},           {1, 12345, 12345000}, {30, 43047, 1434900}, {1000, 12345, 12345},
        {1001, 12345, 12332},           {1999, 5000, 2501},   {2000, 5000, 2500},   {60500, 600000, 9917},
        {2000, 5000000000, 2500000000}, // beyond 32 bits on every target
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        reporter.nodes = c.nodes;
        const Lines lines = report(lineOf({"g1f3"}), 5, c.time, 1000, 1, 0, -15000, 15000);
        const std::string tail = " time " + std::to_string(c.time) + " nodes " + std::to_string(c.nodes) +
                                 " nps " + std::to_string(c.nps);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1], "info depth 1 score cp 5" + tail + " pv g1f3");
        EXPECT_EQ(lines[2], "info nodes " + std::to_string(c.nodes) + " time " + std::to_string(c.time) +
                                " nps " + std::to_string(c.nps) + " hashfull 1000");
    }
}

TEST(PrintInfo, NothingWithoutOutputOrWithoutALine) {
    reporter.nodes = 3;
    reporter.uciOutput = false;
    EXPECT_EQ(report(lineOf({"e2e4"}), 0, 0, 0, 1, 1, -15000, 15000), Lines{});
    // Output is on again, so the two remaining silences can only come from the line itself.
    reporter.uciOutput = true;
    EXPECT_EQ(report(lineOf({}), 0, 0, 0, 1, 1, -15000, 15000), Lines{});
    // The count stays at 2 while the first move is empty, so looking at the count alone would not
    // be enough.
    PvLine emptyFirst = lineOf({"e2e4", "e7e5"});
    emptyFirst.moves[0] = EmptyMove;
    EXPECT_EQ(report(emptyFirst, 0, 0, 0, 1, 1, -15000, 15000), Lines{});
}

// ---------------------------------------------------------------------------------------------------
// Root move order and the forecast

TEST(SortRootMoves, ByScoreThenByNodesThenAsTheyWere) {
    MoveIterator list;
    uint64_t nodes[MaxMoves] = {};
    // The slots cover each rule: h2h3 beats b2b3 on nodes at equal score, a2a3 and e2e3 tie on
    // both and must keep their order, and d2d3 stays near the end despite its 100 nodes because
    // the score decides first.
    const struct {
        const char* move;
        int score;
        uint64_t nodes;
    } slots[] = {
        {"a2a3", 10, 5}, {"b2b3", 30, 1}, {"c2c3", 10, 9},     {"d2d3", -15000, 100},
        {"e2e3", 10, 5}, {"f2f3", 30, 1}, {"g2g3", -15000, 0}, {"h2h3", 30, 2},
    };
    for (const auto& s : slots) {
        // The node count goes in before the move is added, while list.size is still the index the
        // move will take. After add the size has grown by one, hence size - 1 for the score.
        nodes[list.size] = s.nodes;
        list.add(sq(s.move), sq(s.move + 2));
        list.at(list.size - 1).score = s.score;
    }
    // A cursor in the middle of the list must not matter: the sort covers all slots from 0.
    list.cursor = 3;
    Search::sortRootMoves(list, nodes);
    const char* const order[] = {"h2h3", "b2b3", "f2f3", "c2c3", "a2a3", "e2e3", "d2d3", "g2g3"};
    // The counts have to travel with their moves, or the next pass would credit them to the wrong
    // ones.
    const uint64_t orderNodes[] = {2, 1, 1, 9, 5, 5, 100, 0};
    ASSERT_EQ(list.size, 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(list.at(i).toString(), order[i]) << "slot " << i;
        EXPECT_EQ(nodes[i], orderNodes[i]) << "slot " << i;
    }
    EXPECT_EQ(nodes[8], 0u) << "slots behind the list are not touched";

    // Sorted again, nothing moves.
    Search::sortRootMoves(list, nodes);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(list.at(i).toString(), order[i]) << "slot " << i;

    MoveIterator one;
    one.add(sq("e2"), sq("e4"));
    uint64_t oneNode[MaxMoves] = {7};
    Search::sortRootMoves(one, oneNode);
    EXPECT_EQ(one.at(0).toString(), "e2e4");
    EXPECT_EQ(oneNode[0], 7u);
}

TEST(PredictIterationTime, GrowsTheLastTimeByHowFastTheTimesGrowAgainstTheBudget) {
    // No int64_t value is smaller, so a forecast like this can never exceed a limit it is compared
    // with.
    constexpr int64_t NoForecast = std::numeric_limits<int64_t>::min();
    // The forecast is t1 * exp(t1 / budget * exp(0.7 * t2 / t1 + 0.3 * t3 / t2)), truncated. The
    // ratios are the older time over the newer, so times that hardly grow give a larger factor
    // than times that double. Zero times make a ratio 0 / 0 or 5 / 0, and a zero budget makes the
    // outer factor infinite; neither leaves a usable number.
    const struct {
        const char* name;
        int64_t t3, t2, t1; // cumulative times of the last three iterations, oldest first
        int64_t budget;
        int64_t forecast;
    } cases[] = {
        // 400 * exp(0.4 * exp(0.7 * 0.5 + 0.3 * 0.5)) = 773.52
        {"doubling", 100, 200, 400, 1000, 773},
        // 500 * exp(0.5 * e) = 1946.42
        {"steady", 500, 500, 500, 1000, 1946},
        // 1000 * exp(0.5 * exp(0.63 + 0.03)) = 2639.60
        {"a jump", 100, 900, 1000, 2000, 2639},
        {"far within the budget", 3, 10, 30, 100000, 30},
        {"a negative budget", 100, 200, 400, -1000, 206},
        // No number, or none that fits: the forecast stops nothing.
        {"a last iteration of 0 ms", 0, 0, 0, 1000, NoForecast},
        {"an earlier one of 0 ms", 0, 0, 5, 1000, NoForecast},
        {"0 ms before a real time", 5, 0, 5, 1000, NoForecast},
        {"no budget", 10, 20, 40, 0, NoForecast},
        {"beyond 64 bits", 1000, 1000000, 1000000, 1, NoForecast},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The index is the iteration number, so a forecast for iteration 7 reads slots 6, 5 and 4,
        // newest first.
        int64_t times[MaxIterations + 1] = {};
        times[4] = c.t3;
        times[5] = c.t2;
        times[6] = c.t1;
        times[7] = 999999; // the iteration to come has no time yet; it is not read
        EXPECT_EQ(Search::predictIterationTime(times, c.budget, 7), c.forecast);
    }
}

} // namespace
