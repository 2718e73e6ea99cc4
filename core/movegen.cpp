// Pseudo-legal move generation. Every generator takes the pieces of one kind lowest square first and
// appends one move per target square, lowest first; a pawn about to promote appends four, in the order
// queen, knight, rook, bishop. The move ordering's tie-breaks rest on this order.
#include "core/board.h"

namespace {

// The promotion piece is looked up by colour because doMoveAs puts move.promotion on the board as
// it is: the list has to carry a coloured piece code, not a bare type.
void addPromotions(MoveIterator& list, int colour, int from, int to, int type) {
    const int* piece = PieceOf[colour];
    list.add(from, to, piece[PieceType::Queen], type);
    list.add(from, to, piece[PieceType::Knight], type);
    list.add(from, to, piece[PieceType::Rook], type);
    list.add(from, to, piece[PieceType::Bishop], type);
}

// One move per target square of the piece on `from`.
void addTargets(MoveIterator& list, int from, Bitboard targets) {
    while (targets) list.add(from, popLsb(targets));
}

// The moves of every piece of a set, lowest square first, onto its attacked squares within targets.
template <typename Attacks>
void addPieceMoves(MoveIterator& list, Bitboard pieces, Bitboard targets, Attacks attacks) {
    while (pieces) {
        const int from = popLsb(pieces);
        // An attack set includes the first occupied square of each line, whichever side stands
        // there, so the mask with targets is what keeps a piece from taking its own side.
        addTargets(list, from, attacks(from) & targets);
    }
}

} // namespace

// enPassant holds the square of the pawn that just made a double step, not the square behind it.
// With a black pawn on e5 (36), white's target is 36 + 8 = 44, e6. That square is added whatever
// mask the caller passes, so during evasions an en-passant capture can be appended that does not
// answer the check.
void Board::generatePawnCaptures(MoveIterator& list, int colour, Bitboard targets) const {
    if (enPassant != NoSquare) targets |= SquareMask[colour == Color::White ? enPassant + 8 : enPassant - 8];
    Bitboard pawns = pieceBB[PieceOf[colour][PieceType::Pawn]];
    while (pawns) {
        const int from = popLsb(pawns);
        Bitboard to = pawnAttacks(colour, from) & targets;
        if (PrePromotionRank[colour] & SquareMask[from]) {
            while (to) addPromotions(list, colour, from, popLsb(to), MoveType::CapturePromotion);
        } else {
            // These moves go in as Unclassified, en passant included. doMoveAs needs no mark: it
            // recognises en passant by a pawn that changes file onto an empty square.
            addTargets(list, from, to);
        }
    }
}

void Board::generatePawnPushes(MoveIterator& list, int colour, Bitboard targets) const {
    // All pawn steps found at once, handed out pawn by pawn in square order. The pawns about to
    // promote stand on the highest (white) or lowest (black) squares from which a pawn can move.
    const Bitboard empty = emptySquares();
    const Bitboard pawns = pieceBB[PieceOf[colour][PieceType::Pawn]];
    const bool white = colour == Color::White;
    // Not yet masked with targets, because a double step may be wanted where the single is not. If
    // only e4 blocks a check, the pawn on e2 still has to find e3 empty and pass over it.
    const Bitboard single = (white ? pawns << 8 : pawns >> 8) & empty;
    // Rank 3 for white and rank 6 for black: a pawn that stands there after one step started from
    // its home rank. So e2 (12) reaches 20, which is in the mask, and goes on to 28.
    const Bitboard doubleFrom = white ? 0x0000000000FF0000ULL : 0x0000FF0000000000ULL;
    const Bitboard doubles =
        (white ? (single & doubleFrom) << 8 : (single & doubleFrom) >> 8) & empty & targets;
    const Bitboard promotions = white ? 0xFF00000000000000ULL : 0x00000000000000FFULL;
    const int step = white ? 8 : -8;

    // A pawn's targets go lowest square first: for black the double step comes before the single.
    auto addQuiet = [&](Bitboard steps) {
        // Each target is its pawn's square plus step, so walking the targets upward also walks the
        // pawns upward. The last rank has been taken out of steps by the callers below, which
        // keeps to + step within 0 to 63.
        while (steps) {
            const int to = popLsb(steps);
            const bool once = targets & SquareMask[to];
            const bool twice = doubles & SquareMask[to + step];
            if (once && white) list.add(to - step, to, NoPiece, MoveType::Quiet);
            if (twice) list.add(to - step, to + step, NoPiece, MoveType::Quiet);
            if (once && !white) list.add(to - step, to, NoPiece, MoveType::Quiet);
        }
    };
    auto addPromotionSteps = [&](Bitboard steps) {
        // single was only checked for empty squares, so the caller's mask is applied here.
        steps &= targets;
        while (steps) {
            const int to = popLsb(steps);
            addPromotions(list, colour, to - step, to, MoveType::Promotion);
        }
    };
    if (white) {
        addQuiet(single & ~promotions);
        addPromotionSteps(single & promotions);
    } else {
        addPromotionSteps(single & promotions);
        addQuiet(single & ~promotions);
    }
}

void Board::generateKnightMoves(MoveIterator& list, int colour, Bitboard targets) const {
    addPieceMoves(list, pieceBB[PieceOf[colour][PieceType::Knight]], targets,
                  [](int from) { return KnightAttacks[from]; });
}

void Board::generateBishopMoves(MoveIterator& list, int colour, Bitboard targets) const {
    const Bitboard occupancy = occupiedSquares();
    addPieceMoves(list, pieceBB[PieceOf[colour][PieceType::Bishop]], targets,
                  [occupancy](int from) { return bishopAttacks(from, occupancy); });
}

void Board::generateRookMoves(MoveIterator& list, int colour, Bitboard targets) const {
    const Bitboard occupancy = occupiedSquares();
    addPieceMoves(list, pieceBB[PieceOf[colour][PieceType::Rook]], targets,
                  [occupancy](int from) { return rookAttacks(from, occupancy); });
}

void Board::generateQueenMoves(MoveIterator& list, int colour, Bitboard targets) const {
    const Bitboard occupancy = occupiedSquares();
    addPieceMoves(list, pieceBB[PieceOf[colour][PieceType::Queen]], targets,
                  [occupancy](int from) { return queenAttacks(from, occupancy); });
}

// Squares the enemy attacks are not filtered out; such moves are left to the legality test. A
// board without this king adds nothing, and the test also keeps NoSquare from being used as an
// index.
void Board::generateKingMoves(MoveIterator& list, int colour, Bitboard targets) const {
    const int from = kingSquare[colour];
    if (from != NoSquare) addTargets(list, from, KingAttacks[from] & targets);
}

// The king's square can be fixed at 4 or 60 because a right only survives while king and rook are
// at home. inCheck must be up to date for this colour, as it stands in for testing the king's own
// square; the square crossed and the one landed on are tested below. The move is written as the
// king's two-square step, and doMoveAs adds the rook's jump.
void Board::generateCastleMoves(MoveIterator& list, int colour) const {
    if (castled[colour] || inCheck) return;
    const int rights = castleRights[colour];
    const int king = colour == Color::White ? 4 : 60;
    const Bitboard occupancy = occupiedSquares();
    if ((rights & CastleRight::KingSide) && !(CastlePath[colour][CastleRight::KingSide] & occupancy) &&
        !isAttacked(colour, king + 1) && !isAttacked(colour, king + 2))
        list.add(king, king + 2, NoPiece, MoveType::Castling);
    if ((rights & CastleRight::QueenSide) && !(CastlePath[colour][CastleRight::QueenSide] & occupancy) &&
        !isAttacked(colour, king - 1) && !isAttacked(colour, king - 2))
        list.add(king, king - 2, NoPiece, MoveType::Castling);
}

void Board::generateAllMoves(MoveIterator& list, int colour) const {
    const Bitboard empty = emptySquares();
    const Bitboard targets = empty | colorBB[colour ^ 1];
    // Pawns get the enemy squares alone, since a diagonal step onto an empty square is no move;
    // the one exception, en passant, is added inside.
    generatePawnCaptures(list, colour, colorBB[colour ^ 1]);
    generatePawnPushes(list, colour, empty);
    generateKnightMoves(list, colour, targets);
    generateBishopMoves(list, colour, targets);
    generateRookMoves(list, colour, targets);
    generateQueenMoves(list, colour, targets);
    generateKingMoves(list, colour, targets);
    generateCastleMoves(list, colour);
}

// Includes en passant and promotions by capture, but not promotions by a push: those come from
// generateNonCaptures or generateQuietPromotions.
void Board::generateCaptures(MoveIterator& list, int colour) const {
    const Bitboard enemies = colorBB[colour ^ 1];
    generatePawnCaptures(list, colour, enemies);
    generateKnightMoves(list, colour, enemies);
    generateBishopMoves(list, colour, enemies);
    generateRookMoves(list, colour, enemies);
    generateQueenMoves(list, colour, enemies);
    generateKingMoves(list, colour, enemies);
}

// Together with generateCaptures this yields the same moves as generateAllMoves, in another order.
// Promotions by a push are among them, so a caller that also runs generateQuietPromotions gets
// those twice.
void Board::generateNonCaptures(MoveIterator& list, int colour) const {
    const Bitboard empty = emptySquares();
    generatePawnPushes(list, colour, empty);
    generateKnightMoves(list, colour, empty);
    generateBishopMoves(list, colour, empty);
    generateRookMoves(list, colour, empty);
    generateQueenMoves(list, colour, empty);
    generateKingMoves(list, colour, empty);
    generateCastleMoves(list, colour);
}

// targets is cut down to empty squares here, so a caller may pass a wider mask.
void Board::generateQuietPromotions(MoveIterator& list, int colour, Bitboard targets) const {
    const Bitboard empty = emptySquares();
    Bitboard pawns = pieceBB[PieceOf[colour][PieceType::Pawn]] & PrePromotionRank[colour];
    while (pawns) {
        const int from = popLsb(pawns);
        Bitboard to =
            (colour == Color::White ? WhitePawnPushes[from] : BlackPawnPushes[from]) & targets & empty;
        while (to) addPromotions(list, colour, from, popLsb(to), MoveType::Promotion);
    }
}

// Meant for a king in check: without a checker the mask stays empty and, en passant aside, only
// king moves come out. In a double check the mask joins both checkers' lines, so moves that answer
// just one of them are appended too and must fail the legality test.
void Board::generateEvasions(MoveIterator& list, int colour) const {
    const int k = kingSquare[colour];
    if (k == NoSquare) return;
    const int* enemy = PieceOf[colour ^ 1];
    const Bitboard occupancy = occupiedSquares();
    const Bitboard queens = pieceBB[enemy[PieceType::Queen]];
    const Bitboard diagonal = pieceBB[enemy[PieceType::Bishop]] | queens;
    const Bitboard straight = pieceBB[enemy[PieceType::Rook]] | queens;

    // The check mask: every checker and the squares between a sliding checker and the king. A line
    // part runs through the king both ways, so it also holds squares behind the king; moves there
    // are appended and rejected by the legality test.
    Bitboard mask = 0;
    // Looks outward from the king as if it were a bishop or rook: a slider reaches the king
    // exactly when the king's square reaches the slider. The lookup is skipped when the enemy has
    // no such piece.
    const Bitboard bishopLines = diagonal ? bishopAttacks(k, occupancy) : 0;
    const Bitboard rookLines = straight ? rookAttacks(k, occupancy) : 0;
    if (bishopLines & diagonal) {
        // The two lines are taken apart so that only the one holding a checker enters the mask.
        // With the king on e1 and a bishop on h4, f2, g3 and h4 are added, while the squares
        // towards a5 stay out.
        for (const Bitboard line : {DiagonalThrough[k], AntiDiagonalThrough[k]}) {
            const Bitboard part = bishopLines & line;
            if (part & diagonal) mask |= part;
        }
    }
    if (rookLines & straight) {
        for (const Bitboard line : {FileThrough[k], RankThrough[k]}) {
            const Bitboard part = rookLines & line;
            if (part & straight) mask |= part;
        }
    }
    // Knight and pawn checks cannot be blocked, so only the checker's square is added. Pawn
    // attacks are taken with the king's own colour: the squares a pawn on k would hit are those
    // from which enemy pawns hit k.
    mask |= KnightAttacks[k] & pieceBB[enemy[PieceType::Knight]];
    mask |= pawnAttacks(colour, k) & pieceBB[enemy[PieceType::Pawn]];

    // The part of a line behind the king can end on a piece of its own side, which must not become
    // a target.
    const Bitboard targets = mask & ~colorBB[colour];
    generatePawnCaptures(list, colour, mask & colorBB[colour ^ 1]);
    generatePawnPushes(list, colour, mask & ~occupancy);
    generateKnightMoves(list, colour, targets);
    generateBishopMoves(list, colour, targets);
    generateRookMoves(list, colour, targets);
    generateQueenMoves(list, colour, targets);
    // The king is not held to the mask, as it may also step off the line of attack. Castling is
    // left out because it is not allowed in check.
    generateKingMoves(list, colour, ~colorBB[colour]);
}
