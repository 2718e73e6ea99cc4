// Sliding-piece attacks by magic bitboards with fixed shifts: every bishop square owns a row of 512
// entries and every rook square a row of 4096, indexed by ((occupancy & mask) * magic) >> 55 or >> 52.
// A lookup gives the squares along the piece's lines up to and including the first occupied square in
// each direction. The rows (2.25 MiB) are filled once at start-up by initMagicAttacks.
#pragma once

#include <array>

#include "core/types.h"

// Relevant occupancy of each square: its lines without the square and without the edge square that
// ends each ray.
extern const std::array<Bitboard, 64> BishopMask;
extern const std::array<Bitboard, 64> RookMask;
extern const std::array<Bitboard, 64> BishopMagic;
extern const std::array<Bitboard, 64> RookMagic;

extern Bitboard BishopAttacks[64][512];
extern Bitboard RookAttacks[64][4096];

constexpr int BishopShift = 55;
constexpr int RookShift = 52;

// Fills BishopAttacks and RookAttacks.
void initMagicAttacks();

// The attack set of a bishop (or rook) on the square under the occupancy, found by walking the rays;
// the reference that the magic rows are built from.
Bitboard slidingAttacks(int square, Bitboard occupancy, bool bishop);

inline Bitboard bishopAttacks(int square, Bitboard occupancy) {
    return BishopAttacks[square][((occupancy & BishopMask[square]) * BishopMagic[square]) >> BishopShift];
}
inline Bitboard rookAttacks(int square, Bitboard occupancy) {
    return RookAttacks[square][((occupancy & RookMask[square]) * RookMagic[square]) >> RookShift];
}
// The lines of a bishop or rook on an empty board: where a slider must stand to attack the square at all.
inline Bitboard bishopRays(int square) {
    return BishopAttacks[square][0];
}
inline Bitboard rookRays(int square) {
    return RookAttacks[square][0];
}
inline Bitboard queenAttacks(int square, Bitboard occupancy) {
    return bishopAttacks(square, occupancy) | rookAttacks(square, occupancy);
}
