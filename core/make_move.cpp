#include <array>

#include "core/board.h"

namespace {

// The rook's two squares when the king of a colour castles short or long.
struct RookJump {
    int from;
    int to;
};
constexpr RookJump ShortCastleRook[2] = {{7, 5}, {63, 61}};
constexpr RookJump LongCastleRook[2] = {{0, 3}, {56, 59}};
constexpr int KingHome[2] = {4, 60};

// The castling rights that survive a move, as white's bits | black's bits << 2, by a square the
// move leaves or captures on. A right stands for its king and rook at home (the FEN reader keeps no
// other), so the king leaving e1 or e8 ends both rights of its side, and a rook leaving its corner,
// or taken there, ends the right of that corner. A king taken at home (only an impossible position
// allows it) ends its side's rights too, as nothing is left to castle with.
constexpr auto CastleKept = [] {
    std::array<int, 64> kept{};
    for (int& k : kept) k = 15;
    kept[4] = 12;
    kept[0] = 15 & ~CastleRight::QueenSide;
    kept[7] = 15 & ~CastleRight::KingSide;
    kept[60] = 3;
    kept[56] = 15 & ~(CastleRight::QueenSide << 2);
    kept[63] = 15 & ~(CastleRight::KingSide << 2);
    return kept;
}();

} // namespace

// What a null move needs to be taken back, and the part of every move's undo record it shares.
inline void Board::saveState(MoveBackup& backup) const {
    backup.castledWhiteShort = backup.castledWhiteLong = false;
    backup.castledBlackShort = backup.castledBlackLong = false;
    backup.key = key;
    backup.pawnKey = pawnKey;
    backup.castleRights[0] = castleRights[0];
    backup.castleRights[1] = castleRights[1];
    backup.enPassant = enPassant;
    backup.phase = phase;
    backup.halfmoveClock = halfmoveClock;
}

void Board::doMove(const Move& move, MoveBackup& backup) {
    if (sideToMove == Color::White) {
        doMoveAs<Color::White>(move, backup);
    } else {
        doMoveAs<Color::Black>(move, backup);
    }
}

template <int Side> void Board::doMoveAs(const Move& move, MoveBackup& backup) {
    const int from = move.from, to = move.to, promotion = move.promotion;
    constexpr int s = Side, t = Side ^ 1;
    const int mover = squares[from];
    const int victim = squares[to];

    saveState(backup);
    backup.from = from;
    backup.to = to;
    backup.movingPiece = mover;
    backup.inCheck = inCheck;
    backup.promoted = promotion != NoPiece;

    Key k = key ^ ZobristSide[Color::White] ^ ZobristSide[Color::Black];
    int capturedPiece = victim;
    int captureSquare = NoSquare;
    bool resetsClock = false;

    if (victim != NoPiece) {
        removePiece(victim, to);
        k ^= ZobristPiece[victim][to];
        captureSquare = to;
    }
    if (backup.promoted) {
        removePiece(mover, from);
        putPiece(promotion, to);
        k ^= ZobristPiece[mover][from] ^ ZobristPiece[promotion][to];
    } else {
        movePiece(mover, from, to);
        k ^= ZobristPiece[mover][from] ^ ZobristPiece[mover][to];
    }

    // Castling rights, and the rook's jump when the king castles. Nothing changes without rights.
    if (castleRights[Color::White] | castleRights[Color::Black]) {
        if (from == KingHome[s] && (to == from + 2 || to == from - 2) &&
            mover == PieceOf[s][PieceType::King] && castleRights[s] && !castled[s]) {
            const bool isShort = to == from + 2;
            const RookJump jump = isShort ? ShortCastleRook[s] : LongCastleRook[s];
            const int rook = PieceOf[s][PieceType::Rook];
            movePiece(rook, jump.from, jump.to);
            k ^= ZobristPiece[rook][jump.from] ^ ZobristPiece[rook][jump.to];
            if (s == Color::White) {
                (isShort ? backup.castledWhiteShort : backup.castledWhiteLong) = true;
            } else {
                (isShort ? backup.castledBlackShort : backup.castledBlackLong) = true;
            }
            castled[s] = true;
            resetsClock = true;
        }
        const int kept = CastleKept[from] & CastleKept[to];
        if (kept != 15) {
            const int rightsBefore = castleIndex();
            castleRights[Color::White] &= kept & 3;
            castleRights[Color::Black] &= kept >> 2;
            const int rightsAfter = castleIndex();
            if (rightsAfter != rightsBefore) k ^= ZobristCastle[rightsBefore] ^ ZobristCastle[rightsAfter];
        }
    }

    // The en-passant pawn of the last move expires; a pawn's double step records a new one. Written
    // without branches where the outcome is hard to predict.
    const Key expiredKey = ZobristEnPassant[enPassant & 7];
    k ^= enPassant != NoSquare ? expiredKey : 0;
    enPassant = NoSquare;
    if (TypeOf[mover] == PieceType::Pawn) {
        resetsClock = true;
        pawnKey ^= ZobristPiece[mover][from] ^ (backup.promoted ? 0 : ZobristPiece[mover][to]);
        if ((victim == NoPiece) & (backup.enPassant != NoSquare) & (FileOf[from] != FileOf[to])) {
            captureSquare = backup.enPassant;
            capturedPiece = squares[captureSquare];
            removePiece(capturedPiece, captureSquare);
            k ^= ZobristPiece[capturedPiece][captureSquare];
        }
        const bool doubleStep = (from ^ to) == 16;
        const Key doubleStepKey = ZobristEnPassant[to & 7];
        enPassant = doubleStep ? to : NoSquare;
        k ^= doubleStep ? doubleStepKey : 0;
    }

    backup.captured = capturedPiece != NoPiece;
    backup.capturedPiece = capturedPiece;
    backup.captureSquare = captureSquare;
    if (backup.captured) {
        resetsClock = true;
        if (TypeOf[capturedPiece] == PieceType::Pawn) pawnKey ^= ZobristPiece[capturedPiece][captureSquare];
        setPhase(phase + PhaseWeight[TypeOf[capturedPiece]]);
    }
    if (backup.promoted) setPhase(phase - PhaseWeight[TypeOf[promotion]]);
    halfmoveClock = resetsClock ? 0 : halfmoveClock + 1;

    sideToMove = t;
    key = k;
    keyHistory[++moveCounter] = k;
}

void Board::undoMove(const MoveBackup& backup) {
    if (backup.promoted) {
        removePiece(squares[backup.to], backup.to);
        putPiece(backup.movingPiece, backup.from);
    } else {
        movePiece(backup.movingPiece, backup.to, backup.from);
    }
    halfmoveClock = backup.halfmoveClock;
    phase = backup.phase;
    inCheck = backup.inCheck;
    if (backup.captured) putPiece(backup.capturedPiece, backup.captureSquare);

    if (backup.castledWhiteShort | backup.castledWhiteLong | backup.castledBlackShort |
        backup.castledBlackLong) {
        const bool white = backup.castledWhiteShort || backup.castledWhiteLong;
        const int c = white ? Color::White : Color::Black;
        const bool isShort = white ? backup.castledWhiteShort : backup.castledBlackShort;
        const RookJump jump = isShort ? ShortCastleRook[c] : LongCastleRook[c];
        movePiece(PieceOf[c][PieceType::Rook], jump.to, jump.from);
        castled[c] = false;
    }

    castleRights[0] = backup.castleRights[0];
    castleRights[1] = backup.castleRights[1];
    enPassant = backup.enPassant;
    --moveCounter;
    sideToMove ^= 1;
    pawnKey = backup.pawnKey;
    key = backup.key;
}

void Board::doNullMove(MoveBackup& backup) {
    saveState(backup);

    ++halfmoveClock;
    if (enPassant != NoSquare) {
        key ^= ZobristEnPassant[FileOf[enPassant]];
        enPassant = NoSquare;
    }
    key ^= ZobristSide[sideToMove] ^ ZobristSide[sideToMove ^ 1];
    sideToMove ^= 1;
    keyHistory[++moveCounter] = key;
}

void Board::undoNullMove(const MoveBackup& backup) {
    key = backup.key;
    pawnKey = backup.pawnKey;
    castleRights[0] = backup.castleRights[0];
    castleRights[1] = backup.castleRights[1];
    enPassant = backup.enPassant;
    halfmoveClock = backup.halfmoveClock;
    phase = backup.phase;
    sideToMove ^= 1;
    --moveCounter;
}
