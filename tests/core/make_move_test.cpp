// Making and taking back moves: for every kind of move the position after it equals the one its FEN
// describes, the undo record holds what was there, and taking the move back restores every field;
// random games keep both keys and all sums exact; the null move and its take-back.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/board.h"
#include "tests/core/test_support.h"

namespace {

// The first difference between two records, or an empty text. Key history entries from
// `ignoreFrom` to `ignoreTo` are left out (moves taken back leave their keys above the counter).
std::string recordDifference(const BoardData& a, const BoardData& b, int ignoreFrom = KeyHistorySize,
                             int ignoreTo = KeyHistorySize) {
    // Text such as "pieceBB[3]" says which array and which entry differ, so a failed comparison
    // with "" prints its own explanation.
    auto diff = [](const char* field, int index) {
        return std::string(field) + "[" + std::to_string(index) + "]";
    };
    // Each check returns at once, so only the earliest difference in this order is named and later
    // ones stay hidden until it is gone. A new field in BoardData needs a line here, or the undo
    // tests will not notice that it is not restored.
    if (a.key != b.key) return "key";
    if (a.pawnKey != b.pawnKey) return "pawnKey";
    // Real piece codes run from 0 to NoPiece - 1, so NoPiece serves as their count here and in the
    // loops below.
    for (int p = 0; p < NoPiece; ++p) {
        if (a.pieceBB[p] != b.pieceBB[p]) return diff("pieceBB", p);
        if (a.pieceCount[p] != b.pieceCount[p]) return diff("pieceCount", p);
    }
    for (int c = 0; c < 2; ++c) {
        if (a.castleRights[c] != b.castleRights[c]) return diff("castleRights", c);
        if (a.castled[c] != b.castled[c]) return diff("castled", c);
        if (a.colorBB[c] != b.colorBB[c]) return diff("colorBB", c);
        if (a.colorCount[c] != b.colorCount[c]) return diff("colorCount", c);
        if (a.material[c] != b.material[c]) return diff("material", c);
        if (a.pstScore[c] != b.pstScore[c]) return diff("pstScore", c);
        if (a.kingSquare[c] != b.kingSquare[c]) return diff("kingSquare", c);
    }
    for (int s = 0; s < 64; ++s)
        if (a.squares[s] != b.squares[s]) return diff("squares", s);
    // Both bounds are inclusive: passing n for both leaves out the single entry n. With the
    // defaults, ignoreFrom equals KeyHistorySize, which i never reaches, so the whole history is
    // compared.
    for (int i = 0; i < KeyHistorySize; ++i)
        if ((i < ignoreFrom || i > ignoreTo) && a.keyHistory[i] != b.keyHistory[i])
            return diff("keyHistory", i);
    if (a.enPassant != b.enPassant) return "enPassant";
    if (a.sideToMove != b.sideToMove) return "sideToMove";
    if (a.moveCounter != b.moveCounter) return "moveCounter";
    if (a.halfmoveClock != b.halfmoveClock) return "halfmoveClock";
    if (a.phase != b.phase) return "phase";
    if (a.inCheck != b.inCheck) return "inCheck";
    return std::string();
}

// The position itself, as a FEN describes it: everything but the counters, the history, the phase
// (kept incrementally with clamping) and the castled flags (never set by a FEN).
void expectSamePosition(const Board& got, const Board& expected) {
    // EXPECT, unlike the early returns of recordDifference, carries on after a mismatch, so one
    // run lists each square and sum that is off.
    for (int s = 0; s < 64; ++s) EXPECT_EQ(got.squares[s], expected.squares[s]) << SquareName[s];
    for (int p = 0; p < NoPiece; ++p) {
        EXPECT_EQ(got.pieceBB[p], expected.pieceBB[p]) << "piece " << p;
        EXPECT_EQ(got.pieceCount[p], expected.pieceCount[p]) << "piece " << p;
    }
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(got.colorBB[c], expected.colorBB[c]) << "colour " << c;
        EXPECT_EQ(got.colorCount[c], expected.colorCount[c]) << "colour " << c;
        EXPECT_EQ(got.material[c], expected.material[c]) << "colour " << c;
        EXPECT_EQ(got.pstScore[c], expected.pstScore[c]) << "colour " << c;
        EXPECT_EQ(got.castleRights[c], expected.castleRights[c]) << "colour " << c;
        EXPECT_EQ(got.kingSquare[c], expected.kingSquare[c]) << "colour " << c;
    }
    // The en-passant square and the halfmove clock both come from the FEN and must agree.
    // moveCounter is left out: the board under test reached the position by a move, the other was
    // set up directly, so the caller checks the counter against its own starting value.
    EXPECT_EQ(got.enPassant, expected.enPassant);
    EXPECT_EQ(got.sideToMove, expected.sideToMove);
    EXPECT_EQ(got.halfmoveClock, expected.halfmoveClock);
    EXPECT_EQ(got.key, expected.key);
    EXPECT_EQ(got.pawnKey, expected.pawnKey);
}

// NoCastle lies outside the four real values, so one field answers two questions: comparing it
// with NoCastle gives the expected castled flag of the mover, and comparing it with each of the
// others gives the four flags of the undo record.
enum CastleFlag { NoCastle = -1, WhiteShort, WhiteLong, BlackShort, BlackLong };

// One row of the table: a position, a move, and what must hold afterwards. What a FEN can express
// is checked through `after`; the remaining fields cover what it cannot, namely the phase and the
// details of the undo record.
struct MoveCase {
    // Also becomes the test's name once other characters are turned into underscores, so two rows
    // must still differ after that replacement.
    const char* name;
    const char* before;
    // From-square and to-square, with a lower-case letter for the promotion piece whichever side
    // moves, as in "e7e8q" and "a2a1n".
    const char* move;
    const char* after;
    // Grows as pieces leave the board, from 0 with full armies up to 32. Taking a knight from a
    // full set gives 2. A capture counts before a promotion: g2h1q takes a rook when the phase is
    // already at its limit of 32, so the capture adds nothing, and the new queen then lowers it by
    // 8 to 24.
    int phase;            // after the move
    int capturedPiece;    // NoPiece when nothing is taken
    // Differs from the move's target square only in en passant: e5f6 takes the pawn on f5, and
    // d4e3 the one on e4.
    const char* captured; // the square the victim stood on, or nullptr
    CastleFlag castle;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay in the same
// namespace as MoveCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name << " (" << c.before << " " << c.move << ")";
}

// The halfmove clock starts at 5, so the rows can tell a clock that counts on, to 6 after a1b1,
// from one that is reset to 0.
const char* const Castling = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 5 10";
const char* const CastlingBlack = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 5 10";
// Serves both as the expected result of e2e4 and as a starting position. The FEN names the square
// behind the pawn, e3, while Board::enPassant holds the pawn's own square, e4, as the null-move
// cases show.
const char* const AfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

// A double step sets the en-passant square even when no enemy pawn can use it: e2e4 must give e3.
// Castling rights are lost both by leaving a corner and by being captured on one, so a1a8 turns
// KQkq into Kk in a single move.
const MoveCase MoveCases[] = {
    {"quiet knight move", StartFen, "g1f3", "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1", 0,
     NoPiece, nullptr, NoCastle},
    {"quiet move clears the en-passant pawn", AfterE4, "g8f6",
     "rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2", 0, NoPiece, nullptr, NoCastle},
    {"single pawn step", StartFen, "e2e3", "rnbqkbnr/pppppppp/8/8/8/4P3/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 0,
     NoPiece, nullptr, NoCastle},
    {"double pawn step", StartFen, "e2e4", AfterE4, 0, NoPiece, nullptr, NoCastle},
    {"double step answering a double step", AfterE4, "c7c5",
     "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2", 0, NoPiece, nullptr, NoCastle},
    {"pawn takes the pawn that has just advanced, not en passant",
     "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "e4d5",
     "rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", 0, BlackPawn, "d5", NoCastle},
    {"bishop takes knight", "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 3 4", "b5c6",
     "r1bqkbnr/pppp1ppp/2B5/4p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 0 4", 2, BlackKnight, "c6", NoCastle},
    {"king takes pawn", "4k3/8/8/8/8/8/3p4/4K3 w - - 7 30", "e1d2", "4k3/8/8/8/8/8/3K4/8 b - - 0 30", 32,
     BlackPawn, "d2", NoCastle},
    {"white takes en passant", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6",
     "rnbqkbnr/ppp1p1pp/5P2/3p4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3", 0, BlackPawn, "f5", NoCastle},
    {"black takes en passant", "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", "d4e3",
     "rnbqkbnr/ppp1pppp/8/8/8/4p3/PPPP1PPP/RNBQKBNR w KQkq - 0 4", 0, WhitePawn, "e4", NoCastle},
    {"white castles short", Castling, "e1g1", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 b kq - 0 10", 32,
     NoPiece, nullptr, WhiteShort},
    {"white castles long", Castling, "e1c1", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/2KR3R b kq - 0 10", 32, NoPiece,
     nullptr, WhiteLong},
    {"black castles short", CastlingBlack, "e8g8", "r4rk1/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQ - 0 11", 32,
     NoPiece, nullptr, BlackShort},
    {"black castles long", CastlingBlack, "e8c8", "2kr3r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQ - 0 11", 32,
     NoPiece, nullptr, BlackLong},
    {"white king steps, losing both rights", Castling, "e1f1",
     "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R4K1R b kq - 6 10", 32, NoPiece, nullptr, NoCastle},
    {"black king steps, losing both rights", CastlingBlack, "e8d8",
     "r2k3r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQ - 6 11", 32, NoPiece, nullptr, NoCastle},
    {"rook leaves a1", Castling, "a1b1", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/1R2K2R b Kkq - 6 10", 32, NoPiece,
     nullptr, NoCastle},
    {"rook leaves h1", Castling, "h1g1", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K1R1 b Qkq - 6 10", 32, NoPiece,
     nullptr, NoCastle},
    {"rook leaves h8", CastlingBlack, "h8f8", "r3kr2/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQq - 6 11", 32,
     NoPiece, nullptr, NoCastle},
    {"rook leaves a8", CastlingBlack, "a8d8", "3rk2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQk - 6 11", 32,
     NoPiece, nullptr, NoCastle},
    {"bishop takes the rook on h1", "r3k2r/pbpppppp/8/8/8/8/PPPPPP1P/R3K2R b KQkq - 0 1", "b7h1",
     "r3k2r/p1pppppp/8/8/8/8/PPPPPP1P/R3K2b w Qkq - 0 2", 32, WhiteRook, "h1", NoCastle},
    {"rook takes rook corner to corner", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8",
     "R3k2r/8/8/8/8/8/8/4K2R b Kk - 0 1", 32, BlackRook, "a8", NoCastle},
    {"black rook takes rook on a1", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8a1",
     "4k2r/8/8/8/8/8/8/r3K2R w Kk - 0 2", 32, WhiteRook, "a1", NoCastle},
    {"promotion to a queen", "8/4P3/8/8/8/8/k7/4K3 w - - 3 40", "e7e8q", "4Q3/8/8/8/8/8/k7/4K3 b - - 0 40",
     24, NoPiece, nullptr, NoCastle},
    {"promotion to a knight", "4k3/1P6/8/8/8/8/8/R2QK2R w KQ - 0 1", "b7b8n",
     "1N2k3/8/8/8/8/8/8/R2QK2R b KQ - 0 1", 30, NoPiece, nullptr, NoCastle},
    {"promotion taking the rook on its corner", "r2qk3/1P6/8/8/8/8/8/RB1QK3 w Qq - 0 1", "b7a8q",
     "Q2qk3/8/8/8/8/8/8/RB1QK3 b Q - 0 1", 18, BlackRook, "a8", NoCastle},
    {"black promotion taking the rook on h1", "4k3/8/8/8/8/8/6p1/4K2R b K - 0 1", "g2h1q",
     "4k3/8/8/8/8/8/8/4K2q w - - 0 2", 24, WhiteRook, "h1", NoCastle},
    {"black promotion to a knight", "4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1n",
     "4k3/8/8/8/8/8/8/n3K3 w - - 0 2", 30, NoPiece, nullptr, NoCastle},
    {"promotion in a full position", "rnbqkbnr/pPpppppp/8/8/8/8/P1PPPPPP/RNBQKBNR w KQkq - 0 5", "b7a8r",
     "Rnbqkbnr/p1pppppp/8/8/8/8/P1PPPPPP/RNBQKBNR b KQk - 0 5", 0, BlackRook, "a8", NoCastle},
};

// Adds no state of its own: it only ties the table's row type to the test, and each row builds its
// own board.
class MakeMoveCase : public testing::TestWithParam<MoveCase> {};

TEST_P(MakeMoveCase, MakesTheMoveAndTakesItBack) {
    const MoveCase& c = GetParam();
    Board b = fromFen(c.before);
    b.inCheck = true; // the flag is the caller's: kept by the move, restored by the take-back
    // Copied after inCheck is set, so the final comparison expects the flag to come back as true.
    const Board original = b;
    const Move move = parseMove(b, c.move);
    // Read before the move is made, because doMove empties the from-square. In a promotion this is
    // therefore the pawn, which is what the undo record must name as the moving piece.
    const int mover = b.squares[move.from];
    const int side = b.sideToMove;

    MoveBackup backup;
    b.doMove(move, backup);

    // The position after the move.
    expectSamePosition(b, fromFen(c.after));
    EXPECT_EQ(b.phase, c.phase);
    EXPECT_EQ(b.moveCounter, original.moveCounter + 1);
    // The counter is raised first and the new key is stored at the raised index, so the history's
    // entry at moveCounter is the key of the current position.
    EXPECT_EQ(b.keyHistory[b.moveCounter], b.key);
    // The incremental key was already compared with that of a board set up from the FEN; this
    // compares it with a full recomputation on the same board, which catches an error shared by
    // both routes.
    EXPECT_EQ(b.key, b.computeKey());
    EXPECT_EQ(b.pawnKey, b.computePawnKey());
    // The upper bound is inclusive, because the entry at the old counter is the key of the
    // position before the move and must survive too.
    for (int i = 0; i <= original.moveCounter; ++i) EXPECT_EQ(b.keyHistory[i], original.keyHistory[i]);
    EXPECT_EQ(b.castled[side], c.castle != NoCastle);
    EXPECT_FALSE(b.castled[side ^ 1]);
    EXPECT_TRUE(b.inCheck);

    // The undo record.
    EXPECT_EQ(backup.key, original.key);
    EXPECT_EQ(backup.pawnKey, original.pawnKey);
    EXPECT_EQ(backup.from, move.from);
    EXPECT_EQ(backup.to, move.to);
    EXPECT_EQ(backup.movingPiece, mover);
    EXPECT_EQ(backup.castleRights[0], original.castleRights[0]);
    EXPECT_EQ(backup.castleRights[1], original.castleRights[1]);
    EXPECT_EQ(backup.enPassant, original.enPassant);
    EXPECT_EQ(backup.halfmoveClock, original.halfmoveClock);
    EXPECT_EQ(backup.phase, original.phase);
    EXPECT_TRUE(backup.inCheck);
    // The flag is tied to the parsed move, not to the table, so a row for a promotion needs no
    // extra field.
    EXPECT_EQ(backup.promoted, move.promotion != NoPiece);
    EXPECT_EQ(backup.captured, c.capturedPiece != NoPiece);
    EXPECT_EQ(backup.capturedPiece, c.capturedPiece);
    // The record needs this square besides `to`: in en passant the victim has to be put back on
    // another square than the one the mover leaves.
    EXPECT_EQ(backup.captureSquare, c.captured ? sq(c.captured) : NoSquare);
    EXPECT_EQ(backup.castledWhiteShort, c.castle == WhiteShort);
    EXPECT_EQ(backup.castledWhiteLong, c.castle == WhiteLong);
    EXPECT_EQ(backup.castledBlackShort, c.castle == BlackShort);
    EXPECT_EQ(backup.castledBlackLong, c.castle == BlackLong);

    // Taking it back restores every field; the key the move wrote stays above the counter.
    const Key keyAfter = b.key;
    // Changed on purpose before the take-back: had it stayed true, an undoMove that forgot to
    // restore it would pass unnoticed.
    b.inCheck = false;
    b.undoMove(backup);
    // Only the one history entry written by the move is exempt; the next line checks that entry
    // separately.
    EXPECT_EQ(recordDifference(b, original, original.moveCounter + 1, original.moveCounter + 1), "");
    EXPECT_EQ(b.keyHistory[original.moveCounter + 1], keyAfter);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MakeMoveCase, testing::ValuesIn(MoveCases),
                         [](const testing::TestParamInfo<MoveCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, and names must be unique within the suite. "rook leaves a1"
                             // becomes "rook_leaves_a1".
                             std::string name;
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char may hold.
                             for (const char* p = param.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// A pawn key covers the pawns only: pieces moving and being taken leave it alone.
TEST(MakeMove, PawnKeyFollowsOnlyThePawns) {
    Board b;
    const Key start = b.pawnKey;
    // Only two of the six knight moves touch a pawn: g5f7 takes the one on f7 and d4c2 the one on
    // c2.
    b.playMoves("g1f3 b8c6 f3g5 c6d4 g5f7 d4c2");
    // XOR with a pawn's own number removes it from the key, so two terms, one for each pawn taken,
    // account for the whole change.
    EXPECT_EQ(b.pawnKey, start ^ ZobristPiece[BlackPawn][sq("f7")] ^ ZobristPiece[WhitePawn][sq("c2")]);
    EXPECT_EQ(b.pawnKey, b.computePawnKey());
}

// Random games from positions rich in castling, en passant and promotion: after every move the keys
// and sums equal those computed from scratch, every pseudo-legal move is taken back exactly, and
// taking back the whole game gives the starting record.
TEST(MakeMove, RandomGamesKeepTheRecordExact) {
    const char* const starts[] = {
        StartFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "rnbqkbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 3",
    };
    // A fixed seed makes a failure repeatable. The generator is shared by the starting positions,
    // so adding or reordering them changes the games that follow.
    std::mt19937 rng(2024);
    for (const char* fen : starts) {
        SCOPED_TRACE(fen);
        Board b = fromFen(fen);
        const Board original = b;
        std::vector<MoveBackup> line;
        for (int ply = 0; ply < 120; ++ply) {
            // The result is dropped: the call is made for the state it leaves in the board, which
            // is why inCheck has to be reset by hand once the game has been taken back.
            b.isCheck(b.sideToMove);
            MoveIterator list;
            b.generateAllMoves(list, b.sideToMove);
            std::vector<Move> legal;
            for (uint64_t i = 0; i < list.size; ++i) {
                const Move& m = list.at(i);
                // A full copy for each candidate move, so a faulty take-back is pinned to the move
                // that caused it.
                const Board before = b;
                MoveBackup backup;
                b.doMove(m, backup);
                // ASSERT ends the test at the first mismatch, since a damaged board would make the
                // checks after it meaningless.
                ASSERT_EQ(b.key, b.computeKey()) << m.toString();
                ASSERT_EQ(b.pawnKey, b.computePawnKey()) << m.toString();
                b.undoMove(backup);
                ASSERT_EQ(recordDifference(b, before, before.moveCounter + 1, before.moveCounter + 1), "")
                    << m.toString();
                // Asked after the take-back, so on the position the move starts from. Moves that
                // fail here are never played on, yet they have been made and undone above.
                if (b.isLegal(m)) legal.push_back(m);
            }
            // No legal move means mate or stalemate, and the game ends before its 120 plies.
            if (legal.empty()) break;
            const Move m = legal[rng() % legal.size()];
            // The record is created in the vector first, so doMove writes straight into the entry
            // that the unwinding loop will use.
            line.emplace_back();
            b.doMove(m, line.back());

            // Everything the record keeps incrementally, against the pieces on the board.
            int material[2] = {0, 0};
            PackedScore pst[2] = {0, 0};
            for (int s = 0; s < 64; ++s) {
                const int p = b.squares[s];
                if (p == NoPiece) continue;
                // Ties the two views of the board together: a piece listed in squares must also
                // have its bit in its own bitboard.
                ASSERT_TRUE(b.pieceBB[p] & SquareMask[s]);
                material[ColorOf[p]] += PieceValue[p];
                pst[ColorOf[p]] += PackedPst[p][s];
            }
            for (int c = 0; c < 2; ++c) {
                ASSERT_EQ(b.material[c], material[c]);
                ASSERT_EQ(b.pstScore[c], pst[c]);
                ASSERT_EQ(b.colorCount[c], popCount(b.colorBB[c]));
                // The union of the side's six piece bitboards must equal its colour bitboard, so
                // neither may hold a square that the other lacks.
                Bitboard pieces = 0;
                for (int t = PieceType::Pawn; t <= PieceType::King; ++t) pieces |= b.pieceBB[PieceOf[c][t]];
                ASSERT_EQ(b.colorBB[c], pieces);
                ASSERT_EQ(b.squares[b.kingSquare[c]], PieceOf[c][PieceType::King]);
            }
            for (int p = 0; p < NoPiece; ++p) ASSERT_EQ(b.pieceCount[p], popCount(b.pieceBB[p]));
            ASSERT_EQ(b.key, b.computeKey());
            ASSERT_EQ(b.pawnKey, b.computePawnKey());
            ASSERT_EQ(b.keyHistory[b.moveCounter], b.key);
        }
        // Guards against an empty success: a start whose game stopped at once would otherwise pass
        // without testing much.
        EXPECT_GT(line.size(), 10u);
        // Last move first, since each record is valid only for the position its own move produced.
        while (!line.empty()) {
            b.undoMove(line.back());
            line.pop_back();
        }
        // undoMove restores the flag as it stood when the first move was made, which is after
        // isCheck had run, not as fromFen left it.
        b.inCheck = original.inCheck;
        // Only the entries above the starting counter hold keys of the game just taken back.
        EXPECT_EQ(recordDifference(b, original, original.moveCounter + 1, KeyHistorySize - 1), "");
    }
}

// ---------------------------------------------------------------------------------------------------
// The null move

// The search takes a null move back itself, from the record.
void takeBackNullMove(Board& b, const MoveBackup& backup) {
    // No squares, bitboards or sums are touched, because a null move changes none of them. inCheck
    // is not restored either: doNullMove leaves it alone, as the test below confirms. The key
    // written to the history stays behind above the lowered counter.
    b.castleRights[0] = backup.castleRights[0];
    b.castleRights[1] = backup.castleRights[1];
    b.enPassant = backup.enPassant;
    b.halfmoveClock = backup.halfmoveClock;
    b.phase = backup.phase;
    b.pawnKey = backup.pawnKey;
    b.key = backup.key;
    b.sideToMove ^= 1;
    --b.moveCounter;
}

TEST(NullMove, PassesTheTurnAndClearsTheEnPassantPawn) {
    const struct {
        const char* fen;
        // The square of the pawn that has just advanced, not the FEN's target square: "e3" gives
        // e4 and "e6" gives e5.
        int enPassant;
    } cases[] = {
        {AfterE4, sq("e4")},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", sq("e5")},
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Kq - 17 30", NoSquare},
        {"rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2", NoSquare},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        Board b = fromFen(c.fen);
        b.inCheck = true;
        ASSERT_EQ(b.enPassant, c.enPassant);
        const Board original = b;

        MoveBackup backup;
        b.doNullMove(backup);
        EXPECT_EQ(b.enPassant, NoSquare);
        EXPECT_EQ(b.sideToMove, original.sideToMove ^ 1);
        // Passing counts as a quiet move for the clock: the third case goes from 17 to 18.
        EXPECT_EQ(b.halfmoveClock, original.halfmoveClock + 1);
        EXPECT_EQ(b.moveCounter, original.moveCounter + 1);
        // The low three bits of a square are its file, so a pawn on e4 or e5 selects entry 4. With
        // no en-passant pawn there is nothing to remove and the term is 0.
        const Key enPassantKey = c.enPassant == NoSquare ? 0 : ZobristEnPassant[c.enPassant & 7];
        // One of the two side numbers is in the key and the other is not, so XOR with both swaps
        // them, whichever side passes.
        EXPECT_EQ(b.key, original.key ^ enPassantKey ^ ZobristSide[Color::White] ^ ZobristSide[Color::Black]);
        EXPECT_EQ(b.key, b.computeKey());
        EXPECT_EQ(b.keyHistory[b.moveCounter], b.key);
        EXPECT_EQ(b.pawnKey, original.pawnKey);
        EXPECT_EQ(b.phase, original.phase);
        EXPECT_EQ(b.castleRights[0], original.castleRights[0]);
        EXPECT_EQ(b.castleRights[1], original.castleRights[1]);
        EXPECT_TRUE(b.inCheck);
        for (int s = 0; s < 64; ++s) EXPECT_EQ(b.squares[s], original.squares[s]);

        EXPECT_EQ(backup.key, original.key);
        EXPECT_EQ(backup.pawnKey, original.pawnKey);
        EXPECT_EQ(backup.enPassant, original.enPassant);
        EXPECT_EQ(backup.halfmoveClock, original.halfmoveClock);
        EXPECT_EQ(backup.phase, original.phase);
        EXPECT_EQ(backup.castleRights[0], original.castleRights[0]);
        EXPECT_EQ(backup.castleRights[1], original.castleRights[1]);
        // A null move's record must not look like castling, whatever the MoveBackup held before.
        EXPECT_FALSE(backup.castledWhiteShort || backup.castledWhiteLong || backup.castledBlackShort ||
                     backup.castledBlackLong);

        // A reply made and taken back in between leaves the null move's record valid.
        MoveIterator list;
        b.generateAllMoves(list, b.sideToMove);
        // at(0) needs a non-empty list. The move taken is only pseudo-legal, which is enough as it
        // is undone at once.
        ASSERT_GT(list.size, 0u);
        MoveBackup reply;
        b.doMove(list.at(0), reply);
        b.undoMove(reply);

        const Key keyAfter = b.key;
        takeBackNullMove(b, backup);
        // Two entries are exempt this time: the null move wrote the first above the counter and
        // the reply the second.
        EXPECT_EQ(recordDifference(b, original, original.moveCounter + 1, original.moveCounter + 2), "");
        EXPECT_EQ(b.keyHistory[original.moveCounter + 1], keyAfter);
    }
}

TEST(NullMove, TwoNullMovesGiveTheSameKeyBack) {
    Board b = fromFen(AfterE4);
    const Key start = b.key;
    MoveBackup first, second;
    b.doNullMove(first);
    b.doNullMove(second);
    // The side numbers cancel out over two passes, but the en-passant right does not return: the
    // first pass removed the e-file's number, entry 4, and the second had none to remove.
    EXPECT_EQ(b.key, start ^ ZobristEnPassant[4]);
    EXPECT_EQ(b.key, b.computeKey());
    EXPECT_EQ(b.halfmoveClock, 2);
    // The board starts with its counter at 1, and each pass adds one.
    EXPECT_EQ(b.moveCounter, 3);
    // The order matters: the second record holds the position after the first pass, without an
    // en-passant pawn. Used last, it would leave that position on the board instead of the
    // starting one.
    takeBackNullMove(b, second);
    takeBackNullMove(b, first);
    EXPECT_EQ(b.key, start);
    EXPECT_EQ(b.enPassant, sq("e4"));
}

} // namespace
