// The attack and legality tests of a position: attacked squares, check, legality of generated moves,
// validity of moves from elsewhere, and captures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/board.h"
#include "tests/core/test_support.h"

namespace {

// The generated move with these squares and promotion, as the generators type it.
Move generated(const Board& b, const std::string& text) {
    // The text carries only squares and a promotion, so the parsed move serves as a search key.
    // What the tests need is the generator's own copy, whose type field was filled in when it was
    // generated.
    const Move wanted = parseMove(b, text);
    MoveIterator list;
    b.generateAllMoves(list, b.sideToMove);
    // A pawn reaching the last rank yields several moves with the same two squares, so the
    // promotion is compared as well as the move itself. Without that, a7a8n could return the entry
    // of another promotion piece.
    for (uint64_t i = 0; i < list.size; ++i)
        if (list.at(i) == wanted && list.at(i).promotion == wanted.promotion) return list.at(i);
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the run goes on. The caller then receives the parsed move and finishes its row,
    // which is already marked as failed.
    ADD_FAILURE() << text << " is not generated";
    return wanted;
}

// ---------------------------------------------------------------------------------------------------
// Attacks and check

TEST(IsAttacked, EachKindOfAttacker) {
    // The colour names the defender, so a white pawn on e4 is probed with Color::Black: d5 and f5
    // are attacked, although f5 is empty. Most boards here have no kings, so isAttacked may not
    // depend on one. The rook on a4 with a white king on e4 leaves f4 unattacked, since the king
    // blocks the line; a king stepping back along such a line therefore has to be judged with its
    // old square empty, which the IsLegal rows check with e1f1.
    const struct {
        const char* fen;
        int colour; // whose square is attacked (the attackers are the other colour)
        const char* square;
        bool attacked;
    } cases[] = {
        // pawns attack forward only, diagonally
        {"8/8/8/3p4/4P3/8/8/8 w - - 0 1", Color::Black, "d5", true},
        {"8/8/8/3p4/4P3/8/8/8 w - - 0 1", Color::Black, "f5", true},
        {"8/8/8/3p4/4P3/8/8/8 w - - 0 1", Color::Black, "e5", false},
        {"8/8/8/3p4/4P3/8/8/8 w - - 0 1", Color::Black, "d3", false},
        {"8/8/8/3p4/4P3/8/8/8 w - - 0 1", Color::White, "e4", true},
        {"8/8/8/3p4/4P3/8/8/8 w - - 0 1", Color::White, "c4", true},
        {"8/8/8/3p4/4P3/8/8/8 w - - 0 1", Color::White, "d4", false},
        {"8/8/8/3p4/4P3/8/8/8 w - - 0 1", Color::White, "e6", false},
        {"8/8/8/8/8/8/P7/8 w - - 0 1", Color::Black, "b3", true},
        {"8/8/8/8/8/8/P7/8 w - - 0 1", Color::Black, "h1", false}, // no wrap to the h-file
        {"8/8/8/8/8/8/7P/8 w - - 0 1", Color::Black, "a4", false},
        // knights
        {"8/8/8/8/8/2N5/8/8 w - - 0 1", Color::Black, "b1", true},
        {"8/8/8/8/8/2N5/8/8 w - - 0 1", Color::Black, "a4", true},
        {"8/8/8/8/8/2N5/8/8 w - - 0 1", Color::Black, "e4", true},
        {"8/8/8/8/8/2N5/8/8 w - - 0 1", Color::Black, "d5", true},
        {"8/8/8/8/8/2N5/8/8 w - - 0 1", Color::Black, "c4", false},
        {"8/8/8/8/8/2N5/8/8 w - - 0 1", Color::White, "e4",
         false}, // a piece does not attack for its own side
        {"8/8/8/8/8/8/8/7n w - - 0 1", Color::White, "g3", true},
        {"8/8/8/8/8/8/8/7n w - - 0 1", Color::White, "a2", false},
        // sliders stop at the first piece, of either colour
        {"8/8/8/4p3/8/8/1B6/8 w - - 0 1", Color::Black, "e5", true},
        {"8/8/8/4p3/8/8/1B6/8 w - - 0 1", Color::Black, "f6", false},
        {"8/8/8/4p3/8/8/1B6/8 w - - 0 1", Color::Black, "a1", true},
        {"8/8/8/4p3/8/8/1B6/8 w - - 0 1", Color::Black, "b3", false},
        {"8/8/8/8/R2P2p1/8/8/8 w - - 0 1", Color::Black, "c4", true},
        {"8/8/8/8/R2P2p1/8/8/8 w - - 0 1", Color::Black, "e4", false},
        {"8/8/8/8/R2P2p1/8/8/8 w - - 0 1", Color::Black, "a8", true},
        {"8/8/8/8/R2P2p1/8/8/8 w - - 0 1", Color::Black, "b5", false},
        {"7k/8/8/8/8/8/8/Q7 w - - 0 1", Color::Black, "h8", true},
        {"7k/8/8/8/8/8/8/Q6k w - - 0 1", Color::Black, "h1", true},
        {"7k/8/8/8/8/8/8/Q7 w - - 0 1", Color::Black, "b3", false},
        {"8/8/8/8/8/8/8/r2P3K w - - 0 1", Color::White, "h1", false},
        {"8/8/8/8/8/8/8/r2p3K w - - 0 1", Color::White, "h1", false},
        {"8/8/8/8/r3K3/8/8/8 w - - 0 1", Color::White, "f4", false}, // the king itself blocks
        {"8/8/8/8/r3K3/8/8/8 w - - 0 1", Color::White, "d4", true},
        // kings
        {"8/8/8/8/4k3/8/8/8 w - - 0 1", Color::White, "d3", true},
        {"8/8/8/8/4k3/8/8/8 w - - 0 1", Color::White, "f5", true},
        {"8/8/8/8/4k3/8/8/8 w - - 0 1", Color::White, "e6", false},
        {"8/8/8/8/4k3/8/8/8 w - - 0 1", Color::White, "c4", false},
        {"k7/8/8/8/8/8/8/8 w - - 0 1", Color::White, "h8", false},
    };
    for (const auto& c : cases) {
        // The cases share one assertion, so the trace is what names the position and square when a
        // row fails. The expectation is not fatal, and the remaining rows still run.
        SCOPED_TRACE(std::string(c.fen) + " " + c.square);
        const Board b = fromFenWithCheck(c.fen);
        EXPECT_EQ(b.isAttacked(c.colour, sq(c.square)), c.attacked);
    }
}

// Between them the two armies reach every square of this board: Black's queens cover ranks 4 to 8
// and White's ranks 1 to 5. If NoSquare were wrapped or masked onto a real square, at least one of
// the two queries would come back true.
TEST(IsAttacked, NoSquareIsNeverAttacked) {
    const Board b =
        fromFenWithCheck("qqqqqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ w - - 0 1");
    EXPECT_FALSE(b.isAttacked(Color::White, NoSquare));
    EXPECT_FALSE(b.isAttacked(Color::Black, NoSquare));
}

// isCheck returns its answer and also overwrites inCheck with it, for the colour asked and not for
// the side to move. Code that asks about the other colour therefore changes the flag that later
// readers see.
TEST(IsCheck, StoresTheAnswerForWhicheverColourIsAsked) {
    Board b = fromFenWithCheck("4k3/8/8/8/8/8/8/4K2r w - - 0 1");
    // The flag is set to the opposite of the expected answer, so that the true found afterwards
    // can only have been written by isCheck.
    b.inCheck = false;
    EXPECT_TRUE(b.isCheck(Color::White));
    EXPECT_TRUE(b.inCheck);
    // The rook on h1 belongs to Black and does not threaten Black's own king on e8. The flag is
    // still true from the call above, so this call has to write false and not merely leave the
    // flag alone.
    EXPECT_FALSE(b.isCheck(Color::Black));
    EXPECT_FALSE(b.inCheck);

    // A colour without a king is never in check.
    Board kingless = fromFenWithCheck("8/8/8/8/8/8/8/R3k3 w - - 0 1");
    // The rook on a1 sees the black king on e1 across three empty squares. The same board then
    // answers for White, which has no king, and the true stored here must be replaced by false.
    EXPECT_TRUE(kingless.isCheck(Color::Black));
    EXPECT_TRUE(kingless.inCheck);
    EXPECT_FALSE(kingless.isCheck(Color::White));
    EXPECT_FALSE(kingless.inCheck);
    Board empty = fromFenWithCheck("8/8/8/8/8/8/8/8 b - - 0 1");
    // The flag starts out true because the expected answer is false: an early return for a missing
    // king that skipped the store would be caught here.
    empty.inCheck = true;
    EXPECT_FALSE(empty.isCheck(Color::Black));
    EXPECT_FALSE(empty.inCheck);
}

// ---------------------------------------------------------------------------------------------------
// Legality of generated moves

TEST(IsLegal, KingSafetyAfterTheMove) {
    // Every move in the table is one the generators produce; only the safety of the mover's king
    // decides the result. In the first row the king is on a5, the pawns on b5 and c5 and the rook
    // on h5. Capturing on c6 en passant removes both pawns from the rank and opens it from h5 to
    // a5, though neither pawn is pinned by itself. After b5b6 the pawn on c5 still blocks the
    // rook, so that move is legal.
    const struct {
        const char* fen;
        const char* move;
        bool legal;
    } cases[] = {
        // En passant that empties the king's rank, for either colour; and the same capture without the rook.
        {"8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", "b5c6", false},
        {"8/8/8/KPp5/8/8/8/4k3 w - c6 0 1", "b5c6", true},
        {"8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", "b5b6", true},
        {"8/8/8/8/R2Pp2k/8/8/K7 b - d3 0 1", "e4d3", false},
        {"8/8/8/8/R2Pp2k/8/8/K7 b - d3 0 1", "e4e3", true},
        // En passant along a pin: the pawn stays on the diagonal; a push leaves it.
        {"8/7k/8/8/3Pp3/8/8/1B2K3 b - d3 0 1", "e4d3", true},
        {"8/7k/8/8/3Pp3/8/8/1B2K3 b - d3 0 1", "e4e3", false},
        // En passant that takes the checking pawn.
        {"8/8/8/3pP3/4K3/8/8/k7 w - d6 0 1", "e5d6", true},
        {"8/8/8/3pP3/4K3/8/8/k7 w - d6 0 1", "e5e6", false},
        // The king steps along the checking line: its old square no longer blocks.
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1f1", false},
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1d1", false},
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1e2", true},
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1d2", true},
        {"4k3/8/8/8/1b6/8/3K4/8 w - - 0 1", "d2e1", false},
        {"4k3/8/8/8/1b6/8/3K4/8 w - - 0 1", "d2c3", false},
        {"4k3/8/8/8/1b6/8/3K4/8 w - - 0 1", "d2e2", true},
        {"4k3/8/8/8/1b6/8/3K4/8 w - - 0 1", "d2d1", true},
        {"4k3/4q3/8/8/8/8/8/4K3 w - - 0 1", "e1e2", false},
        // Pinned pieces move along the pin line only.
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", false},
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2e5", true},
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2e7", true},
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2d2", false},
        {"4k3/8/8/8/8/2b5/3B4/4K3 w - - 0 1", "d2c3", true},
        {"4k3/8/8/8/8/2b5/3B4/4K3 w - - 0 1", "d2e3", false},
        // Captures by the king, defended or not.
        {"4k3/8/8/8/8/4p3/3r4/4K3 w - - 0 1", "e1d2", false},
        {"4k3/8/8/8/8/4p3/3r4/4K3 w - - 0 1", "e1f1", true},
        {"4k3/8/8/8/8/4p3/3r4/4K3 w - - 0 1", "e1d1", false},
        {"4k3/8/8/8/8/4p3/3r4/4K3 w - - 0 1", "e1f2", false},
        {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", true},
        // Capturing the checker, and interposing, with a free piece.
        {"4k3/8/8/8/8/8/1R6/r3K3 w - - 0 1", "b2b1", true},
        {"4k3/8/8/8/8/8/1R6/r3K3 w - - 0 1", "b2a2", false},
        {"4k3/8/8/8/8/8/R7/r3K3 w - - 0 1", "a2a1", true},
        // The other king, pawns and knights.
        {"8/8/8/8/8/3k4/8/4K3 w - - 0 1", "e1e2", false},
        {"8/8/8/8/8/3k4/8/4K3 w - - 0 1", "e1d2", false},
        {"8/8/8/8/8/3k4/8/4K3 w - - 0 1", "e1f2", true},
        {"4k3/8/8/8/8/3p4/8/4K3 w - - 0 1", "e1e2", false},
        {"4k3/8/8/8/8/3p4/8/4K3 w - - 0 1", "e1d2", true},
        {"4k3/8/8/8/8/5n2/8/4K3 w - - 0 1", "e1d2", false},
        {"4k3/8/8/8/8/5n2/8/4K3 w - - 0 1", "e1e2", true},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", "e8e7", true},
        {"4k3/8/4P3/8/8/8/8/4K3 b - - 0 1", "e8d7", false},
        {"4k3/8/4P3/8/8/8/8/4K3 b - - 0 1", "e8f7", false},
        {"4k3/8/4P3/8/8/8/8/4K3 b - - 0 1", "e8e7", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        const Board b = fromFenWithCheck(c.fen);
        // The move is looked up first, so a row also fails if the generators do not produce it,
        // even where the expected legality is false. isLegal thus gets its move with the type that
        // the generators gave it.
        EXPECT_EQ(b.isLegal(generated(b, c.move)), c.legal);
    }
}

// Legality is exactly "the mover's king is not attacked after the move".
TEST(IsLegal, AgreesWithMakingTheMove) {
    // The positions include cases that a plain pin test gets wrong. In the one with the queen on
    // h4 and the king on a4, e4d3 en passant clears both pawns off the fourth rank. In the last,
    // the bishop on b4 and the rook on h1 both give check, so no capture or interposition by
    // another piece helps.
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "8/8/3p4/1Pp4r/1K3p2/6k1/4P1P1/1R6 w - c6 0 3",
        "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1",
        "4k3/8/8/8/1b6/8/8/R3K2r w Q - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        Board b = fromFenWithCheck(fen);
        // The mover's colour is kept from before the move, because the question asked afterwards
        // is about the mover's king, whoever is then to move.
        const int side = b.sideToMove;
        MoveIterator list;
        b.generateAllMoves(list, side);
        for (uint64_t i = 0; i < list.size; ++i) {
            const Move& m = list.at(i);
            // Castling does not fit the rule tested here: it also depends on the square the king
            // leaves and the one it crosses, while this comparison looks at its final square only.
            // The castling rows of the IsMoveValid table cover those conditions.
            if (m.type == MoveType::Castling) continue;
            MoveBackup backup;
            // Each move is played on a fresh copy, so nothing has to be undone and b stays the
            // position that isLegal is asked about. The backup is there only because doMove
            // requires one.
            Board after = b;
            after.doMove(m, backup);
            // The king's square is read from the board after the move, so a king move is judged on
            // its target, with the old square already vacated.
            EXPECT_EQ(b.isLegal(m), !after.isAttacked(side, after.kingSquare[side])) << m.toString();
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Validity of moves that did not come from a generator

TEST(IsMoveValid, Table) {
    // Moves can come from a source that does not know the position, such as a transposition table
    // entry shared by two keys with the same upper half, so here nothing may be taken for granted.
    // The promotion must be present exactly when a pawn reaches the last rank: a7a8 and e2e4q both
    // fail. For castling, the king's start, crossing and target squares must be free of attack,
    // while queenside b1 need only be empty: a rook on b8 does not prevent e1c1, but a knight on
    // b1 does.
    const struct {
        const char* fen;
        const char* move;
        bool valid;
    } cases[] = {
        // side, squares and reach
        {StartFen, "e2e4", true},
        {StartFen, "g1f3", true},
        {StartFen, "e3e4", false}, // from an empty square
        {StartFen, "e7e5", false}, // a piece of the side not to move
        {StartFen, "d1d2", false}, // onto an own piece
        {StartFen, "e2e5", false},
        {StartFen, "e2d3", false}, // a diagonal step onto an empty square
        {StartFen, "f1c4", false}, // through a pawn
        {StartFen, "a1a3", false},
        {StartFen, "g1g3", false},
        {StartFen, "e1e3", false},
        {StartFen, "d1h5", false},
        {StartFen, "h2a3", false}, // no wrap around the board
        {"rnbqkbnr/pppppppp/8/8/8/4n3/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e3", false},
        {"rnbqkbnr/pppppppp/8/8/8/4n3/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", false},
        {"rnbqkbnr/pppppppp/8/8/8/4n3/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "d2e3", true},
        {"rnbqkbnr/pppppppp/8/8/8/4n3/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "f2e3", true},
        {"rnbqkbnr/pppppppp/8/8/4n3/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e3", true},
        {"rnbqkbnr/pppppppp/8/8/4n3/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", false},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e7e5", true},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e7e4", false},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "d7e6", false},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e4e5", false},
        {"4k3/8/8/8/8/8/4P3/3K4 w - - 0 1", "e2e1", false}, // backwards
        {"4k3/8/8/8/8/8/4p3/4K3 b - - 0 1", "e2e3", false},
        // en passant
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "e5d6", true},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "e5f6", false},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "e5d6", false},
        {"8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", "b5c6", false},
        // promotions
        {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "a7a8", false},
        {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", true},
        {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", true},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8", false},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8r", true},
        {"8/4k3/8/8/8/8/p7/4K3 b - - 0 1", "a2a1", false},
        {"8/4k3/8/8/8/8/p7/4K3 b - - 0 1", "a2a1b", true},
        {StartFen, "e2e4q", false},
        {StartFen, "g1f3n", false},
        {"8/4k3/P7/8/8/8/8/4K3 w - - 0 1", "a6a7q", false},
        {"8/4k3/8/8/8/8/P7/4K3 w - - 0 1", "a2a3q", false},
        // castling
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", "e1g1", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", "e1c1", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", "e1g1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", "e1c1", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1g1", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1c1", true},
        {"4k3/4r3/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false}, // in check
        {"4k3/4r3/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", false},
        {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false}, // f1 attacked
        {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true},
        {"4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false}, // g1 attacked
        {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", false},  // d1 attacked
        {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", true},
        {"2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", false}, // c1 attacked
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true},  // only b1 attacked
        {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", "e1c1", false},  // b1 occupied
        {"4k3/8/8/8/8/8/8/R1n1K2R w KQ - 0 1", "e1c1", false},
        {"4k3/8/8/8/8/8/8/R3KB1R w KQ - 0 1", "e1g1", false},
        {"4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1", "e1g1", false},
        {"r3k2r/8/8/8/8/8/8/4K2B b kq - 0 1", "e8c8", true}, // the rook may be attacked
        {"r3k2r/8/8/8/8/8/8/4K2B b kq - 0 1", "e8g8", true},
        {"r3k2r/8/8/8/8/8/8/4K3 b q - 0 1", "e8g8", false},
        {"r3k2r/8/8/8/8/8/3N4/4K3 b kq - 0 1", "e8g8", true},
        {"r3k2r/8/8/8/8/7B/8/4K3 b kq - 0 1", "e8c8", false}, // c8 attacked
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1g1", false},
        // king safety
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", false},
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1f1", false},
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1e2", true},
        {"8/8/8/3k4/8/3K4/8/8 w - - 0 1", "d3d4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        const Board b = fromFenWithCheck(c.fen);
        // The parsed move goes in directly, not through generated(), because many rows hold moves
        // that no generator would produce and the lookup would report those as failures.
        EXPECT_EQ(b.isMoveValid(parseMove(b, c.move)), c.valid);
    }
}

TEST(IsMoveValid, RejectsMovesWithoutSquaresAndTheCastledSide) {
    Board b = fromFenWithCheck("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // A move with all fields zero has the same origin and target and names piece 0 as its
    // promotion. It differs from EmptyMove, so a test for the empty move alone would not reject
    // it.
    Move allZero;
    allZero.from = allZero.to = allZero.promotion = 0;
    EXPECT_FALSE(b.isMoveValid(allZero));
    EXPECT_FALSE(b.isMoveValid(EmptyMove));
    // The origin is a real square with a white rook on it, so the missing target is the only
    // reason to refuse this move.
    Move toNowhere(sq("a1"), NoSquare, NoPiece);
    EXPECT_FALSE(b.isMoveValid(toNowhere));

    // A side that has castled does not castle again, whatever its rights say.
    ASSERT_TRUE(b.isMoveValid(parseMove(b, "e1g1")));
    // The flag is set by hand while the castling rights and the empty squares stay as they were.
    // The assertion above has shown e1g1 to be valid on this very board, so the flag alone must
    // account for the refusal.
    b.castled[Color::White] = true;
    EXPECT_FALSE(b.isMoveValid(parseMove(b, "e1g1")));
    EXPECT_FALSE(b.isMoveValid(parseMove(b, "e1c1")));
    // An ordinary king step has to remain valid: the flag rules out castling, not king moves.
    EXPECT_TRUE(b.isMoveValid(parseMove(b, "e1f1")));
}

// A pawn turns into a knight, bishop, rook or queen of its own colour, nothing else.
TEST(IsMoveValid, PromotionPieces) {
    const Board white = fromFenWithCheck("8/P3k3/8/8/8/8/8/4K3 w - - 0 1");
    const Board black = fromFenWithCheck("8/4k3/8/8/8/8/p7/4K3 b - - 0 1");
    // The loop runs through the piece codes of both colours, so each board sees its own pieces and
    // the opponent's. Of the 12 codes, four are valid on each board. A promotion without a piece
    // is left to the table above.
    for (int piece = 0; piece < NoPiece; ++piece) {
        SCOPED_TRACE(piece);
        const int type = TypeOf[piece];
        const bool promotes = type != PieceType::Pawn && type != PieceType::King;
        EXPECT_EQ(white.isMoveValid(Move(sq("a7"), sq("a8"), piece)),
                  promotes && ColorOf[piece] == Color::White);
        EXPECT_EQ(black.isMoveValid(Move(sq("a2"), sq("a1"), piece)),
                  promotes && ColorOf[piece] == Color::Black);
    }
}

// Every (from, to, promotion) of the board is valid exactly when it is a legal generated move.
TEST(IsMoveValid, AgreesWithTheGenerators) {
    // Castling is included here, unlike in the test that makes the moves. In the position with
    // queens on d6 and f3, Black holds both rights, but the queen on d6 attacks d8 and f8, so
    // neither castling move may be accepted. Other positions bring en passant, promotions for both
    // colours and double check.
    const char* const fens[] = {
        StartFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "rnbqkbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 3",
        "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1",
        "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1",
        "4k3/8/8/8/1b6/8/8/R3K2r w Q - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        const Board b = fromFenWithCheck(fen);
        MoveIterator list;
        b.generateAllMoves(list, b.sideToMove);
        // The reference is the generated moves that pass isLegal. The test therefore shows that
        // isMoveValid agrees with those two, and relies on the earlier tests for isLegal itself.
        std::vector<Move> legal;
        for (uint64_t i = 0; i < list.size; ++i)
            if (b.isLegal(list.at(i))) legal.push_back(list.at(i));
        // All 64 x 64 pairs are tried, each with and without a promotion, which makes 8192 moves
        // per position. Pairs with the same origin and target are among them and must be rejected.
        for (int from = 0; from < 64; ++from) {
            for (int to = 0; to < 64; ++to) {
                for (const bool promotes : {false, true}) {
                    // The knight stands for all promotion pieces here; PromotionPieces goes
                    // through the others. The move is built from squares and promotion alone, so
                    // isMoveValid has to recognise castling and en passant without being told by a
                    // generator.
                    const Move m(from, to, promotes ? PieceOf[b.sideToMove][PieceType::Knight] : NoPiece);
                    // Whether a promotion is present is compared separately, so that a7a8 without
                    // a piece does not count as legal just because a7a8 with a knight is.
                    const bool expected = std::any_of(legal.begin(), legal.end(), [&](const Move& g) {
                        return g == m && (g.promotion != NoPiece) == promotes;
                    });
                    EXPECT_EQ(b.isMoveValid(m), expected) << m.toString();
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Captures

TEST(IsCapture, Table) {
    // isCapture is not asked whether a move is legal: the king's step to f1 beside the rook on h1
    // would leave it in check, yet the row only expects that nothing is taken. A promotion by
    // itself is no capture either, so a7a8q is false while a7b8q, which takes the rook, is true.
    const struct {
        const char* fen;
        const char* move;
        bool capture;
    } cases[] = {
        {StartFen, "e2e4", false},
        {StartFen, "g1f3", false},
        {"r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 3 4", "b5c6", true},
        {"r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 3 4", "f3e5", true},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6", true},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5d6", true},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5e6", false},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "g1f3", false},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3", "e5f6", false},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", true},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", true},
        {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", "e1f1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        const Board b = fromFenWithCheck(c.fen);
        EXPECT_EQ(b.isCapture(parseMove(b, c.move)), c.capture);
    }
}

// Every generated capture, and no other generated move, takes a piece when it is made.
TEST(IsCapture, AgreesWithMakingTheMove) {
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "rnbqkbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 3",
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"}) {
        SCOPED_TRACE(fen);
        Board b = fromFenWithCheck(fen);
        MoveIterator list;
        b.generateAllMoves(list, b.sideToMove);
        // The moves are not filtered by isLegal, so those that leave the king attacked are
        // compared too.
        for (uint64_t i = 0; i < list.size; ++i) {
            const Move& m = list.at(i);
            Board after = b;
            MoveBackup backup;
            after.doMove(m, backup);
            // What doMove recorded as captured is the reference, which covers captures whose
            // target square is empty. In the second position d5e6 takes the pawn on e5 en passant,
            // so looking at e6 alone would give the wrong answer.
            EXPECT_EQ(b.isCapture(m), backup.captured) << m.toString();
        }
    }
}

} // namespace
