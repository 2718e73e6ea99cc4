// Perft: leaf counts of the tree of legal moves, counted with both generator modes (all moves filtered
// by the legality test, and evasions when in check), against published counts and the counts of a
// reference engine for positions full of traps; and positions no game can reach, which must neither
// crash nor read or write outside the record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/board.h"
#include "tests/core/epd_file.h"
#include "tools/core_perft.h"

namespace {

// Depths are counted only up to these many leaves, to keep the run short.
#ifdef TOLVANER_SANITIZE
constexpr uint64_t StandardLeafLimit = 200000;
// The smaller limits still leave depths to count: the highest depth 1 count among the extra
// positions is 44, and depth 2 stays under 50000 for each of them as well.
constexpr uint64_t ExtraLeafLimit = 50000;
#else
constexpr uint64_t StandardLeafLimit = 5000000;
// A limit cuts single depths, not whole positions. EnPassantIntoRankPin is counted to depth 5 with
// 185429 leaves, and its depth 6 with 1134888 is left out.
constexpr uint64_t ExtraLeafLimit = 400000;
#endif

// Parses the position once, then counts each depth within the limit with both generators. Since
// both must reach the same expected number, a fault in one of them shows as that one failing under
// its own trace.
void expectCounts(const PerftPosition& p, uint64_t leafLimit) {
    Board board;
    board.setFen(p.fen);
    int counted = 0;
    for (const PerftCount& c : p.counts) {
        // Too large a count is skipped rather than ending the loop, so the result does not depend
        // on the counts being listed in rising order.
        if (c.leaves > leafLimit) continue;
        ++counted;
        for (const PerftGenerator generator : {PerftGenerator::AllMoves, PerftGenerator::Evasions}) {
            SCOPED_TRACE(generator == PerftGenerator::AllMoves ? "all moves" : "evasions");
            // Each run gets a fresh copy, so a board left damaged by one generator or depth cannot
            // spoil the next count.
            Board b = board;
            EXPECT_EQ(corePerft(b, c.depth, generator), c.leaves) << "depth " << c.depth;
            // The leaf count can be right although a take-back went wrong, so the key and the move
            // counter must also be back at the values they had before the recursion.
            EXPECT_EQ(b.key, board.key);
            EXPECT_EQ(b.moveCounter, board.moveCounter);
        }
    }
    // Without this, a position with no counts, or with all of them above the limit, would pass
    // without having tested anything.
    EXPECT_GT(counted, 0) << "no depth within the leaf limit";
}

// ---------------------------------------------------------------------------------------------------
// The standard positions

class StandardPerft : public testing::TestWithParam<PerftPosition> {};

TEST_P(StandardPerft, BothGeneratorsGiveThePublishedCounts) {
    expectCounts(GetParam(), StandardLeafLimit);
}

// The third argument names each case after its position, and GoogleTest needs these names to be
// unique within the suite and made of letters, digits or underscores. An empty list would create
// no cases, which is why the file is also read in the plain test below.
INSTANTIATE_TEST_SUITE_P(Epd, StandardPerft, testing::ValuesIn(readEpd(PERFT_EPD_FILE)),
                         [](const testing::TestParamInfo<PerftPosition>& param) { return param.param.name; });

// A parameterised suite with an empty list has no case that could fail, so this ordinary test
// demands that the file yields positions and that each position has at least one count.
TEST(StandardPerftFile, IsReadable) {
    const std::vector<PerftPosition> positions = readEpd(PERFT_EPD_FILE);
    ASSERT_FALSE(positions.empty()) << PERFT_EPD_FILE;
    for (const PerftPosition& p : positions) EXPECT_FALSE(p.counts.empty()) << p.fen;
}

// ---------------------------------------------------------------------------------------------------
// Positions full of traps, counted by a reference engine

const PerftPosition ExtraPositions[] = {
    {"EnPassantIntoRankPin",
     "3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1",
     {{1, 18}, {2, 92}, {3, 1670}, {4, 10138}, {5, 185429}, {6, 1134888}}},
    {"EnPassantOntoDiagonalPin",
     "8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1",
     {{1, 13}, {2, 102}, {3, 1266}, {4, 10276}, {5, 135655}, {6, 1015133}}},
    {"EnPassantGivesCheck",
     "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
     {{1, 15}, {2, 126}, {3, 1928}, {4, 13931}, {5, 206379}, {6, 1440467}}},
    {"EnPassantDiscoversCheckOnTheFile",
     "4r1k1/8/8/8/3Pp3/8/8/4K3 b - d3 0 1",
     {{1, 15}, {2, 85}, {3, 1369}, {4, 8592}, {5, 147782}, {6, 908503}}},
    {"EnPassantDiscoversCheckOnTheRank",
     "8/8/8/8/r2Pp2K/8/8/k7 b - d3 0 1",
     {{1, 14}, {2, 76}, {3, 1199}, {4, 7721}, {5, 129713}, {6, 839673}}},
    {"EnPassantTakesTheChecker",
     "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
     {{1, 9}, {2, 50}, {3, 379}, {4, 2369}, {5, 17879}, {6, 111840}, {7, 840114}}},
    {"ShortCastlingGivesCheck",
     "5k2/8/8/8/8/8/8/4K2R w K - 0 1",
     {{1, 15}, {2, 66}, {3, 1198}, {4, 6399}, {5, 120330}, {6, 661072}}},
    {"LongCastlingGivesCheck",
     "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1",
     {{1, 16}, {2, 71}, {3, 1286}, {4, 7418}, {5, 141077}, {6, 803711}}},
    {"CastlingRightsAndBishops",
     "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1",
     {{1, 26}, {2, 1141}, {3, 27826}, {4, 1274206}}},
    {"CastlingThroughAttackedSquares",
     "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1",
     {{1, 44}, {2, 1494}, {3, 50509}, {4, 1720476}}},
    {"CastlingOutOfCheck",
     "r3k2r/p6p/8/B7/1b6/8/P6P/R3K2R w KQkq - 0 1",
     {{1, 5}, {2, 101}, {3, 2128}, {4, 46853}, {5, 1100166}}},
    {"AllCastlings", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {{1, 26}, {2, 568}, {3, 13744}, {4, 314346}}},
    {"DoubleCheck",
     "4k3/8/8/8/1b6/8/8/R3K2r w Q - 0 1",
     {{1, 2}, {2, 56}, {3, 884}, {4, 21393}, {5, 338557}, {6, 7990504}}},
    {"PromoteOutOfCheck",
     "2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1",
     {{1, 11}, {2, 133}, {3, 1442}, {4, 19174}, {5, 266199}, {6, 3821001}}},
    {"DiscoveredCheck",
     "8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1",
     {{1, 29}, {2, 165}, {3, 5160}, {4, 31961}, {5, 1004658}}},
    {"PromoteToGiveCheck",
     "4k3/1P6/8/8/8/8/K7/8 w - - 0 1",
     {{1, 9}, {2, 40}, {3, 472}, {4, 2661}, {5, 38983}, {6, 217342}}},
    {"UnderpromoteToGiveCheck",
     "8/P1k5/K7/8/8/8/8/8 w - - 0 1",
     {{1, 6}, {2, 27}, {3, 273}, {4, 1329}, {5, 18135}, {6, 92683}}},
    {"PromotionsBothWays",
     "8/Pk6/8/8/8/8/6Kp/8 b - - 0 1",
     {{1, 11}, {2, 97}, {3, 887}, {4, 8048}, {5, 90606}, {6, 1030499}}},
    {"PromotionsWithCaptures",
     "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
     {{1, 24}, {2, 496}, {3, 9483}, {4, 182838}, {5, 3605103}}},
    {"SelfStalemate",
     "K1k5/8/P7/8/8/8/8/8 w - - 0 1",
     {{1, 2}, {2, 6}, {3, 13}, {4, 63}, {5, 382}, {6, 2217}, {7, 15453}}},
    {"StalemateAndCheckmate",
     "8/k1P5/8/1K6/8/8/8/8 w - - 0 1",
     {{1, 10}, {2, 25}, {3, 268}, {4, 926}, {5, 10857}, {6, 43261}, {7, 567584}}},
    {"QueenAndKnightAgainstKing",
     "8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1",
     {{1, 37}, {2, 183}, {3, 6559}, {4, 23527}, {5, 811573}, {6, 3114998}}},
};

// A fixture of its own keeps the two lists apart: GoogleTest runs each parameterised test of a
// suite with all parameters of that suite, and these positions use the lower leaf limit.
class ExtraPerft : public testing::TestWithParam<PerftPosition> {};

TEST_P(ExtraPerft, BothGeneratorsGiveTheReferenceCounts) {
    expectCounts(GetParam(), ExtraLeafLimit);
}

INSTANTIATE_TEST_SUITE_P(Traps, ExtraPerft, testing::ValuesIn(ExtraPositions),
                         [](const testing::TestParamInfo<PerftPosition>& param) { return param.param.name; });

// ---------------------------------------------------------------------------------------------------
// Positions no game can reach

// The fields of the record that make and unmake keep, compared after a take-back.
bool restored(const Board& a, const Board& b) {
    // The comparison goes field by field and stops at the first difference. It answers only yes or
    // no, so the caller prints the move to make a failure traceable.
    if (a.key != b.key || a.pawnKey != b.pawnKey || a.enPassant != b.enPassant ||
        a.sideToMove != b.sideToMove || a.moveCounter != b.moveCounter ||
        a.halfmoveClock != b.halfmoveClock || a.phase != b.phase)
        return false;
    // The bound is inclusive so that the slot of NoPiece is compared along with those of the
    // twelve real pieces.
    for (int p = 0; p <= NoPiece; ++p)
        if (a.pieceBB[p] != b.pieceBB[p] || a.pieceCount[p] != b.pieceCount[p]) return false;
    // Three slots: both colours and the one for no colour. Castling data below has just the two
    // real colours.
    for (int c = 0; c < 3; ++c) {
        if (a.colorBB[c] != b.colorBB[c] || a.colorCount[c] != b.colorCount[c] ||
            a.material[c] != b.material[c] || a.pstScore[c] != b.pstScore[c])
            return false;
        if (a.kingSquare[c] != b.kingSquare[c]) return false;
    }
    for (int c = 0; c < 2; ++c)
        if (a.castleRights[c] != b.castleRights[c] || a.castled[c] != b.castled[c]) return false;
    for (int s = 0; s < 64; ++s)
        if (a.squares[s] != b.squares[s]) return false;
    // The entry at the counter itself belongs to the current position and is included. Entries
    // above it are ignored, as a move that was made and taken back may have left its key there.
    for (int i = 0; i <= a.moveCounter; ++i)
        if (a.keyHistory[i] != b.keyHistory[i]) return false;
    return true;
}

// These positions have missing or extra kings, pawns on the first and last ranks, rights without
// the pieces for them, or far more queens than a game allows. There are no expected counts for
// them, so the test checks ranges and restored state and otherwise relies on the calls returning.
TEST(UnreachablePositions, NothingCrashesOrLeavesTheRecord) {
    const struct {
        const char* fen;
        int depth;
    } cases[] = {
        {"8/8/8/8/8/8/8/8 w - - 0 1", 3},
        {"8/8/8/8/8/8/8/8 b KQkq e3 0 1", 3},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", 3},
        {"8/8/8/8/8/8/8/4K3 b - - 0 1", 3},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w KQkq - 0 1", 3},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR b KQkq - 0 1", 3},
        {"rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w KQkq - 0 1", 3},
        {"K6K/8/8/8/8/8/8/k6k w - - 0 1", 3},
        {"4k3/8/8/8/8/8/8/KK2K2R w KQ - 0 1", 3},
        {"k1k5/8/8/8/8/8/8/4K2R b K - 0 1", 3},
        {"3kk3/8/8/8/8/8/8/3KK3 w - - 0 1", 3},
        {"P3k2P/8/8/8/8/8/8/p3K2p w - - 0 1", 3},
        {"P3k2P/8/8/8/8/8/8/p3K2p b - - 0 1", 3},
        {"p3k2p/8/8/8/8/8/8/P3K2P w - - 0 1", 3},
        {"p3k2p/8/8/8/8/8/8/P3K2P b - - 0 1", 3},
        {"pppppppp/PPPPPPPP/8/8/8/8/pppppppp/PPPPPPPP w - - 0 1", 3},
        {"PPPPPPPP/pppppppp/8/3k4/4K3/8/PPPPPPPP/pppppppp b - - 0 1", 3},
        {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", 3},
        {"4r1k1/8/8/8/8/8/8/R3K2R b KQ - 0 1", 3},
        {"r3k2r/8/8/8/8/8/8/4R1K1 w kq - 0 1", 3},
        {"K7/8/8/8/8/8/8/7k w - - 0 1", 3},
        {"BRQQQQQk/Q6Q/Q6Q/Q3Q2B/Q6Q/Q6Q/Q6Q/KQQQQQQB w - - 0 1", 2},
        {"qqqqqqqk/qqqqqqqq/8/8/8/8/QQQQQQQQ/KQQQQQQQ b - - 0 1", 2},
        {"7k/8/8/3p4/8/8/8/K7 w - - 0 1", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        Board b;
        b.setFen(c.fen);

        // Every test on every generated move, of both colours.
        for (const int colour : {Color::White, Color::Black}) {
            // The returned value is not used. The call comes before the generators for the same
            // colour, an order kept below before generateAllMoves and again after doMove.
            b.isCheck(colour);
            // One list per generator, all filled before any is examined. The loop below therefore
            // puts the moves of all seven through the same tests, whether or not they are legal.
            MoveIterator lists[7];
            b.generateAllMoves(lists[0], colour);
            b.generateCaptures(lists[1], colour);
            b.generateNonCaptures(lists[2], colour);
            b.generateQuietPromotions(lists[3], colour, b.emptySquares());
            b.generateEvasions(lists[4], colour);
            b.generateCastleMoves(lists[5], colour);
            b.generateQueenMoves(lists[6], colour, ~Bitboard(0));
            for (const MoveIterator& list : lists) {
                for (uint64_t i = 0; i < list.size; ++i) {
                    const Move& m = list.at(i);
                    // These are assertions rather than expectations because the calls below take
                    // the move's squares: a square off the board must stop the test before it is
                    // used.
                    ASSERT_LT(m.from, 64);
                    ASSERT_LT(m.to, 64);
                    (void)b.isLegal(m);
                    (void)b.isMoveValid(m);
                    (void)b.isCapture(m);
                    const int value = b.see(m);
                    // The bound is the value of a king, 15000, the largest single piece value. An
                    // exchange score outside it would mean that the swap calculation ran away.
                    EXPECT_GE(value, -15000);
                    EXPECT_LE(value, 15000);
                }
            }
        }
        // All 4096 pairs of squares are tried, including empty starting squares and moves that go
        // nowhere. The answers do not matter, only that the call copes with a move that no
        // generator produced.
        for (int from = 0; from < 64; ++from)
            for (int to = 0; to < 64; ++to) (void)b.isMoveValid(Move(from, to, NoPiece));
        (void)b.isDraw();

        // Make and take back every pseudo-legal move of the side to move.
        b.isCheck(b.sideToMove);
        // The loop above ended with Black, so isCheck has just been repeated for the side to move
        // before its moves are generated.
        MoveIterator all;
        b.generateAllMoves(all, b.sideToMove);
        for (uint64_t i = 0; i < all.size; ++i) {
            // Starting each move from a copy keeps b as the untouched original to compare with,
            // and a failed take-back cannot affect the moves after it.
            Board after = b;
            MoveBackup backup;
            after.doMove(all.at(i), backup);
            after.isCheck(after.sideToMove);
            (void)after.isDraw();
            // The board is also queried between making and unmaking, so the comparison shows as
            // well that isCheck and isDraw disturb none of the fields that restored looks at.
            after.undoMove(backup);
            EXPECT_TRUE(restored(after, b)) << all.at(i).toString();
        }
        MoveBackup null;
        // The null move is made on a copy that is then dropped, so it needs no take-back here.
        Board passed = b;
        passed.doNullMove(null);

        for (const PerftGenerator generator : {PerftGenerator::AllMoves, PerftGenerator::Evasions}) {
            Board copy = b;
            (void)corePerft(copy, c.depth, generator);
            // The leaf count is discarded because no reference exists for such positions. What can
            // be checked is that as many moves were taken back as were made.
            EXPECT_EQ(copy.moveCounter, b.moveCounter);
        }
    }
}

// A king taken on its home square ends its side's castling rights: castling never moves a piece
// that is not there.
TEST(UnreachablePositions, KingTakenAtHomeEndsTheRights) {
    Board b;
    b.setFen("4r1k1/8/8/8/8/8/8/R3K2R b KQ - 0 1");
    // The value 3 means both sides: it is the index under which CastlePath holds the king-side and
    // queen-side squares together.
    ASSERT_EQ(b.castleRights[Color::White], 3);
    MoveBackup backup;
    // Square 4 is e1 and 4 + 56 = 60 is e8, so the black rook runs down the open file and takes
    // the king. NoPiece means that the move is no promotion.
    b.doMove(Move(4 + 56, 4, NoPiece), backup);
    EXPECT_EQ(b.kingSquare[Color::White], NoSquare);
    EXPECT_EQ(b.castleRights[Color::White], 0);
    // The key kept up to date by doMove must equal one computed from scratch. It would differ if
    // the rights were cleared on the board but left in the key.
    EXPECT_EQ(b.key, b.computeKey());
    MoveIterator castling;
    b.generateCastleMoves(castling, Color::White);
    EXPECT_EQ(castling.size, 0u);
    // The lost rights and the king's square cannot be worked out from the position after the
    // capture, so they have to come back from the backup.
    b.undoMove(backup);
    EXPECT_EQ(b.castleRights[Color::White], 3);
    EXPECT_EQ(b.kingSquare[Color::White], 4);
}

// The halfmove clock and the key history survive perft's make and unmake at the top of a long game.
TEST(UnreachablePositions, PerftAtTheTopOfTheKeyHistory) {
    Board b;
    // Both numbers at the end lie beyond what the record holds. The two assertions show that
    // setFen cuts them to the maximum instead of storing them as given.
    b.setFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 1000 99999");
    ASSERT_EQ(b.moveCounter, MaxGameCounter);
    ASSERT_EQ(b.halfmoveClock, MaxHalfmoveClock);
    // The three plies are played with the counter already at its maximum, where room in the
    // history is tightest. The count is the known one for this position at depth 3, so the clock
    // does not cut the tree short.
    EXPECT_EQ(corePerft(b, 3, PerftGenerator::Evasions), 97862u);
    EXPECT_TRUE(b.isDraw());
}

} // namespace
