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
constexpr int QueenRookHome[2] = {0, 56};
constexpr int KingRookHome[2] = {7, 63};

} // namespace

void Board::doMove(const Move& move, MoveBackup& backup) {
    const int from = move.from, to = move.to, promotion = move.promotion;
    const int s = sideToMove, t = s ^ 1;
    const int mover = squares[from];
    const int victim = squares[to];

    backup.castledWhiteShort = backup.castledWhiteLong = false;
    backup.castledBlackShort = backup.castledBlackLong = false;
    backup.key = key;
    backup.pawnKey = pawnKey;
    backup.from = from;
    backup.to = to;
    backup.movingPiece = mover;
    backup.enPassant = enPassant;
    backup.castleRights[0] = castleRights[0];
    backup.castleRights[1] = castleRights[1];
    backup.phase = phase;
    backup.halfmoveClock = halfmoveClock;
    backup.inCheck = inCheck;

    Key k = key;
    int capturedPiece = NoPiece;
    int captureSquare = NoSquare;
    bool resetsClock = false;

    removePiece(mover, from);
    k ^= ZobristPiece[mover][from];
    if (victim != NoPiece) {
        removePiece(victim, to);
        k ^= ZobristPiece[victim][to];
        capturedPiece = victim;
        captureSquare = to;
    }
    backup.promoted = promotion != NoPiece;
    const int placed = backup.promoted ? promotion : mover;
    putPiece(placed, to);
    k ^= ZobristPiece[placed][to];

    // Castling rights, and the rook's jump when the king castles.
    k ^= ZobristCastle[castleIndex()];
    if (!castled[s] && castleRights[s]) {
        if (mover == PieceOf[s][PieceType::King]) {
            if (from == KingHome[s] && (to == from + 2 || to == from - 2)) {
                const bool isShort = to == from + 2;
                const RookJump jump = isShort ? ShortCastleRook[s] : LongCastleRook[s];
                const int rook = PieceOf[s][PieceType::Rook];
                const Bitboard bits = SquareMask[jump.from] | SquareMask[jump.to];
                pieceBB[rook] ^= bits;
                colorBB[s] ^= bits;
                squares[jump.from] = NoPiece;
                squares[jump.to] = rook;
                pstScore[s] += PackedPst[rook][jump.to] - PackedPst[rook][jump.from];
                k ^= ZobristPiece[rook][jump.from] ^ ZobristPiece[rook][jump.to];
                if (s == Color::White) {
                    (isShort ? backup.castledWhiteShort : backup.castledWhiteLong) = true;
                } else {
                    (isShort ? backup.castledBlackShort : backup.castledBlackLong) = true;
                }
                castled[s] = true;
                resetsClock = true;
            }
            castleRights[s] = 0;
        } else if (mover == PieceOf[s][PieceType::Rook]) {
            if (from == QueenRookHome[s]) removeCastleRights(s, CastleRight::QueenSide);
            if (from == KingRookHome[s]) removeCastleRights(s, CastleRight::KingSide);
        }
    }
    if (!castled[t] && castleRights[t] && victim == PieceOf[t][PieceType::Rook]) {
        if (to == QueenRookHome[t]) removeCastleRights(t, CastleRight::QueenSide);
        if (to == KingRookHome[t]) removeCastleRights(t, CastleRight::KingSide);
    }
    k ^= ZobristCastle[castleIndex()];
    if (backup.enPassant != NoSquare) k ^= ZobristEnPassant[FileOf[backup.enPassant]];

    // Pawn moves: en passant, the double step, and the pawn key.
    enPassant = NoSquare;
    if (TypeOf[mover] == PieceType::Pawn) {
        resetsClock = true;
        pawnKey ^= ZobristPiece[mover][from];
        if (!backup.promoted) pawnKey ^= ZobristPiece[mover][to];
        if (backup.enPassant != NoSquare && victim == NoPiece && FileOf[from] != FileOf[to]) {
            const int pawnSquare = backup.enPassant;
            const int pawn = squares[pawnSquare];
            removePiece(pawn, pawnSquare);
            k ^= ZobristPiece[pawn][pawnSquare];
            capturedPiece = pawn;
            captureSquare = pawnSquare;
        } else if (to - from == 16 || from - to == 16) {
            enPassant = to;
            k ^= ZobristEnPassant[FileOf[to]];
        }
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

    k ^= ZobristSide[s] ^ ZobristSide[t];
    sideToMove = t;
    key = k;
    keyHistory[++moveCounter] = k;
}

void Board::undoMove(const MoveBackup& backup) {
    removePiece(squares[backup.to], backup.to);
    putPiece(backup.movingPiece, backup.from);
    halfmoveClock = backup.halfmoveClock;
    phase = backup.phase;
    inCheck = backup.inCheck;
    if (backup.captured) putPiece(backup.capturedPiece, backup.captureSquare);

    const bool white = backup.castledWhiteShort || backup.castledWhiteLong;
    if (white || backup.castledBlackShort || backup.castledBlackLong) {
        const int c = white ? Color::White : Color::Black;
        const bool isShort = white ? backup.castledWhiteShort : backup.castledBlackShort;
        const RookJump jump = isShort ? ShortCastleRook[c] : LongCastleRook[c];
        const int rook = PieceOf[c][PieceType::Rook];
        const Bitboard bits = SquareMask[jump.from] | SquareMask[jump.to];
        pieceBB[rook] ^= bits;
        colorBB[c] ^= bits;
        squares[jump.to] = NoPiece;
        squares[jump.from] = rook;
        pstScore[c] += PackedPst[rook][jump.from] - PackedPst[rook][jump.to];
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
    backup.castledWhiteShort = backup.castledWhiteLong = false;
    backup.castledBlackShort = backup.castledBlackLong = false;
    backup.key = key;
    backup.pawnKey = pawnKey;
    backup.castleRights[0] = castleRights[0];
    backup.castleRights[1] = castleRights[1];
    backup.enPassant = enPassant;
    backup.phase = phase;
    backup.halfmoveClock = halfmoveClock;

    ++halfmoveClock;
    if (enPassant != NoSquare) {
        key ^= ZobristEnPassant[FileOf[enPassant]];
        enPassant = NoSquare;
    }
    key ^= ZobristSide[sideToMove] ^ ZobristSide[sideToMove ^ 1];
    sideToMove ^= 1;
    keyHistory[++moveCounter] = key;
}
