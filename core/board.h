// The position. All of its state lives in one plain record, BoardData, so a position is cleared,
// copied and handed to another thread as one block. Piece bitboards and a mailbox are kept side by
// side, with incrementally kept counts, material and packed piece-square sums, both Zobrist keys and
// the keys of the positions played so far (for the repetition test).
//
// The key history is indexed by the move counter. A game keeps its counter at or below
// MaxGameCounter, so the search always has SearchHistoryRoom plies of room above it: a FEN's full-move
// number is clamped to it, and a long move list slides the history down (only the entries back to the
// last capture or pawn move can ever be read again).
#pragma once

#include <string>

#include "core/magic.h"
#include "core/move_iterator.h"
#include "core/startup_tables.h"
#include "core/tables.h"
#include "core/types.h"

constexpr int KeyHistorySize = 1024;
constexpr int SearchHistoryRoom = 128;
constexpr int MaxGameCounter = KeyHistorySize - 1 - SearchHistoryRoom;
// A halfmove clock beyond this is a fifty-move draw many times over; FEN values are clamped to it.
constexpr int MaxHalfmoveClock = 1000;

struct BoardData {
    Key key = 0;
    Key pawnKey = 0;
    Bitboard pieceBB[13] = {};
    int castleRights[2];
    bool castled[2];
    int enPassant; // square of the pawn that has just advanced two squares; 64 for none
    int sideToMove;
    int squares[64];
    Bitboard colorBB[3];
    int pieceCount[13];
    int colorCount[3];
    int material[3];
    PackedScore pstScore[3];
    Key keyHistory[KeyHistorySize];
    int moveCounter = 0;
    int halfmoveClock = 0;
    int phase = 2; // 0 with every piece on the board, 32 with only kings and pawns
    int kingSquare[3];
    bool inCheck = false; // the side to move is in check, as last stored

    void clear();
};

// The undo record of one move, kept by the caller from doMove to undoMove.
struct MoveBackup {
    bool castledWhiteShort;
    bool castledWhiteLong;
    bool castledBlackShort;
    bool castledBlackLong;
    bool captured;
    bool promoted;
    Key key;
    Key pawnKey;
    int capturedPiece;
    int captureSquare;
    int castleRights[2];
    int enPassant;
    int movingPiece;
    int from;
    int to;
    int halfmoveClock;
    int phase;
    bool inCheck;
};

class Board : public BoardData {
public:
    Board() { setStartPosition(); }
    Board(const Board&) = default;
    Board& operator=(const Board&) = default;
    virtual ~Board() = default;

    // Setting up a position
    void setStartPosition() { setFen(StartFen); }
    // Reads a FEN; never fails. Squares beyond the 64th are ignored, a colour keeps one king,
    // castling rights are kept only where king and rook stand at home (make and unmake rely on it),
    // and an en-passant field counts only when it names the empty square behind a pawn of the side
    // that has just moved, with the square it came from empty too. The clocks are clamped.
    void setFen(const std::string& fen);
    void clear() { BoardData::clear(); }

    // Keys, phase and the small mutators that make and unmake are built on (keys are left alone)
    Key computeKey() const;
    Key computePawnKey() const;
    int computePhase() const;
    void setPhase(int value) { phase = value < 0 ? 0 : value > 32 ? 32 : value; }
    void recordKey() { keyHistory[moveCounter] = key; }
    int castleIndex() const { return CastleIndex[castleRights[Color::White]][castleRights[Color::Black]]; }
    inline void putPiece(int piece, int square);
    inline void removePiece(int piece, int square);
    // The steps of removePiece and putPiece for one piece going from one square to another.
    inline void movePiece(int piece, int from, int to);
    void removeCastleRights(int colour, int bits) { castleRights[colour] &= ~bits; }
    Bitboard emptySquares() const { return ~occupiedSquares(); }
    Bitboard occupiedSquares() const { return colorBB[Color::White] | colorBB[Color::Black]; }
    int pieceTypeAt(int square) const { return TypeOf[squares[square]]; }

    // Making and unmaking moves
    void doMove(const Move& move, MoveBackup& backup);
    void undoMove(const MoveBackup& backup);
    void doNullMove(MoveBackup& backup);
    void undoNullMove(const MoveBackup& backup);

    // Attack, legality, exchange and draw tests
    bool isAttacked(int colour, int square) const;
    bool isCheck(int colour) {
        inCheck = isAttacked(colour, kingSquare[colour]);
        return inCheck;
    }
    inline bool isLegal(const Move& move) const;
    bool isMoveValid(const Move& move) const;
    bool isCapture(const Move& move) const;
    int see(const Move& move) const;
    bool isDraw() const;

    // Move generation: every generator appends to the list in a fixed order
    void generateAllMoves(MoveIterator& list, int colour) const;
    void generateCaptures(MoveIterator& list, int colour) const;
    void generateNonCaptures(MoveIterator& list, int colour) const;
    void generateQuietPromotions(MoveIterator& list, int colour, Bitboard targets) const;
    void generateEvasions(MoveIterator& list, int colour) const;
    void generateCastleMoves(MoveIterator& list, int colour) const;
    void generatePawnCaptures(MoveIterator& list, int colour, Bitboard targets) const;
    void generatePawnPushes(MoveIterator& list, int colour, Bitboard targets) const;
    void generateKnightMoves(MoveIterator& list, int colour, Bitboard targets) const;
    void generateBishopMoves(MoveIterator& list, int colour, Bitboard targets) const;
    void generateRookMoves(MoveIterator& list, int colour, Bitboard targets) const;
    void generateQueenMoves(MoveIterator& list, int colour, Bitboard targets) const;
    void generateKingMoves(MoveIterator& list, int colour, Bitboard targets) const;

    // Move lists, diagram and self-test
    // Plays the blank-separated moves in coordinate notation, stopping at the first token that is not
    // a legal move here.
    void playMoves(const std::string& moves);
    void applyMoves(const std::string& moves) {
        setStartPosition();
        playMoves(moves);
    }
    void printBoard(const std::string& prefix) const;
    void print() const { printBoard(""); }
    void test();

private:
    template <int Side> void doMoveAs(const Move& move, MoveBackup& backup);
    void saveState(MoveBackup& backup) const;
    bool isKingSafeAfter(const Move& move) const;
    template <int Us> bool isKingSafeAfterAs(const Move& move) const;
    void slideKeyHistory();
};

inline void Board::putPiece(int piece, int square) {
    const int colour = ColorOf[piece];
    const Bitboard b = SquareMask[square];
    pieceBB[piece] ^= b;
    colorBB[colour] ^= b;
    squares[square] = piece;
    ++pieceCount[piece];
    ++colorCount[colour];
    material[colour] += PieceValue[piece];
    pstScore[colour] += PackedPst[piece][square];
    if (TypeOf[piece] == PieceType::King) kingSquare[colour] = square;
}

inline void Board::removePiece(int piece, int square) {
    const int colour = ColorOf[piece];
    const Bitboard b = SquareMask[square];
    pieceBB[piece] ^= b;
    colorBB[colour] ^= b;
    squares[square] = NoPiece;
    --pieceCount[piece];
    --colorCount[colour];
    material[colour] -= PieceValue[piece];
    pstScore[colour] -= PackedPst[piece][square];
    if (TypeOf[piece] == PieceType::King) kingSquare[colour] = NoSquare;
}

inline void Board::movePiece(int piece, int from, int to) {
    const int colour = ColorOf[piece];
    const Bitboard b = SquareMask[from] | SquareMask[to];
    pieceBB[piece] ^= b;
    colorBB[colour] ^= b;
    squares[from] = NoPiece;
    squares[to] = piece;
    pstScore[colour] += PackedPst[piece][to] - PackedPst[piece][from];
    kingSquare[colour] = TypeOf[piece] == PieceType::King ? to : kingSquare[colour];
}

// A generated move does not leave the mover's king attacked. Castling was fully tested when it was
// generated. The lines through the from-square open, the captured piece (the pawn, en passant) leaves
// the attackers, and the king is looked at from its square after the move.
inline bool Board::isLegal(const Move& move) const {
    if (move.type == MoveType::Castling) return true;
    return isKingSafeAfter(move);
}

inline bool Board::isKingSafeAfter(const Move& move) const {
    return ColorOf[squares[move.from]] == Color::White ? isKingSafeAfterAs<Color::White>(move)
                                                       : isKingSafeAfterAs<Color::Black>(move);
}

template <int Us> inline bool Board::isKingSafeAfterAs(const Move& move) const {
    constexpr int Them = Us ^ 1;
    const int from = move.from, to = move.to;
    const int mover = squares[from];
    const int k = mover == PieceOf[Us][PieceType::King] ? to : kingSquare[Us];
    if (k == NoSquare) return true;

    Bitboard enemies = colorBB[Them];
    if (squares[to] != NoPiece) {
        enemies &= ~SquareMask[to];
    } else if ((mover == PieceOf[Us][PieceType::Pawn]) & (enPassant != NoSquare) &
               (FileOf[from] != FileOf[to]) & (FileOf[to] == FileOf[enPassant & 63])) {
        enemies &= ~SquareMask[enPassant];
    }
    const Bitboard occupancy = (colorBB[Us] ^ SquareMask[from]) | SquareMask[to] | enemies;
    const Bitboard queens = pieceBB[PieceOf[Them][PieceType::Queen]];
    // A slider is looked up only when one stands on the king's lines at all.
    const Bitboard diagonal = (pieceBB[PieceOf[Them][PieceType::Bishop]] | queens) & enemies;
    if ((bishopRays(k) & diagonal) && (bishopAttacks(k, occupancy) & diagonal)) return false;
    const Bitboard straight = (pieceBB[PieceOf[Them][PieceType::Rook]] | queens) & enemies;
    if ((rookRays(k) & straight) && (rookAttacks(k, occupancy) & straight)) return false;
    if (KnightAttacks[k] & pieceBB[PieceOf[Them][PieceType::Knight]] & enemies) return false;
    if (pawnAttacks(Us, k) & pieceBB[PieceOf[Them][PieceType::Pawn]] & enemies) return false;
    return !(KingAttacks[k] & pieceBB[PieceOf[Them][PieceType::King]] & enemies);
}
