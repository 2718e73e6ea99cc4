#include "search/search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <time.h>

#include "core/clock.h"
#include "core/output.h"
#include "search/engine.h"

Search globalSearch;

namespace {

// Search constants: scores in centipawns, depths in plies.
constexpr int RazorDepth = 4;
constexpr int RazorBase = 150;
constexpr int RazorPerPly = 175;
constexpr int StaticNullDepth = 4;
constexpr int StaticNullPerPly = 150;
constexpr int NullMoveMinDepth = 2;
constexpr int NullMoveEvalMargin = 512; // from depth 4 on
constexpr int NonPvIidMinDepth = 8;
constexpr int NonPvIidEvalMargin = 260;
constexpr int PvIidMinDepth = 4;
constexpr int FutilityDepth = 4;
constexpr int FutilityPerPly = 150;
constexpr int DeltaMargin = 950;
constexpr int PromotionDeltaMargin = 1900;
constexpr int AspirationMinIteration = 6;
constexpr int AspirationScoreLimit = 2000;
constexpr int AspirationMinWidth = 16;
constexpr int AspirationExtra = 7;
constexpr int EasyMoveMargin = 500;
constexpr int UnscoredRootMove = -MateValue - 1; // below every score a root move can have
constexpr int64_t ProgressLinesAfterMs = 1500;

// A knight, bishop, rook or queen of either colour is on the board: with only kings and pawns a
// null move proves nothing (zugzwang).
bool hasPieces(const Board& board) {
    const Bitboard pawnsAndKings = board.pieceBB[WhitePawn] | board.pieceBB[BlackPawn] |
                                   board.pieceBB[WhiteKing] | board.pieceBB[BlackKing];
    return board.occupiedSquares() & ~pawnsAndKings;
}

// What the extension and reduction rules need to know of the piece that now stands on the move's
// target square: a pawn arrived on its seventh rank, a pawn no enemy pawn can stop.
struct PawnArrival {
    bool toSeventh = false;
    bool passed = false;
};

PawnArrival pawnArrival(const Board& board, int square) {
    PawnArrival arrival;
    const int piece = board.squares[square];
    if (TypeOf[piece] == PieceType::Pawn) {
        const int c = ColorOf[piece];
        arrival.toSeventh = PrePromotionRank[c] & SquareMask[square];
        arrival.passed = !(PassedPawnMask[c][square] & board.pieceBB[PieceOf[c ^ 1][PieceType::Pawn]]);
    }
    return arrival;
}

// Sorts the moves of the list, and the node counts kept beside them, so that a move comes before
// every move it comes first to (by their slots); moves that tie keep their order.
template <typename ComesFirst>
void stableSort(MoveIterator& list, uint64_t* nodeCounts, ComesFirst comesFirst) {
    for (uint64_t i = 1; i < list.size; ++i)
        for (uint64_t j = i; j > 0 && comesFirst(j, j - 1); --j) {
            std::swap(list.moves[j], list.moves[j - 1]);
            std::swap(nodeCounts[j], nodeCounts[j - 1]);
        }
}

auto byScore(const MoveIterator& list) {
    return [&list](uint64_t a, uint64_t b) { return list.moves[a].score > list.moves[b].score; };
}

std::string scoreText(int score) {
    if (std::abs(score) <= 14700) return "cp " + std::to_string(score);
    return "mate " + std::to_string(score > 0 ? (MateValue + 1 - score) / 2 : (-MateValue - score) / 2);
}

} // namespace

void Search::clear() {
    evaluator.clearPawnHash();
    clearHistoryAndKillers();
}

void Search::clearHistoryAndKillers() {
    for (auto& row : history) std::fill(std::begin(row), std::end(row), 0);
    // The last ply's killers are never read; the others become the all-zero move, which no position
    // accepts as valid.
    Move zero;
    zero.from = zero.to = zero.promotion = zero.score = zero.type = 0;
    for (int ply = 0; ply < KillerPlies - 1; ++ply) killers[ply][0] = killers[ply][1] = zero;
}

void Search::updatePv(PvLine& out, const PvLine& child, const Move& move) {
    out.moves[0] = move;
    const int count = std::min(child.count, MaxPvLength - 1);
    for (int i = 0; i < count; ++i) out.moves[i + 1] = child.moves[i];
    out.count = count + 1;
}

bool Search::shouldStop() {
    if (stopped) return true;
    if (engine->stopRequested.load(std::memory_order_relaxed) ||
        (!depthLimited.load(std::memory_order_relaxed) && !infinite.load(std::memory_order_relaxed) &&
         (nodes & nodeCheckMask) == 0 && outOfTime()))
        stopped = true;
    return stopped;
}

bool Search::outOfTime() const {
    if (firstIterationDone) return wallTimeUs() >= deadline.load(std::memory_order_relaxed);
    return nodes >= FirstClockTestNodes && wallTimeUs() >= hardDeadline.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// Root driver

void Search::think(Board& board) {
    stopped = false;
    firstIterationDone = false;
    rootNode.inCheck = board.isCheck(board.sideToMove);
    rootNode.move = EmptyMove;

    int alpha = -MateValue, beta = MateValue;
    aspirationDelta = 0;
    Move bestMove, ponderMove, easyMove;
    PvLine keptLine, iterationLine;
    // The last iteration kept: its number, selective depth and final window go with its line.
    int keptDepth = 0, keptSelDepth = 0, keptAlpha = alpha, keptBeta = beta;
    int scores[MaxIterations + 1] = {};
    int64_t times[MaxIterations + 1] = {};

    if (rootNode.inCheck) {
        board.generateEvasions(rootMoves, board.sideToMove);
    } else {
        board.generateAllMoves(rootMoves, board.sideToMove);
    }
    filterLegalRootMoves(board, rootMoves);
    if (rootMoves.size == 0) {
        if (uciOutput) writeLine("bestmove (none)");
        return;
    }

    // Order the root moves once by a quiescence search after each; equal scores keep their order.
    scoreRootMoves(board, rootMoves);
    stableSort(rootMoves, rootMoveNodes, byScore(rootMoves));
    if (rootMoves.size >= 2 && rootMoves.moves[0].score > rootMoves.moves[1].score + EasyMoveMargin)
        easyMove = rootMoves.moves[0];

    for (int i = 1; i <= std::min<int>(maxDepth, MaxIterations); ++i) {
        iterationLine.clear();
        selDepth = 0;

        // Aspiration window around the last score, as wide as the scores have lately moved.
        if (i >= AspirationMinIteration && std::abs(scores[i - 1]) < AspirationScoreLimit) {
            int d = std::abs(scores[i - 1] - scores[i - 2]) + std::abs(scores[i - 2] - scores[i - 3]) / 2;
            if (d <= AspirationMinWidth) d = AspirationMinWidth;
            const int delta = d + AspirationExtra;
            aspirationDelta = delta;
            alpha = std::max(scores[i - 1] - delta, -MateValue);
            beta = std::min(scores[i - 1] + delta, MateValue);
        }

        scores[i] = searchRoot(board, rootNode, alpha, beta, i, iterationLine);
        times[i] = wallTimeMs() - startTime;

        // An iteration that the stop cut short is dropped, but for the first: the root moves it
        // finished are all there is. Either way the search is over.
        if (stopped && i > 1) break;
        bestMove = iterationLine.count > 0 ? iterationLine.moves[0] : EmptyMove;
        ponderMove = iterationLine.count > 1 ? iterationLine.moves[1] : EmptyMove;
        keptLine = iterationLine;
        keptDepth = i;
        keptSelDepth = selDepth;
        keptAlpha = alpha;
        keptBeta = beta;
        firstIterationDone = true;
        if (shouldStop()) break;

        int sameScores = 0;
        for (int j = i - 1; j >= 1 && scores[j] == scores[i]; --j) ++sameScores;

        if (depthLimited.load() || infinite.load()) continue;

        // The stop rules of a timed search.
        const int64_t spent = times[i];
        const int64_t allowed = budget.load();
        if (i >= 6 && (std::abs(scores[i]) >= MateThreshold || std::abs(scores[i - 1]) >= MateThreshold ||
                       std::abs(scores[i - 2]) >= MateThreshold))
            break;
        if (sameScores >= 25 && scores[i] == 0) break;
        if (i == 1) continue;
        if (bestMove != easyMove) easyMove = EmptyMove;
        if (i <= 5) continue;
        if (rootMoves.size == 1) break;
        if (i <= 7) continue;
        if (!easyMove.isNone() && easyMove == bestMove &&
            int64_t(nodes) * 85 / 100 <= int64_t(rootMoveNodes[0]) && allowed / 2 < spent)
            break;
        if (predictIterationTime(times, allowed, i + 1) > allowed && allowed * 80 / 100 < spent) break;
    }

    waitWhileInfinite();

    // No iteration ran (a depth limit below 1), or the stop came before the first root move was
    // searched: the first root move, with its ordering score.
    if (bestMove.isNone()) {
        bestMove = rootMoves.moves[0];
        ponderMove = noMove;
    }
    printInfo(keptLine, bestMove.score, int(wallTimeMs() - startTime), engine->hashFull(), keptDepth,
              keptSelDepth, keptAlpha, keptBeta);
    if (uciOutput) {
        std::string text = "bestmove " + bestMove.toString();
        if (!ponderMove.isNone()) text += " ponder " + ponderMove.toString();
        writeLine(text);
    }
}

void Search::waitWhileInfinite() const {
    const timespec pause{0, 1000000};
    while (infinite.load() && !engine->stopRequested.load()) nanosleep(&pause, nullptr);
}

void Search::filterLegalRootMoves(Board& board, MoveIterator& list) {
    MoveIterator legal;
    for (uint64_t i = 0; i < list.size; ++i) {
        const Move move = list.moves[i];
        MoveBackup backup;
        board.doMove(move, backup);
        const bool isLegal = !board.isCheck(board.sideToMove ^ 1);
        board.undoMove(backup);
        if (isLegal) legal.add(move.from, move.to, move.promotion, move.type);
    }
    for (uint64_t i = 0; i < legal.size; ++i) list.moves[i] = legal.moves[i];
    list.size = legal.size;
    list.cursor = 0;
}

void Search::scoreRootMoves(Board& board, MoveIterator& list) {
    PvLine scratch;
    list.mark = list.cursor;
    for (; list.cursor < list.size; ++list.cursor) {
        Move& move = list.moves[list.cursor];
        const bool capture = board.isCapture(move);
        const int exchange = capture ? board.see(move) : 0;
        if (!stopped) {
            MoveBackup backup;
            board.doMove(move, backup);
            const FlaggedMove child{board.isCheck(board.sideToMove), move};
            move.score = -quiescence(board, child, -MateValue, MateValue, 0, 0, scratch, true);
            board.undoMove(backup);
        }
        // A move whose score the stop cut short, or kept from it, comes after every scored move.
        if (stopped) move.score = UnscoredRootMove;
        if (move.type == MoveType::Unclassified)
            move.type = !capture        ? MoveType::Quiet
                        : exchange >= 0 ? MoveType::GoodCapture
                                        : MoveType::LosingCapture;
    }
    list.cursor = list.mark;
}

int64_t Search::predictIterationTime(const int64_t* times, int64_t budget, int next) {
    const double t1 = double(times[next - 1]), t2 = double(times[next - 2]), t3 = double(times[next - 3]);
    const double b = double(budget);
    const double forecast = t1 * std::exp((t1 / b) * std::exp(0.7 * t2 / t1 + 0.3 * t3 / t2));
    // An iteration of 0 ms gives no number; such a forecast must not stop the search.
    if (std::isnan(forecast) || forecast >= 9.2233720368547758e18 || forecast < -9.2233720368547758e18)
        return std::numeric_limits<int64_t>::min();
    return int64_t(forecast);
}

// ---------------------------------------------------------------------------------------------
// Root search and output

int Search::searchRoot(Board& board, FlaggedMove& node, int& callerAlpha, int& callerBeta, int depth,
                       PvLine& line) {
    PvLine childLine;
    int alpha = callerAlpha, beta = callerBeta;
    int failHighs = 0, failLows = 0;
    const bool rootInCheck = node.inCheck;
    if (rootMoves.size == 0) return rootInCheck ? -MateValue : 0;

    for (;;) {
        sortRootMoves(rootMoves, rootMoveNodes);
        rootMoves.cursor = 0;
        int v = -MateValue, moveNumber = 0, quietCount = 0;

        for (uint64_t slot = 0; slot < rootMoves.size; ++slot) {
            Move& move = rootMoves.moves[slot];
            if (move.type == MoveType::Quiet) ++quietCount;
            ++moveNumber;
            if (uciOutput && wallTimeMs() > startTime + ProgressLinesAfterMs)
                writeLine("info currmove " + move.toString() + " currmovenumber " +
                          std::to_string(moveNumber));
            childLine.clear();

            // Searched again, with a wider window, for as long as it fails high.
            for (;;) {
                const uint64_t nodesBefore = nodes;
                MoveBackup backup;
                board.doMove(move, backup);
                const bool givesCheck = board.isCheck(board.sideToMove);
                FlaggedMove child{givesCheck, move};
                const PawnArrival arrival = pawnArrival(board, move.to);
                const int ext = rootInCheck || arrival.toSeventh ? 1 : 0;
                const int newDepth = depth - 1 + ext;

                if (v > alpha || moveNumber == 1) {
                    v = -searchPv(board, child, -beta, -alpha, newDepth, 1, childLine);
                } else {
                    // Late quiet moves are first tried one ply shallower.
                    const int r = ext == 0 && move.type == MoveType::Quiet && !givesCheck &&
                                          !arrival.passed && quietCount > 2 && depth > 3
                                      ? 1
                                      : 0;
                    v = -searchNonPv(board, child, -alpha, newDepth - r, 1, childLine, true);
                    if (v > alpha) v = -searchPv(board, child, -beta, -alpha, newDepth, 1, childLine);
                }
                board.undoMove(backup);
                rootMoveNodes[slot] += nodes - nodesBefore;
                // The stop cut this move's search short: what it returned is no score, and the pass
                // ends with the moves it finished. The list keeps the order the pass began with.
                if (stopped) return alpha;

                if (v < beta) break;
                // Fail high: report it, widen the window upwards and search the move again.
                move.score = v;
                updatePv(line, childLine, move);
                printInfo(line, v, int(wallTimeMs() - startTime), engine->hashFull(), depth, selDepth, alpha,
                          beta);
                if (beta >= MateValue || shouldStop()) {
                    // Nothing lies above; or the search is over and no wider window will tell more.
                    alpha = std::max(alpha, v);
                    sortRootMoves(rootMoves, rootMoveNodes);
                    rootMoves.cursor = 0;
                    return alpha;
                }
                beta = int(std::min<int64_t>(
                    int64_t(beta) + (int64_t(1) << std::min(failHighs, 30)) * aspirationDelta, MateValue));
                ++failHighs;
                callerBeta = beta;
            }

            if (v > alpha) {
                const int alphaBefore = alpha;
                alpha = v;
                move.score = v;
                updatePv(line, childLine, move);
                printInfo(line, v, int(wallTimeMs() - startTime), engine->hashFull(), depth, selDepth,
                          alphaBefore, beta);
            } else {
                move.score = -MateValue;
            }
        }

        if (uciOutput && wallTimeMs() > startTime + ProgressLinesAfterMs)
            writeLine("info depth " + std::to_string(depth) + " seldepth " + std::to_string(selDepth) +
                      " nodes " + std::to_string(nodes));

        if (alpha != callerAlpha) break;
        // Fail low: widen the window downwards and search the iteration again; unless it cannot
        // widen any further or the search is over.
        if (alpha <= -MateValue || shouldStop()) break;
        alpha = int(std::max<int64_t>(
            int64_t(alpha) - (int64_t(1) << std::min(failLows, 30)) * aspirationDelta, -MateValue));
        ++failLows;
        callerAlpha = alpha;
    }

    sortRootMoves(rootMoves, rootMoveNodes);
    rootMoves.cursor = 0;
    return alpha;
}

void Search::sortRootMoves(MoveIterator& list, uint64_t* nodeCounts) {
    // Node count first, then score: equal scores end up by node count, highest first.
    stableSort(list, nodeCounts,
               [nodeCounts](uint64_t a, uint64_t b) { return nodeCounts[a] > nodeCounts[b]; });
    stableSort(list, nodeCounts, byScore(list));
}

void Search::printInfo(const PvLine& line, int score, int time, int hashFull, int depth, int selectiveDepth,
                       int alpha, int beta) const {
    if (!uciOutput || line.count == 0 || line.moves[0].isNone()) return;
    std::string text = scoreText(score);
    if (score >= beta) {
        text += " lowerbound";
    } else if (score <= alpha) {
        text += " upperbound";
    }
    const std::string ms = std::to_string(time);
    const std::string n = std::to_string(nodes);
    const std::string nps = std::to_string(nodes * 1000 / uint64_t(std::max(time, 1)));
    std::string pv;
    for (int i = 0; i < line.count; ++i) pv += " " + line.moves[i].toString();

    const std::string d = std::to_string(depth);
    writeLine("info depth " + d + " seldepth " + std::to_string(selectiveDepth));
    writeLine("info depth " + d + " score " + text + " time " + ms + " nodes " + n + " nps " + nps + " pv" +
              pv);
    writeLine("info nodes " + n + " time " + ms + " nps " + nps + " hashfull " + std::to_string(hashFull));
}

// ---------------------------------------------------------------------------------------------
// PV search

int Search::searchPv(Board& board, const FlaggedMove& node, int alpha, int beta, int depth, int ply,
                     PvLine& pv) {
    if (shouldStop()) return 0;
    if (depth < 1) return quiescence(board, node, alpha, beta, 0, ply, pv, true);
    ++nodes;
    selDepth = std::max(selDepth, ply);
    if (board.isDraw()) return 0;
    if (ply >= MaxPly) return evaluator.evaluate(board, alpha, beta);

    PvLine childLine;
    const Key key = board.key;
    const int callerAlpha = alpha;

    // Mate distance: no score outside what can still be reached from here.
    alpha = std::max(alpha, ply - MateValue);
    beta = std::min(beta, MateValue - 1 - ply);
    if (alpha >= beta) return alpha;

    // The table gives only a move to try first: a PV node is never cut off by it.
    HashEntry entry;
    Move hashMove;
    if (engine->probeHashEntry(key, entry, ply)) hashMove = entry.toMove();

    // Internal iterative deepening: without a move from the table, a shallower search finds one.
    if (depth >= PvIidMinDepth && hashMove.isNone() && !node.inCheck) {
        searchPv(board, node, alpha, beta, depth - 2, ply, pv);
        if (engine->probeHashEntry(key, entry, ply)) hashMove = entry.toMove();
    }

    int best = -MateValue;
    Move bestMove;
    int movesSearched = 0, quietCount = 0;
    MoveIterator list;
    for (;;) {
        const Move* picked = nextMove(board, list, hashMove, node.inCheck, ply);
        if (picked->isNone()) break;
        const Move move = *picked; // a killer slot may change below
        childLine.clear();

        MoveBackup backup;
        board.doMove(move, backup);
        ++movesSearched;
        if (move.type == MoveType::Quiet) ++quietCount;
        const bool givesCheck = board.isCheck(board.sideToMove);
        const PawnArrival arrival = pawnArrival(board, move.to);

        // Extensions: out of check, and a pawn on its seventh rank.
        const int ext = node.inCheck || arrival.toSeventh ? 1 : 0;
        const int newDepth = depth - 1 + ext;
        FlaggedMove child{givesCheck, move};

        int v;
        if (movesSearched == 1) {
            v = -searchPv(board, child, -beta, -alpha, newDepth, ply + 1, childLine);
        } else {
            // Every later move first with a null window, late quiet moves one ply shallower; a
            // result inside the window is searched again in full.
            const int r = ext == 0 && move.type == MoveType::Quiet && !givesCheck && !arrival.passed &&
                                  quietCount > 2 && depth > 2
                              ? 1
                              : 0;
            v = -searchNonPv(board, child, -alpha, newDepth - r, ply + 1, childLine, true);
            if (v > alpha && v < beta)
                v = -searchPv(board, child, -beta, -alpha, newDepth, ply + 1, childLine);
        }
        board.undoMove(backup);
        if (shouldStop()) return 0;

        if (v >= beta) {
            updateKillers(board, move, ply);
            updateHistory(board, move, depth);
            engine->storeHash(key, v, depth, ply, HashFlag::LowerBound, move);
            return v;
        }
        if (v > best) {
            best = v;
            if (v > alpha) {
                alpha = v;
                updatePv(pv, childLine, move);
                bestMove = move;
            }
        }
    }

    if (movesSearched == 0) return node.inCheck ? ply - MateValue : 0;
    if (best > callerAlpha) {
        engine->storeHash(key, best, depth, ply, HashFlag::Exact, bestMove);
    } else {
        engine->storeHash(key, best, depth, ply, HashFlag::UpperBound, noMove);
    }
    return best;
}

// ---------------------------------------------------------------------------------------------
// Null-window search

int Search::searchNonPv(Board& board, FlaggedMove& node, int beta, int depth, int ply, PvLine& pv,
                        bool allowNull) {
    if (shouldStop()) return 0;
    if (depth < 1) return quiescence(board, node, beta - 1, beta, 0, ply, pv, false);
    selDepth = std::max(selDepth, ply);
    ++nodes;
    if (board.isDraw()) return 0;
    if (ply >= MaxPly) return evaluator.evaluate(board, beta - 1, beta);

    // Mate distance
    if (ply - MateValue >= beta) return beta;
    if (MateValue - 1 - ply < beta) return beta - 1;

    PvLine childLine;
    const Key key = board.key;
    int eval = -MateValue;
    Move hashMove;

    // Table cut-off
    bool cut;
    HashEntry entry;
    if (engine->probeHash(cut, key, entry, ply, depth, allowNull, beta - 1, beta)) {
        if (cut) return entry.score;
        hashMove = entry.toMove();
    }

    if (!node.inCheck) eval = evaluator.evaluate(board, beta - 1, beta);

    // Razoring: far below beta near the horizon, a quiescence search decides.
    if (depth < RazorDepth && hashMove.isNone() && !node.inCheck && !isMateScore(beta) &&
        !pawnOnSeventh(board) && !node.move.isNone()) {
        const int threshold = beta - RazorPerPly * depth - RazorBase;
        if (eval < threshold) {
            const int v = quiescence(board, node, threshold - 1, threshold, 0, ply, pv, false);
            if (v < threshold) return v;
        }
    }

    const bool pieces = hasPieces(board);

    // Static null move: far enough above beta near the horizon, the position is good enough.
    if (allowNull && !node.inCheck && depth < StaticNullDepth && pieces && beta >= -MateThreshold &&
        beta <= MateThreshold && eval >= beta + StaticNullPerPly * depth)
        return eval - StaticNullPerPly * depth;

    // Null move: if passing still leaves us above beta, the position is good enough to cut.
    if (allowNull && !node.inCheck && depth >= NullMoveMinDepth && pieces && !isMateScore(beta) &&
        eval >= beta - (depth >= 4 ? NullMoveEvalMargin : 0)) {
        const int reduction = 3 + depth / 6;
        MoveBackup backup;
        board.doNullMove(backup);
        FlaggedMove nullNode;
        childLine.clear();
        int v = -searchNonPv(board, nullNode, 1 - beta, depth - reduction, ply + 1, childLine, false);
        board.undoNullMove(backup);
        if (shouldStop()) return 0;
        if (v >= beta) {
            if (v >= MateThreshold) v = beta; // a mate found by passing proves no mate
            engine->storeHash(key, v, depth, ply, HashFlag::LowerBound | HashFlag::NullMove, noMove);
            return v;
        }
    }

    // Internal iterative deepening
    if (depth >= NonPvIidMinDepth && hashMove.isNone() && !node.inCheck &&
        eval >= beta - NonPvIidEvalMargin) {
        searchNonPv(board, node, beta, depth / 2, ply, pv, false);
        if (engine->probeHashEntry(key, entry, ply)) hashMove = entry.toMove();
    }

    const int futilityValue = eval + FutilityPerPly * depth;
    const int moveCountLimit = 4 * depth + 6;
    int best = -MateValue;
    int moveCount = 0, quietCount = 0;
    MoveIterator list;
    for (;;) {
        const Move* picked = nextMove(board, list, hashMove, node.inCheck, ply);
        if (picked->isNone()) break;
        const Move move = *picked; // a killer slot may change below
        childLine.clear();

        MoveBackup backup;
        board.doMove(move, backup);
        ++moveCount;
        const bool givesCheck = board.isCheck(board.sideToMove);
        const PawnArrival arrival = pawnArrival(board, move.to);
        const bool quiet = move.type == MoveType::Quiet;

        // Move-count and futility pruning of quiet moves near the horizon.
        if (quiet && depth < FutilityDepth && !node.inCheck && !givesCheck && !arrival.passed &&
            !pawnOnSeventh(board)) {
            if (moveCount > moveCountLimit && best >= -MateThreshold && best <= MateThreshold) {
                board.undoMove(backup);
                continue;
            }
            if (futilityValue < beta) {
                best = std::max(best, futilityValue);
                board.undoMove(backup);
                continue;
            }
        }
        if (quiet) ++quietCount;

        const int ext = node.inCheck || arrival.toSeventh ? 1 : 0;

        // Late-move reductions: one ply, more for late moves deep in the tree that never cut.
        int r = 0;
        if (ext == 0 && quiet && !givesCheck && !arrival.passed && quietCount > 2 && depth > 2) {
            r = 1;
            if (quietCount > 3 && depth > 7)
                r = history[board.squares[move.to]][move.to] != 0 ? 1 : depth / 8 + 1;
        }

        const int newDepth = depth - 1 + ext;
        FlaggedMove child{givesCheck, move};
        int v = -searchNonPv(board, child, 1 - beta, newDepth - r, ply + 1, childLine, true);
        if (v >= beta && r > 0) {
            // A reduced move that cuts must prove it at full depth (by way of one ply less first).
            if (r > 2) v = -searchNonPv(board, child, 1 - beta, newDepth - 1, ply + 1, childLine, true);
            if (v >= beta) v = -searchNonPv(board, child, 1 - beta, newDepth, ply + 1, childLine, true);
        }
        board.undoMove(backup);
        if (shouldStop()) return 0;

        if (v > best) {
            best = v;
            if (best >= beta) {
                updatePv(pv, childLine, move);
                updateKillers(board, move, ply);
                updateHistory(board, move, depth);
                engine->storeHash(key, v, depth, ply, HashFlag::LowerBound, move);
                return v;
            }
        }
    }

    if (moveCount == 0) return node.inCheck ? ply - MateValue : 0;
    engine->storeHash(key, best, depth, ply, HashFlag::UpperBound, noMove);
    return best;
}

// ---------------------------------------------------------------------------------------------
// Quiescence search

int Search::quiescence(Board& board, const FlaggedMove& node, int alpha, int beta, int qdepth, int ply,
                       PvLine& pv, bool isPv) {
    ++nodes;
    selDepth = std::max(selDepth, ply);
    if (shouldStop()) return 0;
    if (board.isDraw()) return 0;
    if (ply >= MaxPly) return evaluator.evaluate(board, alpha, beta);

    const Key key = board.key;
    const int storeDepth = qdepth == 0 ? 0 : -1;
    Move hashMove;
    HashEntry entry;
    bool cut;
    if (engine->probeHash(cut, key, entry, ply, qdepth, true, alpha, beta)) {
        if (cut && !isPv) return entry.score;
        hashMove = entry.toMove();
    }

    const int alpha0 = alpha;
    int best = -MateValue;
    if (!node.inCheck) {
        // Stand pat on the static evaluation.
        EvalInfo info;
        const int estimate = evaluator.startEvaluation(board, info);
        const int eval =
            Evaluator::isLazyExit(board, estimate, alpha, beta) ? estimate : evaluator.evaluateTerms(info);
        if (eval >= beta) return beta;
        // Delta pruning: hopelessly below alpha, no capture will bring it back.
        const int margin = pawnOnSeventh(board) ? PromotionDeltaMargin : DeltaMargin;
        if (!isPv && eval < alpha - margin) return alpha;
        alpha = std::max(alpha, eval);
        best = eval;
    }

    PvLine childLine;
    Move bestMove;
    int moveCount = 0;
    MoveIterator list;
    for (;;) {
        const Move* picked = nextQuiescenceMove(board, list, hashMove, node.inCheck);
        if (picked->isNone()) break;
        const Move move = *picked;
        childLine.clear();

        MoveBackup backup;
        board.doMove(move, backup);
        ++moveCount;
        // Losing captures are not worth a look below the first ply, unless a pawn is about to queen.
        if (!node.inCheck && !isPv && qdepth < 0 && move.type == MoveType::LosingCapture &&
            !pawnOnSeventh(board)) {
            board.undoMove(backup);
            continue;
        }
        const FlaggedMove child{board.isCheck(board.sideToMove), move};
        const int v = -quiescence(board, child, -beta, -alpha, qdepth - 1, ply + 1, childLine, isPv);
        board.undoMove(backup);
        if (shouldStop()) return 0;

        if (v >= beta) {
            engine->storeHash(key, v, storeDepth, ply, HashFlag::LowerBound, move);
            return v;
        }
        if (v > best) {
            best = v;
            if (v > alpha) {
                alpha = v;
                updatePv(pv, childLine, move);
                bestMove = move;
            }
        }
    }

    if (moveCount == 0 && node.inCheck) return ply - MateValue;
    if (best > alpha0) {
        engine->storeHash(key, best, storeDepth, ply, HashFlag::Exact, bestMove);
    } else {
        engine->storeHash(key, best, storeDepth, ply, HashFlag::UpperBound, noMove);
    }
    return best;
}

// ---------------------------------------------------------------------------------------------
// Perft

int64_t Search::perft(Board& board, int depth, int ply) {
    if (depth <= 0) return 1;
    const int64_t t0 = ply == 1 ? wallTimeMs() : 0;
    MoveIterator list;
    const bool inCheck = board.isCheck(board.sideToMove);
    int64_t count = 0;
    for (;;) {
        const Move* move = nextMove(board, list, noMove, inCheck, ply);
        if (list.isDone()) break;
        MoveBackup backup;
        board.doMove(*move, backup);
        count += perft(board, depth - 1, ply + 1);
        board.undoMove(backup);
    }
    if (ply == 1 && uciOutput) {
        writeLine("Node count: " + std::to_string(count));
        writeLine("Time: " + std::to_string(wallTimeMs() - t0));
    }
    return count;
}
