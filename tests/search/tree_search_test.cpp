// The tree searches called on single nodes: positions without a legal move, the mate-distance window,
// draws and the ply limit before the table, a stop, the table's cut-offs (never at a PV node), the static
// null move, and the quiescence search's stand pat, delta cut, table cut and skipped losing captures.
// What a node stores is seen in the table's store count; the nodes it visits in the node counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "search/engine.h"
#include "tests/search/search_test_support.h"

namespace {

const char* const Mated = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";
const char* const Stalemated = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
// White to move with a rook and nothing to take or promote.
const char* const NoCaptures = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
// A white pawn on a7 that cannot move, and nothing to take.
const char* const BlockedPawnOnSeventh = "k7/P7/8/8/8/8/8/K7 w - - 0 1";
// The queen's only capture takes a pawn defended by a pawn.
const char* const OnlyALosingCapture = "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1";

// The searches run on the engine with a small table of their own, emptied before every case.
class TreeSearch : public testing::Test {
protected:
    Engine& engine = engineForNewGame(StartFen);
    Search& search = globalSearch;
    TranspositionTable table{"tree search", 1};
    TranspositionTable* engineTable = nullptr;
    PvLine pv;

    void SetUp() override {
        engineTable = engine.transpositionTable;
        engine.transpositionTable = &table;
        reset();
    }
    void TearDown() override {
        engine.transpositionTable = engineTable;
        engine.stopRequested = false;
    }

    // A new case: an empty table, no nodes, no killers, no history, a search without a clock.
    void reset() {
        table.clear();
        table.storeCount = 0;
        search.depthLimited = true;
        search.infinite = false;
        search.nodes = 0;
        search.selDepth = 0;
        search.clearHistoryAndKillers();
        pv.clear();
    }

    uint64_t stores() const { return table.storeCount; }

    // An entry found in the table before the node is searched; it does not count as a store.
    void preset(Key key, int score, int depth, int flags, const Move& move) {
        engine.storeHash(key, score, depth, 0, flags, move);
        table.storeCount = 0;
    }

    // The node record a parent hands down: the check state, and a real move (not a null move) that led
    // here.
    static FlaggedMove nodeOf(Board& b) {
        return FlaggedMove{b.isCheck(b.sideToMove), Move(sq("a1"), sq("a2"), NoPiece)};
    }

    // The first estimate of the evaluation, which the lazy exit returns far outside the window.
    int estimate(const Board& b) {
        EvalInfo info;
        return search.evaluator.startEvaluation(b, info);
    }
};

// ---------------------------------------------------------------------------------------------------
// Nodes that end at once

TEST_F(TreeSearch, NoLegalMoveIsMateInCheckAndStalemateOtherwiseAndStoresNothing) {
    const struct {
        const char* fen;
        int ply;
        int score;
    } cases[] = {
        {Mated, 5, -14995},
        {Mated, 1, -14999},
        {Stalemated, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " at ply " + std::to_string(c.ply));
        Board b = fromFen(c.fen);
        const Key key = b.key;
        FlaggedMove node = nodeOf(b);
        for (const int depth : {1, 4, 6}) {
            reset();
            EXPECT_EQ(search.searchPv(b, node, -15000, 15000, depth, c.ply, pv), c.score)
                << "PV, depth " << depth;
            EXPECT_EQ(stores(), 0u);
            // Below depth 4 a side that is not in check may razor before it looks at its moves.
            if (!node.inCheck && depth < 4) continue;
            reset();
            EXPECT_EQ(search.searchNonPv(b, node, 1, depth, c.ply, pv, true), c.score)
                << "null window, depth " << depth;
            EXPECT_EQ(stores(), 0u);
            EXPECT_EQ(b.key, key);
        }
    }

    // The quiescence search knows the mate, but a side not in check stands pat on its evaluation.
    reset();
    Board mated = fromFen(Mated);
    FlaggedMove node = nodeOf(mated);
    EXPECT_EQ(search.quiescence(mated, node, -15000, 15000, 0, 5, pv, false), -14995);
    EXPECT_EQ(stores(), 0u);
    Board stalemated = fromFen(Stalemated);
    const FlaggedMove quiet = nodeOf(stalemated);
    EXPECT_EQ(search.quiescence(stalemated, quiet, -15000, 15000, 0, 5, pv, true),
              search.evaluator.evaluate(stalemated, -15000, 15000));
    EXPECT_EQ(stores(), 1u);
    HashEntry entry;
    ASSERT_TRUE(engine.probeHashEntry(stalemated.key, entry, 5));
    EXPECT_EQ(entry.flags, HashFlag::Exact);
    EXPECT_EQ(entry.depth, 0);
    EXPECT_TRUE(entry.toMove().isNone());
}

TEST_F(TreeSearch, AWindowBeyondTheReachableMatesEndsTheNodeAfterCountingIt) {
    Board b = fromFen(StartFen);
    FlaggedMove node = nodeOf(b);
    // At ply 7 the scores reachable lie within -14993 (mated now) and 14992 (mating next).
    const struct {
        int alpha, beta;
        bool empty;
    } pvWindow[] = {
        {14993, 15000, true},   {14992, 15000, true},    {14991, 15000, false},
        {-15000, -14993, true}, {-15000, -14992, false},
    };
    for (const auto& c : pvWindow) {
        SCOPED_TRACE(std::to_string(c.alpha) + ", " + std::to_string(c.beta));
        reset();
        const int v = search.searchPv(b, node, c.alpha, c.beta, 1, 7, pv);
        if (c.empty) {
            EXPECT_EQ(v, std::max(c.alpha, -14993));
            EXPECT_EQ(search.nodes, 1u);
            EXPECT_EQ(stores(), 0u);
            EXPECT_EQ(pv.count, 0);
        } else {
            EXPECT_GT(search.nodes, 1u);
        }
    }

    const struct {
        int beta;
        int score;
    } nullWindow[] = {
        {-14993, -14993}, // mated at ply 7 at the soonest: the node fails high
        {-14994, -14994},
        {14993, 14992}, // mating from ply 7 gives 14992 at most: the node fails low
        {15000, 14999},
    };
    for (const auto& c : nullWindow) {
        SCOPED_TRACE(c.beta);
        reset();
        EXPECT_EQ(search.searchNonPv(b, node, c.beta, 5, 7, pv, true), c.score);
        EXPECT_EQ(search.nodes, 1u);
        EXPECT_EQ(stores(), 0u);
    }
}

TEST_F(TreeSearch, ADrawScoresZeroBeforeTheTableIsLookedAt) {
    const char* const draws[] = {
        "8/8/3k4/8/8/4K3/8/8 w - - 0 1",      // bare kings
        "8/8/3k4/8/8/4K3/6N1/8 w - - 0 1",    // a single knight
        "8/8/3k4/8/8/4K3/6Q1/8 w - - 100 80", // fifty moves without a capture or pawn move
    };
    for (const char* fen : draws) {
        SCOPED_TRACE(fen);
        Board b = fromFen(fen);
        FlaggedMove node = nodeOf(b);
        // A bound that would cut the node, were the table asked.
        reset();
        preset(b.key, 900, 50, HashFlag::LowerBound | HashFlag::UpperBound, EmptyMove);
        EXPECT_EQ(search.searchNonPv(b, node, 100, 4, 3, pv, true), 0);
        EXPECT_EQ(search.searchPv(b, node, -100, 100, 4, 3, pv), 0);
        EXPECT_EQ(search.quiescence(b, node, -100, 100, -1, 3, pv, false), 0);
        EXPECT_EQ(search.nodes, 3u);
        EXPECT_EQ(stores(), 0u);
    }

    // A repetition: the knights went out and back, and are about to repeat the position.
    Board b = fromFen(StartFen);
    b.playMoves("g1f3 g8f6 f3g1 f6g8");
    EXPECT_TRUE(b.isDraw());
    FlaggedMove node = nodeOf(b);
    EXPECT_EQ(search.searchPv(b, node, -100, 100, 4, 4, pv), 0);
}

TEST_F(TreeSearch, AtPlyNinetyNineTheNodeIsCountedAndEvaluatedForItsWindow) {
    Board b = fromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    FlaggedMove node = nodeOf(b);
    const int alpha = -30, beta = 40;
    EXPECT_EQ(search.searchPv(b, node, alpha, beta, 5, MaxPly, pv),
              search.evaluator.evaluate(b, alpha, beta));
    EXPECT_EQ(search.searchNonPv(b, node, beta, 5, MaxPly, pv, true),
              search.evaluator.evaluate(b, beta - 1, beta));
    EXPECT_EQ(search.quiescence(b, node, alpha, beta, -3, MaxPly + 1, pv, false),
              search.evaluator.evaluate(b, alpha, beta));
    EXPECT_EQ(search.nodes, 3u);
    EXPECT_EQ(stores(), 0u);
    EXPECT_EQ(search.selDepth, MaxPly + 1);

    // One ply less still searches its moves (no null move here to end it sooner), and stores what it
    // found.
    search.searchNonPv(b, node, beta, 1, MaxPly - 1, pv, false);
    EXPECT_GT(search.nodes, 4u);
    EXPECT_GT(stores(), 0u);
}

TEST_F(TreeSearch, AStopReturnsZeroFromEveryKindOfNode) {
    Board b = fromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const Key key = b.key;
    FlaggedMove node = nodeOf(b);
    engine.stopRequested = true;
    EXPECT_EQ(search.searchPv(b, node, -15000, 15000, 6, 1, pv), 0);
    EXPECT_EQ(search.searchNonPv(b, node, 300, 6, 1, pv, true), 0);
    EXPECT_EQ(search.nodes, 0u) << "stopped before the node is counted";
    EXPECT_EQ(search.quiescence(b, node, -15000, 15000, 0, 1, pv, true), 0);
    EXPECT_EQ(search.nodes, 1u) << "the quiescence search counts its node first";
    EXPECT_EQ(stores(), 0u);
    EXPECT_EQ(b.key, key);
    EXPECT_EQ(pv.count, 0);
}

// ---------------------------------------------------------------------------------------------------
// The table

TEST_F(TreeSearch, TheTableCutsANullWindowNodeButNeverAPvNode) {
    Board b = fromFen(StartFen);
    FlaggedMove node = nodeOf(b);
    const struct {
        const char* name;
        int flags;
        int storedDepth;
        int depth;
        bool allowNull;
        bool cut;
    } cases[] = {
        {"a deep enough lower bound", HashFlag::LowerBound, 5, 5, true, true},
        {"too shallow", HashFlag::LowerBound, 4, 5, true, false},
        {"a null-move bound where null moves may cut", HashFlag::LowerBound | HashFlag::NullMove, 5, 5, true,
         true},
        {"a null-move bound below a null move", HashFlag::LowerBound | HashFlag::NullMove, 5, 5, false,
         false},
        {"an exact score", HashFlag::Exact, 9, 5, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        preset(b.key, 9000, c.storedDepth, c.flags, EmptyMove);
        const int v = search.searchNonPv(b, node, 100, c.depth, 1, pv, c.allowNull);
        if (c.cut) {
            EXPECT_EQ(v, 9000);
            EXPECT_EQ(search.nodes, 1u);
            EXPECT_EQ(stores(), 0u);
        } else {
            EXPECT_LT(v, 9000);
            EXPECT_GT(stores(), 0u);
        }
    }

    // The same bound, as deep as can be: a PV node searches its moves all the same.
    reset();
    preset(b.key, 9000, 50, HashFlag::LowerBound, Move(sq("a2"), sq("a3"), NoPiece));
    const int v = search.searchPv(b, node, -15000, 15000, 3, 1, pv);
    EXPECT_LT(v, 1000);
    ASSERT_GT(pv.count, 0);
}

TEST_F(TreeSearch, StaticNullMoveNeedsPiecesANullMoveAllowedAndANonMateBeta) {
    const struct {
        const char* name;
        const char* fen;
        int beta;
        int depth;
        bool allowNull;
        bool taken;
    } cases[] = {
        {"far above beta at depth 1", StartFen, -1000, 1, true, true},
        {"far above beta at depth 3", StartFen, -1000, 3, true, true},
        {"no null move allowed", StartFen, -1000, 1, false, false},
        {"only kings and pawns", "4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1", -1000, 1, true, false},
        {"a mate score as beta", StartFen, -14950, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board b = fromFen(c.fen);
        FlaggedMove node = nodeOf(b);
        reset();
        const int eval = search.evaluator.evaluate(b, c.beta - 1, c.beta);
        const int v = search.searchNonPv(b, node, c.beta, c.depth, 1, pv, c.allowNull);
        if (c.taken) {
            EXPECT_EQ(v, eval - 150 * c.depth);
            EXPECT_EQ(search.nodes, 1u);
            EXPECT_EQ(stores(), 0u);
        } else {
            EXPECT_GT(search.nodes, 1u);
            EXPECT_GT(stores(), 0u);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// The quiescence search

TEST_F(TreeSearch, QuiescenceStandsPatAtBetaAndCutsHopelessNodesOutsideThePv) {
    const struct {
        const char* name;
        const char* fen;
        int alphaAboveEstimate;
        bool isPv;
        bool cut;
    } cases[] = {
        {"950 below alpha", NoCaptures, 950, false, false},
        {"951 below alpha", NoCaptures, 951, false, true},
        {"far below alpha in the PV", NoCaptures, 5000, true, false},
        {"a pawn on the seventh, 1900 below alpha", BlockedPawnOnSeventh, 1900, false, false},
        {"a pawn on the seventh, 1901 below alpha", BlockedPawnOnSeventh, 1901, false, true},
        {"a pawn on the seventh, 1000 below alpha", BlockedPawnOnSeventh, 1000, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board b = fromFen(c.fen);
        const FlaggedMove node = nodeOf(b);
        // So far below alpha, the evaluation is its first estimate (the lazy exit).
        const int e = estimate(b);
        const int alpha = e + c.alphaAboveEstimate;
        reset();
        const int v = search.quiescence(b, node, alpha, alpha + 1, 0, 2, pv, c.isPv);
        EXPECT_EQ(v, c.cut ? alpha : e);
        EXPECT_EQ(stores(), c.cut ? 0u : 1u);
        EXPECT_EQ(search.nodes, 1u);
    }

    // At or above beta the node returns beta, not its evaluation, and stores nothing.
    reset();
    Board b = fromFen(NoCaptures);
    const FlaggedMove node = nodeOf(b);
    const int e = estimate(b);
    EXPECT_EQ(search.quiescence(b, node, e - 400, e - 300, 0, 2, pv, true), e - 300);
    EXPECT_EQ(stores(), 0u);
    const int full = search.evaluator.evaluate(b, -15000, 15000);
    ASSERT_FALSE(Evaluator::isLazyExit(b, e, full - 1, full)) << "the windows must see the full evaluation";
    ASSERT_FALSE(Evaluator::isLazyExit(b, e, full, full + 1)) << "the windows must see the full evaluation";
    EXPECT_EQ(search.quiescence(b, node, full - 1, full, 0, 2, pv, false), full);
    EXPECT_EQ(stores(), 0u);
    // One above it, the node finds no move and stores its evaluation as an upper bound.
    EXPECT_EQ(search.quiescence(b, node, full, full + 1, 0, 2, pv, false), full);
    EXPECT_EQ(stores(), 1u);
    HashEntry entry;
    ASSERT_TRUE(engine.probeHashEntry(b.key, entry, 2));
    EXPECT_EQ(entry.flags, HashFlag::UpperBound);
    EXPECT_EQ(entry.score, full);
}

TEST_F(TreeSearch, QuiescenceTableCutsOutsideThePvAtDeepEnoughEntriesOnly) {
    Board b = fromFen(NoCaptures);
    const FlaggedMove node = nodeOf(b);
    const struct {
        const char* name;
        int storedDepth;
        int qdepth;
        bool isPv;
        bool cut;
    } cases[] = {
        {"an entry of the main search", 3, 0, false, true},
        {"a first-ply entry at the first ply", 0, 0, false, true},
        {"a deeper-ply entry at the first ply", -1, 0, false, false},
        {"a deeper-ply entry deeper", -1, -1, false, true},
        {"a deeper-ply entry much deeper", -1, -6, false, true},
        {"in the PV", 3, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        preset(b.key, 7000, c.storedDepth, HashFlag::LowerBound, EmptyMove);
        const int v = search.quiescence(b, node, -15000, 5000, c.qdepth, 2, pv, c.isPv);
        EXPECT_EQ(v == 7000, c.cut) << v;
        EXPECT_EQ(stores(), c.cut ? 0u : 1u);
    }
}

TEST_F(TreeSearch, QuiescenceSkipsLosingCapturesBelowTheFirstPlyOutsideThePv) {
    Board b = fromFen(OnlyALosingCapture);
    const FlaggedMove node = nodeOf(b);
    const struct {
        int qdepth;
        bool isPv;
        bool searched;
    } cases[] = {{0, false, true}, {0, true, true}, {-1, false, false}, {-1, true, true}, {-4, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("qdepth " + std::to_string(c.qdepth) + (c.isPv ? " in the PV" : ""));
        reset();
        search.quiescence(b, node, -15000, 15000, c.qdepth, 2, pv, c.isPv);
        EXPECT_EQ(search.nodes > 1, c.searched) << search.nodes << " nodes";
    }

    // With a pawn one step from promotion the capture is searched everywhere.
    Board promoting = fromFen("4k3/8/2p5/3p4/8/8/6p1/3QK3 w - - 0 1");
    const FlaggedMove quiet = nodeOf(promoting);
    reset();
    search.quiescence(promoting, quiet, -15000, 15000, -1, 2, pv, false);
    EXPECT_GT(search.nodes, 1u);
}

} // namespace
