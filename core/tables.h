// The constant tables of the chess core: square geometry, piece lookup, attack patterns, line and
// pawn-structure masks, castling paths, piece values and the start position. All of them are
// computed at compile time from their rules, have one definition and are never written.
#pragma once

#include <array>

#include "core/types.h"

namespace tables_detail {

constexpr bool onBoard(int file, int rank) {
    return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

constexpr Bitboard bit(int file, int rank) {
    return onBoard(file, rank) ? Bitboard(1) << (file + 8 * rank) : 0;
}

// The squares reached from every square by each of the given steps (file, rank), one step each.
template <size_t N> constexpr std::array<Bitboard, 64> stepPattern(const int (&steps)[N][2]) {
    std::array<Bitboard, 64> table{};
    for (int s = 0; s < 64; ++s)
        for (size_t i = 0; i < N; ++i) table[s] |= bit((s & 7) + steps[i][0], (s >> 3) + steps[i][1]);
    return table;
}

constexpr int KnightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int KingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr int WhitePawnSteps[2][2] = {{-1, 1}, {1, 1}};
constexpr int BlackPawnSteps[2][2] = {{-1, -1}, {1, -1}};

// The other squares of a line through each square: those with the same value of key(file, rank).
template <typename F> constexpr std::array<Bitboard, 64> lineThrough(F key) {
    std::array<Bitboard, 64> table{};
    for (int s = 0; s < 64; ++s)
        for (int t = 0; t < 64; ++t)
            if (t != s && key(s & 7, s >> 3) == key(t & 7, t >> 3)) table[s] |= Bitboard(1) << t;
    return table;
}

constexpr std::array<Bitboard, 64> pawnPushes(int direction, int startRank) {
    std::array<Bitboard, 64> table{};
    for (int s = 0; s < 64; ++s) {
        const int file = s & 7, rank = s >> 3;
        table[s] = bit(file, rank + direction);
        if (rank == startRank) table[s] |= bit(file, rank + 2 * direction);
    }
    return table;
}

constexpr Bitboard fileBits(int file) {
    return onBoard(file, 0) ? 0x0101010101010101ULL << file : 0;
}

// Ranks strictly in front of `rank` for white (towards rank 8) or black (towards rank 1).
constexpr Bitboard ranksInFront(int colour, int rank) {
    Bitboard b = 0;
    for (int r = 0; r < 8; ++r)
        if (colour == Color::White ? r > rank : r < rank) b |= 0xFFULL << (8 * r);
    return b;
}

} // namespace tables_detail

// Square geometry.
inline constexpr auto SquareMask = [] {
    std::array<Bitboard, 64> t{};
    for (int s = 0; s < 64; ++s) t[s] = Bitboard(1) << s;
    return t;
}();
inline constexpr auto FileOf = [] {
    std::array<int, 64> t{};
    for (int s = 0; s < 64; ++s) t[s] = s & 7;
    return t;
}();
inline constexpr auto RankOf = [] {
    std::array<int, 64> t{};
    for (int s = 0; s < 64; ++s) t[s] = s >> 3;
    return t;
}();
inline constexpr auto FlipSquare = [] {
    std::array<int, 64> t{};
    for (int s = 0; s < 64; ++s) t[s] = s ^ 56;
    return t;
}();
inline constexpr auto FileMask = [] {
    std::array<Bitboard, 8> t{};
    for (int f = 0; f < 8; ++f) t[f] = tables_detail::fileBits(f);
    return t;
}();
inline constexpr const char* SquareName[64] = {
    "a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1", "a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2",
    "a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3", "a4", "b4", "c4", "d4", "e4", "f4", "g4", "h4",
    "a5", "b5", "c5", "d5", "e5", "f5", "g5", "h5", "a6", "b6", "c6", "d6", "e6", "f6", "g6", "h6",
    "a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7", "a8", "b8", "c8", "d8", "e8", "f8", "g8", "h8"};

// Pieces.
inline constexpr int PieceOf[3][7] = {
    {0, 1, 2, 3, 4, 5, 12}, {6, 7, 8, 9, 10, 11, 12}, {12, 12, 12, 12, 12, 12, 12}};
inline constexpr int ColorOf[13] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2};
inline constexpr int TypeOf[13] = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6};
inline constexpr char PieceChars[14] = "PNBRQKpnbrqk ";
inline constexpr int PieceValue[13] = {100, 415, 420, 640, 1280, 15000, 100, 415, 420, 640, 1280, 15000, 0};
inline constexpr int PhaseWeight[7] = {0, 2, 2, 4, 8, 0, 0};
inline constexpr int MoveTypeBonus[11] = {0,     80000, 60000,  95000, 90000, 45000,
                                          40000, 1000,  -12000, 50050, 50000};

// Attack and pawn-move patterns; none wraps from one edge of the board to the other.
inline constexpr auto KnightAttacks = tables_detail::stepPattern(tables_detail::KnightSteps);
inline constexpr auto KingAttacks = tables_detail::stepPattern(tables_detail::KingSteps);
inline constexpr auto WhitePawnAttacks = tables_detail::stepPattern(tables_detail::WhitePawnSteps);
inline constexpr auto BlackPawnAttacks = tables_detail::stepPattern(tables_detail::BlackPawnSteps);
// The squares a pawn of the colour attacks from the square; the enemy pawns that attack it stand there.
inline Bitboard pawnAttacks(int colour, int square) {
    return colour == Color::White ? WhitePawnAttacks[square] : BlackPawnAttacks[square];
}
inline constexpr auto WhitePawnPushes = tables_detail::pawnPushes(1, 1);
inline constexpr auto BlackPawnPushes = tables_detail::pawnPushes(-1, 6);

// Line masks, the square itself excluded.
inline constexpr auto RankThrough = tables_detail::lineThrough([](int, int r) { return r; });
inline constexpr auto FileThrough = tables_detail::lineThrough([](int f, int) { return f; });
inline constexpr auto DiagonalThrough = tables_detail::lineThrough([](int f, int r) { return f - r; });
inline constexpr auto AntiDiagonalThrough = tables_detail::lineThrough([](int f, int r) { return f + r; });

// Pawn-structure masks; "in front" is towards rank 8 for white and towards rank 1 for black.
inline constexpr auto NeighborFiles = [] {
    std::array<Bitboard, 64> t{};
    for (int s = 0; s < 64; ++s)
        t[s] = tables_detail::fileBits((s & 7) - 1) | tables_detail::fileBits((s & 7) + 1);
    return t;
}();
inline constexpr auto FrontSpan = [] {
    std::array<std::array<Bitboard, 64>, 2> t{};
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 64; ++s)
            t[c][s] = tables_detail::fileBits(s & 7) & tables_detail::ranksInFront(c, s >> 3);
    return t;
}();
inline constexpr auto PassedPawnMask = [] {
    std::array<std::array<Bitboard, 64>, 2> t{};
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 64; ++s)
            t[c][s] =
                (tables_detail::fileBits(s & 7) | NeighborFiles[s]) & tables_detail::ranksInFront(c, s >> 3);
    return t;
}();
inline constexpr auto NeighborFilesBehind = [] {
    std::array<std::array<Bitboard, 64>, 2> t{};
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 64; ++s) t[c][s] = NeighborFiles[s] & ~tables_detail::ranksInFront(c, s >> 3);
    return t;
}();
inline constexpr Bitboard NotFileAMask = 0x01FEFEFEFEFEFE01ULL;
inline constexpr Bitboard NotFileHMask = 0x807F7F7F7F7F7F80ULL;
inline constexpr Bitboard PrePromotionRank[2] = {0x00FF000000000000ULL, 0x000000000000FF00ULL};

// Castling: the index of a rights combination into the castling keys, and the squares between king
// and rook that must be empty ([colour][rights]; 1 serves short castling, 2 long castling).
inline constexpr int CastleIndex[4][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}};
inline constexpr Bitboard CastlePath[2][4] = {
    {0, 0x60ULL, 0x0EULL, 0x6EULL}, {0, 0x6000000000000000ULL, 0x0E00000000000000ULL, 0x6E00000000000000ULL}};

// The de Bruijn bit scan: the lowest set bit of b is BitScanTable[((b & -b) * BitScanMagic) >> 58].
inline constexpr Bitboard BitScanMagic = 0x07EDD5E59A4E28C2ULL;
inline constexpr auto BitScanTable = [] {
    std::array<int, 64> t{};
    for (int n = 0; n < 64; ++n) t[((Bitboard(1) << n) * BitScanMagic) >> 58] = n;
    return t;
}();

inline constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
