// Tables built once at start-up, after initMagicAttacks and initRandom: the king distance of two
// squares, the Zobrist keys and the piece-square tables. Piece-square values are from white's point of
// view; a black piece reads the entry of the mirrored square (square ^ 56).
#pragma once

#include <array>

#include "core/types.h"

// Piece-square values in centipawns by piece type (6, no piece, is all zero) and square.
extern const std::array<std::array<int, 64>, 7> MiddlegamePst;
extern const std::array<std::array<int, 64>, 7> EndgamePst;

extern int Distance[64][64];

extern Key ZobristPiece[13][64];
extern Key ZobristSide[3];
extern Key ZobristEnPassant[8];
extern Key ZobristCastle[16];

// Per piece code and square: the packed (middlegame, endgame) value, and the value blended for each
// game phase 0 (middlegame) .. 32 (endgame).
extern PackedScore PackedPst[13][64];
extern int PstByPhase[33][13][64];

void initDistanceTable();
// Draws the Zobrist keys (858 draws in a fixed order), then fills PstByPhase and PackedPst.
void initZobristAndPieceSquareTables();

// Builds every start-up table in its order: the magic attack rows, the seeded random generator, the
// distance table, then the Zobrist keys and piece-square tables. Every program calls it before it sets
// up a board.
void initStartupTables();
