// Move ordering: the staged picker hands out the moves of a node one at a time, generating them
// lazily. Outside check: the hash move, the captures best first (a capture of a cheaper piece is
// judged by static exchange when it comes to the top, and put back as a losing capture when it
// loses material), the two killers of the ply, then the quiet moves by history and piece-square
// gain, the losing captures last. In check: the hash move, then the evasions best first.
#include <algorithm>

#include "search/search.h"

namespace {

// History grows without decay; it stops short of where the ordering sums could overflow.
constexpr int HistoryLimit = 1 << 30;

constexpr int LosingCaptureBase = -12000;
constexpr int GoodCaptureBase = 60000;

// A capture (en passant included) or a promotion teaches neither the killers nor the history.
bool isQuietMove(const Board& board, const Move& move) {
    return !move.isNone() && move.promotion == NoPiece && !board.isCapture(move);
}

} // namespace

void Search::scoreMoves(const Board& board, MoveIterator& list) const {
    list.mark = list.cursor;
    const int phase = board.phase;
    for (uint64_t i = list.cursor; i < list.size; ++i) {
        Move& m = list.moves[i];
        if (m.type != MoveType::Unclassified) {
            // Typed by the generator, or a losing capture put back by the capture stage (which thus
            // gets its bonus a second time).
            m.score += MoveTypeBonus[m.type];
            continue;
        }
        const int mover = board.squares[m.from];
        const int victim = board.squares[m.to];
        if (victim != NoPiece) {
            const int gain = PieceValue[victim] - PieceValue[mover];
            m.type = gain >= 0 ? MoveType::GoodCapture : MoveType::DoubtfulCapture;
            m.score = gain + MoveTypeBonus[m.type];
        } else if (TypeOf[mover] == PieceType::Pawn && board.enPassant != NoSquare &&
                   FileOf[m.from] != FileOf[m.to]) {
            m.type = MoveType::GoodCapture;
            m.score = GoodCaptureBase;
        } else {
            m.type = MoveType::Quiet;
            m.score = history[mover][m.to] + PstByPhase[phase][mover][m.to] -
                      PstByPhase[phase][mover][m.from] + MoveTypeBonus[MoveType::Quiet];
        }
    }
    list.cursor = list.mark;
}

Move* Search::nextMove(Board& board, MoveIterator& list, Move& hashMove, bool inCheck, int ply) {
    return pickMove<false>(board, list, hashMove, inCheck, ply);
}

Move* Search::nextQuiescenceMove(Board& board, MoveIterator& list, Move& hashMove, bool inCheck) {
    return pickMove<true>(board, list, hashMove, inCheck, 0);
}

// The quiescence picker differs in the capture stage only: it adds the quiet promotions, hands the
// losing captures out last instead of deferring them behind the quiet moves, and ends there.
template <bool Quiescence>
Move* Search::pickMove(Board& board, MoveIterator& list, Move& hashMove, bool inCheck, int ply) {
    const int side = board.sideToMove;
    for (;;) {
        switch (list.stage) {
        case MoveStage::HashMove:
            list.stage = inCheck ? MoveStage::GenerateEvasions : MoveStage::GenerateCaptures;
            if (!hashMove.isNone() && board.isMoveValid(hashMove)) return &hashMove;
            break;

        case MoveStage::GenerateEvasions:
            board.generateEvasions(list, side);
            scoreMoves(board, list);
            list.stage = MoveStage::Evasions;
            break;

        case MoveStage::Evasions:
            while (list.hasNext()) {
                Move& m = list.selectBest();
                if (m == hashMove || !board.isLegal(m)) continue;
                return &m;
            }
            list.stage = MoveStage::Done;
            break;

        case MoveStage::GenerateCaptures:
            board.generateCaptures(list, side);
            if (Quiescence) board.generateQuietPromotions(list, side, board.emptySquares());
            scoreMoves(board, list);
            list.stage = MoveStage::Captures;
            break;

        case MoveStage::Captures:
            while (list.hasNext()) {
                Move& m = list.selectBest();
                if (m == hashMove || !board.isLegal(m)) continue;
                if (m.type == MoveType::DoubtfulCapture) {
                    const int exchange = board.see(m);
                    if (exchange >= 0) {
                        m.type = MoveType::GoodCapture;
                        m.score = exchange + GoodCaptureBase;
                        return &m;
                    }
                    // Back into the list, behind every capture that does not lose.
                    m.type = MoveType::LosingCapture;
                    m.score = exchange + LosingCaptureBase;
                    list.previous();
                    continue;
                }
                if (m.type == MoveType::LosingCapture && !Quiescence) {
                    // Only losing captures are left: they wait for the end of the quiet moves.
                    list.previous();
                    break;
                }
                return &m;
            }
            list.stage = Quiescence ? MoveStage::Done : MoveStage::Killer1;
            break;

        case MoveStage::Killer1:
        case MoveStage::Killer2: {
            const int slot = list.stage == MoveStage::Killer1 ? 0 : 1;
            list.stage = slot == 0 ? MoveStage::Killer2 : MoveStage::GenerateQuiets;
            Move& killer = killers[ply][slot];
            if (!killer.isNone() && killer != hashMove && !board.isCapture(killer) &&
                board.isMoveValid(killer))
                return &killer;
            break;
        }

        case MoveStage::GenerateQuiets:
            // Appended behind the losing captures still in the list, which are scored once more.
            board.generateNonCaptures(list, side);
            scoreMoves(board, list);
            list.stage = MoveStage::Quiets;
            break;

        case MoveStage::Quiets:
            while (list.hasNext()) {
                Move& m = list.selectBest();
                if (m == hashMove || m == killers[ply][0] || m == killers[ply][1] || !board.isLegal(m))
                    continue;
                return &m;
            }
            list.stage = MoveStage::Done;
            break;

        default:
            return &noMove;
        }
    }
}

void Search::updateKillers(const Board& board, Move move, int ply) {
    if (!isQuietMove(board, move) || move == killers[ply][0]) return;
    killers[ply][1] = killers[ply][0];
    killers[ply][1].type = MoveType::Killer2;
    killers[ply][0] = move;
    killers[ply][0].type = MoveType::Killer1;
}

void Search::updateHistory(const Board& board, const Move& move, int depth) {
    if (!isQuietMove(board, move)) return;
    int& entry = history[board.squares[move.from]][move.to];
    entry = std::min<int64_t>(int64_t(entry) + depth * depth, HistoryLimit);
}
