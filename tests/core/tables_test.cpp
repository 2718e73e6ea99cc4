// The constant tables and the tables built at start-up: geometry, pieces, attack patterns, masks,
// magic sliding attacks, the random generator and Zobrist keys, distances, piece-square tables and
// packed scores.
#include <gtest/gtest.h>

#include "tests/core/test_support.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/magic.h"
#include "core/random.h"
#include "core/startup_tables.h"
#include "core/tables.h"
#include "core/types.h"

namespace {

// Every square with a file in [fileLow, fileHigh] and a rank in [rankLow, rankHigh] (0-based).
Bitboard box(int fileLow, int fileHigh, int rankLow, int rankHigh) {
    // All four bounds are inclusive: box(3, 5, 4, 7) is files d to f on ranks 5 to 8, twelve
    // squares. A low bound above its high bound gives the empty set. The one that is shifted has
    // to be 64 bits wide, as squares go up to 63.
    Bitboard b = 0;
    for (int r = rankLow; r <= rankHigh; ++r)
        for (int f = fileLow; f <= fileHigh; ++f) b |= Bitboard(1) << (f + 8 * r);
    return b;
}

Bitboard rankBits(int rank) {
    // A rank is one byte of the board, so rankBits(3) is 0xFF000000, the fourth rank. The rank
    // must be 0 to 7, since 8 would shift by the full width of the type, which is undefined.
    return Bitboard(0xFF) << (8 * rank);
}

// An independent ray walk for checking the magic tables and their reference: each ray collects the
// squares up to the board's edge, stopping after the first occupied one.
constexpr int BishopSteps[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
// Each step is a change of file followed by a change of rank, so {0, 1} walks up the board and
// {-1, 0} walks towards the a-file.
constexpr int RookSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// The starting square is never part of the ray, so the attack sets built from it leave out the
// piece's own square, just as the tables under test must.
std::vector<int> ray(int s, const int (&step)[2], Bitboard occupancy) {
    std::vector<int> result;
    // File and rank are stepped separately so that leaving the board is noticed. With plain square
    // numbers, one step right of h1 (7) would be 8, which is a2.
    int file = s % 8 + step[0], rank = s / 8 + step[1];
    while (file >= 0 && file < 8 && rank >= 0 && rank < 8) {
        const int t = file + 8 * rank;
        // The square is stored before the occupancy test, so a blocker is part of the ray and the
        // squares behind it are not.
        result.push_back(t);
        if (occupancy & (Bitboard(1) << t)) break;
        file += step[0];
        rank += step[1];
    }
    return result;
}

// Joins the four rays of one piece type. Both step tables have the same type, so the conditional
// expression yields the array itself and the loop can walk its rows.
Bitboard referenceAttacks(int s, Bitboard occupancy, bool bishop) {
    Bitboard b = 0;
    for (const auto& step : bishop ? BishopSteps : RookSteps)
        for (int t : ray(s, step, occupancy)) b |= Bitboard(1) << t;
    return b;
}

// The relevant occupancy: every ray on an empty board without its last (edge) square.
Bitboard referenceMask(int s, bool bishop) {
    Bitboard b = 0;
    for (const auto& step : bishop ? BishopSteps : RookSteps) {
        const std::vector<int> r = ray(s, step, 0);
        // Writing i + 1 < size instead of i < size - 1 matters for empty rays, where the unsigned
        // subtraction would wrap to a huge number. From a1 a rook has two empty rays and two of
        // seven squares, which leaves 6 + 6 = 12 mask squares.
        for (size_t i = 0; i + 1 < r.size(); ++i) b |= Bitboard(1) << r[i];
    }
    return b;
}

// Random boards from sparse to dense.
std::vector<Bitboard> randomOccupancies(int count) {
    // The fixed seed gives the same boards in each run, so a failure can be repeated.
    std::mt19937_64 rng(7771);
    std::vector<Bitboard> boards;
    for (int i = 0; i < count; ++i) {
        // Each AND with another random word halves the chance of a bit being set. The three kinds
        // of board average 8, 16 and 32 occupied squares, which gives long, medium and short rays.
        switch (i % 3) {
        case 0:
            boards.push_back(rng() & rng() & rng());
            break;
        case 1:
            boards.push_back(rng() & rng());
            break;
        default:
            boards.push_back(rng());
            break;
        }
    }
    return boards;
}

// ---------------------------------------------------------------------------------------------------
// Square geometry

TEST(SquareGeometry, NamesFilesRanksAndFlipsAgree) {
    EXPECT_STREQ(SquareName[0], "a1");
    EXPECT_STREQ(SquareName[7], "h1");
    EXPECT_STREQ(SquareName[56], "a8");
    EXPECT_STREQ(SquareName[63], "h8");
    EXPECT_STREQ(SquareName[28], "e4");
    for (int s = 0; s < 64; ++s) {
        const std::string name = SquareName[s];
        ASSERT_EQ(name.size(), 2u);
        // The index is rebuilt from the name alone: e4 gives 4 + 8 * 3 = 28. The file and rank
        // tables are then held against the same two letters, not against each other.
        EXPECT_EQ((name[0] - 'a') + 8 * (name[1] - '1'), s) << name;
        EXPECT_EQ(FileOf[s], name[0] - 'a') << name;
        EXPECT_EQ(RankOf[s], name[1] - '1') << name;
        EXPECT_EQ(SquareMask[s], Bitboard(1) << s) << name;
        EXPECT_NE(FileMask[FileOf[s]] & SquareMask[s], 0u) << name;
        // The flipped square keeps the file and mirrors the rank.
        EXPECT_EQ(FileOf[FlipSquare[s]], FileOf[s]) << name;
        // Mirroring keeps the file and turns rank r into 7 - r: d2 is square 11 and becomes d7,
        // square 51.
        EXPECT_EQ(RankOf[FlipSquare[s]], 7 - RankOf[s]) << name;
    }
    EXPECT_EQ(FlipSquare[sq("a1")], sq("a8"));
    EXPECT_EQ(FlipSquare[sq("d2")], sq("d7"));
    // A file has one bit in each byte: the lowest bit for the a-file and the highest for the
    // h-file.
    EXPECT_EQ(FileMask[0], 0x0101010101010101ULL);
    EXPECT_EQ(FileMask[7], 0x8080808080808080ULL);
}

// ---------------------------------------------------------------------------------------------------
// Pieces

TEST(PieceTables, EveryPieceCode) {
    struct Case {
        int piece, colour, type, value;
        char letter;
    };
    const Case cases[] = {
        {WhitePawn, Color::White, PieceType::Pawn, 100, 'P'},
        {WhiteKnight, Color::White, PieceType::Knight, 415, 'N'},
        {WhiteBishop, Color::White, PieceType::Bishop, 420, 'B'},
        {WhiteRook, Color::White, PieceType::Rook, 640, 'R'},
        {WhiteQueen, Color::White, PieceType::Queen, 1280, 'Q'},
        {WhiteKing, Color::White, PieceType::King, 15000, 'K'},
        {BlackPawn, Color::Black, PieceType::Pawn, 100, 'p'},
        {BlackKnight, Color::Black, PieceType::Knight, 415, 'n'},
        {BlackBishop, Color::Black, PieceType::Bishop, 420, 'b'},
        {BlackRook, Color::Black, PieceType::Rook, 640, 'r'},
        {BlackQueen, Color::Black, PieceType::Queen, 1280, 'q'},
        {BlackKing, Color::Black, PieceType::King, 15000, 'k'},
        {NoPiece, Color::NoColor, PieceType::NoPieceType, 0, ' '},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("piece " + std::to_string(c.piece));
        EXPECT_EQ(ColorOf[c.piece], c.colour);
        EXPECT_EQ(TypeOf[c.piece], c.type);
        EXPECT_EQ(PieceValue[c.piece], c.value);
        EXPECT_EQ(PieceChars[c.piece], c.letter);
        // NoPiece is left out because the formula below covers only real pieces, and several pairs
        // of colour and type lead to NoPiece, so there is no single pair to return to.
        if (c.piece != NoPiece) {
            EXPECT_EQ(PieceOf[c.colour][c.type], c.piece);
            // A black piece's code is that of the white piece plus 6. The piece-square tests
            // further down depend on this when they write white + 6.
            EXPECT_EQ(c.piece, 6 * c.colour + c.type);
        }
    }
}

TEST(PieceTables, NoColourAndNoTypeGiveNoPiece) {
    // Together with the twelve real pieces checked above, these lookups cover every pair of colour
    // and type, so the table has no pair that gives a stray piece.
    for (int type = 0; type <= PieceType::NoPieceType; ++type)
        EXPECT_EQ(PieceOf[Color::NoColor][type], NoPiece);
    EXPECT_EQ(PieceOf[Color::White][PieceType::NoPieceType], NoPiece);
    EXPECT_EQ(PieceOf[Color::Black][PieceType::NoPieceType], NoPiece);
}

// ---------------------------------------------------------------------------------------------------
// Attack and pawn-move patterns

TEST(AttackPatterns, CornerEdgeAndCentreSquares) {
    // The table is held by reference, so the rows refer to the global arrays and do not copy 64
    // entries each. The name next to it is there for the failure message.
    struct Case {
        const char* table;
        const std::array<Bitboard, 64>& patterns;
        const char* from;
        Bitboard expected;
    };
    // The pawn rows include ranks on which no pawn can stand in a game, because the tables have
    // entries for them too. A white pawn on e1 attacks d2 and f2 and has a single push to e2,
    // while one on e8 has neither attacks nor pushes.
    const Case cases[] = {
        {"knight", KnightAttacks, "a1", squares({"b3", "c2"})},
        {"knight", KnightAttacks, "h1", squares({"g3", "f2"})},
        {"knight", KnightAttacks, "a8", squares({"b6", "c7"})},
        {"knight", KnightAttacks, "h8", squares({"g6", "f7"})},
        {"knight", KnightAttacks, "b1", squares({"a3", "c3", "d2"})},
        {"knight", KnightAttacks, "g2", squares({"e1", "e3", "f4", "h4"})},
        {"knight", KnightAttacks, "d4", squares({"c2", "e2", "b3", "f3", "b5", "f5", "c6", "e6"})},
        {"king", KingAttacks, "h8", squares({"g8", "g7", "h7"})},
        {"king", KingAttacks, "a1", squares({"b1", "a2", "b2"})},
        {"king", KingAttacks, "h4", squares({"h3", "g3", "g4", "g5", "h5"})},
        {"king", KingAttacks, "e4", squares({"d3", "e3", "f3", "d4", "f4", "d5", "e5", "f5"})},
        {"white pawn attacks", WhitePawnAttacks, "a2", squares({"b3"})},
        {"white pawn attacks", WhitePawnAttacks, "h2", squares({"g3"})},
        {"white pawn attacks", WhitePawnAttacks, "e4", squares({"d5", "f5"})},
        {"white pawn attacks", WhitePawnAttacks, "e1", squares({"d2", "f2"})},
        {"white pawn attacks", WhitePawnAttacks, "e8", 0},
        {"black pawn attacks", BlackPawnAttacks, "h7", squares({"g6"})},
        {"black pawn attacks", BlackPawnAttacks, "a7", squares({"b6"})},
        {"black pawn attacks", BlackPawnAttacks, "e5", squares({"d4", "f4"})},
        {"black pawn attacks", BlackPawnAttacks, "e8", squares({"d7", "f7"})},
        {"black pawn attacks", BlackPawnAttacks, "e1", 0},
        {"white pawn pushes", WhitePawnPushes, "e2", squares({"e3", "e4"})},
        {"white pawn pushes", WhitePawnPushes, "a2", squares({"a3", "a4"})},
        {"white pawn pushes", WhitePawnPushes, "e3", squares({"e4"})},
        {"white pawn pushes", WhitePawnPushes, "h7", squares({"h8"})},
        {"white pawn pushes", WhitePawnPushes, "e1", squares({"e2"})},
        {"white pawn pushes", WhitePawnPushes, "e8", 0},
        {"black pawn pushes", BlackPawnPushes, "e7", squares({"e6", "e5"})},
        {"black pawn pushes", BlackPawnPushes, "h7", squares({"h6", "h5"})},
        {"black pawn pushes", BlackPawnPushes, "e6", squares({"e5"})},
        {"black pawn pushes", BlackPawnPushes, "a2", squares({"a1"})},
        {"black pawn pushes", BlackPawnPushes, "e8", squares({"e7"})},
        {"black pawn pushes", BlackPawnPushes, "e1", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.patterns[sq(c.from)], c.expected) << c.table << " from " << c.from;
}

// Summed over all squares, an empty board has 336 knight moves and 420 king moves; with a pattern that
// wraps around the board's edge the totals or the file distances would be off.
TEST(AttackPatterns, TotalsAndNoWrapAroundTheEdge) {
    // The totals catch missing or extra moves, the distance checks in the loop catch moves that
    // are present but go to the wrong place. Either kind of check alone could miss a fault that
    // keeps the number of moves the same.
    int knight = 0, king = 0, whitePawn = 0, blackPawn = 0;
    for (int s = 0; s < 64; ++s) {
        knight += popCount(KnightAttacks[s]);
        king += popCount(KingAttacks[s]);
        whitePawn += popCount(WhitePawnAttacks[s]);
        blackPawn += popCount(BlackPawnAttacks[s]);
        // The loop has no step of its own: popLsb removes the bit it returns, and the loop ends
        // when b is empty.
        for (Bitboard b = KnightAttacks[s]; b;) {
            const int t = popLsb(b);
            // A knight pattern that wrapped round the edge would show a file difference of 6 or 7
            // and so match neither shape.
            const int df = std::abs(FileOf[t] - FileOf[s]), dr = std::abs(RankOf[t] - RankOf[s]);
            EXPECT_TRUE((df == 1 && dr == 2) || (df == 2 && dr == 1)) << SquareName[s] << SquareName[t];
        }
        for (Bitboard b = KingAttacks[s]; b;) {
            const int t = popLsb(b);
            // The larger of the two differences is the king's distance, so exactly 1 allows the
            // eight neighbours and rejects both the square itself and anything across the edge.
            EXPECT_EQ(std::max(std::abs(FileOf[t] - FileOf[s]), std::abs(RankOf[t] - RankOf[s])), 1)
                << SquareName[s] << SquareName[t];
        }
        // Joining both colours is enough here because the distances are checked without direction.
        // The direction is covered by the fixed rows above and by the mirror test below.
        for (Bitboard b = WhitePawnAttacks[s] | BlackPawnAttacks[s]; b;) {
            const int t = popLsb(b);
            EXPECT_EQ(std::abs(FileOf[t] - FileOf[s]), 1) << SquareName[s] << SquareName[t];
            EXPECT_EQ(std::abs(RankOf[t] - RankOf[s]), 1) << SquareName[s] << SquareName[t];
        }
    }
    EXPECT_EQ(knight, 336);
    EXPECT_EQ(king, 420);
    // On one rank the two edge files attack one square each and the six others two, which makes
    // 14. Seven ranks count, since a pawn on its last rank attacks nothing.
    EXPECT_EQ(whitePawn, 7 * 14);
    EXPECT_EQ(blackPawn, 7 * 14);
}

TEST(AttackPatterns, PawnAttacksMirrorBetweenColours) {
    // A white pawn on s attacks t exactly when a black pawn on t attacks s.
    for (int s = 0; s < 64; ++s)
        for (int t = 0; t < 64; ++t)
            EXPECT_EQ((WhitePawnAttacks[s] >> t) & 1, (BlackPawnAttacks[t] >> s) & 1)
                << SquareName[s] << SquareName[t];
}

// ---------------------------------------------------------------------------------------------------
// Line masks

TEST(LineMasks, SpotChecks) {
    // The value 0xFE is b1 to h1. The square itself is left out of all four line masks.
    EXPECT_EQ(RankThrough[sq("a1")], 0xFEULL);
    EXPECT_EQ(RankThrough[sq("e4")], rankBits(3) & ~squares({"e4"}));
    EXPECT_EQ(FileThrough[sq("a1")], 0x0101010101010100ULL);
    EXPECT_EQ(FileThrough[sq("h1")], 0x8080808080808000ULL);
    EXPECT_EQ(FileThrough[sq("e4")], FileMask[4] & ~squares({"e4"}));
    EXPECT_EQ(DiagonalThrough[sq("a1")], squares({"b2", "c3", "d4", "e5", "f6", "g7", "h8"}));
    EXPECT_EQ(DiagonalThrough[sq("d4")], squares({"a1", "b2", "c3", "e5", "f6", "g7", "h8"}));
    // A corner lies on one long diagonal. Its other one consists of the corner alone, and once the
    // square itself is left out that mask is empty, as it is for the anti-diagonals of a1 and h8
    // below.
    EXPECT_EQ(DiagonalThrough[sq("h1")], 0u);
    EXPECT_EQ(DiagonalThrough[sq("b1")], squares({"c2", "d3", "e4", "f5", "g6", "h7"}));
    EXPECT_EQ(AntiDiagonalThrough[sq("h1")], squares({"g2", "f3", "e4", "d5", "c6", "b7", "a8"}));
    EXPECT_EQ(AntiDiagonalThrough[sq("d4")], squares({"a7", "b6", "c5", "e3", "f2", "g1"}));
    EXPECT_EQ(AntiDiagonalThrough[sq("a1")], 0u);
    EXPECT_EQ(AntiDiagonalThrough[sq("h8")], 0u);
}

// The lines through a square are what a rook or bishop sees on an empty board.
TEST(LineMasks, AreTheEmptyBoardSlidingAttacks) {
    // The first two checks fix the union of each pair of masks, and the rest make sure that the
    // squares are split correctly between the two. Swapped rank and file tables would pass the
    // union check but fail the later ones.
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(RankThrough[s] | FileThrough[s], referenceAttacks(s, 0, false)) << SquareName[s];
        EXPECT_EQ(DiagonalThrough[s] | AntiDiagonalThrough[s], referenceAttacks(s, 0, true)) << SquareName[s];
        // Two lines through a square share nothing but that square, and both masks leave it out,
        // so they cannot overlap.
        EXPECT_EQ(RankThrough[s] & FileThrough[s], 0u) << SquareName[s];
        EXPECT_EQ(DiagonalThrough[s] & AntiDiagonalThrough[s], 0u) << SquareName[s];
        EXPECT_EQ(RankThrough[s] | SquareMask[s], rankBits(RankOf[s])) << SquareName[s];
        EXPECT_EQ(FileThrough[s] | SquareMask[s], FileMask[FileOf[s]]) << SquareName[s];
    }
}

// ---------------------------------------------------------------------------------------------------
// Pawn-structure masks

TEST(PawnStructureMasks, SpotChecks) {
    const int W = Color::White, B = Color::Black;
    // Files are 0-based (a = 0), ranks too (rank 1 = 0).
    EXPECT_EQ(NeighborFiles[sq("a5")], FileMask[1]);
    // The pawn's own file is not included. On the a-file and the h-file just one neighbour
    // remains.
    EXPECT_EQ(NeighborFiles[sq("e4")], FileMask[3] | FileMask[5]);
    EXPECT_EQ(NeighborFiles[sq("h1")], FileMask[6]);

    // The zone covers the own file and its neighbours strictly in front of the square: from e4 it
    // is ranks 5 to 8 for White and ranks 3 to 1 for Black.
    EXPECT_EQ(PassedPawnMask[W][sq("e4")], box(3, 5, 4, 7));
    EXPECT_EQ(PassedPawnMask[B][sq("e4")], box(3, 5, 0, 2));
    EXPECT_EQ(PassedPawnMask[W][sq("a2")], box(0, 1, 2, 7));
    EXPECT_EQ(PassedPawnMask[B][sq("h7")], box(6, 7, 0, 5));
    EXPECT_EQ(PassedPawnMask[W][sq("e7")], squares({"d8", "e8", "f8"}));
    // In front of the last rank there is nothing, so the mask is empty and does not wrap to the
    // other end of the board.
    EXPECT_EQ(PassedPawnMask[W][sq("e8")], 0u);
    EXPECT_EQ(PassedPawnMask[B][sq("e1")], 0u);

    // Behind includes the square's own rank, so a pawn standing beside e4 counts: ranks 1 to 4 for
    // White and 4 to 8 for Black. The own file is not part of this mask.
    EXPECT_EQ(NeighborFilesBehind[W][sq("e4")], box(3, 3, 0, 3) | box(5, 5, 0, 3));
    EXPECT_EQ(NeighborFilesBehind[B][sq("e4")], box(3, 3, 3, 7) | box(5, 5, 3, 7));
    EXPECT_EQ(NeighborFilesBehind[W][sq("a7")], box(1, 1, 0, 6));
    EXPECT_EQ(NeighborFilesBehind[B][sq("h2")], box(6, 6, 1, 7));

    // The squares ahead on the own file, without the starting square: from e2 these are e3 to e8.
    EXPECT_EQ(FrontSpan[W][sq("e2")], box(4, 4, 2, 7));
    EXPECT_EQ(FrontSpan[B][sq("e7")], box(4, 4, 0, 5));
    EXPECT_EQ(FrontSpan[B][sq("b5")], squares({"b4", "b3", "b2", "b1"}));
    EXPECT_EQ(FrontSpan[W][sq("e8")], 0u);
    EXPECT_EQ(FrontSpan[B][sq("e1")], 0u);

    // The rank from which one push promotes, which is the seventh for White and the second for
    // Black.
    EXPECT_EQ(PrePromotionRank[W], rankBits(6));
    EXPECT_EQ(PrePromotionRank[B], rankBits(1));
}

// In front of and behind a square split its neighbour files between the two masks without overlap,
// and the front span is the own-file part of the passed-pawn zone.
TEST(PawnStructureMasks, FrontAndBehindPartitionTheNeighbourFiles) {
    // The last check in this loop compares colours. Reversing the eight bytes of a board swaps
    // rank 1 with rank 8, rank 2 with rank 7 and so on, and c ^ 1 turns one colour into the other.
    for (int c = Color::White; c <= Color::Black; ++c)
        for (int s = 0; s < 64; ++s) {
            SCOPED_TRACE(std::string(SquareName[s]) + (c == Color::White ? " white" : " black"));
            // The own file is cut away first because NeighborFilesBehind does not cover it. What
            // remains starts one rank ahead of the square, and the other mask starts on the
            // square's rank, so no rank is counted twice or lost.
            const Bitboard front = PassedPawnMask[c][s] & NeighborFiles[s];
            EXPECT_EQ(front & NeighborFilesBehind[c][s], 0u);
            EXPECT_EQ(front | NeighborFilesBehind[c][s], NeighborFiles[s]);
            EXPECT_EQ(PassedPawnMask[c][s] & FileMask[FileOf[s]], FrontSpan[c][s]);
            // FileThrough leaves the square out, so this also proves that the front span does not
            // contain its starting square.
            EXPECT_EQ(FrontSpan[c][s] & ~FileThrough[s], 0u);
            // The passed-pawn zone of each colour is the other's mirrored.
            EXPECT_EQ(PassedPawnMask[c][s], __builtin_bswap64(PassedPawnMask[c ^ 1][FlipSquare[s]]));
        }
}

TEST(PawnStructureMasks, NotFileMasks) {
    // Ranks 2 to 7 give 6 * 7 = 42 squares and the outer ranks add two corners, 44 in all. A plain
    // complement of a file would have 56.
    EXPECT_EQ(popCount(NotFileAMask), 44);
    EXPECT_EQ(popCount(NotFileHMask), 44);
    const Bitboard innerRanks = box(0, 7, 1, 6);
    EXPECT_EQ(NotFileAMask & innerRanks, innerRanks & ~FileMask[0]);
    EXPECT_EQ(NotFileHMask & innerRanks, innerRanks & ~FileMask[7]);
    // On ranks 1 and 8 the masks hold the corners of the named file and nothing else. Code that
    // uses them on those two ranks cannot treat them as the complement of a file.
    EXPECT_EQ(NotFileAMask & ~innerRanks, squares({"a1", "a8"}));
    EXPECT_EQ(NotFileHMask & ~innerRanks, squares({"h1", "h8"}));
}

// ---------------------------------------------------------------------------------------------------
// Castling

TEST(CastlingTables, PathsBetweenKingAndRook) {
    // The second index is a set of castling rights, and with no rights there is no path to keep
    // free.
    for (int c = Color::White; c <= Color::Black; ++c) EXPECT_EQ(CastlePath[c][0], 0u);
    EXPECT_EQ(CastlePath[Color::White][CastleRight::KingSide], squares({"f1", "g1"}));
    // These are all the squares between king and rook. On the queen side that includes b1, which
    // the rook crosses although the king does not.
    EXPECT_EQ(CastlePath[Color::White][CastleRight::QueenSide], squares({"b1", "c1", "d1"}));
    // The index 3 combines both rights, and its entry is the union of the two paths.
    EXPECT_EQ(CastlePath[Color::White][3], squares({"b1", "c1", "d1", "f1", "g1"}));
    EXPECT_EQ(CastlePath[Color::Black][CastleRight::KingSide], squares({"f8", "g8"}));
    EXPECT_EQ(CastlePath[Color::Black][CastleRight::QueenSide], squares({"b8", "c8", "d8"}));
    EXPECT_EQ(CastlePath[Color::Black][3], squares({"b8", "c8", "d8", "f8", "g8"}));
}

TEST(CastlingTables, IndexCoversEveryCombinationOnce) {
    std::set<int> seen;
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b) {
            // White's two bits are the upper half of the index and Black's the lower: rights 1 for
            // White and 2 for Black give 6. That makes 16 values, as many as there are castling
            // keys.
            EXPECT_EQ(CastleIndex[w][b], w * 4 + b);
            seen.insert(CastleIndex[w][b]);
        }
    EXPECT_EQ(seen.size(), 16u);
    EXPECT_EQ(CastleIndex[0][0], 0);
    EXPECT_EQ(CastleIndex[3][3], 15);
}

// ---------------------------------------------------------------------------------------------------
// De Bruijn bit scan

TEST(BitScanTable, FirstEntriesAndEverySingleBit) {
    const int first[8] = {63, 0, 58, 1, 59, 47, 53, 2};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(BitScanTable[i], first[i]) << "entry " << i;
    std::set<int> values(BitScanTable.begin(), BitScanTable.end());
    // With 64 different values in 64 entries no bit number can be missing or double.
    EXPECT_EQ(values.size(), 64u);
    // Multiplying by a single bit shifts the constant left by n, and >> 58 keeps the top six bits
    // as an index from 0 to 63. For n = 0 the index is the top of the constant itself, which must
    // be 1 because entry 1 holds the 0.
    for (int n = 0; n < 64; ++n) EXPECT_EQ(BitScanTable[((Bitboard(1) << n) * BitScanMagic) >> 58], n);
}

// ---------------------------------------------------------------------------------------------------
// Magic sliding attacks

TEST(MagicMasks, GivenMasks) {
    // The low byte 0x7E is b1 to g1, and the 01 bytes above it are a2 to a7. The far ends h1 and
    // a8 are missing because a piece there cannot change what the rook attacks.
    EXPECT_EQ(RookMask[sq("a1")], 0x000101010101017EULL);
    EXPECT_EQ(RookMask[sq("d4")], 0x0008080876080800ULL);
    EXPECT_EQ(BishopMask[sq("a1")], squares({"b2", "c3", "d4", "e5", "f6", "g7"}));
    // The corners h1 and a8 lie at opposite ends of this diagonal. Each mask drops its own corner
    // and the far one, so both squares have the same mask.
    const Bitboard longLightDiagonal = squares({"b7", "c6", "d5", "e4", "f3", "g2"});
    EXPECT_EQ(BishopMask[sq("h1")], longLightDiagonal);
    EXPECT_EQ(BishopMask[sq("a8")], longLightDiagonal);
}

TEST(MagicMasks, EverySquareFollowsTheRule) {
    int largestBishop = 0, largestRook = 0;
    int64_t bishopEntries = 0, rookEntries = 0;
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(BishopMask[s], referenceMask(s, true)) << SquareName[s];
        EXPECT_EQ(RookMask[s], referenceMask(s, false)) << SquareName[s];
        largestBishop = std::max(largestBishop, popCount(BishopMask[s]));
        largestRook = std::max(largestRook, popCount(RookMask[s]));
        // A mask of n squares has 2 to the power n possible occupancies. Summed over the board
        // this is the number of attack entries when each square has its own full range.
        bishopEntries += int64_t(1) << popCount(BishopMask[s]);
        rookEntries += int64_t(1) << popCount(RookMask[s]);
    }
    EXPECT_EQ(largestBishop, 9);
    EXPECT_EQ(largestRook, 12);
    // The well-known occupancy counts of plain magic bitboards.
    EXPECT_EQ(bishopEntries, 5248);
    EXPECT_EQ(rookEntries, 102400);
    // From these four squares a bishop's rays hold the most squares short of the edge. From d4
    // there are five on the long diagonal (b2, c3, e5, f6, g7) and four on the other (b6, c5, e3,
    // f2).
    const Bitboard nineSquareBishops = squares({"d4", "e4", "d5", "e5"});
    for (int s = 0; s < 64; ++s)
        EXPECT_EQ(popCount(BishopMask[s]) == 9, ((nineSquareBishops >> s) & 1) != 0) << SquareName[s];
}

TEST(MagicMultipliers, GivenRows) {
    struct Case {
        const char* at;
        Bitboard bishop, rook;
    };
    // This comparison catches rows that were shifted or mistyped and names the square. That the
    // multipliers really separate the occupancies is shown by the exhaustive test below.
    const Case cases[] = {
        {"a1", 0x0002020202020200ULL, 0x0080001020400080ULL},
        {"b1", 0x0002020202020000ULL, 0x0040001000200040ULL},
        {"h1", 0x0000104104104000ULL, 0x0080002040800100ULL},
        {"d4", 0x0000404004010200ULL, 0x0000080080100080ULL},
        {"e4", 0x0000840000802000ULL, 0x0000040080080080ULL},
        {"a8", 0x0000104104104000ULL, 0x00FFFCDDFCED714AULL},
        {"h8", 0x0002020202020200ULL, 0x0001FFFAABFAD1A2ULL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BishopMagic[sq(c.at)], c.bishop) << c.at;
        EXPECT_EQ(RookMagic[sq(c.at)], c.rook) << c.at;
    }
}

// The ray walk the magic rows are built from, against the independent one above.
TEST(SlidingAttacks, ReferenceWalkMatchesIndependentWalk) {
    // This result carries the next test, which takes slidingAttacks as its expected value. Were
    // that walk wrong, the magic tables built from it would agree with it and the fault would go
    // unseen.
    for (const Bitboard occupancy : randomOccupancies(600))
        for (int s = 0; s < 64; ++s) {
            ASSERT_EQ(slidingAttacks(s, occupancy, true), referenceAttacks(s, occupancy, true))
                << SquareName[s] << " occupancy " << std::hex << occupancy;
            ASSERT_EQ(slidingAttacks(s, occupancy, false), referenceAttacks(s, occupancy, false))
                << SquareName[s] << " occupancy " << std::hex << occupancy;
        }
}

// The decisive test of the magics: every occupancy of every mask must map to its own attack set. A
// second occupancy adds random pieces off the mask, which must change nothing.
TEST(MagicAttacks, EveryOccupancyOfEveryMaskMatchesTheRayWalk) {
    // The noise comes from a fixed seed, so the boards that are tried stay the same from run to
    // run.
    std::mt19937_64 rng(99);
    for (const bool bishop : {true, false}) {
        for (int s = 0; s < 64; ++s) {
            const Bitboard mask = bishop ? BishopMask[s] : RookMask[s];
            int64_t subsets = 0;
            Bitboard occupancy = 0;
            // The test comes at the end because the empty occupancy is both the first subset and
            // the sign that the round is complete. A loop that tested first would never start.
            do {
                const Bitboard expected = slidingAttacks(s, occupancy, bishop);
                const Bitboard got = bishop ? bishopAttacks(s, occupancy) : rookAttacks(s, occupancy);
                ASSERT_EQ(got, expected) << (bishop ? "bishop " : "rook ") << SquareName[s] << " occupancy "
                                         << std::hex << occupancy;
                // Off the mask lie the piece's own square, the edge squares that end its rays and
                // all squares on other lines. The lookup has to strip them before it forms an
                // index.
                const Bitboard noisy = occupancy | (rng() & ~mask);
                const Bitboard gotNoisy = bishop ? bishopAttacks(s, noisy) : rookAttacks(s, noisy);
                ASSERT_EQ(gotNoisy, expected)
                    << (bishop ? "bishop " : "rook ") << SquareName[s] << " occupancy " << std::hex << noisy;
                ++subsets;
                // The subtraction carries through the gaps of the mask. For the mask 1010 in
                // binary the subsets come as 0000, 0010, 1000, 1010 and then 0000 again, each one
                // exactly once.
                occupancy = (occupancy - mask) & mask; // next subset of the mask
            } while (occupancy);
            // Guards the test itself: if the walk through the subsets ended early, occupancies
            // would remain untested without any other failure.
            EXPECT_EQ(subsets, int64_t(1) << popCount(mask)) << SquareName[s];
        }
    }
}

TEST(MagicAttacks, FullBoardsMatchTheRayWalk) {
    // Here the magic lookups are held directly against the independent walk, on whole boards with
    // pieces anywhere, so slidingAttacks is not involved as a go-between.
    for (const Bitboard occupancy : randomOccupancies(300))
        for (int s = 0; s < 64; ++s) {
            ASSERT_EQ(bishopAttacks(s, occupancy), referenceAttacks(s, occupancy, true))
                << SquareName[s] << " occupancy " << std::hex << occupancy;
            ASSERT_EQ(rookAttacks(s, occupancy), referenceAttacks(s, occupancy, false))
                << SquareName[s] << " occupancy " << std::hex << occupancy;
            // A queen sees what a rook and a bishop on the same square see together, so no third
            // reference is needed.
            ASSERT_EQ(queenAttacks(s, occupancy),
                      referenceAttacks(s, occupancy, true) | referenceAttacks(s, occupancy, false))
                << SquareName[s] << " occupancy " << std::hex << occupancy;
        }
}

TEST(MagicAttacks, SpotChecks) {
    // The blocker stands on the very first step. It is attacked itself, and c3 and everything
    // behind it is cut off.
    EXPECT_EQ(bishopAttacks(sq("a1"), squares({"b2"})), squares({"b2"}));
    EXPECT_EQ(rookAttacks(sq("a1"), 0), FileThrough[sq("a1")] | RankThrough[sq("a1")]);
    EXPECT_EQ(popCount(rookAttacks(sq("a1"), 0)), 14);
    // The piece's own square never shows, occupied or not.
    EXPECT_EQ(rookAttacks(sq("a1"), squares({"a1"})), rookAttacks(sq("a1"), 0));
    // Blockers are included; squares behind them are not.
    EXPECT_EQ(rookAttacks(sq("d4"), squares({"d6", "b4", "d2", "g4", "d7", "a4"})),
              squares({"d5", "d6", "c4", "b4", "e4", "f4", "g4", "d3", "d2"}));
    EXPECT_EQ(bishopAttacks(sq("e4"), squares({"g6", "c2", "b7", "h1"})),
              squares({"f5", "g6", "d3", "c2", "d5", "c6", "b7", "f3", "g2", "h1"}));
    // A blocker on the edge square ends the ray exactly as the edge does.
    EXPECT_EQ(rookAttacks(sq("a1"), squares({"h1", "a8"})), rookAttacks(sq("a1"), 0));
    // From d4 a rook has 14 squares and a bishop 13 on an empty board.
    EXPECT_EQ(popCount(queenAttacks(sq("d4"), 0)), 27);
    // On a full board each ray ends at its first square, and the corner has just three rays.
    EXPECT_EQ(queenAttacks(sq("a1"), ~Bitboard(0)), squares({"a2", "b1", "b2"}));
}

// ---------------------------------------------------------------------------------------------------
// Random generator

TEST(RandomGenerator, EngineSeedGivesItsFixedSequence) {
    initRandom();
    // The state has 624 words, and an index of 624 says that all of them are used up, so the first
    // draw after seeding produces a new block.
    EXPECT_EQ(mtIndex, 624);
    const uint32_t first[5] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(random32(), first[i]) << "output " << i + 1;

    // Seeding again restarts the sequence, so the 64-bit number is made of the first two outputs
    // above: 1067595299 is 0x3FA23623 and becomes the high half, 955945823 is 0x38FA935F and
    // becomes the low half.
    initRandom();
    EXPECT_EQ(random64(), 0x3FA2362338FA935FULL);

    // Further along, across several regenerations of the state.
    initRandom();
    std::vector<uint32_t> outputs;
    for (int i = 0; i < 2000; ++i) outputs.push_back(random32());
    // The last output of the first block and the first of the second stand on either side of a
    // regeneration, and index 1248 is the first output of the third block. A mistake at a block
    // border shows here.
    EXPECT_EQ(outputs[623], 144400272u);
    EXPECT_EQ(outputs[624], 3768408841u);
    EXPECT_EQ(outputs[1248], 934864586u);
    EXPECT_EQ(outputs[1999], 3099126062u);
}

TEST(RandomGenerator, SeedingByArrayMatchesTheReference) {
    // A one-word key, and a key longer than the state so that both the key and the state index wrap.
    const uint32_t shortKey[1] = {42};
    seedRandomByArray(shortKey, 1);
    EXPECT_EQ(mtIndex, 624);
    EXPECT_EQ(random32(), 2746317213u);
    EXPECT_EQ(random32(), 478163327u);
    EXPECT_EQ(random32(), 107420369u);

    std::vector<uint32_t> longKey;
    // The 700 words exceed the 624 of the state. The product overflows for larger i, which is well
    // defined for unsigned numbers and gives the same key on each platform.
    for (uint32_t i = 0; i < 700; ++i) longKey.push_back(i * 2654435761u + 1u);
    seedRandomByArray(longKey.data(), static_cast<int>(longKey.size()));
    std::vector<uint32_t> outputs;
    for (int i = 0; i < 700; ++i) outputs.push_back(random32());
    EXPECT_EQ(outputs[0], 285450211u);
    EXPECT_EQ(outputs[1], 2611730637u);
    EXPECT_EQ(outputs[2], 1291409470u);
    EXPECT_EQ(outputs[699], 130353674u);
}

TEST(RandomGenerator, SeedingByWordMatchesStandardLibrary) {
    // The seeds include both extremes, zero and all bits set, for which a slip in the width of the
    // seeding arithmetic is likely to show.
    for (const uint32_t seed : {5489u, 0u, 1u, 19650218u, 0xFFFFFFFFu}) {
        seedRandom(seed);
        EXPECT_EQ(mtIndex, 624);
        std::mt19937 reference(seed);
        // With 624 outputs per block, 2000 draws need four blocks, so the comparison also covers
        // generating new state from state that was itself generated.
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(random32(), reference()) << "seed " << seed << " output " << i;
    }
    // The standard's check value: the 10000th output from the default seed.
    seedRandom(5489u);
    uint32_t last = 0;
    for (int i = 0; i < 10000; ++i) last = random32();
    EXPECT_EQ(last, 4123659995u);
}

TEST(RandomGenerator, UnseededGeneratorSeedsItselfWith5489) {
    // One more than the length of the state marks a generator that was never seeded. Setting it by
    // hand brings that condition back after earlier tests have seeded the generator.
    mtIndex = 625;
    std::mt19937 reference; // default seed 5489
    for (int i = 0; i < 1500; ++i) ASSERT_EQ(random32(), reference()) << "output " << i;

    // The mark is set again because random64 must notice the unseeded state as well, and the first
    // half of the test has already cleared it.
    mtIndex = 625;
    reference.seed(5489u);
    // Variables in one declaration are initialised from left to right, so high is surely the first
    // draw. Two calls inside a single expression could run in either order.
    const uint64_t high = reference(), low = reference();
    EXPECT_EQ(random64(), (high << 32) | low);
}

// ---------------------------------------------------------------------------------------------------
// Zobrist keys

TEST(ZobristKeys, FirstKeyIsTheFirstDraw) {
    // This is the value that random64 gives first after initRandom in the generator test, which
    // ties the keys to that seed.
    EXPECT_EQ(ZobristPiece[WhitePawn][sq("a1")], 0x3FA2362338FA935FULL);
}

// The draw order fixes every key; replaying the generator from the engine's seed must give the keys
// in this order: pieces (no-piece row included), side, en-passant files, castling rights.
TEST(ZobristKeys, DrawnInTheFixedOrder) {
    // Each comparison below uses up exactly one draw, so the order of these lines is itself what
    // is tested: one key drawn too many or too few makes the following ones fail.
    initRandom();
    for (int p = 0; p < 13; ++p)
        for (int s = 0; s < 64; ++s)
            ASSERT_EQ(ZobristPiece[p][s], random64()) << "piece " << p << " " << SquareName[s];
    EXPECT_EQ(ZobristSide[Color::White], random64());
    EXPECT_EQ(ZobristSide[Color::Black], random64());
    for (int f = 0; f < 8; ++f) EXPECT_EQ(ZobristEnPassant[f], random64()) << "file " << f;
    for (int c = 0; c < 16; ++c) EXPECT_EQ(ZobristCastle[c], random64()) << "rights " << c;

    // Fixed points along the way, from an independent implementation of the generator.
    EXPECT_EQ(ZobristPiece[NoPiece][sq("h8")], 0x5632E620AE3D7918ULL);
    // The replay above uses the same generator as the keys, so a fault in it would cancel out.
    // These fixed numbers do not depend on it.
    EXPECT_EQ(ZobristSide[Color::White], 0xA6CA4395557C6A88ULL);
    EXPECT_EQ(ZobristSide[Color::Black], 0x08D6203FF3C82080ULL);
    EXPECT_EQ(ZobristEnPassant[0], 0xAE97F7C8D9CA355FULL);
    EXPECT_EQ(ZobristCastle[15], 0xAEF7F8C8D82EE744ULL);
}

TEST(ZobristKeys, NoSideKeyIsZeroAndAllDrawnKeysDiffer) {
    // Zero leaves a key unchanged under exclusive or. This entry is fixed and not drawn, so it is
    // kept out of the set below, where zero must not occur.
    EXPECT_EQ(ZobristSide[Color::NoColor], 0u);
    std::set<Key> keys;
    for (const auto& row : ZobristPiece) keys.insert(std::begin(row), std::end(row));
    keys.insert(ZobristSide[Color::White]);
    keys.insert(ZobristSide[Color::Black]);
    keys.insert(std::begin(ZobristEnPassant), std::end(ZobristEnPassant));
    keys.insert(std::begin(ZobristCastle), std::end(ZobristCastle));
    // The sum is 13 * 64 piece keys, 2 for the side, 8 for the files and 16 for the rights: 832 +
    // 26 = 858. A set drops duplicates, so a smaller size would mean that two keys are equal.
    EXPECT_EQ(keys.size(), 858u);
    EXPECT_EQ(keys.count(0), 0u);
}

// ---------------------------------------------------------------------------------------------------
// Distance

TEST(DistanceTable, KingDistances) {
    struct Case {
        const char *a, *b;
        int distance;
    };
    // The distance is the larger of the file and rank differences, the number of king moves on an
    // empty board: c3 to f4 is 3 files and 1 rank, hence 3, and b7 to g2 is 5 of each, hence 5.
    const Case cases[] = {
        {"a1", "a1", 0}, {"a1", "h8", 7}, {"h1", "a8", 7}, {"a1", "h1", 7}, {"a1", "a8", 7},
        {"a1", "b3", 2}, {"e4", "d5", 1}, {"e4", "e5", 1}, {"c3", "f4", 3}, {"b7", "g2", 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Distance[sq(c.a)][sq(c.b)], c.distance) << c.a << c.b;
        EXPECT_EQ(Distance[sq(c.b)][sq(c.a)], c.distance) << c.b << c.a;
    }
}

TEST(DistanceTable, SymmetricAndOneExactlyForKingNeighbours) {
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            EXPECT_EQ(Distance[a][b], Distance[b][a]);
            EXPECT_EQ(Distance[a][b] == 0, a == b);
            // Ties two tables together that have to agree: a distance of 1 must hold for the
            // squares a king attacks and for no others.
            EXPECT_EQ(Distance[a][b] == 1, ((KingAttacks[a] >> b) & 1) != 0)
                << SquareName[a] << SquareName[b];
            EXPECT_LE(Distance[a][b], 7);
        }
}

// ---------------------------------------------------------------------------------------------------
// Piece-square tables

// Squares chosen where the grids are not symmetric between files or ranks, so that a grid read upside
// down or mirrored left to right shows.
TEST(PieceSquareTables, GridsAreReadWithRankOneAtTheBottom) {
    struct Case {
        int type;
        const char* at;
        int middlegame, endgame;
    };
    // The two columns differ only for pawns and kings. The grids here are written from White's
    // side, so h7 with 50 is a pawn one step from promotion.
    const Case cases[] = {
        {PieceType::Pawn, "d2", -20, -2},    {PieceType::Pawn, "e4", 20, 10},
        {PieceType::Pawn, "a3", 5, 1},       {PieceType::Pawn, "c5", 0, 10},
        {PieceType::Pawn, "h7", 50, 50},     {PieceType::Pawn, "a1", 0, 0},
        {PieceType::Knight, "a1", -50, -50}, {PieceType::Knight, "b3", 5, 5},
        {PieceType::Knight, "b6", 0, 0},     {PieceType::Bishop, "b2", 5, 5},
        {PieceType::Bishop, "b7", 0, 0},     {PieceType::Bishop, "c4", 10, 10},
        {PieceType::Rook, "a7", 5, 5},       {PieceType::Rook, "d8", 5, 5},
        {PieceType::Rook, "d1", 0, 0},       {PieceType::Queen, "a4", 0, 0},
        {PieceType::Queen, "h4", -5, -5},    {PieceType::Queen, "g3", 0, 0},
        {PieceType::Queen, "b3", 5, 5},      {PieceType::Queen, "c2", 5, 5},
        {PieceType::Queen, "d2", 0, 0},      {PieceType::King, "g1", 30, 10},
        {PieceType::King, "a2", 20, 10},     {PieceType::King, "c2", 0, 30},
        {PieceType::King, "e8", -50, 30},    {PieceType::King, "d4", -40, 60},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MiddlegamePst[c.type][sq(c.at)], c.middlegame) << "type " << c.type << " " << c.at;
        EXPECT_EQ(EndgamePst[c.type][sq(c.at)], c.endgame) << "type " << c.type << " " << c.at;
    }
    // The row for no piece must be zero throughout, so that an empty square adds nothing. The
    // inner loop shows that knights to queens have the same grid in both halves, unlike pawns and
    // kings.
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(MiddlegamePst[PieceType::NoPieceType][s], 0);
        EXPECT_EQ(EndgamePst[PieceType::NoPieceType][s], 0);
        for (int type = PieceType::Knight; type <= PieceType::Queen; ++type)
            EXPECT_EQ(MiddlegamePst[type][s], EndgamePst[type][s]) << "type " << type << " " << SquareName[s];
    }
}

// Flooring, or blending before dividing, would differ from these: a knight on a1 is -50 in both
// halves, yet at phase 7 the two truncated quotients sum to -49.
TEST(PieceSquareTables, PhaseBlendTruncatesEachHalfTowardZero) {
    struct Case {
        int piece;
        const char* at;
        int phase, value;
    };
    // The value is mg * (32 - phase) / 32 plus eg * phase / 32, each division cut toward zero. For
    // a pawn on d2 at phase 31 that is -20 / 32 = 0 and -62 / 32 = -1, so -1, although the ends
    // are -20 and -2. Values between the ends may therefore lie outside them.
    const Case cases[] = {
        {WhitePawn, "d2", 0, -20}, {WhitePawn, "d2", 1, -19}, {WhitePawn, "d2", 16, -11},
        {WhitePawn, "d2", 31, -1}, {WhitePawn, "d2", 32, -2}, {BlackPawn, "d7", 1, -19},
        {BlackPawn, "d7", 31, -1}, {WhiteKing, "g1", 0, 30},  {WhiteKing, "g1", 1, 29},
        {WhiteKing, "g1", 16, 20}, {WhiteKing, "g1", 32, 10}, {BlackKing, "g8", 1, 29},
        {WhiteKing, "e8", 3, -43}, {BlackKing, "e1", 3, -43}, {WhiteKnight, "a1", 7, -49},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PstByPhase[c.phase][c.piece][sq(c.at)], c.value)
            << "piece " << c.piece << " " << c.at << " phase " << c.phase;
}

TEST(PieceSquareTables, PhaseEndsAndColourMirror) {
    for (int p = 0; p < 13; ++p)
        for (int s = 0; s < 64; ++s) {
            // The grids are written for White, so black pieces look up the mirrored square. The
            // row for no piece is mirrored too, which changes nothing as it is all zero.
            const int own = ColorOf[p] == Color::White ? s : FlipSquare[s];
            // At phase 0 the endgame half has no weight and at phase 32 the middlegame half has
            // none, so both ends give the grid values exactly, without rounding.
            EXPECT_EQ(PstByPhase[0][p][s], MiddlegamePst[TypeOf[p]][own])
                << "piece " << p << " " << SquareName[s];
            EXPECT_EQ(PstByPhase[32][p][s], EndgamePst[TypeOf[p]][own])
                << "piece " << p << " " << SquareName[s];
        }
    for (int phase = 0; phase <= 32; ++phase)
        for (int s = 0; s < 64; ++s) {
            EXPECT_EQ(PstByPhase[phase][NoPiece][s], 0);
            // The mirror has to hold at each phase, not just at the ends: both colours must be
            // rounded the same way, or a symmetrical position would not come out level.
            for (int white = WhitePawn; white <= WhiteKing; ++white)
                EXPECT_EQ(PstByPhase[phase][white + 6][FlipSquare[s]], PstByPhase[phase][white][s])
                    << "piece " << white << " " << SquareName[s] << " phase " << phase;
        }
}

TEST(PieceSquareTables, PackedValues) {
    const PackedScore pawnD2 = PackedPst[WhitePawn][sq("d2")];
    // The packed value is -20 * 65536 - 2 = -1310722.
    EXPECT_EQ(pawnD2, -1310722);
    // The upper 16 bits are 0xFFEB, which is -21 and not -20, because the negative lower half
    // borrows one. Reading the middlegame half has to add it back.
    EXPECT_EQ(static_cast<uint32_t>(pawnD2), 0xFFEBFFFEu);
    EXPECT_EQ(middlegameOf(pawnD2), -20);
    EXPECT_EQ(endgameOf(pawnD2), -2);
    EXPECT_EQ(PackedPst[BlackPawn][sq("d7")], pawnD2);

    for (int p = 0; p < 13; ++p)
        for (int s = 0; s < 64; ++s) {
            const int own = ColorOf[p] == Color::White ? s : FlipSquare[s];
            EXPECT_EQ(middlegameOf(PackedPst[p][s]), MiddlegamePst[TypeOf[p]][own])
                << "piece " << p << SquareName[s];
            EXPECT_EQ(endgameOf(PackedPst[p][s]), EndgamePst[TypeOf[p]][own])
                << "piece " << p << SquareName[s];
        }
    for (int s = 0; s < 64; ++s) EXPECT_EQ(PackedPst[NoPiece][s], 0);

    // The board sums packed values; the white pawns of the start position add up to (10, 2) although
    // two of them carry negative halves.
    PackedScore sum = 0;
    // Square 8 is a2, so this adds up the whole second rank. The total is 10 * 65536 + 2, as the
    // borrows of the negative halves cancel in the sum.
    for (int f = 0; f < 8; ++f) sum += PackedPst[WhitePawn][8 + f];
    EXPECT_EQ(middlegameOf(sum), 10);
    EXPECT_EQ(endgameOf(sum), 2);
}

// ---------------------------------------------------------------------------------------------------
// Packed scores

TEST(PackedScore, RoundTripsIncludingNegativeHalves) {
    // The limits of a signed 16-bit half are included, and each value is paired with each other
    // one, so both halves meet all combinations of sign.
    const int values[] = {0, 1, -1, 2, -2, 20, -20, 255, -256, 32767, -32768, 12345, -12345};
    for (int mg : values)
        for (int eg : values) {
            const PackedScore s = packScore(mg, eg);
            EXPECT_EQ(middlegameOf(s), mg) << mg << "," << eg;
            EXPECT_EQ(endgameOf(s), eg) << mg << "," << eg;
            // The expected bits are computed unsigned because the plain sum can leave the range of
            // int: -32768 in both halves would be below the smallest 32-bit number. Unsigned
            // arithmetic wraps there in a defined way.
            EXPECT_EQ(static_cast<uint32_t>(s),
                      static_cast<uint32_t>(mg) * 65536u + static_cast<uint32_t>(eg));
        }
    EXPECT_EQ(packScore(-20, -2), -1310722);
    // All 32 bits are set, so the upper half alone reads -1 although the middlegame score is 0.
    EXPECT_EQ(packScore(0, -1), -1);
    EXPECT_EQ(packScore(-1, 0), -65536);
    // Here the upper half alone reads 0 although the middlegame score is 1. With the case above it
    // shows that a bare shift does not unpack the value when the lower half is negative.
    EXPECT_EQ(packScore(1, -1), 65535);
}

// Incremental sums add and subtract packed values as plain integers; unpacking the total must give
// the sums of the halves as long as each stays in range.
TEST(PackedScore, SumsUnpackToSumsOfHalves) {
    std::mt19937 rng(5);
    // Twenty steps of at most 1500 reach 30000 at the extreme, which stays within the 32767 that a
    // half can hold. Raising either number needs the other checked.
    std::uniform_int_distribution<int> half(-1500, 1500);
    for (int trial = 0; trial < 200; ++trial) {
        PackedScore total = 0;
        int mgTotal = 0, egTotal = 0;
        for (int i = 0; i < 20; ++i) {
            const int mg = half(rng), eg = half(rng);
            // A random bit chooses between adding and subtracting, as a board does when a piece
            // arrives or leaves. Subtracting a negative half exercises the borrow in the other
            // direction.
            if (rng() & 1) {
                total += packScore(mg, eg);
                mgTotal += mg;
                egTotal += eg;
            } else {
                total -= packScore(mg, eg);
                mgTotal -= mg;
                egTotal -= eg;
            }
            // The halves are compared after each step rather than at the end, so a borrow that
            // went wrong shows at once and cannot be hidden by a later one.
            ASSERT_EQ(middlegameOf(total), mgTotal);
            ASSERT_EQ(endgameOf(total), egTotal);
        }
    }
}

} // namespace
