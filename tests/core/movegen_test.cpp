// Move generation: the exact order and types the generators append, promotions, en passant, the
// castling conditions, evasions, how the flavours divide all moves between them, and the move list
// (best-first selection, stepping back, capacity).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/board.h"
#include "tests/core/test_support.h"

namespace {

// Each move as its text and its type, "e7e8q:4", in list order.
std::vector<std::string> listed(const MoveIterator& list) {
    // The loop runs over slots 0 to size - 1 and ignores the cursor, so a list gives the same text
    // whether or not moves have been handed out from it.
    std::vector<std::string> out;
    for (uint64_t i = 0; i < list.size; ++i)
        out.push_back(list.at(i).toString() + ":" + std::to_string(list.at(i).type));
    return out;
}

// The generators append pseudo-legal moves, so a move that leaves the king attacked can be in the
// list; isLegal filters those out here. The type is left off, so expected values in this form are
// plain "e4d3", or "b7c8q" for a promotion.
std::vector<std::string> legalOnly(const Board& b, const MoveIterator& list) {
    std::vector<std::string> out;
    for (uint64_t i = 0; i < list.size; ++i)
        if (b.isLegal(list.at(i))) out.push_back(list.at(i).toString());
    return out;
}

// Takes its argument by value, so the caller's list keeps its order. Comparing two sorted lists
// ignores order but still counts duplicates: a move appended twice on one side makes the
// comparison fail.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// ---------------------------------------------------------------------------------------------------
// Order and types

TEST(GenerateAllMoves, StartPositionInOrder) {
    const Board b;
    MoveIterator list;
    b.generateAllMoves(list, Color::White);
    // Pushes carry type 7 and the knight moves type 0. Targets also go lowest first, and for White
    // the lower one is the nearer, so a2a3 precedes a2a4.
    const std::vector<std::string> expected = {
        "a2a3:7", "a2a4:7", "b2b3:7", "b2b4:7", "c2c3:7", "c2c4:7", "d2d3:7", "d2d4:7", "e2e3:7", "e2e4:7",
        "f2f3:7", "f2f4:7", "g2g3:7", "g2g4:7", "h2h3:7", "h2h4:7", "b1a3:0", "b1c3:0", "g1f3:0", "g1h3:0"};
    EXPECT_EQ(listed(list), expected);
    for (uint64_t i = 0; i < list.size; ++i) {
        // Generators leave the score at zero and mark an ordinary move with NoPiece. Neither field
        // shows up in the listed text of such a move, so both are checked directly.
        EXPECT_EQ(list.at(i).promotion, NoPiece);
        EXPECT_EQ(list.at(i).score, 0);
    }

    MoveIterator captures;
    b.generateCaptures(captures, Color::White);
    // Nothing can be captured from the start position, so the non-capture list has to equal the
    // full list, order included.
    EXPECT_EQ(captures.size, 0u);
    MoveIterator quiet;
    b.generateNonCaptures(quiet, Color::White);
    EXPECT_EQ(listed(quiet), expected);
}

// Lowest square first, for the pieces and for their targets: a black pawn's two-square step comes
// before its one-square step.
TEST(GenerateAllMoves, BlackStartPositionInOrder) {
    const Board b = fromFenWithCheck("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    MoveIterator list;
    b.generateAllMoves(list, Color::Black);
    const std::vector<std::string> expected = {
        "a7a5:7", "a7a6:7", "b7b5:7", "b7b6:7", "c7c5:7", "c7c6:7", "d7d5:7", "d7d6:7", "e7e5:7", "e7e6:7",
        "f7f5:7", "f7f6:7", "g7g5:7", "g7g6:7", "h7h5:7", "h7h6:7", "b8a6:0", "b8c6:0", "g8f6:0", "g8h6:0"};
    EXPECT_EQ(listed(list), expected);
}

// Pawn captures, pawn pushes, knights, bishops, rooks, queens, the king, castling.
TEST(GenerateAllMoves, OrderOfPieceKinds) {
    const Board b = fromFenWithCheck("4k3/8/8/3p4/4P3/8/8/R3K1NQ w Q - 0 1");
    MoveIterator list;
    b.generateAllMoves(list, Color::White);
    // One move or more from each kind that can move here, so swapping two generator calls breaks
    // the match. Within a piece the targets rise square by square: the rook goes b1, c1, d1 and
    // only then a2. The queen's diagonal ends at f3 because its own pawn stands on e4. The
    // castling move e1c1 comes after the ordinary king moves and has type 9.
    const std::vector<std::string> expected = {
        "e4d5:0", "e4e5:7", "g1e2:0", "g1f3:0", "g1h3:0", "a1b1:0", "a1c1:0", "a1d1:0", "a1a2:0", "a1a3:0",
        "a1a4:0", "a1a5:0", "a1a6:0", "a1a7:0", "a1a8:0", "h1g2:0", "h1h2:0", "h1f3:0", "h1h3:0", "h1h4:0",
        "h1h5:0", "h1h6:0", "h1h7:0", "h1h8:0", "e1d1:0", "e1f1:0", "e1d2:0", "e1e2:0", "e1f2:0", "e1c1:9"};
    EXPECT_EQ(listed(list), expected);
}

// Each promotion square yields four moves in the order queen, knight, rook, bishop, with type 3
// when capturing and type 4 when pushing. With two capture squares, as for the pawn on c7, all
// four moves to b8 come before the four to d8. In the third position the knight on b8 blocks the
// push, so only the captures remain.
TEST(GeneratePromotions, QueenKnightRookBishop) {
    const struct {
        const char* fen;
        std::vector<std::string> captures;
        std::vector<std::string> nonCaptures; // also the quiet promotions, in this position
    } cases[] = {
        {"r3k3/1P6/8/8/8/8/8/7K w - - 0 1",
         {"b7a8q:3", "b7a8n:3", "b7a8r:3", "b7a8b:3"},
         {"b7b8q:4", "b7b8n:4", "b7b8r:4", "b7b8b:4"}},
        {"4k3/8/8/8/8/8/1p6/R6K b - - 0 1",
         {"b2a1q:3", "b2a1n:3", "b2a1r:3", "b2a1b:3"},
         {"b2b1q:4", "b2b1n:4", "b2b1r:4", "b2b1b:4"}},
        {"rn2k3/1P6/8/8/8/8/8/7K w - - 0 1", {"b7a8q:3", "b7a8n:3", "b7a8r:3", "b7a8b:3"}, {}},
        {"1r1r4/2P5/8/8/8/8/8/k6K w - - 0 1",
         {"c7b8q:3", "c7b8n:3", "c7b8r:3", "c7b8b:3", "c7d8q:3", "c7d8n:3", "c7d8r:3", "c7d8b:3"},
         {"c7c8q:4", "c7c8n:4", "c7c8r:4", "c7c8b:4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Board b = fromFenWithCheck(c.fen);
        const int side = b.sideToMove;
        MoveIterator captures, nonCaptures, quiet;
        b.generateCaptures(captures, side);
        b.generateNonCaptures(nonCaptures, side);
        // Unlike the two lists above, this one holds promotions only, so it can be compared whole,
        // without trimming.
        b.generateQuietPromotions(quiet, side, b.emptySquares());
        std::vector<std::string> pawnCaptures = listed(captures), pawnPushes = listed(nonCaptures);
        // Pawn moves come first in both lists, so cutting each to the expected length drops the
        // king and other piece moves behind them. Taking the minimum keeps a list that is too
        // short from being padded with empty strings.
        pawnCaptures.resize(std::min(pawnCaptures.size(), c.captures.size()));
        pawnPushes.resize(std::min(pawnPushes.size(), c.nonCaptures.size()));
        EXPECT_EQ(pawnCaptures, c.captures);
        EXPECT_EQ(pawnPushes, c.nonCaptures);
        EXPECT_EQ(listed(quiet), c.nonCaptures);
        // The text shows the promotion letter in lower case for both sides, "b7b8q" and "b2b1q"
        // alike, so the colour of the new piece has to be checked on the move itself.
        for (uint64_t i = 0; i < quiet.size; ++i)
            EXPECT_EQ(ColorOf[quiet.at(i).promotion], side) << quiet.at(i).toString();
        // The second bound stops at the promotions. Captures behind them would have no promotion
        // piece whose colour could be compared.
        for (uint64_t i = 0; i < captures.size && i < c.captures.size(); ++i)
            EXPECT_EQ(ColorOf[captures.at(i).promotion], side) << captures.at(i).toString();
    }
}

TEST(GeneratePromotions, QuietPromotionsStayWithinTheTargets) {
    const Board b = fromFenWithCheck("4k3/PP6/8/8/8/8/8/4K3 w - - 0 1");
    MoveIterator onlyB8;
    // The mask is the set of squares a push may land on. The pawn on a7 could promote on a8 too,
    // but a8 is outside the mask, so only the four b8 moves appear.
    b.generateQuietPromotions(onlyB8, Color::White, SquareMask[sq("b8")]);
    EXPECT_EQ(listed(onlyB8), (std::vector<std::string>{"b7b8q:4", "b7b8n:4", "b7b8r:4", "b7b8b:4"}));
    MoveIterator none;
    b.generateQuietPromotions(none, Color::White, 0);
    EXPECT_EQ(none.size, 0u);
    // Only pawns about to promote: a pawn further back appends nothing.
    MoveIterator back;
    // Every square is allowed as a target here, so the mask cannot be what keeps the list empty.
    // The step a6a7 is possible but does not promote.
    fromFenWithCheck("4k3/8/P7/8/8/8/8/4K3 w - - 0 1")
        .generateQuietPromotions(back, Color::White, ~Bitboard(0));
    EXPECT_EQ(back.size, 0u);
}

// Pawns go lowest square first whether or not they promote: for black the promoting pawns come first.
TEST(GeneratePawnMoves, PawnsInSquareOrderWithPromotions) {
    // Each position mixes promoting and ordinary pawns to show that there is no separate pass for
    // promotions. In the first, White's a2 is a lower square than b7, so the ordinary moves lead;
    // in the second, Black's b2 is lower than g7, so the promotions lead.
    const struct {
        const char* fen;
        std::vector<std::string> captures;
        std::vector<std::string> pushes;
    } cases[] = {
        {"r3k3/1P6/8/8/8/1p6/P7/4K3 w - - 0 1",
         {"a2b3:0", "b7a8q:3", "b7a8n:3", "b7a8r:3", "b7a8b:3"},
         {"a2a3:7", "a2a4:7", "b7b8q:4", "b7b8n:4", "b7b8r:4", "b7b8b:4"}},
        {"4k3/6p1/5P2/8/8/8/1p6/R3K3 b - - 0 1",
         {"b2a1q:3", "b2a1n:3", "b2a1r:3", "b2a1b:3", "g7f6:0"},
         {"b2b1q:4", "b2b1n:4", "b2b1r:4", "b2b1b:4", "g7g5:7", "g7g6:7"}},
        {"4k3/1p4p1/8/4p3/8/8/1p6/4K3 b - - 0 1",
         {},
         {"b2b1q:4", "b2b1n:4", "b2b1r:4", "b2b1b:4", "e5e4:7", "b7b5:7", "b7b6:7", "g7g5:7", "g7g6:7"}},
        {"4k3/PP6/8/8/4P3/8/6P1/4K3 w - - 0 1",
         {},
         {"g2g3:7", "g2g4:7", "e4e5:7", "a7a8q:4", "a7a8n:4", "a7a8r:4", "a7a8b:4", "b7b8q:4", "b7b8n:4",
          "b7b8r:4", "b7b8b:4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Board b = fromFenWithCheck(c.fen);
        const int side = b.sideToMove;
        MoveIterator captures, pushes, all;
        // The third argument limits where the pawns may land: enemy pieces for captures, empty
        // squares for pushes. side ^ 1 turns one colour into the other.
        b.generatePawnCaptures(captures, side, b.colorBB[side ^ 1]);
        b.generatePawnPushes(pushes, side, b.emptySquares());
        EXPECT_EQ(listed(captures), c.captures);
        EXPECT_EQ(listed(pushes), c.pushes);
        // The all-moves list starts with exactly these, captures first.
        b.generateAllMoves(all, side);
        std::vector<std::string> expected = c.captures;
        expected.insert(expected.end(), c.pushes.begin(), c.pushes.end());
        // The king and other pieces follow the pawn moves in the full list, so only its head is
        // compared. The size assertion comes first because resize would otherwise pad a short list
        // with empty strings.
        std::vector<std::string> head = listed(all);
        ASSERT_GE(head.size(), expected.size());
        head.resize(expected.size());
        EXPECT_EQ(head, expected);
    }
}

// The long step needs both squares in front of the pawn empty and the pawn on its starting rank. A
// piece on e3 stops e2e3 and e2e4 alike, a piece on e4 stops only e2e4, and a pawn already on e3
// has just e3e4. The black positions mirror this from e7.
TEST(GeneratePawnPushes, TheTwoSquareStep) {
    const struct {
        const char* fen;
        std::vector<std::string> pushes;
    } cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", {"e2e3:7", "e2e4:7"}},
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", {}},
        {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", {"e2e3:7"}},
        {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", {"e3e4:7"}},
        {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", {"e7e5:7", "e7e6:7"}},
        {"4k3/4p3/4N3/8/8/8/8/4K3 b - - 0 1", {}},
        {"4k3/4p3/8/4N3/8/8/8/4K3 b - - 0 1", {"e7e6:7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Board b = fromFenWithCheck(c.fen);
        MoveIterator list;
        b.generatePawnPushes(list, b.sideToMove, b.emptySquares());
        EXPECT_EQ(listed(list), c.pushes);
    }
}

// ---------------------------------------------------------------------------------------------------
// En passant

TEST(GenerateEnPassant, CapturesOntoTheSquareBehindThePawn) {
    // An en passant capture carries type 0, like any other ordinary capture. In the second
    // position pawns on c5 and e5 can both take on d6, and the lower square goes first. The last
    // position has the same pieces but no en passant square in the FEN, so nothing is generated.
    const struct {
        const char* fen;
        std::vector<std::string> captures;
    } cases[] = {
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", {"e5d6:0"}},
        {"4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1", {"c5d6:0", "e5d6:0"}},
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", {"d4e3:0"}},
        {"4k3/8/8/8/Pp6/8/8/4K3 b - a3 0 1", {"b4a3:0"}},
        {"4k3/8/8/2PpP3/8/8/8/4K3 w - - 0 1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Board b = fromFenWithCheck(c.fen);
        MoveIterator captures;
        b.generateCaptures(captures, b.sideToMove);
        EXPECT_EQ(listed(captures), c.captures);
        // The target is added whatever targets the caller passes.
        MoveIterator pawnsOnly;
        // With an empty target mask no ordinary capture can be appended, so whatever is in this
        // list came from the board's en passant square alone.
        b.generatePawnCaptures(pawnsOnly, b.sideToMove, 0);
        EXPECT_EQ(listed(pawnsOnly), c.captures);
    }
}

// ---------------------------------------------------------------------------------------------------
// Castling

TEST(GenerateCastleMoves, Conditions) {
    // The kingside move is listed before the queenside one. The king's own square, the square it
    // crosses and the one it lands on must not be attacked. The rook's path only has to be empty,
    // so an attack on b1 does no harm, while a piece of either colour on b1 prevents e1c1. Each
    // side also needs its own right from the FEN.
    const struct {
        const char* fen;
        std::vector<std::string> castling;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1:9", "e1c1:9"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {"e8g8:9", "e8c8:9"}},
        {"r3k2r/4r3/8/8/8/8/8/R3K2R w KQkq - 0 1", {}},                   // in check
        {"r3k2r/8/8/8/8/6n1/8/R3K2R w KQkq - 0 1", {"e1c1:9"}},           // f1 attacked
        {"r3k2r/8/8/8/8/7n/8/R3K2R w KQkq - 0 1", {"e1c1:9"}},            // g1 attacked
        {"r3k2r/8/8/8/8/8/1n6/R3K2R w KQkq - 0 1", {"e1g1:9"}},           // d1 attacked
        {"r3k2r/8/8/8/8/8/n7/R3K2R w KQkq - 0 1", {"e1g1:9"}},            // c1 attacked
        {"r3k2r/8/8/8/8/n7/8/R3K2R w KQkq - 0 1", {"e1g1:9", "e1c1:9"}},  // only b1 attacked
        {"r3k2r/8/8/8/4b3/8/8/R3K2R w KQkq - 0 1", {"e1g1:9", "e1c1:9"}}, // the rooks and b1 attacked
        {"r3k2r/8/8/8/8/8/8/R3KB1R w KQkq - 0 1", {"e1c1:9"}},
        {"r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", {"e1c1:9"}},
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", {"e1g1:9"}},
        {"r3k2r/8/8/8/8/8/8/Rn2K2R w KQkq - 0 1", {"e1g1:9"}},
        {"r3k2r/8/8/8/8/8/8/R1B1K2R w KQkq - 0 1", {"e1g1:9"}},
        {"r3k2r/8/8/8/8/8/8/R2QK2R w KQkq - 0 1", {"e1g1:9"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", {"e1c1:9"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", {"e1g1:9"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", {}},
        {"r3k2r/8/6N1/8/8/8/8/R3K2R b KQkq - 0 1", {"e8c8:9"}},          // f8 attacked
        {"r3k2r/8/N7/8/8/8/8/R3K2R b KQkq - 0 1", {"e8g8:9", "e8c8:9"}}, // only b8 attacked
        {"r3k2r/8/3N4/8/8/8/8/R3K2R b KQkq - 0 1", {}},                  // in check
        {"rn2k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {"e8g8:9"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQk - 0 1", {"e8g8:9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Board b = fromFenWithCheck(c.fen);
        const int side = b.sideToMove;
        MoveIterator castling;
        b.generateCastleMoves(castling, side);
        EXPECT_EQ(listed(castling), c.castling);

        // The all-moves and non-capture lists end with the same castling moves.
        for (const bool all : {true, false}) {
            // A fresh list for each flavour, since generators append and the second pass would
            // otherwise find the moves of the first.
            MoveIterator list;
            if (all) {
                b.generateAllMoves(list, side);
            } else {
                b.generateNonCaptures(list, side);
            }
            std::vector<std::string> tail = listed(list);
            const size_t n = c.castling.size();
            // Guards the next line: with fewer than n entries, tail.end() - n would point before
            // the start of the vector.
            ASSERT_GE(tail.size(), n);
            EXPECT_EQ(std::vector<std::string>(tail.end() - n, tail.end()), c.castling);
            // Everything ahead of the tail must be of another type, so castling is appended once
            // and only at the end. Writing i + n < size avoids an unsigned subtraction.
            for (size_t i = 0; i + n < tail.size(); ++i) EXPECT_NE(list.at(i).type, MoveType::Castling);
        }
        // The validity check has to agree with the generator on castling moves too.
        for (uint64_t i = 0; i < castling.size; ++i) EXPECT_TRUE(b.isMoveValid(castling.at(i)));
    }
}

// A side that has castled does not castle again, whatever rights it holds.
TEST(GenerateCastleMoves, NotAfterCastling) {
    Board b = fromFenWithCheck("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // The rights and the empty paths stay as they were, which would otherwise give both castling
    // moves, so the flag alone has to suppress them.
    b.castled[Color::White] = true;
    MoveIterator list;
    b.generateCastleMoves(list, Color::White);
    EXPECT_EQ(list.size, 0u);

    Board played = fromFenWithCheck("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // Here the flags are set by playing the moves: White castles kingside, Black queenside, and
    // then the kings and a rook move on.
    played.playMoves("e1g1 e8c8 g1h1 c8b8 f1e1");
    EXPECT_TRUE(played.castled[Color::White]);
    EXPECT_TRUE(played.castled[Color::Black]);
    MoveIterator none;
    // Both colours append to the same list, so one size check covers the two. The side is a
    // parameter and need not be the side to move.
    played.generateCastleMoves(none, Color::Black);
    played.generateCastleMoves(none, Color::White);
    EXPECT_EQ(none.size, 0u);
}

// ---------------------------------------------------------------------------------------------------
// Evasions

TEST(GenerateEvasions, KnightCheck) {
    // The en-passant capture is appended though it leaves the knight's check standing.
    const Board b = fromFenWithCheck("4k3/8/8/3pP3/8/3n4/2P5/4KB2 w - d6 0 1");
    // The evasion generator is meant for a side in check, so the test stops here if the position
    // does not give one.
    ASSERT_TRUE(b.inCheck);
    MoveIterator list;
    b.generateEvasions(list, Color::White);
    // A knight's check cannot be blocked, so pieces other than the king are aimed at d3 only: c2d3
    // and f1d3. The king's squares are not tested for attacks at this stage, which is why e1f2 is
    // in the list.
    EXPECT_EQ(listed(list), (std::vector<std::string>{"c2d3:0", "e5d6:0", "f1d3:0", "e1d1:0", "e1d2:0",
                                                      "e1e2:0", "e1f2:0"}));
    // Two moves drop out: e5d6 leaves the knight on d3, and f2 is a square that knight attacks.
    EXPECT_EQ(legalOnly(b, list), (std::vector<std::string>{"c2d3", "f1d3", "e1d1", "e1d2", "e1e2"}));
}

TEST(GenerateEvasions, RookCheckOnTheKingsFile) {
    // Interposing on the file is allowed; moves onto the file behind the king are appended and then
    // rejected by the legality test.
    const Board b = fromFenWithCheck("4r1k1/8/3R4/8/4K3/8/3B4/8 w - - 0 1");
    ASSERT_TRUE(b.inCheck);
    MoveIterator list;
    b.generateEvasions(list, Color::White);
    // Between the rook on e8 and the king on e4 lie e5, e6 and e7, and d6e6 is the one real
    // interposition. The bishop's d2e1 and d2e3 land on the same file but on the far side of the
    // king, so they block nothing.
    EXPECT_EQ(listed(list),
              (std::vector<std::string>{"d2e1:0", "d2e3:0", "d6e6:0", "e4d3:0", "e4e3:0", "e4f3:0", "e4d4:0",
                                        "e4f4:0", "e4d5:0", "e4e5:0", "e4f5:0"}));
    // Besides the two bishop moves, e4e3 and e4e5 fail because the king stays on the rook's file.
    // Stepping back to e3 does not help, as the rook's line runs on through the vacated e4.
    EXPECT_EQ(legalOnly(b, list),
              (std::vector<std::string>{"d6e6", "e4d3", "e4f3", "e4d4", "e4f4", "e4d5", "e4f5"}));
}

// Evasions may contain illegal moves, but must not miss a legal one. After the legality filter
// they have to match the filtered list of all moves, and the named moves make sure the special
// cases really occur in these positions.
TEST(GenerateEvasions, PawnPushesAndCapturesOfTheChecker) {
    const struct {
        const char* fen;
        std::vector<std::string> mustHave; // legal evasions that must be appended
    } cases[] = {
        {"4k3/8/8/b7/8/8/1P6/4K3 w - - 0 1", {"b2b4"}},          // a two-square step interposes
        {"4k3/8/8/b7/8/8/2P5/4K3 w - - 0 1", {"c2c3"}},          // a one-square step interposes
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", {"e4d3", "c5d4"}}, // en passant takes the checker
        {"4k3/8/8/8/8/8/5p2/4K3 w - - 0 1", {"e1f2", "e1d1"}},   // pawn check: take it or step aside
        {"2r1k3/1P6/8/8/8/8/8/2K5 w - - 0 1", {"b7c8q", "b7c8n", "c1d2"}}, // a capture that promotes
        {"4k3/8/8/8/1b6/8/8/R3K2r w Q - 0 1", {"e1e2", "e1f2"}},           // double check: the king only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Board b = fromFenWithCheck(c.fen);
        ASSERT_TRUE(b.inCheck);
        MoveIterator evasions, all;
        b.generateEvasions(evasions, b.sideToMove);
        b.generateAllMoves(all, b.sideToMove);
        const std::vector<std::string> legal = legalOnly(b, evasions);
        // Sorted because only the set of moves matters here, not the order in which the two
        // generators append them.
        EXPECT_EQ(sorted(legal), sorted(legalOnly(b, all)));
        for (const std::string& m : c.mustHave)
            EXPECT_NE(std::find(legal.begin(), legal.end(), m), legal.end()) << m;
    }
}

// ---------------------------------------------------------------------------------------------------
// How the flavours divide the moves

TEST(GenerateFlavours, CapturesAndNonCapturesMakeUpAllMoves) {
    // The positions cover castling rights for both colours, promotions by push and by capture, an
    // en passant square and a king in check. Being in check changes nothing here, since these
    // generators do not filter for legality.
    const char* const fens[] = {
        StartFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "rnbqkbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 3",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        const Board b = fromFenWithCheck(fen);
        const int side = b.sideToMove;
        MoveIterator all, captures, nonCaptures, quietPromotions;
        b.generateAllMoves(all, side);
        b.generateCaptures(captures, side);
        b.generateNonCaptures(nonCaptures, side);
        b.generateQuietPromotions(quietPromotions, side, b.emptySquares());
        // Captures and non-captures joined must give each move exactly once. A move in both lists,
        // or in neither, makes the sorted comparison fail.
        std::vector<std::string> both = listed(captures);
        const std::vector<std::string> quiet = listed(nonCaptures);
        both.insert(both.end(), quiet.begin(), quiet.end());
        EXPECT_EQ(sorted(both), sorted(listed(all)));
        // This includes the en passant capture in the last position, d5e6, whose target square is
        // empty: isCapture must still count it, or it would disagree with the generator.
        for (uint64_t i = 0; i < captures.size; ++i)
            EXPECT_TRUE(b.isCapture(captures.at(i))) << captures.at(i).toString();
        for (uint64_t i = 0; i < nonCaptures.size; ++i)
            EXPECT_FALSE(b.isCapture(nonCaptures.at(i))) << nonCaptures.at(i).toString();

        // The character at index 4 is the colon in "e2e4:7" but the promotion letter in "b7b8q:4",
        // so this picks out the promotions. They are compared unsorted, so the separate generator
        // must also keep the same order.
        std::vector<std::string> promotionPushes;
        for (const std::string& m : quiet)
            if (m.size() > 4 && m[4] != ':') promotionPushes.push_back(m);
        EXPECT_EQ(listed(quietPromotions), promotionPushes);
    }
}

// A generator appends behind whatever the list already holds.
TEST(GenerateFlavours, AppendBehindTheMovesAlreadyListed) {
    const Board b;
    MoveIterator list;
    // Adds nothing in the start position. The two calls after it add 20 moves each, which gives
    // 40, with entry i and entry i + 20 being the same move.
    b.generateCaptures(list, Color::White);
    b.generateNonCaptures(list, Color::White);
    b.generateNonCaptures(list, Color::White);
    ASSERT_EQ(list.size, 40u);
    for (uint64_t i = 0; i < 20; ++i) EXPECT_EQ(list.at(i), list.at(i + 20));
}

// White has only a rook, so its king bitboard is empty. The king generator must return without
// taking a square from that empty set, even with every square allowed as a target, and the evasion
// generator must append nothing.
TEST(GenerateFlavours, NoKingMovesWithoutAKing) {
    const Board b = fromFenWithCheck("4k3/8/8/8/8/8/8/R7 w - - 0 1");
    MoveIterator king;
    b.generateKingMoves(king, Color::White, ~Bitboard(0));
    EXPECT_EQ(king.size, 0u);
    MoveIterator evasions;
    b.generateEvasions(evasions, Color::White);
    EXPECT_EQ(evasions.size, 0u);
    MoveIterator all;
    b.generateAllMoves(all, Color::White);
    // The rook on a1 has seven squares along the rank and seven along the file, and nothing else
    // is added.
    EXPECT_EQ(all.size, 14u);
}

// ---------------------------------------------------------------------------------------------------
// The move list

MoveIterator withScores(const std::vector<int>& scores) {
    // Each move's from-square is its original index, so a test can tell which entry it was handed
    // after entries have changed places. The score is set after add because the slot has to be
    // filled first.
    MoveIterator list;
    for (size_t i = 0; i < scores.size(); ++i) {
        list.add(static_cast<int>(i), static_cast<int>(i) + 8);
        list.at(i).score = scores[i];
    }
    return list;
}

TEST(MoveList, SelectBestHandsOutTheHighestFirstAndTheNearestAmongEquals) {
    // Entry 1 is the first of the two nines and trades places with entry 0, leaving the order 1,
    // 0, 2. Entry 2 then trades with entry 0, and the five comes out last.
    MoveIterator list = withScores({5, 9, 9});
    ASSERT_TRUE(list.hasNext());
    EXPECT_EQ(list.selectBest().from, 1);
    EXPECT_EQ(list.selectBest().from, 2);
    EXPECT_EQ(list.selectBest().from, 0);
    EXPECT_FALSE(list.hasNext());

    // Scores are signed; the exchanged entry takes the best one's old place.
    MoveIterator negative = withScores({-5, -1, -3, -1});
    EXPECT_EQ(negative.selectBest().from, 1);
    // The best move has gone to slot 0, so the entry that stood there is now in slot 1. Unselected
    // moves therefore do not keep their generation order.
    EXPECT_EQ(negative.at(1).from, 0);
    EXPECT_EQ(negative.selectBest().from, 3);
    EXPECT_EQ(negative.selectBest().from, 2);
    EXPECT_EQ(negative.selectBest().from, 0);

    MoveIterator one = withScores({7});
    EXPECT_EQ(one.selectBest().from, 0);
    EXPECT_FALSE(one.hasNext());
}

TEST(MoveList, PreviousPutsTheLastMoveBackAmongTheRemainingOnes) {
    // After the first selection the slots hold moves 1, 0, 2. previous() only moves the cursor
    // back by one; it does not undo the exchange, so move 1 stays in slot 0.
    MoveIterator list = withScores({5, 9, 7});
    Move& best = list.selectBest();
    EXPECT_EQ(best.from, 1);
    Move& back = list.previous();
    EXPECT_EQ(back.from, 1);
    EXPECT_EQ(list.next().from, 1); // handed out again at once
    list.previous();
    // The reference points into the list, so this changes the stored score. The slots now score 0,
    // 5 and 7. The next selection puts move 2 into slot 0, after which this reference no longer
    // names move 1.
    back.score = 0; // rescored: now it competes with 5 and 7 and loses
    EXPECT_EQ(list.selectBest().from, 2);
    EXPECT_EQ(list.selectBest().from, 0);
    EXPECT_EQ(list.selectBest().from, 1);
    EXPECT_FALSE(list.hasNext());
}

// next() ignores the scores, so the 3 in the middle is not moved forward.
TEST(MoveList, NextHandsOutInListOrder) {
    MoveIterator list = withScores({1, 3, 2});
    std::vector<int> order;
    while (list.hasNext()) order.push_back(list.next().from);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list.mark, 0u);
    // Running out of moves does not make the list done. Only the stage decides that, so a caller
    // can still append the moves of a later stage.
    EXPECT_FALSE(list.isDone());
    list.stage = MoveStage::Done;
    EXPECT_TRUE(list.isDone());
}

// Moves beyond the capacity are dropped; nothing is written past the list.
TEST(MoveList, Capacity) {
    MoveIterator list;
    // Values other than the defaults, so that an add beyond the last slot which overwrote these
    // fields would be noticed below.
    list.cursor = 3;
    list.mark = 5;
    list.stage = MoveStage::Quiets;
    // Fifty adds more than fit. The remainder by 64 keeps the squares on the board while still
    // varying from one move to the next.
    for (int i = 0; i < MaxMoves + 50; ++i) list.add(i % 64, (i + 1) % 64, NoPiece, MoveType::Quiet);
    EXPECT_EQ(list.size, static_cast<uint64_t>(MaxMoves));
    EXPECT_EQ(list.cursor, 3u);
    EXPECT_EQ(list.mark, 5u);
    EXPECT_EQ(list.stage, MoveStage::Quiets);
    // The last slot must keep the move that first filled it. The dropped moves come 1 to 50 steps
    // later, too few for their from-square to wrap round to the same value, so an overwrite would
    // show.
    EXPECT_EQ(list.at(MaxMoves - 1).from, (MaxMoves - 1) % 64);
}

// A position with more pseudo-legal moves than the list holds: the list keeps the first moves in
// generation order and drops the rest.
TEST(MoveList, PositionWithMoreMovesThanTheListHolds) {
    const Board b = fromFenWithCheck("BRQQQQQk/Q6Q/Q6Q/Q3Q2B/Q6Q/Q6Q/Q6Q/KQQQQQQB w - - 0 1");
    const int side = Color::White;
    // Black has only its king, so targets is almost the same as empty, and the non-captures alone
    // are enough to overfill a list.
    const Bitboard empty = b.emptySquares(), enemies = b.colorBB[side ^ 1], targets = empty | enemies;
    // The moves kind by kind, each kind in a list of its own, in the order of the all-moves generator.
    std::vector<std::string> expected;
    // The order of the cases has to follow the all-moves generator, because the truncated result
    // depends on which kinds come first. Castling is left out since the FEN grants no rights, and
    // the pawn and knight lists are empty in this position.
    for (int kind = 0; kind < 7; ++kind) {
        MoveIterator part;
        switch (kind) {
        case 0:
            b.generatePawnCaptures(part, side, enemies);
            break;
        case 1:
            b.generatePawnPushes(part, side, empty);
            break;
        case 2:
            b.generateKnightMoves(part, side, targets);
            break;
        case 3:
            b.generateBishopMoves(part, side, targets);
            break;
        case 4:
            b.generateRookMoves(part, side, targets);
            break;
        case 5:
            b.generateQueenMoves(part, side, targets);
            break;
        default:
            b.generateKingMoves(part, side, targets);
            break;
        }
        // A part that filled its list might already have lost moves, and the expected sequence
        // would then be wrong, so the bound is strict.
        ASSERT_LT(part.size, static_cast<uint64_t>(MaxMoves));
        const std::vector<std::string> moves = listed(part);
        expected.insert(expected.end(), moves.begin(), moves.end());
    }
    // Without more moves than slots the test would not reach the overflow at all.
    ASSERT_GT(expected.size(), static_cast<size_t>(MaxMoves));
    expected.resize(MaxMoves);

    MoveIterator all;
    b.generateAllMoves(all, side);
    EXPECT_EQ(listed(all), expected);
    MoveIterator quiet;
    b.generateNonCaptures(quiet, side);
    EXPECT_EQ(quiet.size, static_cast<uint64_t>(MaxMoves));
}

} // namespace
