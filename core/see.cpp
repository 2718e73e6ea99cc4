// Static exchange: what a capture wins or loses in material when both sides go on capturing on its
// square, each with its cheapest piece and free to stop when going on would lose. Pins are not
// considered; taking the king is worth 12800 outright.
#include "core/board.h"

namespace {

// Entries of the swap list; a longer exchange is cut off there.
constexpr int MaxSwaps = 32;

} // namespace

int Board::see(const Move& move) const {
    const int t = move.to;
    const int victim = squares[t];
    if (victim == NoPiece) return 0;
    if (TypeOf[victim] == PieceType::King) return 12800;

    Bitboard occupancy = occupiedSquares();
    const Bitboard diagonalSliders =
        pieceBB[WhiteBishop] | pieceBB[BlackBishop] | pieceBB[WhiteQueen] | pieceBB[BlackQueen];
    const Bitboard straightSliders =
        pieceBB[WhiteRook] | pieceBB[BlackRook] | pieceBB[WhiteQueen] | pieceBB[BlackQueen];
    Bitboard attackers =
        (bishopAttacks(t, occupancy) & diagonalSliders) | (rookAttacks(t, occupancy) & straightSliders) |
        (KnightAttacks[t] & (pieceBB[WhiteKnight] | pieceBB[BlackKnight])) |
        (KingAttacks[t] & (pieceBB[WhiteKing] | pieceBB[BlackKing])) |
        (WhitePawnAttacks[t] & pieceBB[BlackPawn]) | (BlackPawnAttacks[t] & pieceBB[WhitePawn]);

    int gain[MaxSwaps];
    gain[0] = PieceValue[victim];
    int capturer = squares[move.from];
    int capturerSquare = move.from;
    int side = ColorOf[capturer];
    Bitboard seen = 0;
    int d = 0;
    while (d < MaxSwaps - 1) {
        seen |= attackers;
        ++d;
        gain[d] = PieceValue[capturer] - gain[d - 1];
        attackers &= ~SquareMask[capturerSquare];
        occupancy &= ~SquareMask[capturerSquare];
        // Sliders behind the capturer join in.
        attackers |= ((bishopAttacks(t, occupancy) & diagonalSliders) |
                      (rookAttacks(t, occupancy) & straightSliders)) &
                     occupancy & ~seen;
        side ^= 1;
        capturer = NoPiece;
        for (int type = PieceType::Pawn; type <= PieceType::King; ++type) {
            const Bitboard candidates = attackers & pieceBB[PieceOf[side][type]];
            if (candidates) {
                capturer = PieceOf[side][type];
                capturerSquare = __builtin_ctzll(candidates);
                break;
            }
        }
        if (capturer == NoPiece) break;
    }
    for (int i = d - 2; i >= 0; --i) gain[i] = -(-gain[i] > gain[i + 1] ? -gain[i] : gain[i + 1]);
    return gain[0];
}
