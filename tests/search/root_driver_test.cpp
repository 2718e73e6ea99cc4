// The root driver through whole searches on the engine: no legal move, depth 0, a single legal move,
// mates either way, reference lines of fixed-depth searches node for node, the same output for the same
// game twice, a stop that comes before the first node or cuts the search short anywhere, a timed
// search without time, the first iteration of a timed search past its deadline, the stop rules of
// timed searches (one move, a score of 0 every iteration), and the root list the search leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "core/clock.h"
#include "search/engine.h"
#include "tests/search/search_test_support.h"

namespace {

const char* const MateInOne = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4";
// Black to move: Kh7, a6 and a5 are all met by Rh1 mate.
const char* const MatedInOne = "7k/p4K2/8/8/8/8/8/6R1 b - - 0 1";
// Black in check from the knight on f7, with Kg8 as the only move.
const char* const SingleMove = "7k/5Npp/8/8/8/8/8/K7 b - - 0 1";
const char* const KingsOnly = "8/8/3k4/8/8/4K3/8/8 w - - 0 1";

std::string lastDepthReported(const Lines& lines) {
    const Lines reports = linesStartingWith(lines, "info depth ");
    if (reports.empty()) return "";
    const std::string& last = reports.back();
    return last.substr(11, last.find(' ', 11) - 11);
}

Lines scoreLines(const Lines& lines) {
    Lines out;
    for (const std::string& line : lines)
        if (line.find(" score ") != std::string::npos) out.push_back(line);
    return out;
}

TEST(RootDriver, NoLegalMoveAnswersBestmoveNoneAndNothingElse) {
    const char* const positions[] = {
        "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", // mated
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", // stalemated
        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    };
    Engine& engine = engineForNewGame(StartFen);
    for (const char* fen : positions) {
        for (const int depth : {5, 1, 0}) {
            SCOPED_TRACE(std::string(fen) + " depth " + std::to_string(depth));
            EXPECT_EQ(depthSearch(engine, fen, depth), Lines{"bestmove (none)"});
        }
    }
}

TEST(RootDriver, DepthZeroAnswersTheFirstMoveOfTheQuiescenceOrderAndReportsNothing) {
    const struct {
        const char* fen;
        int depth;
        const char* answer;
    } cases[] = {
        {StartFen, 0, "bestmove e2e4"},
        {StartFen, -3, "bestmove e2e4"},
        // The rook takes the queen left hanging.
        {"4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", 0, "bestmove d1d5"},
        {SingleMove, 0, "bestmove h8g8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(fixedDepthSearch(c.fen, c.depth), Lines{c.answer});
    }
}

TEST(RootDriver, MateInOneScoresMateOneAndHasNoPonderMove) {
    // Node for node as the engine has always searched it.
    EXPECT_EQ(fixedDepthSearch(MateInOne, 4), (Lines{
                                                  "info depth 1 seldepth 1",
                                                  "info depth 1 score mate 1 nodes 283 pv h5f7",
                                                  "info nodes 283 hashfull 0",
                                                  "info depth 2 seldepth 1",
                                                  "info depth 2 score mate 1 nodes 328 pv h5f7",
                                                  "info nodes 328 hashfull 0",
                                                  "info depth 3 seldepth 1",
                                                  "info depth 3 score mate 1 nodes 371 pv h5f7",
                                                  "info nodes 371 hashfull 0",
                                                  "info depth 4 seldepth 1",
                                                  "info depth 4 score mate 1 nodes 414 pv h5f7",
                                                  "info nodes 414 hashfull 0",
                                                  "info depth 4 seldepth 1",
                                                  "info depth 4 score mate 1 nodes 456 pv h5f7",
                                                  "info nodes 456 hashfull 0",
                                                  "bestmove h5f7",
                                              }));
}

TEST(RootDriver, BeingMatedByEveryReplyScoresMateMinusOne) {
    for (const int depth : {2, 3}) {
        SCOPED_TRACE(depth);
        const Lines scores = scoreLines(fixedDepthSearch(MatedInOne, depth));
        ASSERT_FALSE(scores.empty());
        EXPECT_NE(scores.back().find(" score mate -1 "), std::string::npos) << scores.back();
    }
    // One ply short of seeing the mate, the search scores the position.
    const Lines scores = scoreLines(fixedDepthSearch(MatedInOne, 1));
    ASSERT_FALSE(scores.empty());
    EXPECT_NE(scores.back().find(" score cp "), std::string::npos) << scores.back();
}

TEST(RootDriver, TheStartPositionToDepthSevenNodeForNode) {
    // Aspiration windows from iteration 6 on; a new best move is reported within its iteration, and
    // the final line repeats the answer with the nodes of the whole search.
    EXPECT_EQ(fixedDepthSearch(StartFen, 7),
              (Lines{
                  "info depth 1 seldepth 1",
                  "info depth 1 score cp 96 nodes 21 pv e2e4",
                  "info nodes 21 hashfull 0",
                  "info depth 2 seldepth 4",
                  "info depth 2 score cp 0 nodes 67 pv e2e4 e7e5",
                  "info nodes 67 hashfull 0",
                  "info depth 3 seldepth 7",
                  "info depth 3 score cp 85 nodes 244 pv e2e4 d7d5 b1c3 d5e4 c3e4",
                  "info nodes 244 hashfull 0",
                  "info depth 3 seldepth 7",
                  "info depth 3 score cp 88 nodes 331 pv d2d4 d7d5 g1f3",
                  "info nodes 331 hashfull 0",
                  "info depth 4 seldepth 6",
                  "info depth 4 score cp 0 nodes 482 pv d2d4 d7d5 g1f3 g8f6",
                  "info nodes 482 hashfull 0",
                  "info depth 4 seldepth 9",
                  "info depth 4 score cp 11 nodes 791 pv e2e4 d7d5 b1c3 g8f6 e4d5 f6d5",
                  "info nodes 791 hashfull 0",
                  "info depth 5 seldepth 11",
                  "info depth 5 score cp 59 nodes 2821 pv e2e4 d7d5 b1c3 g8f6 d2d3",
                  "info nodes 2821 hashfull 0",
                  "info depth 5 seldepth 11",
                  "info depth 5 score cp 72 nodes 3610 pv d2d4 d7d5 g1f3 g8f6 b1c3",
                  "info nodes 3610 hashfull 1",
                  "info depth 6 seldepth 9",
                  "info depth 6 score cp 0 nodes 5218 pv d2d4 d7d5 g1f3 g8f6 b1c3 b8c6",
                  "info nodes 5218 hashfull 1",
                  "info depth 6 seldepth 18",
                  "info depth 6 score cp 7 nodes 7785 pv e2e4 d7d5 b1c3 g8f6 e4d5 e7e5",
                  "info nodes 7785 hashfull 2",
                  "info depth 7 seldepth 19",
                  "info depth 7 score cp 64 nodes 27870 pv e2e4 d7d5 e4d5 g8f6 b1c3 c8g4 f1e2",
                  "info nodes 27870 hashfull 9",
                  "info depth 7 seldepth 19",
                  "info depth 7 score cp 64 nodes 28473 pv e2e4 d7d5 e4d5 g8f6 b1c3 c8g4 f1e2",
                  "info nodes 28473 hashfull 9",
                  "bestmove e2e4 ponder d7d5",
              }));

    // The root list is left sorted with the answer first, and the nodes below the root moves are
    // part of the nodes of the search.
    const Search& search = globalSearch;
    ASSERT_EQ(search.rootMoves.size, 20u);
    EXPECT_EQ(search.rootMoves.cursor, 0u);
    EXPECT_EQ(search.rootMoves.at(0).toString(), "e2e4");
    EXPECT_EQ(search.rootMoves.at(0).score, 64);
    uint64_t below = 0;
    for (uint64_t i = 0; i < search.rootMoves.size; ++i) {
        below += search.rootMoveNodes[i];
        if (i > 0) {
            EXPECT_LE(search.rootMoves.at(i).score, search.rootMoves.at(i - 1).score) << i;
        }
    }
    EXPECT_EQ(search.nodes, 28473u);
    EXPECT_LT(below, search.nodes);
    EXPECT_GT(search.rootMoveNodes[0], 0u);
}

TEST(RootDriver, TheSameGameGivesTheSameSearchAfterANewGame) {
#ifdef TOLVANER_SANITIZE
    const int depth = 4;
#else
    const int depth = 6;
#endif
    const struct {
        const char* fen;
        const char* moves; // played from the start position when there is no FEN
    } games[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", nullptr},
        // A repetition is one move away: the moves played count.
        {nullptr, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1"},
    };
    for (const auto& g : games) {
        SCOPED_TRACE(g.fen ? g.fen : g.moves);
        Lines runs[2];
        for (Lines& run : runs) {
            Engine& engine = engineForNewGame(StartFen);
            if (g.fen) engine.setFen(g.fen);
            if (g.moves) engine.setMoves(g.moves);
            engine.searchMode = SearchMode::Depth;
            engine.depth = depth;
            run = withoutClock(runSearch(engine));
        }
        EXPECT_EQ(runs[0], runs[1]);
        EXPECT_EQ(lastDepthReported(runs[0]), std::to_string(depth));
        ASSERT_FALSE(runs[0].empty());
        EXPECT_EQ(runs[0].back().rfind("bestmove ", 0), 0u);
    }
}

TEST(RootDriver, ASingleLegalMoveEndsATimedSearchAfterIterationSix) {
    Engine& engine = engineForNewGame(SingleMove);
    engine.searchMode = SearchMode::MoveTime;
    engine.moveTime = 5000;
    const Lines timed = withoutClock(runSearch(engine));
    EXPECT_EQ(lastDepthReported(timed), "6");
    ASSERT_FALSE(timed.empty());
    EXPECT_EQ(timed.back().rfind("bestmove h8g8", 0), 0u) << timed.back();
    const Lines scores = scoreLines(timed);
    ASSERT_FALSE(scores.empty());
    EXPECT_EQ(scores.back().find(" mate "), std::string::npos) << "no other rule ends it";

    // A fixed depth is searched to the end.
    EXPECT_EQ(lastDepthReported(fixedDepthSearch(SingleMove, 9)), "9");
}

TEST(RootDriver, AScoreOfZeroInTwentySixIterationsEndsATimedSearch) {
    Engine& engine = engineForNewGame(KingsOnly);
    engine.searchMode = SearchMode::MoveTime;
    engine.moveTime = 5000;
    const Lines timed = withoutClock(runSearch(engine));
    EXPECT_EQ(lastDepthReported(timed), "26");
    for (const std::string& line : scoreLines(timed))
        EXPECT_NE(line.find(" score cp 0 "), std::string::npos) << line;
    EXPECT_EQ(lastDepthReported(fixedDepthSearch(KingsOnly, 30)), "30");
}

// A stop before the first node: no root move gets its score, so the list keeps the order of
// generation, no root move is searched, nothing is reported, and the answer is the first move.
TEST(RootDriver, AStopBeforeTheFirstNodeAnswersTheFirstMoveAndReportsNothing) {
    Engine& engine = engineForNewGame(StartFen);
    engine.searchMode = SearchMode::Depth;
    engine.depth = 4;
    engine.stopRequested = true;
    const Lines lines = withoutClock(runSearch(engine));
    engine.stopRequested = false;
    EXPECT_EQ(lines, Lines{"bestmove a2a3"});
}

// A timed search of the FEN on the search object alone, with the clock read every mask + 1 nodes and
// the node count starting at `startNodes`, so that the clock tests fall where a test wants them; the
// deadline and the hard deadline lie in the past or far in the future, so that what the search does
// is fixed to the node. Returns its lines without their clock fields; `nodes` gets the node count it
// ended with.
constexpr int64_t FarAway = int64_t(1000) * 1000000; // microseconds

Lines timedSearch(const char* fen, uint64_t startNodes, uint64_t mask, bool deadlinePassed,
                  bool hardDeadlinePassed, uint64_t* nodes = nullptr) {
    Engine& engine = engineForNewGame(fen);
    Search& search = globalSearch;
    Board board = engine.board;
    // Set up as the engine sets up a search, but for the clock.
    engine.transpositionTable->generation = uint16_t(engine.transpositionTable->generation + 1);
    engine.transpositionTable->storeCount = 0;
    search.clearHistoryAndKillers();
    std::fill(std::begin(search.rootMoveNodes), std::end(search.rootMoveNodes), 0);
    search.rootMoves.size = search.rootMoves.cursor = 0;
    search.depthLimited = false;
    search.infinite = false;
    search.maxDepth = MaxSearchDepth;
    search.budget = 100000;
    search.nodeCheckMask = mask;
    search.nodes = startNodes;
    search.startTime = wallTimeMs();
    const int64_t now = wallTimeUs();
    search.deadline = deadlinePassed ? now - 1 : now + FarAway;
    search.hardDeadline = hardDeadlinePassed ? now - 1 : now + FarAway;
    const Lines lines = withoutClock(captureLines([&] { search.think(board); }));
    if (nodes) *nodes = search.nodes;
    engineForNewGame(StartFen);
    return lines;
}

// A timed search of the FEN out of time when the clock is first read, after `stopAt` nodes.
Lines stoppedAfter(const char* fen, uint64_t stopAt) {
    return timedSearch(fen, 8192 - stopAt, 8191, true, true);
}

// A search cut short answers with a move it searched: a root move whose search the stop cut short
// never takes the place of the best move, its line or its score; an iteration cut short is dropped,
// and the last line reports the depth, line and score of the last one kept.
TEST(RootDriver, ASearchCutShortAnswersWithAMoveItSearched) {
    // After the pawn moves that come first in the list, c1e3 is best (-13) at every depth up to 3
    // and first in the ordered root list; b2b4, last but few, loses a pawn.
    const char* const Italian = "r2qkb1r/ppp2ppp/2n1bn2/3pp3/4P3/2NP1N2/PPP1BPPP/R1BQK2R w KQkq - 0 1";
    const struct {
        const char* name;
        const char* fen;
        uint64_t stopAt;
        Lines scores; // the score lines, from the first on
        std::string answer;
    } cases[] = {
        // Ordering the root moves by quiescence takes 2886 nodes here: the moves it has not scored
        // come after those it has, and the best of those is the answer.
        {"stopped while ordering", Italian, 2000, {}, "bestmove h2h3"},
        // Ordered, but the first move of iteration 1 is not finished: the first of the ordered list.
        {"stopped in the first move", Italian, 2900, {}, "bestmove c1e3"},
        {"stopped in iteration 2",
         Italian,
         4096,
         {"info depth 1 score cp -13 nodes 2912 pv c1e3", "info depth 2 score cp -50 nodes 3447 pv c1e3 h7h6",
          "info depth 1 score cp -13 nodes 4096 pv c1e3"},
         "bestmove c1e3"},
        // From the start position e2e4 is searched first and stands when the stop comes later in
        // iteration 1.
        {"stopped in iteration 1",
         StartFen,
         32,
         {"info depth 1 score cp 96 nodes 21 pv e2e4", "info depth 1 score cp 96 nodes 32 pv e2e4"},
         "bestmove e2e4"},
        // Iteration 4 had found e2e4 the better move when the stop came: the answer is iteration 3's.
        {"stopped in iteration 4",
         StartFen,
         1024,
         {"info depth 1 score cp 96 nodes 21 pv e2e4", "info depth 2 score cp 0 nodes 67 pv e2e4 e7e5",
          "info depth 3 score cp 85 nodes 244 pv e2e4 d7d5 b1c3 d5e4 c3e4",
          "info depth 3 score cp 88 nodes 331 pv d2d4 d7d5 g1f3",
          "info depth 4 score cp 0 nodes 482 pv d2d4 d7d5 g1f3 g8f6",
          "info depth 4 score cp 11 nodes 791 pv e2e4 d7d5 b1c3 g8f6 e4d5 f6d5",
          "info depth 3 score cp 88 nodes 1024 pv d2d4 d7d5 g1f3"},
         "bestmove d2d4 ponder d7d5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Lines lines = stoppedAfter(c.fen, c.stopAt);
        ASSERT_FALSE(lines.empty());
        // The node counts of the lines are offset by the start of the count.
        Lines scores;
        for (std::string line : scoreLines(lines)) {
            const size_t at = line.find(" nodes ") + 7;
            const size_t end = line.find(' ', at);
            line.replace(at, end - at,
                         std::to_string(std::stoull(line.substr(at, end - at)) - (8192 - c.stopAt)));
            scores.push_back(line);
        }
        EXPECT_EQ(scores, c.scores);
        EXPECT_EQ(lines.back(), c.answer);
    }
}

TEST(RootDriver, ATimedSearchWithoutTimeStillAnswersWithALegalMove) {
    Engine& engine = engineForNewGame("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    engine.searchMode = SearchMode::MoveTime;
    engine.moveTime = 0;
    const Lines lines = runSearch(engine);
    ASSERT_FALSE(lines.empty());
    const std::string& answer = lines.back();
    ASSERT_EQ(answer.rfind("bestmove ", 0), 0u) << answer;
    EXPECT_EQ(linesStartingWith(lines, "bestmove ").size(), 1u);
    const std::string move = answer.substr(9, answer.find(' ', 9) - 9);
    MoveIterator list;
    Board b = fromFenWithCheck("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    b.generateAllMoves(list, b.sideToMove);
    bool legal = false;
    for (uint64_t i = 0; i < list.size; ++i)
        legal |= list.at(i).toString() == move && b.isMoveValid(list.at(i));
    EXPECT_TRUE(legal) << move;
    // Ordering the root moves alone takes some 300,000 nodes here: the clock stops it, and no root
    // move is searched, so none is reported.
    EXPECT_EQ(lastDepthReported(lines), "");
}

// The first iteration gives a timed search a move it has searched; until it is complete only the hard
// deadline, the end of all the time the move may take, stops the search.
const char* const MateInTwo = "r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1"; // h6h7
const char* const Sacrifice = "r4q1k/p2bR1rp/2p2Q1N/5p2/5p2/2P5/PP3PPP/R5K1 w - - 0 1";
// Ordering its root moves takes 54,256 nodes, the first iteration 54,441.
const char* const CostlyOrdering = "2kr3r/pp1b1ppp/2nbpn2/3qN3/5B2/1NpB4/PP2QPPP/R4RK1 w - - 0 14";

std::string withoutNodes(std::string line) {
    const size_t at = line.find(" nodes ");
    if (at != std::string::npos) line.erase(at, line.find(' ', at + 7) - at);
    return line;
}

// The search ran its first iteration as a search to depth 1 does, node for node, and answered from
// it at its first clock test after that: its answer and its last score line are those of depth 1.
void expectAnsweredFromTheFirstIteration(const char* fen, const Lines& lines, uint64_t nodes) {
    const Lines depthOne = fixedDepthSearch(fen, 1);
    const Lines reports = scoreLines(depthOne);
    ASSERT_GE(depthOne.size(), 4u);
    ASSERT_GE(lines.size(), depthOne.size());
    // All but the final line and the answer, as they are.
    const Lines iteration(depthOne.begin(), depthOne.end() - 4);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + long(iteration.size())), iteration);
    ASSERT_FALSE(scoreLines(lines).empty());
    EXPECT_EQ(withoutNodes(scoreLines(lines).back()), withoutNodes(reports.back()));
    EXPECT_EQ(lines.back(), depthOne.back());
    // The second iteration is cut at its first clock test.
    const uint64_t firstIteration = std::stoull(reports.back().substr(reports.back().find(" nodes ") + 7));
    EXPECT_GE(nodes, firstIteration);
    EXPECT_LE(nodes, firstIteration + 256);
}

TEST(RootDriver, PastItsDeadlineATimedSearchStillCompletesItsFirstIteration) {
    for (const char* fen : {MateInTwo, Sacrifice, CostlyOrdering}) {
        SCOPED_TRACE(fen);
        uint64_t nodes = 0;
        const Lines lines = timedSearch(fen, 0, 255, true, false, &nodes);
        expectAnsweredFromTheFirstIteration(fen, lines, nodes);
    }
}

// With no time at all the clock is first read after 4096 nodes: a first iteration that is complete
// by then is the answer; one that is not is cut there.
TEST(RootDriver, PastItsHardDeadlineATimedSearchAnswersAtItsFirstClockTest) {
    for (const char* fen : {MateInTwo, Sacrifice}) {
        SCOPED_TRACE(fen);
        uint64_t nodes = 0;
        const Lines lines = timedSearch(fen, 0, 255, true, true, &nodes);
        expectAnsweredFromTheFirstIteration(fen, lines, nodes);
    }
    // Cut while ordering: the best of the moves scored so far, with nothing to report.
    for (const uint64_t mask : {uint64_t(255), uint64_t(4095)}) {
        uint64_t nodes = 0;
        EXPECT_EQ(timedSearch(CostlyOrdering, 0, mask, true, true, &nodes), Lines{"bestmove b2c3"});
        EXPECT_EQ(nodes, FirstClockTestNodes);
    }
}

// ---------------------------------------------------------------------------------------------------
// The root search's window

// The root list of the start position, ordered as the root driver orders it, and a search of depth 2
// inside the window, which comes back widened; with a stop requested before it starts, if asked.
struct RootPass {
    Lines lines;
    int score = 0;
    int alpha = 0, beta = 0;
};

RootPass searchRootOfStartPosition(int alpha, int beta, int delta, bool stopped = false) {
    Engine& engine = engineForNewGame(StartFen);
    Search& search = globalSearch;
    Board b = fromFenWithCheck(StartFen);
    search.depthLimited = true;
    search.nodes = 0;
    search.startTime = wallTimeMs();
    search.clearHistoryAndKillers();
    std::fill(std::begin(search.rootMoveNodes), std::end(search.rootMoveNodes), 0);
    search.rootMoves.size = search.rootMoves.cursor = 0;
    b.generateAllMoves(search.rootMoves, b.sideToMove);
    search.filterLegalRootMoves(b, search.rootMoves);
    search.scoreRootMoves(b, search.rootMoves);
    search.aspirationDelta = delta;
    engine.stopRequested = stopped;
    FlaggedMove root{false, EmptyMove};
    PvLine line;
    line.clear();
    RootPass pass;
    pass.alpha = alpha;
    pass.beta = beta;
    pass.lines = withoutClock(
        captureLines([&] { pass.score = search.searchRoot(b, root, pass.alpha, pass.beta, 2, line); }));
    engine.stopRequested = false;
    return pass;
}

Lines withBound(const Lines& lines, const std::string& bound) {
    Lines out;
    for (const std::string& line : scoreLines(lines))
        if (line.find(" " + bound + " ") != std::string::npos) out.push_back(line);
    return out;
}

TEST(RootSearch, FailHighsWidenBetaByTheDeltaDoubledEachTime) {
    // Depth 2 of the start position scores 0, far above the window.
    const RootPass pass = searchRootOfStartPosition(-100, -90, 5);
    const Lines highs = withBound(pass.lines, "lowerbound");
    ASSERT_GE(highs.size(), 2u);
    // After k fail-highs beta has grown by delta * (1 + 2 + ... + 2^(k-1)).
    EXPECT_EQ(pass.beta, -90 + 5 * ((1 << highs.size()) - 1));
    EXPECT_EQ(pass.alpha, -100);
    EXPECT_GT(pass.score, -90);
    EXPECT_LT(pass.score, pass.beta);
    // Every fail-high is the first move's, searched again; then it stands inside the window.
    const std::string first = highs[0].substr(highs[0].find(" pv "));
    for (const std::string& line : highs)
        EXPECT_EQ(line.substr(line.find(" pv ")).rfind(first.substr(0, 9), 0), 0u) << line;
    const Lines scores = scoreLines(pass.lines);
    EXPECT_EQ(scores[highs.size()].find("bound"), std::string::npos) << scores[highs.size()];
    EXPECT_EQ(linesStartingWith(pass.lines, "bestmove").size(), 0u);
}

TEST(RootSearch, FailLowsWidenAlphaByTheDeltaDoubledEachTime) {
    const RootPass pass = searchRootOfStartPosition(200, 210, 7);
    EXPECT_EQ(pass.beta, 210);
    EXPECT_LT(pass.alpha, 200);
    EXPECT_LT(pass.alpha, pass.score);
    // alpha = 200 - delta * (2^k - 1) after k fail-lows.
    const int widened = (200 - pass.alpha) / 7 + 1;
    EXPECT_EQ((200 - pass.alpha) % 7, 0);
    EXPECT_EQ(widened & (widened - 1), 0) << pass.alpha;
    // A move that does not raise alpha is not reported: only the pass that finds the score is.
    EXPECT_TRUE(withBound(pass.lines, "upperbound").empty());
    EXPECT_FALSE(scoreLines(pass.lines).empty());
}

// A stop that cuts the first move's search short ends the root search: the 0 that the cut search
// returned is no fail high and no fail low, nothing is reported and the window stays.
TEST(RootSearch, AStopEndsTheRootSearchWithoutTakingTheCutScore) {
    for (const auto& window : {std::pair<int, int>{-100, -90}, std::pair<int, int>{200, 210}}) {
        const RootPass pass = searchRootOfStartPosition(window.first, window.second, 5, true);
        EXPECT_EQ(pass.lines, Lines{});
        EXPECT_EQ(pass.alpha, window.first);
        EXPECT_EQ(pass.beta, window.second);
        EXPECT_EQ(pass.score, window.first);
    }
    globalSearch.stopped = false;
}

} // namespace
