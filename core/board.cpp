// Setting up a position and computing its keys and phase from scratch; the draw test, and the slide
// that keeps the key history of a long game within its bounds.
#include "core/board.h"

#include <cstring>

#include "core/string_util.h"

void BoardData::clear() {
    key = 0;
    pawnKey = 0;
    std::memset(pieceBB, 0, sizeof(pieceBB));
    std::memset(colorBB, 0, sizeof(colorBB));
    castleRights[Color::White] = castleRights[Color::Black] = 0;
    castled[Color::White] = castled[Color::Black] = false;
    enPassant = NoSquare;
    sideToMove = Color::NoColor;
    for (int& piece : squares) piece = NoPiece;
    std::memset(pieceCount, 0, sizeof(pieceCount));
    std::memset(colorCount, 0, sizeof(colorCount));
    std::memset(material, 0, sizeof(material));
    std::memset(pstScore, 0, sizeof(pstScore));
    std::memset(keyHistory, 0, sizeof(keyHistory));
    moveCounter = 0;
    halfmoveClock = 0;
    phase = 2;
    kingSquare[0] = kingSquare[1] = kingSquare[2] = NoSquare;
    inCheck = false;
}

namespace {

int pieceFromLetter(char letter) {
    for (int p = 0; p < NoPiece; ++p)
        if (PieceChars[p] == letter) return p;
    return NoPiece;
}

int clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

// Castling rights of one colour from the castling field, as the two letters of that colour give them.
int rightsFromField(const std::string& field, const char* both, char kingSide, char queenSide) {
    if (StringUtil::contains(field, both)) return CastleRight::KingSide | CastleRight::QueenSide;
    if (field.find(kingSide) != std::string::npos) return CastleRight::KingSide;
    if (field.find(queenSide) != std::string::npos) return CastleRight::QueenSide;
    return 0;
}

// The text before the first blank (the whole text when there is none).
std::string firstField(const std::string& text) {
    return text.substr(0, text.find(' '));
}

} // namespace

void Board::setFen(const std::string& fen) {
    clear();

    // Board field: rank strings from h8 downwards, each read from its last character back to its
    // first. The square index is not realigned at a '/', and nothing is placed outside the board.
    const std::string boardField = firstField(fen) + "/";
    int square = 63;
    size_t rankStart = 0;
    for (size_t slash = boardField.find('/'); slash != std::string::npos;
         rankStart = slash + 1, slash = boardField.find('/', rankStart)) {
        for (size_t i = slash; i-- > rankStart;) {
            const char ch = boardField[i];
            if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) {
                // A colour has one king: the board keeps one king square per colour, so a second
                // king would be invisible to every test of check.
                const int piece = pieceFromLetter(ch);
                const bool extraKing = TypeOf[piece] == PieceType::King && pieceCount[piece] > 0;
                if (square >= 0 && piece != NoPiece && !extraKing) putPiece(piece, square);
                --square;
            } else if (ch >= '0' && ch <= '9') {
                square -= ch - '0';
            }
            if (square < -1) square = -1; // keeps the index from running away on very long fields
        }
    }

    std::string rest = StringUtil::substringAfter(fen, " ");
    sideToMove = !rest.empty() && rest[0] == 'w' ? Color::White : Color::Black;

    rest = StringUtil::substringAfter(rest, " ");
    const std::string castling = firstField(rest);
    castleRights[Color::White] = rightsFromField(castling, "KQ", 'K', 'Q');
    castleRights[Color::Black] = rightsFromField(castling, "kq", 'k', 'q');
    // A right stands for the king and a rook at home; without them it is meaningless, and keeping it
    // would let castling move pieces that are not there. Make and unmake rely on this.
    const int homeRank[2] = {0, 56};
    for (int c = Color::White; c <= Color::Black; ++c) {
        const int base = homeRank[c];
        const int king = PieceOf[c][PieceType::King];
        if (squares[base + 4] != king) castleRights[c] = 0;
        if (squares[base + 7] != PieceOf[c][PieceType::Rook]) removeCastleRights(c, CastleRight::KingSide);
        if (squares[base + 0] != PieceOf[c][PieceType::Rook]) removeCastleRights(c, CastleRight::QueenSide);
    }

    // En passant: the named square lies behind the pawn that has just advanced two squares; the
    // board records that pawn. The field counts only when the square is on the right rank, the pawn
    // stands in front of it, and the squares it crossed and came from are empty.
    rest = StringUtil::substringAfter(rest, " ");
    enPassant = NoSquare;
    if (rest.size() >= 2 && rest[0] >= 'a' && rest[0] <= 'h' && rest[1] >= '1' && rest[1] <= '8') {
        const int target = (rest[0] - 'a') + 8 * (rest[1] - '1');
        const int mover = sideToMove ^ 1; // the side that has just moved
        const int targetRank = mover == Color::White ? 2 : 5;
        const int pawnSquare = mover == Color::White ? target + 8 : target - 8;
        const int startSquare = mover == Color::White ? target - 8 : target + 8;
        if (RankOf[target] == targetRank && squares[pawnSquare] == PieceOf[mover][PieceType::Pawn] &&
            squares[target] == NoPiece && squares[startSquare] == NoPiece)
            enPassant = pawnSquare;
    }

    rest = StringUtil::substringAfter(rest, " ");
    halfmoveClock = clamp(StringUtil::toInt(rest), 0, MaxHalfmoveClock);
    rest = StringUtil::substringAfter(rest, " ");
    moveCounter = clamp(StringUtil::toInt(rest), 0, MaxGameCounter);

    key = computeKey();
    pawnKey = computePawnKey();
    recordKey();
    setPhase(computePhase());
}

Key Board::computeKey() const {
    Key k = 0;
    for (int s = 0; s < 64; ++s)
        if (squares[s] != NoPiece) k ^= ZobristPiece[squares[s]][s];
    k ^= ZobristCastle[castleIndex()];
    if (enPassant != NoSquare) k ^= ZobristEnPassant[FileOf[enPassant]];
    return k ^ ZobristSide[sideToMove];
}

Key Board::computePawnKey() const {
    Key k = 0;
    for (int s = 0; s < 64; ++s)
        if (TypeOf[squares[s]] == PieceType::Pawn) k ^= ZobristPiece[squares[s]][s];
    return k;
}

int Board::computePhase() const {
    const int minors =
        pieceCount[WhiteKnight] + pieceCount[WhiteBishop] + pieceCount[BlackKnight] + pieceCount[BlackBishop];
    const int rooks = pieceCount[WhiteRook] + pieceCount[BlackRook];
    const int queens = pieceCount[WhiteQueen] + pieceCount[BlackQueen];
    return 48 - 2 * minors - 4 * rooks - 8 * queens;
}

bool Board::isDraw() const {
    // Repetition: an earlier occurrence with the same side to move since the last irreversible move.
    for (int i = 4; i <= halfmoveClock && i <= moveCounter; i += 2)
        if (keyHistory[moveCounter - i] == key) return true;
    // Insufficient material: bare kings, or a single minor piece on the whole board.
    if (!pieceBB[WhitePawn] && !pieceBB[BlackPawn] &&
        material[Color::White] + material[Color::Black] <= 30420)
        return true;
    return halfmoveClock >= 100;
}

// Only the entries back to the last capture or pawn move (the halfmove clock) are ever read again, so
// when a long game reaches the top of the history, those entries move down to its start.
void Board::slideKeyHistory() {
    int kept = halfmoveClock < moveCounter ? halfmoveClock : moveCounter;
    if (kept > MaxGameCounter / 2) kept = MaxGameCounter / 2;
    std::memmove(keyHistory, keyHistory + (moveCounter - kept), sizeof(Key) * (kept + 1));
    std::memset(keyHistory + kept + 1, 0, sizeof(Key) * (KeyHistorySize - kept - 1));
    moveCounter = kept;
}
