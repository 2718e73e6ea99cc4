// The search: iterative deepening with aspiration windows over a principal-variation search, a
// null-window search that does the pruning (table cut-offs, razoring, static null move, null move,
// internal iterative deepening, futility and move-count pruning, late-move reductions) and a
// quiescence search, with staged move picking, killers and history.
//
// The tree is fixed to the node: the same position, depth, table and pawn hash give the same nodes,
// scores and lines on every run. Every piece of state that outlives a node is a member of the one
// Search object, which lives in static storage; each node keeps its move list, its child line and
// its undo record in its own frame, so nothing on the search path allocates.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/board.h"
#include "eval/evaluator.h"
#include "search/tt.h"

class Engine;

// Scores: centipawns from the side to move's view. A side mated at ply p scores p - MateValue.
constexpr int MateValue = 15000;
constexpr int MateThreshold = HashMateThreshold; // scores strictly beyond it are mate scores
constexpr int MaxPly = 99;                       // nodes at this ply or deeper return the static evaluation
constexpr int MaxSearchDepth = 80;               // iterations of a search without a depth limit
constexpr int MaxIterations = 99;                // the iteration records hold iterations 1..99
constexpr int MaxPvLength = 101;
constexpr int KillerPlies = 101;
// A timed search first reads the clock after this many nodes: with no time at all it still orders
// its root moves and, in most positions, completes its first iteration, in a millisecond or two.
constexpr uint64_t FirstClockTestNodes = 4096;

// What a node learns from its parent: whether its side to move is in check, and the move that led
// to it (the empty move at the root and after a null move).
struct FlaggedMove {
    bool inCheck = false;
    Move move;
};

// A principal variation. Only the first count moves mean anything, so an empty line costs one store.
struct PvLine {
    PvLine() {}
    void clear() { count = 0; }

    int32_t count = 0;
    union {
        Move moves[MaxPvLength];
    };
};

class Search {
public:
    Search() = default;

    // New game: the pawn hash, history and killers emptied.
    void clear();
    void clearHistoryAndKillers();

    // Root driver: one whole search of the board, writing its "info" lines and its "bestmove".
    void think(Board& board);
    void filterLegalRootMoves(Board& board, MoveIterator& list);
    void scoreRootMoves(Board& board, MoveIterator& list);
    static int64_t predictIterationTime(const int64_t* times, int64_t budget, int next);
    // An infinite or pondering search that has run out of iterations holds its answer until "stop",
    // or until "ponderhit" makes it a timed search: such a search must not end on its own.
    void waitWhileInfinite() const;

    // One iteration over the root moves inside the window (alpha, beta), which it widens and writes
    // back after a fail high or fail low.
    int searchRoot(Board& board, FlaggedMove& node, int& alpha, int& beta, int depth, PvLine& line);
    static void sortRootMoves(MoveIterator& list, uint64_t* nodeCounts);
    void printInfo(const PvLine& line, int score, int time, int hashFull, int depth, int selectiveDepth,
                   int alpha, int beta) const;

    // The tree searches; each returns 0 at once when the search is being stopped.
    int searchPv(Board& board, const FlaggedMove& node, int alpha, int beta, int depth, int ply, PvLine& pv);
    int searchNonPv(Board& board, FlaggedMove& node, int beta, int depth, int ply, PvLine& pv,
                    bool allowNull);
    int quiescence(Board& board, const FlaggedMove& node, int alpha, int beta, int qdepth, int ply,
                   PvLine& pv, bool isPv);

    // Move ordering and the staged picker
    void scoreMoves(const Board& board, MoveIterator& list) const;
    Move* nextMove(Board& board, MoveIterator& list, Move& hashMove, bool inCheck, int ply);
    // The picker of the quiescence search: captures and promotions only (evasions in check).
    Move* nextQuiescenceMove(Board& board, MoveIterator& list, Move& hashMove, bool inCheck);
    void updateKillers(const Board& board, Move move, int ply);
    void updateHistory(const Board& board, const Move& move, int depth);

    // Time control
    // True from the moment the search must stop (the stop request, or out of time on one of the
    // clock tests every nodeCheckMask + 1 nodes) to the end of the search: what any node returns
    // from then on is no result.
    bool shouldStop();
    // The clock test of a timed search. Until its first iteration is complete, the search has no
    // move it has searched to answer with: only the hard deadline counts then, and the clock is not
    // read before FirstClockTestNodes nodes. From the second iteration on, the deadline counts.
    bool outOfTime() const;
    // The deadline lies ms after the clock reading fromUs, the hard deadline hardMs after it.
    void setDeadlines(int64_t fromUs, int64_t ms, int64_t hardMs);
    static int64_t msToClock(int64_t ms);

    // Perft through the staged picker.
    int64_t perft(Board& board, int depth, int ply);

    static void updatePv(PvLine& out, const PvLine& child, const Move& move);
    static bool isMateScore(int score) { return score < -MateThreshold || score > MateThreshold; }
    static bool pawnOnSeventh(const Board& board) {
        return (board.pieceBB[WhitePawn] & 0x00FF000000000000ULL) ||
               (board.pieceBB[BlackPawn] & 0x000000000000FF00ULL);
    }

    int32_t maxDepth = MaxSearchDepth;
    bool uciOutput = true;
    std::atomic<int64_t> budget{0};    // milliseconds for this move
    std::atomic<int64_t> startTime{0}; // wallTimeMs() at the start of the search
    std::atomic<bool> depthLimited{false};
    std::atomic<bool> infinite{false};
    uint64_t nodes = 0;
    std::atomic<int64_t> deadline{0};     // wallTimeUs() from which a timed search stops
    std::atomic<int64_t> hardDeadline{0}; // the same in its first iteration: at the end of its time
    bool firstIterationDone = false;      // the search has a completed iteration to answer from
    bool stopped = false;                 // shouldStop has answered true in this search
    MoveIterator rootMoves;
    Move killers[KillerPlies][2];
    uint64_t rootMoveNodes[MaxMoves] = {};
    int32_t history[13][64] = {};
    Evaluator evaluator;
    Engine* engine = nullptr;
    Move noMove;
    FlaggedMove rootNode;
    int32_t selDepth = 0;
    int32_t aspirationDelta = 0;
    uint64_t nodeCheckMask = 4095;

private:
    template <bool Quiescence>
    Move* pickMove(Board& board, MoveIterator& list, Move& hashMove, bool inCheck, int ply);
};

// The one search of the engine, in static storage (its pawn hash starts out zero).
extern Search globalSearch;
