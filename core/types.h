// The vocabulary of the engine: how squares, colours, pieces, bitboards, castling rights, packed
// scores and moves are encoded as integers, and the bit helpers that walk bitboards.
#pragma once

#include <cstdint>
#include <string>

using Bitboard = uint64_t;
using Key = uint64_t;

// Squares: file + 8 * rank, a1 = 0, h1 = 7, a8 = 56, h8 = 63.
constexpr int NoSquare = 64;

namespace Color {
constexpr int White = 0;
constexpr int Black = 1;
constexpr int NoColor = 2;
} // namespace Color

namespace PieceType {
constexpr int Pawn = 0;
constexpr int Knight = 1;
constexpr int Bishop = 2;
constexpr int Rook = 3;
constexpr int Queen = 4;
constexpr int King = 5;
constexpr int NoPieceType = 6;
} // namespace PieceType

// Piece codes: 6 * colour + piece type, in the order of the letters "PNBRQKpnbrqk".
constexpr int WhitePawn = 0;
constexpr int WhiteKnight = 1;
constexpr int WhiteBishop = 2;
constexpr int WhiteRook = 3;
constexpr int WhiteQueen = 4;
constexpr int WhiteKing = 5;
constexpr int BlackPawn = 6;
constexpr int BlackKnight = 7;
constexpr int BlackBishop = 8;
constexpr int BlackRook = 9;
constexpr int BlackQueen = 10;
constexpr int BlackKing = 11;
constexpr int NoPiece = 12;

namespace CastleRight {
constexpr int KingSide = 1;
constexpr int QueenSide = 2;
} // namespace CastleRight

// A middlegame and an endgame value in one integer, mg * 65536 + eg. Added and subtracted as plain
// integers; a negative endgame half borrows one from the middlegame half, which unpacking undoes.
using PackedScore = int32_t;

constexpr PackedScore packScore(int mg, int eg) {
    return static_cast<PackedScore>(static_cast<uint32_t>(mg) * 65536u + static_cast<uint32_t>(eg));
}
constexpr int middlegameOf(PackedScore s) {
    return static_cast<int32_t>(static_cast<uint32_t>(s) + 0x8000u) >> 16;
}
constexpr int endgameOf(PackedScore s) {
    return static_cast<int16_t>(static_cast<uint16_t>(s));
}

// The ordering class of a move.
namespace MoveType {
constexpr int Unclassified = 0;
constexpr int HashMove = 1;
constexpr int GoodCapture = 2;
constexpr int CapturePromotion = 3;
constexpr int Promotion = 4;
constexpr int Killer1 = 5;
constexpr int Killer2 = 6;
constexpr int Quiet = 7;
constexpr int LosingCapture = 8;
constexpr int Castling = 9;
constexpr int DoubtfulCapture = 10;
} // namespace MoveType

// A move carries no flags: castling is the king's two-square step and en passant a pawn capture
// onto an empty square; the board recognises both when it makes the move.
struct Move {
    int32_t from = NoSquare;
    int32_t to = NoSquare;
    int32_t promotion = NoPiece;
    int32_t score = 0;
    int32_t type = MoveType::Unclassified;

    Move() = default;
    Move(int fromSquare, int toSquare, int promotionPiece)
        : from(fromSquare), to(toSquare), promotion(promotionPiece) {}

    // Two moves are the same move when their squares agree.
    bool operator==(const Move& other) const { return from == other.from && to == other.to; }
    bool operator!=(const Move& other) const { return !(*this == other); }
    bool isNone() const { return from == NoSquare; }

    // Coordinate notation ("e2e4", "e7e8q"); empty for a move without squares.
    std::string toString() const;
};

inline const Move EmptyMove{};

// Bit helpers.
inline bool bitScanForward(int& index, Bitboard b) {
    if (!b) return false;
    index = __builtin_ctzll(b);
    return true;
}

// Index of the lowest set bit, which is cleared; 64 for an empty set.
inline int popLsb(Bitboard& b) {
    if (!b) return NoSquare;
    const int index = __builtin_ctzll(b);
    b &= b - 1;
    return index;
}

// The parallel bit count: no table, no multiplication.
inline int popCount(Bitboard b) {
    Bitboard x = b - ((b >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    x = x + (x >> 8);
    x = x + (x >> 16);
    x = x + (x >> 32);
    return static_cast<int>(x & 0xFF);
}
