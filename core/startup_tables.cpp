/*
 * Builds the tables for square distances, Zobrist keys and piece-square scores. The drawn grids
 * pass through fromGrids into one table per game phase, indexed by type and square;
 * initZobristAndPieceSquareTables then spreads these over the 13 piece codes and blends them for
 * each phase. initStartupTables runs all steps and has to finish before a position is hashed or
 * scored or a slider's attacks are looked up.
 */
#include "core/startup_tables.h"

#include <array>

#include "core/magic.h"
#include "core/random.h"
#include "core/tables.h"

namespace {

// The grids as a board is drawn: rank 8 in the first row, files a to h from left to right.
// clang-format off
constexpr int PawnMgGrid[64] = {
      0,   0,   0,   0,   0,   0,   0,   0,
     50,  50,  50,  50,  50,  50,  50,  50,
     10,  10,  10,  10,  10,  10,  10,  10,
      0,   0,   0,   5,   5,   0,   0,   0,
      0,  -5, -10,  20,  20, -10,  -5,   0,
      5,  -5, -10,   0,   0, -10,  -5,   5,
      5,  10,  10, -20, -20,  10,  10,   5,
      0,   0,   0,   0,   0,   0,   0,   0};
// Advancing counts for more here than in the middlegame grid: a pawn on the sixth rank gets 25
// instead of 10.
constexpr int PawnEgGrid[64] = {
      0,   0,   0,   0,   0,   0,   0,   0,
     50,  50,  50,  50,  50,  50,  50,  50,
     25,  25,  25,  25,  25,  25,  25,  25,
      5,   5,  10,  15,  15,  10,   5,   5,
      0,   5,   5,  10,  10,   5,   5,   0,
      1,  -1,  -1,   0,   0,  -1,  -1,   1,
      1,   1,   1,  -2,  -2,   1,   1,   1,
      0,   0,   0,   0,   0,   0,   0,   0};
constexpr int KnightGrid[64] = {
    -50, -40, -30, -30, -30, -30, -40, -50,
    -40, -20,   0,   0,   0,   0, -20, -40,
    -30,   0,  10,  15,  15,  10,   0, -30,
    -30,   5,  15,  20,  20,  15,   5, -30,
    -30,   0,  15,  20,  20,  15,   0, -30,
    -30,   5,  10,  15,  15,  10,   5, -30,
    -40, -20,   0,   5,   5,   0, -20, -40,
    -50, -40, -30, -30, -30, -30, -40, -50};
constexpr int BishopGrid[64] = {
    -20, -10, -10, -10, -10, -10, -10, -20,
    -10,   0,   0,   0,   0,   0,   0, -10,
    -10,   0,   5,  10,  10,   5,   0, -10,
    -10,   5,   5,  10,  10,   5,   5, -10,
    -10,   0,  10,  10,  10,  10,   0, -10,
    -10,  10,  10,  10,  10,  10,  10, -10,
    -10,   5,   0,   0,   0,   0,   5, -10,
    -20, -10, -10, -10, -10, -10, -10, -20};
constexpr int RookGrid[64] = {
      0,   0,   0,   5,   5,   0,   0,   0,
      5,  10,  10,  10,  10,  10,  10,   5,
     -5,   0,   0,   0,   0,   0,   0,  -5,
     -5,   0,   0,   0,   0,   0,   0,  -5,
     -5,   0,   0,   0,   0,   0,   0,  -5,
     -5,   0,   0,   0,   0,   0,   0,  -5,
     -5,   0,   0,   0,   0,   0,   0,  -5,
      0,   0,   0,   0,   0,   0,   0,   0};
// The one grid that differs between left and right: a4 scores 0 and h4 -5, b3 scores 5 and g3 0.
// Mirroring files would change its scores.
constexpr int QueenGrid[64] = {
    -20, -10, -10,  -5,  -5, -10, -10, -20,
    -10,   0,   0,   0,   0,   0,   0, -10,
    -10,   0,   5,   5,   5,   5,   0, -10,
     -5,   0,   5,   5,   5,   5,   0,  -5,
      0,   0,   5,   5,   5,   5,   0,  -5,
    -10,   5,   5,   5,   5,   5,   0, -10,
    -10,   0,   5,   0,   0,   0,   0, -10,
    -20, -10, -10,  -5,  -5, -10, -10, -20};
constexpr int KingMgGrid[64] = {
    -30, -40, -40, -50, -50, -40, -40, -30,
    -30, -40, -40, -50, -50, -40, -40, -30,
    -30, -40, -40, -50, -50, -40, -40, -30,
    -30, -40, -40, -50, -50, -40, -40, -30,
    -20, -30, -30, -40, -40, -30, -30, -20,
    -10, -20, -20, -20, -20, -20, -20, -10,
     20,  20,   0,   0,   0,   0,  20,  20,
     20,  30,  10,   0,   0,  10,  30,  20};
// Reverses the middlegame grid's pull to the back rank: a king on e4 scores 60 here and -40 there.
constexpr int KingEgGrid[64] = {
      0,  10,  20,  30,  30,  20,  10,   0,
     10,  20,  30,  40,  40,  30,  20,  10,
     20,  30,  40,  50,  50,  40,  30,  20,
     30,  40,  50,  60,  60,  50,  40,  30,
     30,  40,  50,  60,  60,  50,  40,  30,
     20,  30,  40,  50,  50,  40,  30,  20,
     10,  20,  30,  40,  40,  30,  20,  10,
      0,  10,  20,  30,  30,  20,  10,   0};
// Fills the slot after the king, so type index 6 reads zeros and needs no special case.
constexpr int ZeroGrid[64] = {};
// clang-format on

using PstTable = std::array<std::array<int, 64>, 7>;

// Turns the drawn grids of each piece type into a table indexed by square (a1 = 0).
constexpr PstTable fromGrids(const int* const (&grids)[7]) {
    // s ^ 56 flips the rank and keeps the file, as the drawing starts with rank 8. Square e2 (12)
    // reads entry 68 - 16 = 52, which is -20 in the middlegame pawn grid.
    PstTable t{};
    for (int type = 0; type < 7; ++type)
        for (int s = 0; s < 64; ++s) t[type][s] = grids[type][s ^ 56];
    return t;
}

// The order must follow the numbering of PieceType, since the type is the index; the endgame list
// below keeps the same order.
constexpr const int* MiddlegameGrids[7] = {PawnMgGrid, KnightGrid, BishopGrid, RookGrid,
                                           QueenGrid,  KingMgGrid, ZeroGrid};
constexpr const int* EndgameGrids[7] = {PawnEgGrid, KnightGrid, BishopGrid, RookGrid,
                                        QueenGrid,  KingEgGrid, ZeroGrid};

} // namespace

const std::array<std::array<int, 64>, 7> MiddlegamePst = fromGrids(MiddlegameGrids);
const std::array<std::array<int, 64>, 7> EndgamePst = fromGrids(EndgameGrids);

int Distance[64][64];

Key ZobristPiece[13][64];
Key ZobristSide[3];
Key ZobristEnPassant[8];
Key ZobristCastle[16];

PackedScore PackedPst[13][64];
// The first index runs from 0, pure middlegame, to 32, pure endgame, both included. Captures raise
// the phase and promotions lower it.
int PstByPhase[33][13][64];

void initDistanceTable() {
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            const int ranks = RankOf[a] > RankOf[b] ? RankOf[a] - RankOf[b] : RankOf[b] - RankOf[a];
            const int files = FileOf[a] > FileOf[b] ? FileOf[a] - FileOf[b] : FileOf[b] - FileOf[a];
            // The larger difference is the number of king steps on an empty board: a1 to h3 is 7
            // files and 2 ranks, so 7.
            Distance[a][b] = ranks > files ? ranks : files;
        }
}

// Needs a freshly seeded generator: a second run without initRandom would draw different keys.
void initZobristAndPieceSquareTables() {
    // The draw order fixes every key, and with them the keys of all positions.
    for (auto& row : ZobristPiece)
        for (Key& key : row) key = random64();
    ZobristSide[Color::White] = random64();
    ZobristSide[Color::Black] = random64();
    // XOR with zero leaves a key unchanged, so NoColor adds nothing to a hash.
    ZobristSide[Color::NoColor] = 0;
    for (Key& key : ZobristEnPassant) key = random64();
    for (Key& key : ZobristCastle) key = random64();

    for (int p = 0; p < 13; ++p) {
        const int type = TypeOf[p];
        for (int s = 0; s < 64; ++s) {
            // The grids are drawn from white's side, so other codes look up the flipped square.
            // Scores are not negated for black; both colours hold values from their owner's view.
            const int sq = ColorOf[p] == Color::White ? s : FlipSquare[s];
            // A king on e4 at phase 8 gets 8 * 60 / 32 + 24 * -40 / 32 = 15 - 30 = -15. Rounding
            // can show even where both grids agree: a value of 5 at phase 16 gives 2 + 2 = 4.
            const int mg = MiddlegamePst[type][sq], eg = EndgamePst[type][sq];
            // Each half is truncated toward zero on its own.
            for (int phase = 0; phase <= 32; ++phase)
                PstByPhase[phase][p][s] = (phase * eg) / 32 + ((32 - phase) * mg) / 32;
            PackedPst[p][s] = packScore(mg, eg);
        }
    }
}

void initStartupTables() {
    initMagicAttacks();
    // Must precede the Zobrist step, and nothing may draw random numbers in between, or every key
    // changes.
    initRandom();
    initDistanceTable();
    initZobristAndPieceSquareTables();
}
