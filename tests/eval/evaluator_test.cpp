// The static evaluation: the blend and its truncating divisions, the clamp, the lazy exit and its
// boundaries, bishop pair and castled flags, each term on a work record set up by hand (mobility and
// tropism, king zone, threats, pawn structure and passed pawns), whole positions scored by hand, the
// pawn hash (hit equals miss, slot 0, colliding slots), the colour mirror, and positions that a
// malformed FEN can give (no king, pawns on the first or last rank).
//
// Expected values are worked out in the comments from the piece-square grids and the term tables.
// Packed pairs are written (mg, eg). Piece-square values of black pieces are those of the mirrored
// square (e8 reads e1).
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/board.h"
#include "eval/evaluator.h"
#include "tests/core/test_support.h"

namespace {

// The pawn hash makes an Evaluator 8 MiB: one in static storage, zero at start like the engine's.
Evaluator evaluator;

constexpr int White = Color::White;
constexpr int Black = Color::Black;

// A window that no estimate lies far outside of: every term is evaluated.
int fullEval(const Board& b) {
    return evaluator.evaluate(b, -MaxEvalScore, MaxEvalScore);
}

// A window that every estimate lies far below: the first estimate comes back (unless in check).
int lazyEval(const Board& b) {
    const int above = MaxEvalScore + LazyMargin;
    return evaluator.evaluate(b, above, above);
}

// The FEN with its side-to-move field replaced.
std::string withSide(const std::string& fen, char side) {
    std::string text = fen;
    text[text.find(' ') + 1] = side;
    return text;
}

testing::AssertionResult samePair(PackedScore got, PackedScore want) {
    if (got == want) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got (" << middlegameOf(got) << ", " << endgameOf(got)
                                       << "), want (" << middlegameOf(want) << ", " << endgameOf(want) << ")";
}

// A work record as the evaluation has it before its terms run: board, occupancy, sides, pawns and
// both pawn attack sets; every score is zero, so a term's contribution can be read off directly.
EvalInfo workRecord(const Board& b) {
    EvalInfo info{};
    info.board = &b;
    info.occupied = b.colorBB[White] | b.colorBB[Black];
    info.side = b.sideToMove;
    info.other = b.sideToMove ^ 1;
    info.pawns[White] = b.pieceBB[WhitePawn];
    info.pawns[Black] = b.pieceBB[BlackPawn];
    info.attacks[WhitePawn] =
        ((info.pawns[White] & NotFileAMask) << 7) | ((info.pawns[White] & NotFileHMask) << 9);
    info.attacks[BlackPawn] =
        ((info.pawns[Black] & NotFileAMask) >> 9) | ((info.pawns[Black] & NotFileHMask) >> 7);
    return info;
}

int swapColour(int piece) {
    return piece < BlackPawn ? piece + BlackPawn : piece - BlackPawn;
}

// The colour-mirrored twin: ranks flipped, piece colours, castling rights and castled flags swapped,
// the other side to move. Scored from its side to move, it is the same position as the original.
Board mirrored(const Board& b) {
    Board m;
    m.clear();
    for (int s = 0; s < 64; ++s)
        if (b.squares[s] != NoPiece) m.putPiece(swapColour(b.squares[s]), s ^ 56);
    m.castleRights[White] = b.castleRights[Black];
    m.castleRights[Black] = b.castleRights[White];
    m.castled[White] = b.castled[Black];
    m.castled[Black] = b.castled[White];
    m.enPassant = b.enPassant == NoSquare ? NoSquare : b.enPassant ^ 56;
    m.sideToMove = b.sideToMove ^ 1;
    m.halfmoveClock = b.halfmoveClock;
    m.moveCounter = b.moveCounter;
    m.key = m.computeKey();
    m.pawnKey = m.computePawnKey();
    m.recordKey();
    m.phase = b.phase;
    m.inCheck = b.inCheck;
    return m;
}

// A board holding exactly these (piece, square) pairs, no castling rights, no en-passant pawn.
Board boardOf(const std::vector<std::pair<int, int>>& pieces, int side) {
    Board b;
    b.clear();
    for (const auto& [piece, square] : pieces) b.putPiece(piece, square);
    b.sideToMove = side;
    b.key = b.computeKey();
    b.pawnKey = b.computePawnKey();
    b.recordKey();
    b.setPhase(b.computePhase());
    return b;
}

// The steps of a whole evaluation run through the term operations on an own work record, as the
// quiescence search does, with a pawn-hash miss.
int evaluateByTerms(const Board& b) {
    EvalInfo info = workRecord(b);
    for (int c = White; c <= Black; ++c) {
        info.score[c] = b.pstScore[c];
        const Bitboard bishops = b.pieceBB[PieceOf[c][PieceType::Bishop]];
        if ((bishops & LightSquares) && (bishops & DarkSquares)) info.score[c] += BishopPairBonus;
        info.score[c] += b.castled[c] ? CastledBonus : -CastledBonus;
    }
    const int side = info.side, other = info.other;
    evaluator.evaluatePieces(side, info);
    evaluator.evaluatePieces(other, info);
    evaluator.evaluatePawns(side, info);
    evaluator.evaluatePawns(other, info);
    evaluator.evaluateThreats(side, info);
    evaluator.evaluateThreats(other, info);
    evaluator.evaluateKingSafety(side, info);
    evaluator.evaluateKingSafety(other, info);
    info.blendScore();
    return info.result;
}

// Real positions of every stage.
const char* const RealPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "6k1/5ppp/2n5/8/8/2P5/5PPP/3R2K1 b - - 0 1",
    "3qk3/8/8/8/8/8/R7/3QK3 b - - 0 1",
    "4k3/pp3ppp/8/8/8/8/PP3PPP/4K3 w - - 0 1",
    "2r3k1/1q3pp1/p3p2p/1p1nP3/3P4/P2B1Q2/1P3PPP/2R3K1 b - - 0 25",
    "8/8/4k3/3n4/2B1P3/4K3/8/8 w - - 0 50",
    // Pawn endings with races: won or lost by the side to move
    "8/8/8/2K5/8/8/P5k1/8 w - - 0 1",
    "k7/8/8/8/3p4/8/7K/8 w - - 0 1",
    "8/5k2/8/1p1P4/8/8/5K2/8 w - - 0 1",
};

// ---------------------------------------------------------------------------------------------------
// The blend

TEST(EvalBlend, PhaseWeightsTruncationMaterialAndClamp) {
    const struct {
        const char* what;
        int side;
        int phase;
        PackedScore sideScore, sideKing, otherScore, otherKing;
        int sideMaterial, otherMaterial;
        int expected;
    } cases[] = {
        {"phase 0 takes the middlegame half alone", White, 0, packScore(100, -50), 0, 0, 0, 15000, 15000,
         100},
        {"phase 32 takes the endgame half alone", White, 32, packScore(100, -50), 0, 0, 0, 15000, 15000, -50},
        // -50 * 16 / 32 = -25, 100 * 16 / 32 = 50
        {"phase 16 weighs both halves", White, 16, packScore(100, -50), 0, 0, 0, 15000, 15000, 25},
        // -1 * 1 / 32 truncates to 0; flooring would give -1
        {"a small negative product truncates to zero", White, 1, packScore(0, -1), 0, 0, 0, 15000, 15000, 0},
        // -50 / 32 = -1.56: -1, not -2
        {"an endgame product of -50 gives -1", White, 1, packScore(0, -50), 0, 0, 0, 15000, 15000, -1},
        // -3 * 31 / 32 = -2.9: -2, not -3
        {"the middlegame quotient truncates too", White, 1, packScore(-3, 0), 0, 0, 0, 15000, 15000, -2},
        // 16 / 32 + 16 / 32 = 0 + 0; one division of the sum would give 1
        {"each half is divided on its own", White, 16, packScore(1, 1), 0, 0, 0, 15000, 15000, 0},
        {"each half is divided on its own, negative", White, 16, packScore(-1, -1), 0, 0, 0, 15000, 15000, 0},
        // (10 + 5) - (0 + 3) = 12
        {"king scores count on both sides", White, 0, packScore(10, 10), packScore(5, 5), 0, packScore(3, 3),
         15000, 15000, 12},
        // (10, -5) - (0, 3) = (10, -8): the borrow of the negative endgame half is undone
        {"a negative endgame difference, endgame", White, 32, packScore(10, -5), 0, packScore(0, 3), 0, 15000,
         15000, -8},
        {"a negative endgame difference, middlegame", White, 0, packScore(10, -5), 0, packScore(0, 3), 0,
         15000, 15000, 10},
        {"material is added unblended", White, 32, packScore(7, 0), 0, 0, 0, 15100, 15000, 100},
        {"the view is the side to move's", Black, 0, packScore(30, 0), 0, packScore(10, 0), 0, 15415, 15000,
         435},
        {"exactly the upper bound", White, 0, packScore(50, 0), 0, 0, 0, 29950, 15000, 15000},
        {"just inside the upper bound", White, 0, packScore(49, 0), 0, 0, 0, 29950, 15000, 14999},
        {"above the upper bound", White, 0, 0, 0, 0, 0, 31000, 15000, 15000},
        {"exactly the lower bound", White, 0, packScore(-50, 0), 0, 0, 0, 15000, 29950, -15000},
        {"below the lower bound", White, 32, packScore(0, -20), 0, 0, 0, 15000, 31000, -15000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Board b;
        b.sideToMove = c.side;
        b.phase = c.phase;
        b.material[c.side] = c.sideMaterial;
        b.material[c.side ^ 1] = c.otherMaterial;
        EvalInfo info{};
        info.board = &b;
        info.side = c.side;
        info.other = c.side ^ 1;
        info.score[c.side] = c.sideScore;
        info.kingScore[c.side] = c.sideKing;
        info.score[c.side ^ 1] = c.otherScore;
        info.kingScore[c.side ^ 1] = c.otherKing;
        info.result = 12345;
        info.blendScore();
        EXPECT_EQ(info.result, c.expected);
    }
}

// ---------------------------------------------------------------------------------------------------
// Whole positions scored by hand

TEST(EvalWhole, HandScoredPositions) {
    const struct {
        const char* fen;
        int expected;
    } cases[] = {
        // White Kg1 Rd1 Pc3 f2 g2 h2, black Kg8 Nc6 Pf7 g7 h7; phase 48 - 2 - 4 = 42, clamped to 32.
        // Piece-square: white Kg1 (30,10), Rd1 0, Pc3 (-10,-1), f2 (10,1), g2 (10,1), h2 (5,1) = (45,12);
        // black Kg8 (30,10), Nc6 (10,10), pawns (25,3) = (65,23). Neither has castled: -(20,1) each.
        // Mobility: Rd1 sees d2..d8, a1..c1, e1, f1 and its own king on g1: 12 squares, (45,27), and is
        // 7 from g8 (no tropism). Nc6 would have 8 squares but b4 and d4 are attacked by c3: 6, (32,16);
        // 5 from g1: tropism (4,8).
        // Pawns: f2, g2, h2 each supported (4,6); c3 isolated -(14,16) and passed on rank 3 (25,35);
        // f7, g7, h7 supported (12,18), none passed. No threats, no king-zone attacks.
        // White (45,12) - (20,1) + (45,27) + (-2,2) + (25,35) = (93,75);
        // black (65,23) - (20,1) + (32,16) + (12,18) + tropism (4,8) = (93,64).
        // Endgame difference 11, material 16040 - 15715 = 325: 336.
        {"6k1/5ppp/2n5/8/8/2P5/5PPP/3R2K1 w - - 0 1", 336},
        {"6k1/5ppp/2n5/8/8/2P5/5PPP/3R2K1 b - - 0 1", -336},
        // White Qd1 Ra2 Ke1, black Qd8 Ke8; phase 48 - 16 - 4 = 28.
        // Piece-square: white Qd1 (-5,-5), Ra2 (-5,-5), Ke1 (0,30) = (-10,20); black (-5,25).
        // Ra2: 14 squares (55,33), 6 from e8: tropism (4,6). Qd1: 18 squares less e1 = 17, (7,7), 7 from
        // e8. Qd8: also 17, (7,7), 7 from e1. The queens attack each other: queen on queen earns 0.
        // King zones: black's queen attacks d1 and d2 next to e1, white's d7 and d8 next to e8: -(12,20).
        // White score (-10,20) - (20,1) + (62,40) = (32,59), king (4,6) - (12,20) = (-8,-14);
        // black score (-5,25) - (20,1) + (7,7) = (-18,31), king -(12,20). Difference (54,34).
        // 34 * 28 / 32 = 29, 54 * 4 / 32 = 6, material 640: 675.
        {"3qk3/8/8/8/8/8/R7/3QK3 w - - 0 1", 675},
        {"3qk3/8/8/8/8/8/R7/3QK3 b - - 0 1", -675},
        // Kings and one pawn: white Pe5 (5,15), Kh1 (20,0); black Ka7 (20,10). Pe5 is isolated -(14,16)
        // and passed on rank 5 (35,50); with white to move it is 3 steps from e8 and the black king 4:
        // (700,700). Endgame (15 + 734) - 10 = 739, plus 100: 839.
        {"8/k7/8/4P3/8/8/8/7K w - - 0 1", 839},
        // With black to move the king's 4 counts as 3: no bonus. Endgame 10 - (15 + 34) = -39, less 100.
        {"8/k7/8/4P3/8/8/8/7K b - - 0 1", -139},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Board b = fromFen(c.fen);
        evaluator.clearPawnHash();
        EXPECT_EQ(fullEval(b), c.expected);
        EXPECT_EQ(fullEval(b), c.expected) << "from the pawn hash";
        EXPECT_EQ(evaluateByTerms(b), c.expected) << "through the term operations";
    }
}

// The term operations in their order on an own record give what evaluate gives.
TEST(EvalWhole, TermOperationsGiveTheSameScore) {
    for (const char* fen : RealPositions) {
        SCOPED_TRACE(fen);
        const Board b = fromFen(fen);
        evaluator.clearPawnHash();
        const int full = fullEval(b);
        EXPECT_EQ(evaluateByTerms(b), full);
        EXPECT_GE(full, -MaxEvalScore);
        EXPECT_LE(full, MaxEvalScore);
    }
}

// ---------------------------------------------------------------------------------------------------
// The first estimate and the lazy exit

// Piece-square sums, bishop pair, castled flags and material, blended; nothing else.
TEST(EvalLazy, FirstEstimateByHand) {
    const struct {
        const char* what;
        const char* fen;
        int expected;
    } cases[] = {
        // White (45,12) - (20,1), black (65,23) - (20,1): endgame -11, material 325 (phase 32).
        {"pieces and pawns", "6k1/5ppp/2n5/8/8/2P5/5PPP/3R2K1 w - - 0 1", 314},
        {"pieces and pawns, black to move", "6k1/5ppp/2n5/8/8/2P5/5PPP/3R2K1 b - - 0 1", -314},
        // Phase 28, difference (-10,20) - (-5,25) = (-5,-5): -5 * 28 / 32 = -140 / 32 = -4 and
        // -5 * 4 / 32 = -20 / 32 = 0 (flooring would give -5 and -1), material 640.
        {"a mid phase truncates each half", "3qk3/8/8/8/8/8/R7/3QK3 w - - 0 1", 636},
        {"a mid phase truncates each half, black to move", "3qk3/8/8/8/8/8/R7/3QK3 b - - 0 1", -636},
        // The start position is symmetric: 0 at phase 0.
        {"start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lazyEval(fromFen(c.fen)), c.expected);
    }
}

TEST(EvalLazy, WindowBoundaries) {
    // First estimate 314, full score 336 with white to move (both worked out above); -314 and -336
    // with black to move.
    const char* fen = "6k1/5ppp/2n5/8/8/2P5/5PPP/3R2K1 w - - 0 1";
    const struct {
        char side;
        int alpha, beta;
        int expected;
    } cases[] = {
        {'w', 514, 15000, 314},    // lazy == alpha - 200
        {'w', 513, 15000, 336},    // lazy == alpha - 199
        {'w', -15000, 114, 314},   // lazy == beta + 200
        {'w', -15000, 115, 336},   // lazy == beta + 199
        {'w', 300, 330, 336},      // inside the window
        {'b', -114, 15000, -314},  // lazy == alpha - 200
        {'b', -115, 15000, -336},  // lazy == alpha - 199
        {'b', -15000, -514, -314}, // lazy == beta + 200
        {'b', -15000, -513, -336}, // lazy == beta + 199
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.side) + " alpha " + std::to_string(c.alpha) + " beta " +
                     std::to_string(c.beta));
        const Board b = fromFen(withSide(fen, c.side));
        EXPECT_EQ(evaluator.evaluate(b, c.alpha, c.beta), c.expected);
    }
}

TEST(EvalLazy, NeverInCheck) {
    // The check flag as the search stores it: the estimate lies far outside both windows, yet the full
    // score (336, above) comes back.
    Board b = fromFen("6k1/5ppp/2n5/8/8/2P5/5PPP/3R2K1 w - - 0 1");
    b.inCheck = true;
    EXPECT_EQ(evaluator.evaluate(b, 14000, 15000), 336);
    EXPECT_EQ(evaluator.evaluate(b, -15000, -14000), 336);

    // A real check (the knight on f3 checks g1), stored by the check test.
    const Board checked = fromFenWithCheck("6k1/5ppp/8/8/8/5n2/5PPP/3R2K1 w - - 0 1");
    ASSERT_TRUE(checked.inCheck);
    Board unchecked = checked;
    unchecked.inCheck = false;
    const int full = fullEval(checked);
    ASSERT_NE(lazyEval(unchecked), full) << "the position must tell the estimate from the full score";
    EXPECT_EQ(evaluator.evaluate(checked, 14000, 15000), full);
    EXPECT_EQ(evaluator.evaluate(checked, -15000, -14000), full);
}

// A lazy return stops before the terms: the pawn hash is not touched.
TEST(EvalLazy, LeavesThePawnHashAlone) {
    const Board b = fromFen("6k1/5ppp/2n5/8/8/2P5/5PPP/3R2K1 w - - 0 1");
    evaluator.clearPawnHash();
    lazyEval(b);
    EXPECT_EQ(evaluator.pawnEntry(b.pawnKey).key, 0u);
    fullEval(b);
    EXPECT_EQ(evaluator.pawnEntry(b.pawnKey).key, b.pawnKey);
}

// ---------------------------------------------------------------------------------------------------
// Bishop pair and castled flags (read from the first estimate, which holds them unmixed)

TEST(EvalBishopPair, BothSquareColoursNeeded) {
    const struct {
        const char* what;
        const char* fen;
        int expected;
    } cases[] = {
        // Bc1 (dark) and Bf1 (light), -10 each; Ke1 (0,30). White (-20,10) + (25,25), black Ke8 (0,30):
        // endgame 5, material 840 (phase 32).
        {"dark and light bishop", "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 845},
        // Bc1 and Be3 are both dark: -10 + 10, no bonus. Difference 0, material 840.
        {"two dark bishops", "4k3/8/8/8/8/4B3/8/2B1K3 w - - 0 1", 840},
        // Bc1, Be3 dark and Bf1 light: -10 + 10 - 10 and the bonus once. Endgame 20 + 25 - 30 = 15.
        {"three bishops, bonus once", "4k3/8/8/8/8/4B3/8/2B1KB2 w - - 0 1", 1275},
        // Black's Bc8 (light) and Bf8 (dark): black (-20,10) + (25,25) against white (0,30).
        {"black's pair", "2b1kb2/8/8/8/8/8/8/4K3 w - - 0 1", -845},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lazyEval(fromFen(c.fen)), c.expected);
    }
}

TEST(EvalCastled, FlagsByColourWhateverTheRights) {
    const struct {
        const char* what;
        const char* fen;
        bool whiteCastled, blackCastled;
        int expected;
    } cases[] = {
        // Start position, phase 0: (20,1) against -(20,1) is 40 in the middlegame half.
        {"white castled", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true, false, 40},
        {"white castled, black to move", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", true,
         false, -40},
        {"black castled", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, true, -40},
        {"both castled", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true, true, 0},
        // Black without rights still pays -(20,1).
        {"black has no rights left", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", true, false,
         40},
        // Kings alone, phase 32: the endgame halves 1 and -1.
        {"kings only", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", true, false, 2},
        {"kings only, nobody castled", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Board b = fromFen(c.fen);
        b.castled[White] = c.whiteCastled;
        b.castled[Black] = c.blackCastled;
        EXPECT_EQ(lazyEval(b), c.expected);
    }
}

TEST(EvalCastled, PlayedCastlingSetsTheFlag) {
    Board b = fromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // Before: Ke1 and Ke8 (0,30) each, rooks on the first rank 0; symmetric.
    EXPECT_EQ(lazyEval(b), 0);
    b.playMoves("e1g1");
    ASSERT_TRUE(b.castled[White]);
    // White Kg1 (30,10) + (20,1) = (50,11), black Ke8 (0,30) - (20,1) = (-20,29); black to move, phase
    // 48 - 16 = 32: endgame 29 - 11 = 18.
    EXPECT_EQ(lazyEval(b), 18);
    b.playMoves("e8c8");
    ASSERT_TRUE(b.castled[Black]);
    // Black Kc8 (10,20) + (20,1) = (30,21); white to move: endgame 11 - 21 = -10.
    EXPECT_EQ(lazyEval(b), -10);
}

// ---------------------------------------------------------------------------------------------------
// The clamp

TEST(EvalClamp, HugeMaterialDifference) {
    // Sixteen queens against a bare king: 20480 of material; the estimate and the full score clamp.
    const char* whiteQueens = "QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/K6k w - - 0 1";
    const char* blackQueens = "K6k/8/8/8/8/8/qqqqqqqq/qqqqqqqq w - - 0 1";
    EXPECT_EQ(fullEval(fromFen(whiteQueens)), 15000);
    EXPECT_EQ(lazyEval(fromFen(whiteQueens)), 15000);
    EXPECT_EQ(evaluator.evaluate(fromFen(whiteQueens), -15000, 0), 15000); // lazy above beta
    EXPECT_EQ(fullEval(fromFen(withSide(whiteQueens, 'b'))), -15000);
    EXPECT_EQ(lazyEval(fromFen(withSide(whiteQueens, 'b'))), -15000);
    EXPECT_EQ(fullEval(fromFen(blackQueens)), -15000);
    EXPECT_EQ(fullEval(fromFen(withSide(blackQueens, 'b'))), 15000);
}

// ---------------------------------------------------------------------------------------------------
// Mobility and tropism

TEST(EvalPieces, MobilityTropismAndAttackSets) {
    const struct {
        const char* what;
        const char* fen;
        int colour;
        PackedScore mobility;
        PackedScore tropism;
        int piece; // the piece code whose attack set is checked
        Bitboard attacks;
    } cases[] = {
        // Na1: b3 and c2 hold its own pawns. Distance 7 to e8.
        {"a knight without squares", "4k3/8/8/8/8/1P6/2P5/N3K3 w - - 0 1", White, packScore(-32, -16), 0,
         WhiteKnight, squares({"b3", "c2"})},
        // Ne4: 8 squares less d6 and f6 (pawn e7) and g5 (pawn h6 defends the knight there): 5.
        // Distance 4 to e8: (6,12).
        {"squares attacked by enemy pawns do not count", "4k3/4p3/7p/6n1/4N3/8/8/4K3 w - - 0 1", White,
         packScore(24, 12), packScore(6, 12), WhiteKnight,
         squares({"d6", "f6", "c5", "g5", "c3", "g3", "d2", "f2"})},
        // Ng5: h7, f7, e6, e4 (the white knight), f3, h3: 6. Distance 4 to e1.
        {"a black knight", "4k3/4p3/7p/6n1/4N3/8/8/4K3 w - - 0 1", Black, packScore(32, 16), packScore(6, 12),
         BlackKnight, squares({"h7", "f7", "e6", "e4", "f3", "h3"})},
        // Be4: the ray to a8 ends on the pawn c6 (d5 counts not: c6 attacks it), f5-h7, d3-b1, f3-h1:
        // 10 of 11 squares (42,28). Distance 3 to h5: (8,16).
        {"a bishop's ray ends on the first piece", "8/8/2p5/7k/4B3/8/8/4K3 w - - 0 1", White,
         packScore(42, 28), packScore(8, 16), WhiteBishop,
         squares({"d5", "c6", "f5", "g6", "h7", "d3", "c2", "b1", "f3", "g2", "h1"})},
        {"a bishop hemmed in by its pawns", "4k3/8/8/8/8/8/1P1P4/2B1K3 w - - 0 1", White, packScore(-42, -28),
         0, WhiteBishop, squares({"b2", "d2"})},
        // Ra1: b1-d1, its king on e1, a2-a8: 10 squares (35,21). Distance 7.
        {"a rook", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", White, packScore(35, 21), 0, WhiteRook,
         squares({"b1", "c1", "d1", "e1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"})},
        // Rd7: d8, d6-d1, a7-c7, e7-h7: 14 (55,33). Distance 1 to e8: (24,36).
        {"a rook next to the king", "4k3/3R4/8/8/8/8/8/4K3 w - - 0 1", White, packScore(55, 33),
         packScore(24, 36), WhiteRook,
         squares({"d8", "d6", "d5", "d4", "d3", "d2", "d1", "a7", "b7", "c7", "e7", "f7", "g7", "h7"})},
        // Qh1 sees only its king and pawns: (0 - 10, 0 - 10).
        {"a queen without squares", "4k3/8/8/8/8/8/6PP/6KQ w - - 0 1", White, packScore(-10, -10), 0,
         WhiteQueen, squares({"g1", "g2", "h2"})},
        // Qa1: b1-d1 (e1 its king), b2-h8 (the king there counts), a2 its pawn: 10, (0,0).
        {"a queen with ten squares", "7k/8/8/8/8/8/P7/Q3K3 w - - 0 1", White, 0, 0, WhiteQueen,
         squares({"a2", "b1", "c1", "d1", "e1", "b2", "c3", "d4", "e5", "f6", "g7", "h8"})},
        // Qe7: e8, e6-e1 (e1 its king), a7-d7, f7-h7, d8, f8, d6-a3, f6-h4: 23, less e1: (12,12).
        // Distance 1 to e8: (30,42).
        {"a queen next to the king", "4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1", White, packScore(12, 12),
         packScore(30, 42), WhiteQueen,
         squares({"e8", "e6", "e5", "e4", "e3", "e2", "e1", "a7", "b7", "c7", "d7", "f7",
                  "g7", "h7", "d8", "f8", "d6", "c5", "b4", "a3", "f6", "g5", "h4"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Board b = fromFen(c.fen);
        EvalInfo info = workRecord(b);
        // Left-overs of an earlier use of the record: the operation sets these, it does not add to them.
        info.kingScore[c.colour] = packScore(77, 77);
        for (int type = PieceType::Knight; type <= PieceType::Queen; ++type)
            info.attacks[PieceOf[c.colour][type]] = ~Bitboard(0);
        info.attackedBy[c.colour] = ~Bitboard(0);

        evaluator.evaluatePieces(c.colour, info);
        EXPECT_TRUE(samePair(info.score[c.colour], c.mobility)) << "mobility";
        EXPECT_TRUE(samePair(info.kingScore[c.colour], c.tropism)) << "tropism";
        EXPECT_EQ(info.attacks[c.piece], c.attacks);
        Bitboard all = info.attacks[PieceOf[c.colour][PieceType::Pawn]];
        for (int type = PieceType::Knight; type <= PieceType::Queen; ++type) {
            const int piece = PieceOf[c.colour][type];
            if (piece != c.piece) {
                EXPECT_EQ(info.attacks[piece], 0u) << "piece " << piece;
            }
            all |= info.attacks[piece];
        }
        EXPECT_EQ(info.attackedBy[c.colour], all);
        EXPECT_EQ(info.score[c.colour ^ 1], 0) << "the other colour is left alone";
        EXPECT_EQ(info.kingScore[c.colour ^ 1], 0);
    }
}

// Two rooks and a knight: the attack sets of a piece code are the union over its pieces, and the
// mobility and tropism terms add up.
TEST(EvalPieces, SeveralPiecesAddUp) {
    // Ra1: b1-d1 and its king e1, a2..a7, a8 (the black rook): 10 of 11 squares (35,21), distance 7 to
    // h8. Rh1: g1, f1 and e1 (its king), h2..h7 and h8 (the black king): 9 of 10, (30,18), distance 7.
    // Nc3: a2, a4, b1, b5, d1, d5, e2, e4: 8 (48,24), distance max(5,5) = 5: (4,8).
    const Board b = fromFen("r6k/8/8/8/8/2N5/8/R3K2R w - - 0 1");
    EvalInfo info = workRecord(b);
    evaluator.evaluatePieces(White, info);
    EXPECT_TRUE(samePair(info.score[White], packScore(35 + 30 + 48, 21 + 18 + 24)));
    EXPECT_TRUE(samePair(info.kingScore[White], packScore(4, 8)));
    EXPECT_EQ(info.attacks[WhiteRook], squares({"b1", "c1", "d1", "e1", "f1", "g1", "a2", "a3", "a4", "a5",
                                                "a6", "a7", "a8", "h2", "h3", "h4", "h5", "h6", "h7", "h8"}));
    EXPECT_EQ(info.attacks[WhiteKnight], squares({"a2", "a4", "b1", "b5", "d1", "d5", "e2", "e4"}));
}

// ---------------------------------------------------------------------------------------------------
// King zone

TEST(EvalKingSafety, AttacksOnTheZone) {
    const struct {
        const char* what;
        const char* fen;
        int colour; // whose king
        PackedScore expected;
    } cases[] = {
        // Zone of e1: d1, f1, d2, e2, f2. Nd3 hits f2 and Nf3 hits d2: one penalty.
        {"two knights cost once", "7k/8/8/8/8/3n1n2/8/4K3 w - - 0 1", White, -packScore(4, 7)},
        // Nc2 attacks e1 itself and nothing next to it.
        {"the king's own square is not in the zone", "7k/8/8/8/8/8/2n5/4K3 w - - 0 1", White, 0},
        // Bc4 hits e2 and f1, Bg4 hits e2 and d1: three squares, e2 once.
        {"bishop squares are counted once", "4k3/8/8/8/2b3b1/8/8/4K3 w - - 0 1", White, -packScore(12, 21)},
        // Rd8 down the d-file: d2 and d1.
        {"a rook", "3r3k/8/8/8/8/8/8/4K3 w - - 0 1", White, -packScore(10, 16)},
        // Qe3: e2, d2 and f2.
        {"a queen", "7k/8/8/8/8/4q3/8/4K3 w - - 0 1", White, -packScore(18, 30)},
        // Nf3 (4,7), Bc4 e2 and f1 (8,14), Rd8 d2 and d1 (10,16), Qh4 f2 (6,10).
        {"every kind at once", "3r3k/8/8/8/2b4q/5n2/8/4K3 w - - 0 1", White, -packScore(28, 47)},
        // Zone of e8: Nd6 hits f7, Nf6 hits d7.
        {"black's king", "4k3/8/3N1N2/8/8/8/8/7K b - - 0 1", Black, -packScore(4, 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Board b = fromFen(c.fen);
        EvalInfo info = workRecord(b);
        evaluator.evaluatePieces(c.colour ^ 1, info);
        evaluator.evaluateKingSafety(c.colour, info);
        EXPECT_TRUE(samePair(info.kingScore[c.colour], c.expected));
        EXPECT_EQ(info.score[c.colour], 0) << "the zone term goes to the king score";
    }
}

// ---------------------------------------------------------------------------------------------------
// Threats

TEST(EvalThreats, UndefendedTargets) {
    const struct {
        const char* what;
        const char* fen;
        int colour; // the attacking colour
        PackedScore expected;
    } cases[] = {
        // Nd5 hits Rc7 and Re7 (they defend each other; only pawns defend): knight on rook once.
        {"two rooks, one bonus", "7k/2r1r3/8/3N4/8/8/8/K7 w - - 0 1", White, packScore(5, 10)},
        // Nd5 and Bb4 both hit Re7: knight on rook and bishop on rook.
        {"two attacker types on one rook", "7k/4r3/8/3N4/1B6/8/8/K7 w - - 0 1", White, packScore(10, 20)},
        // Nd4 hits Re6, which the pawn f7 defends.
        {"a pawn-defended piece is no target", "7k/5p2/4r3/8/3N4/8/8/K7 w - - 0 1", White, 0},
        // Only the pawn d5 attacks Ne6.
        {"pawn attacks earn nothing", "7k/8/4n3/3P4/8/8/8/K7 w - - 0 1", White, 0},
        // The pawn d5 and Ng5 attack Ne6: knight on knight.
        {"a pawn beside a knight", "7k/8/4n3/3P2N1/8/8/8/K7 w - - 0 1", White, packScore(5, 10)},
        {"rook on rook is worth nothing", "7k/R3r3/8/8/8/8/8/K7 w - - 0 1", White, 0},
        {"queen on queen is worth nothing", "7k/8/8/8/Q3q3/8/8/K7 w - - 0 1", White, 0},
        // Nc7 forks Qa8 (10,15) and Ke8 (15,20).
        {"the king is a target", "q3k3/2N5/8/8/8/8/8/K7 w - - 0 1", White, packScore(25, 35)},
        // Re1 hits Nc1 and Bg1: (3,5) each.
        {"one rook, two victim types", "7k/8/8/8/8/8/8/K1n1R1b1 w - - 0 1", White, packScore(6, 10)},
        // Qd4 hits Nd7 (2,4), Ba4 (2,4) and Kh8 (10,15).
        {"one queen, three victim types", "7k/3n4/8/8/b2Q4/8/8/K7 w - - 0 1", White, packScore(14, 23)},
        {"pawns earn no bonus as victims", "7k/8/8/4p3/8/3N4/8/K7 w - - 0 1", White, 0},
        // Nd4 hits Rc2 and Re2.
        {"black attacks", "k7/8/8/8/3n4/8/2R1R3/7K b - - 0 1", Black, packScore(5, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Board b = fromFen(c.fen);
        EvalInfo info = workRecord(b);
        evaluator.evaluatePieces(c.colour, info);
        const PackedScore before = info.score[c.colour];
        evaluator.evaluateThreats(c.colour, info);
        EXPECT_TRUE(samePair(info.score[c.colour] - before, c.expected));
    }
}

// ---------------------------------------------------------------------------------------------------
// Pawn structure and passed pawns

TEST(EvalPawns, StructurePassedPawnsAndTheEntry) {
    const struct {
        const char* what;
        const char* fen;
        int colour;
        PackedScore expected;  // structure and passed-pawn bonuses
        PackedScore structure; // what the pawn-hash entry keeps
        Bitboard passed;
    } cases[] = {
        // e2 and e3: each doubled -(10,12) and isolated -(14,16); e7 stops both from being passed.
        {"doubled and isolated", "4k3/4p3/8/8/8/4P3/4P3/4K3 w - - 0 1", White, packScore(-48, -56),
         packScore(-48, -56), 0},
        // e7: isolated, not passed (e3 and e2 stand in its way).
        {"a black isolated pawn", "4k3/4p3/8/8/8/4P3/4P3/4K3 w - - 0 1", Black, packScore(-14, -16),
         packScore(-14, -16), 0},
        // e4 and e5 doubled and isolated; only the front one, e5, is passed: (35,50) on rank 5.
        {"the rear of doubled passed pawns", "n6k/8/8/4P3/4P3/8/8/4K3 w - - 0 1", White, packScore(-13, -6),
         packScore(-48, -56), squares({"e5"})},
        // d6 supported by e5 (4,6) with d7, d8 empty: (40,50); e5 passed, unsupported: (35,50).
        {"a supported passed pawn with a free path", "7k/8/3P4/4P3/8/8/8/K6n w - - 0 1", White,
         packScore(79, 106), packScore(4, 6), squares({"d6", "e5"})},
        // The same with a knight on d8: d6 earns the full (40,60).
        {"a supported passed pawn that is blocked", "3n3k/8/3P4/4P3/8/8/8/K7 w - - 0 1", White,
         packScore(79, 116), packScore(4, 6), squares({"d6", "e5"})},
        // d6 alone: isolated -(14,16), passed (40,60).
        {"a lone passed pawn", "7k/8/3P4/8/8/8/8/K6n w - - 0 1", White, packScore(26, 44),
         packScore(-14, -16), squares({"d6"})},
        // d3: no pawn beside or behind on c or e, attacks nothing, c5 guards d4: backward -(10,12).
        // e4: supported by d3 (4,6), passed with a free file: (25,35) on rank 4.
        {"a backward pawn", "7k/8/8/2p5/4P3/3P4/8/K6n w - - 0 1", White, packScore(19, 29), packScore(-6, -6),
         squares({"e4"})},
        {"the black pawn c5 is isolated", "7k/8/8/2p5/4P3/3P4/8/K6n w - - 0 1", Black, packScore(-14, -16),
         packScore(-14, -16), 0},
        // As before with a black pawn on c4: d3 attacks it, so d3 is not backward.
        {"a pawn that attacks an enemy pawn is not backward", "7k/8/8/2p5/2p1P3/3P4/8/K6n w - - 0 1", White,
         packScore(29, 41), packScore(4, 6), squares({"e4"})},
        // As before with the black pawn on d6 instead of c5: it keeps d3 from passing, but no black pawn
        // guards d4, so d3 is not backward; e4 is supported and no longer passed.
        {"a pawn whose stop square nobody guards is not backward", "7k/8/3p4/8/4P3/3P4/8/K6n w - - 0 1",
         White, packScore(4, 6), packScore(4, 6), 0},
        // d4 with e2 two ranks behind: neither supports the other. Both passed: (30,40) on rank 4,
        // (20,25) on rank 2.
        {"a neighbour two ranks behind gives no support", "7k/8/8/8/3P4/8/4P3/K6n w - - 0 1", White,
         packScore(50, 65), 0, squares({"d4", "e2"})},
        // d3 supports e3 and e4; e3 and e4 are doubled as well: 3 * (4,6) - 2 * (10,12). d6 stops all three.
        {"doubled and supported add up", "7k/8/3p4/8/4P3/3PP3/8/K6n w - - 0 1", White, packScore(-8, -6),
         packScore(-8, -6), 0},
        // d4 and e4 side by side, each supported; c6 and f6 guard their stop squares but they are not
        // backward.
        {"pawns side by side", "7k/8/2p2p2/8/3PP3/8/8/K6n w - - 0 1", White, packScore(8, 12),
         packScore(8, 12), 0},
        // d3 for black is rank 6 for white: isolated, passed (40,60).
        {"a black passed pawn", "7k/8/8/8/8/3p4/8/K6N w - - 0 1", Black, packScore(26, 44),
         packScore(-14, -16), squares({"d3"})},
        // d3 supported by e4 (behind it for black), d2 and d1 empty: (40,50); e4 passed (35,50).
        {"a black supported passed pawn", "7k/8/8/8/4p3/3p4/8/K6N w - - 0 1", Black, packScore(79, 106),
         packScore(4, 6), squares({"d3", "e4"})},
        {"no pawns of the colour", "4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", White, 0, 0, 0},

        // Only kings and pawns: the unstoppable pawn.
        // e5 three steps from e8, Ka7 four: (700,700) on top of -(14,16) and (35,50).
        {"unstoppable, white to move", "8/k7/8/4P3/8/8/8/7K w - - 0 1", White, packScore(721, 734),
         packScore(-14, -16), squares({"e5"})},
        // Black to move: the king's four counts as three, and 3 < 3 fails.
        {"not unstoppable with black to move", "8/k7/8/4P3/8/8/8/7K b - - 0 1", White, packScore(21, 34),
         packScore(-14, -16), squares({"e5"})},
        // d4 three steps from d1, Kh2 four. With white to move the king gains the step it needs
        // (Kg2 d3 Kf2 d2 Ke2 catches the pawn); with black to move the pawn runs through.
        {"black's pawn, white to move", "k7/8/8/8/3p4/8/7K/8 w - - 0 1", Black, packScore(21, 34),
         packScore(-14, -16), squares({"d4"})},
        {"black's pawn, black to move", "k7/8/8/8/3p4/8/7K/8 b - - 0 1", Black, packScore(721, 734),
         packScore(-14, -16), squares({"d4"})},
        // a2 is six steps from a8 but counts five; Kg2 is six away: 5 < 6. Passed on rank 2 (20,25).
        {"a pawn on its first rank counts five steps", "8/8/8/2K5/8/8/P5k1/8 w - - 0 1", White,
         packScore(706, 709), packScore(-14, -16), squares({"a2"})},
        {"a knight on the board: no race", "8/k7/8/4P3/8/8/8/6NK w - - 0 1", White, packScore(21, 34),
         packScore(-14, -16), squares({"e5"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Board b = fromFen(c.fen);

        evaluator.clearPawnHash();
        EvalInfo info = workRecord(b);
        evaluator.evaluatePawns(c.colour, info);
        EXPECT_TRUE(samePair(info.score[c.colour], c.expected));
        EXPECT_EQ(info.score[c.colour ^ 1], 0);
        const PawnHashEntry entry = evaluator.pawnEntry(b.pawnKey);
        EXPECT_EQ(entry.key, b.pawnKey);
        EXPECT_TRUE(samePair(entry.score[c.colour], c.structure)) << "entry score";
        EXPECT_EQ(entry.passed[c.colour], c.passed);

        // The same score from the entry, with nothing written to the pawn hash.
        evaluator.clearPawnHash();
        EvalInfo cached = workRecord(b);
        evaluator.evaluatePawnsCached(c.colour, entry, cached);
        EXPECT_TRUE(samePair(cached.score[c.colour], c.expected)) << "from the entry";
        EXPECT_EQ(evaluator.pawnEntry(b.pawnKey).key, 0u) << "the cached operation wrote the pawn hash";
    }
}

// ---------------------------------------------------------------------------------------------------
// The pawn hash

TEST(EvalPawnHash, HitEqualsMiss) {
    for (const char* fen : RealPositions) {
        SCOPED_TRACE(fen);
        for (char side : {'w', 'b'}) {
            const Board b = fromFen(withSide(fen, side));
            evaluator.clearPawnHash();
            const int miss = fullEval(b);
            EXPECT_EQ(fullEval(b), miss) << "hit";
            evaluator.clearPawnHash();
            EXPECT_EQ(fullEval(b), miss) << "after clearing";
        }
    }
}

TEST(EvalPawnHash, FullEvaluationWritesBothColours) {
    // The white pawns d3 (backward) and e4 (supported, passed), the black pawn c5 (isolated).
    const Board b = fromFen("7k/8/8/2p5/4P3/3P4/8/K6n w - - 0 1");
    evaluator.clearPawnHash();
    fullEval(b);
    const PawnHashEntry& entry = evaluator.pawnEntry(b.pawnKey);
    EXPECT_EQ(entry.key, b.pawnKey);
    EXPECT_TRUE(samePair(entry.score[White], packScore(-6, -6)));
    EXPECT_TRUE(samePair(entry.score[Black], packScore(-14, -16)));
    EXPECT_EQ(entry.passed[White], squares({"e4"}));
    EXPECT_EQ(entry.passed[Black], 0u);

    evaluator.clearPawnHash();
    const PawnHashEntry& cleared = evaluator.pawnEntry(b.pawnKey);
    EXPECT_EQ(cleared.key, 0u);
    EXPECT_EQ(cleared.score[White], 0);
    EXPECT_EQ(cleared.score[Black], 0);
    EXPECT_EQ(cleared.passed[White], 0u);
    EXPECT_EQ(cleared.passed[Black], 0u);
}

// An entry keeps the structure only: the passed-pawn bonuses of a hit follow the pieces and the side to
// move of the position evaluated, not of the one that filled the entry.
TEST(EvalPawnHash, HitRecomputesPassedBonuses) {
    const struct {
        const char* filler;
        const char* fen;
    } cases[] = {
        // Same pawns; a knight on d8 blocks d6 in the second position only, and the other way round.
        {"7k/8/3P4/4P3/8/8/8/K6n w - - 0 1", "3n3k/8/3P4/4P3/8/8/8/K7 w - - 0 1"},
        {"3n3k/8/3P4/4P3/8/8/8/K7 w - - 0 1", "7k/8/3P4/4P3/8/8/8/K6n w - - 0 1"},
        // The knight takes away the pawn race, or gives it back; the side to move decides it.
        {"8/k7/8/4P3/8/8/8/6NK w - - 0 1", "8/k7/8/4P3/8/8/8/7K w - - 0 1"},
        {"8/k7/8/4P3/8/8/8/7K w - - 0 1", "8/k7/8/4P3/8/8/8/6NK w - - 0 1"},
        {"8/k7/8/4P3/8/8/8/7K b - - 0 1", "8/k7/8/4P3/8/8/8/7K w - - 0 1"},
        {"8/k7/8/4P3/8/8/8/7K w - - 0 1", "8/k7/8/4P3/8/8/8/7K b - - 0 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filler) + " then " + c.fen);
        const Board filler = fromFen(c.filler);
        const Board b = fromFen(c.fen);
        ASSERT_EQ(filler.pawnKey, b.pawnKey);
        evaluator.clearPawnHash();
        const int cold = fullEval(b);
        evaluator.clearPawnHash();
        fullEval(filler);
        EXPECT_EQ(fullEval(b), cold);
    }
    // The hand scores of the race position (839 and -139, worked out above) after the knight position
    // filled the entry.
    evaluator.clearPawnHash();
    fullEval(fromFen("8/k7/8/4P3/8/8/8/6NK w - - 0 1"));
    EXPECT_EQ(fullEval(fromFen("8/k7/8/4P3/8/8/8/7K w - - 0 1")), 839);
    EXPECT_EQ(fullEval(fromFen("8/k7/8/4P3/8/8/8/7K b - - 0 1")), -139);
}

// Two pawn structures whose keys share a slot: the second is a miss and takes the slot over.
TEST(EvalPawnHash, SharedSlotDifferentKey) {
    // One or two pawns on ranks 2 to 7, kings on a1 and h8 out of their way.
    std::vector<std::vector<std::pair<int, int>>> sets;
    for (int s = 8; s < 56; ++s)
        for (int t = 8; t < 56; ++t) {
            if (s != t) sets.push_back({{WhitePawn, s}, {BlackPawn, t}});
            if (s < t) sets.push_back({{WhitePawn, s}, {WhitePawn, t}});
            if (s < t) sets.push_back({{BlackPawn, s}, {BlackPawn, t}});
        }
    std::unordered_map<Key, size_t> bySlot;
    bool found = false;
    for (size_t i = 0; i < sets.size() && !found; ++i) {
        const Key key = ZobristPiece[sets[i][0].first][sets[i][0].second] ^
                        ZobristPiece[sets[i][1].first][sets[i][1].second];
        const auto [it, fresh] = bySlot.emplace(key & (PawnHashSize - 1), i);
        if (fresh) continue;
        auto first = sets[it->second], second = sets[i];
        first.push_back({WhiteKing, sq("a1")});
        first.push_back({BlackKing, sq("h8")});
        second.push_back({WhiteKing, sq("a1")});
        second.push_back({BlackKing, sq("h8")});
        const Board a = boardOf(first, White);
        const Board b = boardOf(second, White);
        if (a.pawnKey == b.pawnKey) continue;

        evaluator.clearPawnHash();
        const int coldA = fullEval(a);
        const PawnHashEntry entryA = evaluator.pawnEntry(a.pawnKey);
        evaluator.clearPawnHash();
        const int coldB = fullEval(b);
        const PawnHashEntry entryB = evaluator.pawnEntry(b.pawnKey);
        // Only a pair whose entries differ shows a wrong hit.
        if (coldA == coldB ||
            (entryA.score[White] == entryB.score[White] && entryA.score[Black] == entryB.score[Black] &&
             entryA.passed[White] == entryB.passed[White] && entryA.passed[Black] == entryB.passed[Black]))
            continue;
        found = true;

        evaluator.clearPawnHash();
        EXPECT_EQ(fullEval(a), coldA);
        EXPECT_EQ(evaluator.pawnEntry(b.pawnKey).key, a.pawnKey) << "a fills the shared slot";
        EXPECT_EQ(fullEval(b), coldB);
        EXPECT_EQ(evaluator.pawnEntry(b.pawnKey).key, b.pawnKey) << "b takes the slot over";
        EXPECT_EQ(fullEval(a), coldA);
    }
    EXPECT_TRUE(found) << "no two pawn structures share a slot";
}

// Without pawns the pawn key is 0 and lands in slot 0, whose zero entry is exactly the entry of no
// pawns: a cleared hash "hits" there.
TEST(EvalPawnHash, NoPawnsUseSlotZero) {
    const Board b = fromFen("3qk3/8/8/8/8/8/R7/3QK3 w - - 0 1");
    ASSERT_EQ(b.pawnKey, 0u);
    evaluator.clearPawnHash();
    EXPECT_EQ(fullEval(b), 675); // worked out above
    const PawnHashEntry& slot = evaluator.pawnEntry(0);
    EXPECT_EQ(slot.key, 0u);
    EXPECT_EQ(slot.score[White], 0);
    EXPECT_EQ(slot.score[Black], 0);
    EXPECT_EQ(slot.passed[White], 0u);
    EXPECT_EQ(slot.passed[Black], 0u);
    EXPECT_EQ(fullEval(b), 675);

    // A miss computes the same zero entry for slot 0.
    EvalInfo info = workRecord(b);
    evaluator.evaluatePawns(White, info);
    evaluator.evaluatePawns(Black, info);
    EXPECT_EQ(info.score[White], 0);
    EXPECT_EQ(info.score[Black], 0);
    EXPECT_EQ(slot.key, 0u);
    EXPECT_EQ(slot.score[White], 0);
    EXPECT_EQ(slot.score[Black], 0);
    EXPECT_EQ(slot.passed[White], 0u);
    EXPECT_EQ(slot.passed[Black], 0u);
}

// ---------------------------------------------------------------------------------------------------
// Colour mirror

TEST(EvalMirror, MirroredTwinScoresTheSame) {
    std::vector<Board> boards;
    for (const char* fen : RealPositions) {
        boards.push_back(fromFen(fen));
        boards.push_back(fromFen(withSide(fen, fen[std::string(fen).find(' ') + 1] == 'w' ? 'b' : 'w')));
    }
    // Castled flags from play, and set on one side only.
    Board game;
    game.applyMoves("e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f8c5 d2d3 e8g8 c1g5 d7d6");
    ASSERT_TRUE(game.castled[White] && game.castled[Black]);
    boards.push_back(game);
    Board oneSide = fromFen(RealPositions[2]);
    oneSide.castled[White] = true;
    boards.push_back(oneSide);
    Board inCheck = fromFenWithCheck("6k1/5ppp/8/8/8/5n2/5PPP/3R2K1 w - - 0 1");
    boards.push_back(inCheck);

    for (const Board& b : boards) {
        SCOPED_TRACE(b.sideToMove == White ? "white to move" : "black to move");
        SCOPED_TRACE(b.key);
        const Board m = mirrored(b);
        ASSERT_EQ(mirrored(m).key, b.key) << "mirroring twice gives the position back";
        evaluator.clearPawnHash();
        const int score = fullEval(b);
        EXPECT_EQ(fullEval(m), score);
        EXPECT_EQ(lazyEval(m), lazyEval(b));
    }
}

// The pawn race gives the tempo to the side to move, whichever colour runs: the mirror of a won race is
// won, and of a lost one lost.
TEST(EvalMirror, PawnRacesMirrorToo) {
    // White to move: e5 three steps from e8, Ka7 four: bonus, 839 (worked out above). The twin, black
    // to move with a pawn on e4 against Ka2, wins the same race. With the other side to move the king
    // catches the pawn: -139 both ways.
    for (const auto& [fen, expected] : {std::pair<const char*, int>{"8/k7/8/4P3/8/8/8/7K w - - 0 1", 839},
                                        std::pair<const char*, int>{"8/k7/8/4P3/8/8/8/7K b - - 0 1", -139}}) {
        SCOPED_TRACE(fen);
        const Board b = fromFen(fen);
        evaluator.clearPawnHash();
        EXPECT_EQ(fullEval(b), expected);
        EXPECT_EQ(fullEval(mirrored(b)), expected);
    }
}

// ---------------------------------------------------------------------------------------------------
// Positions a malformed FEN can give: a missing king, pawns on the first or last rank

TEST(EvalMalformed, MissingKingsLeaveTheirTermsOut) {
    const struct {
        const char* what;
        const char* fen;
        int expected;
    } cases[] = {
        // No kings: Na1 (-50,-50) with 2 squares (0,0); Nd5 (20,20) with 8 squares (48,24); no tropism,
        // no zones. Endgame -70 - 24 (phase 44, clamped to 32), material equal.
        {"no kings, knights", "8/8/8/3n4/8/8/8/N7 w - - 0 1", -94},
        {"no kings, knights, black to move", "8/8/8/3n4/8/8/8/N7 b - - 0 1", 94},
        // No kings, one pawn: Pe5 (5,15), isolated -(14,16), passed (35,50), no race without a king to
        // race. Endgame 15 + 34, material 100.
        {"no kings, a pawn", "8/8/8/4P3/8/8/8/8 w - - 0 1", 149},
        {"no kings, a pawn, black to move", "8/8/8/4P3/8/8/8/8 b - - 0 1", -149},
        {"an empty board", "8/8/8/8/8/8/8/8 w - - 0 1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Board b = fromFen(c.fen);
        evaluator.clearPawnHash();
        EXPECT_EQ(fullEval(b), c.expected);
        EXPECT_EQ(fullEval(b), c.expected) << "from the pawn hash";
    }

    // One king missing: the material difference clamps the whole score, so the terms are read directly.
    // Nd4 has 8 squares (48,24) and no king to move towards.
    {
        const Board b = fromFen("8/8/8/8/3N4/8/8/4K3 w - - 0 1");
        EvalInfo info = workRecord(b);
        evaluator.evaluatePieces(White, info);
        EXPECT_TRUE(samePair(info.score[White], packScore(48, 24)));
        EXPECT_EQ(info.kingScore[White], 0);
        evaluator.evaluatePieces(Black, info);
        evaluator.evaluateThreats(White, info);
        evaluator.evaluateKingSafety(Black, info);
        evaluator.evaluateKingSafety(White, info);
        EXPECT_EQ(info.kingScore[Black], 0);
        EXPECT_EQ(info.kingScore[White], 0);
    }
    {
        const Board b = fromFen("4k3/8/8/8/3n4/8/8/8 w - - 0 1");
        EvalInfo info = workRecord(b);
        evaluator.evaluatePieces(Black, info);
        EXPECT_TRUE(samePair(info.score[Black], packScore(48, 24)));
        EXPECT_EQ(info.kingScore[Black], 0);
        evaluator.evaluatePieces(White, info);
        evaluator.evaluateKingSafety(White, info);
        EXPECT_EQ(info.kingScore[White], 0);
    }
    // Pe5 against no king: isolated and passed, no race bonus.
    {
        const Board b = fromFen("8/8/8/4P3/8/8/8/4K3 w - - 0 1");
        evaluator.clearPawnHash();
        EvalInfo info = workRecord(b);
        evaluator.evaluatePawns(White, info);
        EXPECT_TRUE(samePair(info.score[White], packScore(21, 34)));
    }
}

TEST(EvalMalformed, StaysInBounds) {
    const char* const fens[] = {
        "8/8/8/4P3/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/7Q w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w kq - 0 1",
        "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",
        "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w - - 0 1",
        "8/3p4/8/8/8/8/3P4/8 w - - 0 1",
        // Pawns on the first and last ranks, with and without kings, with and without pieces.
        "P3k2p/8/8/8/8/8/8/p3K2P w - - 0 1",
        "4P3/8/8/8/8/8/8/4p3 w - - 0 1",
        "PPPPPPPP/8/8/8/8/8/8/pppppppp w - - 0 1",
        "pppppppp/8/8/8/8/8/8/PPPPPPPP w - - 0 1",
        "3Pk3/3p4/8/8/8/8/3P4/3pK3 w - - 0 1",
        "1P2k2P/3p4/2p5/8/8/2P5/3P4/p2QK2p w - - 0 1",
        "rP2k1Pr/8/8/8/8/8/8/Rp2K1pR w - - 0 1",
        "P6P/8/8/3k4/8/8/8/p6p w - - 0 1",
        "7P/8/8/8/8/8/8/K7 w - - 0 1",
        "p7/8/8/8/8/8/8/7k w - - 0 1",
        "8/8/8/8/8/8/8/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        for (char side : {'w', 'b'}) {
            Board b = fromFen(withSide(fen, side));
            for (bool check : {false, true}) {
                b.inCheck = check;
                evaluator.clearPawnHash();
                const int full = fullEval(b);
                EXPECT_GE(full, -MaxEvalScore);
                EXPECT_LE(full, MaxEvalScore);
                EXPECT_EQ(fullEval(b), full) << "from the pawn hash";
                const int lazy = lazyEval(b);
                EXPECT_GE(lazy, -MaxEvalScore);
                EXPECT_LE(lazy, MaxEvalScore);
                for (int bound : {-MaxEvalScore, 0, MaxEvalScore}) {
                    const int v = evaluator.evaluate(b, bound, bound);
                    EXPECT_GE(v, -MaxEvalScore);
                    EXPECT_LE(v, MaxEvalScore);
                }
                evaluator.clearPawnHash();
                EXPECT_EQ(evaluateByTerms(b), full);
            }
        }
    }
}

} // namespace
