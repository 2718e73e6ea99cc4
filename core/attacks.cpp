// Attack and legality tests of a position: attacked squares, validity of moves that did not come from
// a generator, and captures.
#include "core/board.h"

// Looks outward from the square as each kind of piece in turn: if a bishop placed here would reach
// an enemy bishop or queen, that piece reaches back. The pawn test takes the pattern of colour,
// the defending side, because enemy pawns strike this square from exactly those squares.
bool Board::isAttacked(int colour, int square) const {
    // A side without a king has NoSquare as its king square; it counts as unattacked and never
    // indexes the tables.
    if (square == NoSquare) return false;
    const int* enemy = PieceOf[colour ^ 1];
    const Bitboard occupancy = occupiedSquares();
    const Bitboard queens = pieceBB[enemy[PieceType::Queen]];
    if (bishopAttacks(square, occupancy) & (pieceBB[enemy[PieceType::Bishop]] | queens)) return true;
    if (rookAttacks(square, occupancy) & (pieceBB[enemy[PieceType::Rook]] | queens)) return true;
    if (KnightAttacks[square] & pieceBB[enemy[PieceType::Knight]]) return true;
    if (pawnAttacks(colour, square) & pieceBB[enemy[PieceType::Pawn]]) return true;
    return KingAttacks[square] & pieceBB[enemy[PieceType::King]];
}

// The castling branch reads the stored inCheck, so isCheck for the side to move must run first.
// Capturing a king is not refused here.
bool Board::isMoveValid(const Move& move) const {
    const int from = move.from, to = move.to;
    if (from < 0 || from >= 64 || to < 0 || to >= 64) return false;
    const int mover = squares[from];
    if (mover == NoPiece) return false;
    const int c = ColorOf[mover];
    // This also rejects a move whose two squares are the same, since the mover then meets its own
    // colour.
    if (c == ColorOf[squares[to]] || c != sideToMove) return false;

    const int type = TypeOf[mover];
    const bool onPrePromotionRank = type == PieceType::Pawn && (PrePromotionRank[c] & SquareMask[from]);
    if ((move.promotion != NoPiece) != onPrePromotionRank) return false;
    // A pawn turns into a knight, bishop, rook or queen of its own colour, nothing else.
    if (onPrePromotionRank &&
        (move.promotion < PieceOf[c][PieceType::Knight] || move.promotion > PieceOf[c][PieceType::Queen]))
        return false;

    // Castling: the rules of the castling generator, and nothing further.
    if (type == PieceType::King && from == (c == Color::White ? 4 : 60) &&
        (to == from + 2 || to == from - 2)) {
        const int side = to == from + 2 ? CastleRight::KingSide : CastleRight::QueenSide;
        // For e1 to g1, 4 to 6, the crossed square is 5. The king's start is covered by inCheck,
        // the other two squares by isAttacked.
        const int crossed = to == from + 2 ? from + 1 : from - 1;
        return !castled[c] && (castleRights[c] == 3 || castleRights[c] == side) && !inCheck &&
               !(CastlePath[c][side] & occupiedSquares()) && !isAttacked(c, crossed) && !isAttacked(c, to);
    }

    const Bitboard occupancy = occupiedSquares();
    const Bitboard target = SquareMask[to];
    Bitboard reach = 0;
    switch (type) {
    case PieceType::Pawn: {
        Bitboard captures = pawnAttacks(c, from) & occupancy;
        // enPassant holds the pawn's own square, not the one behind it: with a black pawn on 36,
        // White captures onto 44.
        if (enPassant != NoSquare)
            captures |= pawnAttacks(c, from) & SquareMask[enPassant + (c == Color::White ? 8 : -8)];
        // A blocked first step blocks the double step too.
        Bitboard pushes = c == Color::White ? WhitePawnPushes[from] : BlackPawnPushes[from];
        // With a white pawn on 12 and a piece on 20, masking by occupancy alone would still leave
        // 28 reachable.
        if (pushes & occupancy & (c == Color::White ? SquareMask[from] << 8 : SquareMask[from] >> 8))
            pushes = 0;
        pushes &= ~occupancy;
        reach = captures | pushes;
        break;
    }
    case PieceType::Knight:
        reach = KnightAttacks[from];
        break;
    case PieceType::Bishop:
        reach = bishopAttacks(from, occupancy);
        break;
    case PieceType::Rook:
        reach = rookAttacks(from, occupancy);
        break;
    case PieceType::Queen:
        reach = queenAttacks(from, occupancy);
        break;
    default:
        reach = KingAttacks[from];
        break;
    }
    if (!(reach & target)) return false;
    return isKingSafeAfter(move);
}

bool Board::isCapture(const Move& move) const {
    if (squares[move.to] != NoPiece) return true;
    // An empty target and a change of file mean en passant only if the pawn move is already known
    // to be valid.
    return TypeOf[squares[move.from]] == PieceType::Pawn && enPassant != NoSquare &&
           FileOf[move.from] != FileOf[move.to];
}
