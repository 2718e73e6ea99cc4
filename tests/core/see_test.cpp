// Static exchange: exchanges of every kind of piece, x-rays behind the capturers, the capture of the
// king, and an exchange longer than the swap list.
#include <gtest/gtest.h>

#include <string>

#include "core/board.h"
#include "tests/core/test_support.h"

namespace {

TEST(See, Table) {
    const struct {
        const char* fen;
        const char* move;
        int value;
    } cases[] = {
        // an undefended piece is won outright
        {"4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", "d1d5", 415},
        {"4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 1", "d5e4", 100},
        // pawn takes a knight that a pawn defends
        {"4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 315},
        // queen takes a pawn that a pawn defends; with a pawn of its own behind, that pawn wins one back
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -1180},
        {"4k3/8/2p5/3p4/4P3/8/8/3QK3 w - - 0 1", "d1d5", -1080},
        // knight takes a pawn defended by a pawn
        {"4k3/8/3p4/4p3/8/5N2/8/4K3 w - - 0 1", "f3e5", -315},
        // rook against rook on the d-file, then with a second rook behind the first
        {"3rk3/8/8/3p4/3R4/8/8/4K3 w - - 0 1", "d4d5", -540},
        {"3rk3/8/8/3p4/3R4/8/8/3RK3 w - - 0 1", "d4d5", 100},
        {"3rk3/8/8/3p4/3R4/8/8/3QK3 w - - 0 1", "d4d5", 100},
        // a pawn defended by a pawn, taken by a pawn
        {"4k3/8/8/3p4/4P3/5P2/8/4K3 b - - 0 1", "d5e4", 0},
        // the defender stops when taking back loses: the queen does not take the pawn
        {"3qk3/8/8/3r4/4P3/8/8/4K3 w - - 0 1", "e4d5", 540},
        // the cheapest defender takes back first: the knight before the queen
        {"3qk3/8/5n2/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", -540},
        // a long exchange with x-rays on both sides: the knight is lost for a pawn
        {"1k1r3q/1ppn3p/p4b2/4p3/8/P2N2P1/1PP1R1BP/2K1Q3 w - - 0 1", "d3e5", -315},
        // an undefended pawn taken by a rook with a queen behind it
        {"1k1r4/1pp4p/p7/4p3/8/P5P1/1PP4P/2K1R3 w - - 0 1", "e1e5", 100},
        // bishops and queens behind pawns join the exchange
        {"4k3/8/2b5/3p4/4P3/5B2/8/4K3 w - - 0 1", "e4d5", 100},
        {"4k3/8/2q5/3p4/4P3/5Q2/8/4K3 w - - 0 1", "e4d5", 100},
        {"4k3/6b1/8/4p3/3P4/8/1B6/4K3 w - - 0 1", "d4e5", 100},
        // pins are not considered
        {"3rk3/8/8/4p3/8/3N4/3K4/8 w - - 0 1", "d3e5", 100},
        // capturing onto an empty square, en passant included
        {StartFen, "g1f3", 0},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        const Board b = fromFenWithCheck(c.fen);
        EXPECT_EQ(b.see(parseMove(b, c.move)), c.value);
    }
}

// Taking the king is worth 12800, whether or not the king is defended.
TEST(See, CaptureOfTheKing) {
    const struct {
        const char* fen;
        const char* move;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4RK2 w - - 0 1", "e1e8"},
        {"3qk3/8/8/8/8/8/8/4RK2 w - - 0 1", "e1e8"},
        {"4k3/8/8/1B6/8/8/8/5K2 w - - 0 1", "b5e8"},
        {"4kr2/8/8/1B6/8/8/8/5K2 w - - 0 1", "b5e8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        const Board b = fromFenWithCheck(c.fen);
        EXPECT_EQ(b.see(parseMove(b, c.move)), 12800);
    }
}

// Four lines through d5 packed with white queens, the other four with black queens, and knights of
// both colours on every jump to it: the exchange on d5 runs to 34 captures, more than the swap list
// has entries. It must still end, inside the list.
TEST(See, ExchangeLongerThanTheSwapList) {
    Board b;
    b.setFen("7k/8/8/3p4/8/8/8/K7 w - - 0 1");
    const int target = sq("d5");
    const int directions[8][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (int d = 0; d < 8; ++d) {
        const int colour = d < 4 ? Color::White : Color::Black;
        for (int file = 3 + directions[d][0], rank = 4 + directions[d][1];
             file >= 0 && file < 8 && rank >= 0 && rank < 8;
             file += directions[d][0], rank += directions[d][1])
            b.putPiece(PieceOf[colour][PieceType::Queen], file + 8 * rank);
    }
    Bitboard jumps = KnightAttacks[target];
    for (int n = 0; jumps; ++n)
        b.putPiece(PieceOf[n < 3 ? Color::White : Color::Black][PieceType::Knight], popLsb(jumps));
    b.key = b.computeKey();
    b.pawnKey = b.computePawnKey();
    b.recordKey();
    ASSERT_EQ(popCount(b.occupiedSquares()), 38);

    for (const int side : {Color::White, Color::Black}) {
        MoveIterator list;
        b.generateCaptures(list, side);
        ASSERT_GT(list.size, 0u);
        for (uint64_t i = 0; i < list.size; ++i) {
            const Move& m = list.at(i);
            const int value = b.see(m);
            EXPECT_GE(value, -15000) << m.toString();
            EXPECT_LE(value, 15000) << m.toString();
        }
    }
    // The knight that starts it is lost for the pawn, whatever follows.
    EXPECT_EQ(b.see(Move(sq("c3"), target, NoPiece)), 100 - 415);
}

} // namespace
