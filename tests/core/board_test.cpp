// The position record: the start position, reading FEN text (every field, the limits a FEN can break,
// malformed board fields), keys and phase, the small mutators, the move-list player with its long-game
// history slide, the draw test, and the board diagram.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "tests/core/test_support.h"

namespace {

// Every field of two records, the key history entry by entry.
void expectSameRecord(const BoardData& a, const BoardData& b) {
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.pawnKey, b.pawnKey);
    for (int p = 0; p < NoPiece; ++p) EXPECT_EQ(a.pieceBB[p], b.pieceBB[p]) << "piece " << p;
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(a.castleRights[c], b.castleRights[c]) << "colour " << c;
        EXPECT_EQ(a.castled[c], b.castled[c]) << "colour " << c;
        EXPECT_EQ(a.colorBB[c], b.colorBB[c]) << "colour " << c;
        EXPECT_EQ(a.colorCount[c], b.colorCount[c]) << "colour " << c;
        EXPECT_EQ(a.material[c], b.material[c]) << "colour " << c;
        EXPECT_EQ(a.pstScore[c], b.pstScore[c]) << "colour " << c;
        EXPECT_EQ(a.kingSquare[c], b.kingSquare[c]) << "colour " << c;
    }
    EXPECT_EQ(a.enPassant, b.enPassant);
    EXPECT_EQ(a.sideToMove, b.sideToMove);
    for (int s = 0; s < 64; ++s) EXPECT_EQ(a.squares[s], b.squares[s]) << "square " << s;
    for (int p = 0; p < NoPiece; ++p) EXPECT_EQ(a.pieceCount[p], b.pieceCount[p]) << "piece " << p;
    for (int i = 0; i < KeyHistorySize; ++i) {
        if (a.keyHistory[i] != b.keyHistory[i]) {
            ADD_FAILURE() << "key history differs at entry " << i;
            break;
        }
    }
    EXPECT_EQ(a.moveCounter, b.moveCounter);
    EXPECT_EQ(a.halfmoveClock, b.halfmoveClock);
    EXPECT_EQ(a.phase, b.phase);
    EXPECT_EQ(a.inCheck, b.inCheck);
}

// The invariants that tie the fields of a record together: bitboards against the mailbox, counts,
// material and piece-square sums against the pieces, king squares, and both keys from scratch.
void expectConsistent(const Board& b) {
    Bitboard colour[2] = {0, 0};
    int count[NoPiece] = {};
    int material[2] = {0, 0};
    PackedScore pst[2] = {0, 0};
    int kings[2] = {0, 0};
    int kingAt[2] = {NoSquare, NoSquare};
    for (int s = 0; s < 64; ++s) {
        const int piece = b.squares[s];
        ASSERT_GE(piece, 0);
        ASSERT_LE(piece, NoPiece);
        for (int p = 0; p < NoPiece; ++p)
            EXPECT_EQ((b.pieceBB[p] >> s) & 1, Bitboard(p == piece)) << "piece " << p << " square " << s;
        if (piece == NoPiece) continue;
        const int c = ColorOf[piece];
        colour[c] |= SquareMask[s];
        ++count[piece];
        material[c] += PieceValue[piece];
        pst[c] += PackedPst[piece][s];
        if (TypeOf[piece] == PieceType::King) {
            ++kings[c];
            kingAt[c] = s;
        }
    }
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(b.colorBB[c], colour[c]) << "colour " << c;
        EXPECT_EQ(b.colorCount[c], popCount(colour[c])) << "colour " << c;
        EXPECT_EQ(b.material[c], material[c]) << "colour " << c;
        EXPECT_EQ(b.pstScore[c], pst[c]) << "colour " << c;
        if (kings[c] <= 1) {
            EXPECT_EQ(b.kingSquare[c], kingAt[c]) << "colour " << c;
        }
    }
    for (int p = 0; p < NoPiece; ++p) EXPECT_EQ(b.pieceCount[p], count[p]) << "piece " << p;
    EXPECT_EQ(b.key, b.computeKey());
    EXPECT_EQ(b.pawnKey, b.computePawnKey());
    ASSERT_GE(b.moveCounter, 0);
    ASSERT_LT(b.moveCounter, KeyHistorySize);
    EXPECT_EQ(b.keyHistory[b.moveCounter], b.key);
    EXPECT_GE(b.phase, 0);
    EXPECT_LE(b.phase, 32);
}

const char* const Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// ---------------------------------------------------------------------------------------------------
// The start position

TEST(BoardStart, KeyOfTheStartPosition) {
    Board b;
    EXPECT_EQ(b.key, 11864704859785444037ULL);
    EXPECT_EQ(b.pawnKey, 0x3CE3035A62C821D9ULL);
    EXPECT_EQ(b.pstScore[0], -6225993);
}

TEST(BoardStart, EveryFieldOfTheRecord) {
    Board b;
    const std::string placement = "RNBQKBNRPPPPPPPP" + std::string(32, ' ') + "pppppppprnbqkbnr";
    for (int s = 0; s < 64; ++s) {
        const char letter = placement[s];
        const int expected = letter == ' ' ? NoPiece : static_cast<int>(std::string(PieceChars).find(letter));
        EXPECT_EQ(b.squares[s], expected) << "square " << s;
    }
    const Bitboard expectedBB[NoPiece] = {0xFF00ULL,
                                          0x42ULL,
                                          0x24ULL,
                                          0x81ULL,
                                          0x08ULL,
                                          0x10ULL,
                                          0x00FF000000000000ULL,
                                          0x4200000000000000ULL,
                                          0x2400000000000000ULL,
                                          0x8100000000000000ULL,
                                          0x0800000000000000ULL,
                                          0x1000000000000000ULL};
    const int expectedCount[NoPiece] = {8, 2, 2, 2, 1, 1, 8, 2, 2, 2, 1, 1};
    for (int p = 0; p < NoPiece; ++p) {
        EXPECT_EQ(b.pieceBB[p], expectedBB[p]) << "piece " << p;
        EXPECT_EQ(b.pieceCount[p], expectedCount[p]) << "piece " << p;
    }
    EXPECT_EQ(b.colorBB[Color::White], 0xFFFFULL);
    EXPECT_EQ(b.colorBB[Color::Black], 0xFFFF000000000000ULL);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(b.castleRights[c], 3);
        EXPECT_FALSE(b.castled[c]);
        EXPECT_EQ(b.colorCount[c], 16);
        EXPECT_EQ(b.material[c], 20030);
        EXPECT_EQ(b.pstScore[c], -6225993);
        EXPECT_EQ(middlegameOf(b.pstScore[c]), -95);
        EXPECT_EQ(endgameOf(b.pstScore[c]), -73);
    }
    EXPECT_EQ(b.enPassant, NoSquare);
    EXPECT_EQ(b.sideToMove, Color::White);
    EXPECT_EQ(b.moveCounter, 1);
    EXPECT_EQ(b.halfmoveClock, 0);
    EXPECT_EQ(b.phase, 0);
    EXPECT_EQ(b.computePhase(), 0);
    EXPECT_EQ(b.kingSquare[Color::White], sq("e1"));
    EXPECT_EQ(b.kingSquare[Color::Black], sq("e8"));
    EXPECT_EQ(b.kingSquare[Color::NoColor], NoSquare);
    EXPECT_FALSE(b.inCheck);
    EXPECT_EQ(b.key, 0xA4A7E635445CBAC5ULL);
    EXPECT_EQ(b.keyHistory[1], b.key);
    for (int i = 0; i < KeyHistorySize; ++i)
        if (i != 1) {
            EXPECT_EQ(b.keyHistory[i], 0u) << "entry " << i;
        }
    expectConsistent(b);

    Board viaFen;
    viaFen.setFen(StartFen);
    expectSameRecord(viaFen, b);
}

// A new position replaces everything, including what a game left behind: the castled flags, the
// check flag and the history of keys.
TEST(BoardStart, SetFenReplacesAPlayedGame) {
    Board b;
    b.applyMoves("e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6 d2d3 e8g8 c1g5 h7h6 g5f6 d8f6");
    ASSERT_TRUE(b.castled[Color::White]);
    ASSERT_TRUE(b.castled[Color::Black]);
    b.inCheck = true;
    b.setStartPosition();
    expectSameRecord(b, Board());
}

TEST(BoardClear, EmptiesTheRecord) {
    Board b;
    b.clear();
    for (int p = 0; p < NoPiece; ++p) {
        EXPECT_EQ(b.pieceBB[p], 0u);
        EXPECT_EQ(b.pieceCount[p], 0);
    }
    for (int s = 0; s < 64; ++s) EXPECT_EQ(b.squares[s], NoPiece);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(b.colorBB[c], 0u);
        EXPECT_EQ(b.colorCount[c], 0);
        EXPECT_EQ(b.material[c], 0);
        EXPECT_EQ(b.pstScore[c], 0);
        EXPECT_EQ(b.kingSquare[c], NoSquare);
    }
    EXPECT_EQ(b.castleRights[0], 0);
    EXPECT_EQ(b.castleRights[1], 0);
    EXPECT_FALSE(b.castled[0]);
    EXPECT_FALSE(b.castled[1]);
    EXPECT_EQ(b.enPassant, NoSquare);
    EXPECT_EQ(b.sideToMove, Color::NoColor);
    EXPECT_EQ(b.key, 0u);
    EXPECT_EQ(b.pawnKey, 0u);
    for (int i = 0; i < KeyHistorySize; ++i) EXPECT_EQ(b.keyHistory[i], 0u) << "entry " << i;
    EXPECT_EQ(b.moveCounter, 0);
    EXPECT_EQ(b.halfmoveClock, 0);
    EXPECT_EQ(b.phase, 2);
    EXPECT_FALSE(b.inCheck);
}

// ---------------------------------------------------------------------------------------------------
// FEN fields

TEST(BoardFen, BareKingsInTheCorners) {
    const Board b = fromFen("8/8/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_EQ(b.computePhase(), 48);
    EXPECT_EQ(b.phase, 32);
    EXPECT_EQ(b.castleRights[Color::White], 0);
    EXPECT_EQ(b.castleRights[Color::Black], 0);
    EXPECT_EQ(b.kingSquare[Color::White], sq("a1"));
    EXPECT_EQ(b.kingSquare[Color::Black], sq("h1"));
    EXPECT_EQ(b.kingSquare[Color::NoColor], NoSquare);
    EXPECT_EQ(b.material[Color::White], 15000);
    EXPECT_EQ(b.material[Color::Black], 15000);
    expectConsistent(b);
}

TEST(BoardFen, SideToMoveIsWhiteOnlyForLowercaseW) {
    const struct {
        const char* fen;
        int side;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", Color::White}, {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", Color::Black},
        {"4k3/8/8/8/8/8/8/4K3 W - - 0 1", Color::Black}, {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", Color::Black},
        {"4k3/8/8/8/8/8/8/4K3", Color::Black},           {"4k3/8/8/8/8/8/8/4K3 ", Color::Black},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Board b = fromFen(c.fen);
        EXPECT_EQ(b.sideToMove, c.side);
        expectConsistent(b);
    }
    // The side key is part of the key.
    EXPECT_EQ(fromFen(cases[0].fen).key ^ fromFen(cases[1].fen).key,
              ZobristSide[Color::White] ^ ZobristSide[Color::Black]);
}

TEST(BoardFen, CastlingField) {
    const std::string placement = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w ";
    const struct {
        const char* field;
        int white;
        int black;
    } cases[] = {
        {"KQkq", 3, 3}, {"Kq", 1, 2},   {"Qk", 2, 1}, {"-", 0, 0}, {"QK", 1, 0},
        {"qk", 0, 1},   {"kqKQ", 3, 3}, {"K", 1, 0},  {"q", 0, 2}, {"KQ", 3, 0},
    };
    const Board none = fromFen(placement + "- - 0 1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const Board b = fromFen(placement + c.field + " - 0 1");
        EXPECT_EQ(b.castleRights[Color::White], c.white);
        EXPECT_EQ(b.castleRights[Color::Black], c.black);
        EXPECT_EQ(b.key ^ none.key, ZobristCastle[0] ^ ZobristCastle[c.white * 4 + c.black]);
        expectConsistent(b);
    }
}

// A right stands for the king and the rook on their home squares; the field cannot grant more.
TEST(BoardFen, CastlingRightsNeedKingAndRookAtHome) {
    const struct {
        const char* fen;
        int white;
        int black;
    } cases[] = {
        {"rnbqkbn1/pppppppp/8/8/8/8/PPPPPPPP/1NBQKBNR w KQkq - 0 1", 1, 2},
        {"1nbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1", 2, 1},
        {"rnbq1bnr/ppppkppp/8/8/8/8/PPPPKPPP/RNBQ1BNR w KQkq - 0 1", 0, 0},
        {"Rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/rNBQKBNR w KQkq - 0 1", 1, 1},
        {"rnbqkbnb/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNB w KQkq - 0 1", 2, 2},
        {"rnbkqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKQBNR w KQkq - 0 1", 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3, 3},
        {"r3K2r/8/8/8/8/8/8/R3k2R w KQkq - 0 1", 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Board b = fromFen(c.fen);
        EXPECT_EQ(b.castleRights[Color::White], c.white);
        EXPECT_EQ(b.castleRights[Color::Black], c.black);
        expectConsistent(b);
    }
}

// The board records the pawn that has just advanced two squares. A field counts only when it names a
// square on the third rank (black to move) or the sixth (white to move) with a pawn of the side that
// has just moved in front of it; otherwise there is no en-passant pawn and no en-passant key.
TEST(BoardFen, EnPassantField) {
    const struct {
        const char* fen;
        const char* withoutField;
        int enPassant;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", sq("e4")},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", sq("e5")},
        {"4k3/8/8/8/P7/8/8/4K3 b - a3 0 1", "4k3/8/8/8/P7/8/8/4K3 b - - 0 1", sq("a4")},
        {"4k3/8/8/7p/8/8/8/4K3 w - h6 0 1", "4k3/8/8/7p/8/8/8/4K3 w - - 0 1", sq("h5")},
        // wrong rank for the side to move
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1", NoSquare},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e6 0 2",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", NoSquare},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e4 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", NoSquare},
        // no pawn of the side that has just moved in front of the square
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", NoSquare},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq d3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", NoSquare},
        {"4k3/8/8/8/4p3/8/8/4K3 b - e3 0 1", "4k3/8/8/8/4p3/8/8/4K3 b - - 0 1", NoSquare},
        {"4k3/8/8/8/4N3/8/8/4K3 b - e3 0 1", "4k3/8/8/8/4N3/8/8/4K3 b - - 0 1", NoSquare},
        // the squares the pawn crossed and came from must be empty
        {"rnbqkbnr/pppppppp/8/8/4P3/4N3/PPPP1PPP/RNBQKB1R b KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/4N3/PPPP1PPP/RNBQKB1R b KQkq - 0 1", NoSquare},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPPBPPP/RNBQK1NR b KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPPBPPP/RNBQK1NR b KQkq - 0 1", NoSquare},
        {"rnbqk1nr/ppppbppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 2",
         "rnbqk1nr/ppppbppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 2", NoSquare},
        // text that names no square, or no field at all
        {"4k3/8/8/8/4P3/8/8/4K3 b - z3 0 1", "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1", NoSquare},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e9 0 1", "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1", NoSquare},
        {"4k3/8/8/8/4P3/8/8/4K3 b - E3 0 1", "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1", NoSquare},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e 0 1", "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1", NoSquare},
        {"4k3/8/8/8/4P3/8/8/4K3 b - ", "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1", NoSquare},
        {"4k3/8/8/8/4P3/8/8/4K3 b -", "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1", NoSquare},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Board b = fromFen(c.fen);
        const Board reference = fromFen(c.withoutField);
        EXPECT_EQ(b.enPassant, c.enPassant);
        EXPECT_EQ(reference.enPassant, NoSquare);
        const Key enPassantKey = c.enPassant == NoSquare ? 0 : ZobristEnPassant[c.enPassant & 7];
        EXPECT_EQ(b.key, reference.key ^ enPassantKey);
        expectConsistent(b);
    }
}

TEST(BoardFen, KnownKeyAfterTheFirstMove) {
    const Board b = fromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(b.key, 2292446761686058860ULL);
    EXPECT_EQ(b.enPassant, sq("e4"));
    EXPECT_EQ(b.moveCounter, 1);
}

// The halfmove clock is clamped to 0..MaxHalfmoveClock and the full-move number, which indexes the key
// history, to 0..MaxGameCounter; absent fields read as 0.
TEST(BoardFen, ClocksAreClamped) {
    static_assert(MaxGameCounter == 895, "128 plies of room for the search");
    static_assert(MaxHalfmoveClock == 1000, "");
    const std::string placement = "4k3/8/8/8/8/8/8/4K3 w - - ";
    const struct {
        const char* clocks;
        int halfmoveClock;
        int moveCounter;
    } cases[] = {
        {"0 1", 0, 1},       {"12 37", 12, 37},  {"99 894", 99, 894}, {"0 895", 0, 895},
        {"0 896", 0, 895},   {"0 1023", 0, 895}, {"0 1024", 0, 895},  {"0 99999999999", 0, 895},
        {"0 -3", 0, 0},      {"0 0", 0, 0},      {"1000 5", 1000, 5}, {"1001 5", 1000, 5},
        {"5000 5", 1000, 5}, {"-4 5", 0, 5},     {"", 0, 0},          {"7", 7, 0},
        {"x y", 0, 0},       {"3 12abc", 3, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clocks);
        const Board b = fromFen(placement + c.clocks);
        EXPECT_EQ(b.halfmoveClock, c.halfmoveClock);
        EXPECT_EQ(b.moveCounter, c.moveCounter);
        EXPECT_EQ(b.keyHistory[b.moveCounter], b.key);
        expectConsistent(b);
    }
}

TEST(BoardFen, FullMoveNumberIndexesTheKeyHistory) {
    const Board b = fromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 37");
    EXPECT_EQ(b.moveCounter, 37);
    EXPECT_EQ(b.keyHistory[37], b.key);
    EXPECT_EQ(b.key, Board().key);
    for (int i = 0; i < KeyHistorySize; ++i)
        if (i != 37) {
            EXPECT_EQ(b.keyHistory[i], 0u) << "entry " << i;
        }
}

TEST(BoardFen, MissingFieldsAfterTheBoard) {
    const Board b = fromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
    EXPECT_EQ(b.sideToMove, Color::Black);
    EXPECT_EQ(b.castleRights[0], 0);
    EXPECT_EQ(b.castleRights[1], 0);
    EXPECT_EQ(b.enPassant, NoSquare);
    EXPECT_EQ(b.halfmoveClock, 0);
    EXPECT_EQ(b.moveCounter, 0);
    EXPECT_EQ(b.keyHistory[0], b.key);
    expectConsistent(b);
}

// A letter outside "PNBRQKpnbrqk" takes up a square that stays empty; other characters take up none.
TEST(BoardFen, UnknownCharactersInTheBoardField) {
    const struct {
        const char* fen;
        const char* same;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKXNR w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK1NR w KQkq - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/xNBQKBNR w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NBQKBNR w KQkq - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK.BNR w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"rnbqkbnr/pp*pppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"4k3/8/8/8/8/8/8/ZZZZK3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Board b = fromFen(c.fen);
        expectSameRecord(b, fromFen(c.same));
        expectConsistent(b);
    }
}

// The square index is not realigned at a slash, and squares beyond the 64th are ignored.
TEST(BoardFen, BoardFieldsBeyondTheBoard) {
    {
        // A first rank of fifteen rooks: the last eight fill the rank, the king is lost.
        const Board b = fromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRRRRRRRR w KQkq - 0 1");
        EXPECT_EQ(b.pieceBB[WhiteRook], 0xFFULL);
        EXPECT_EQ(b.pieceCount[WhiteKing], 0);
        EXPECT_EQ(b.kingSquare[Color::White], NoSquare);
        EXPECT_EQ(b.castleRights[Color::White], 0);
        EXPECT_EQ(b.castleRights[Color::Black], 3);
        expectConsistent(b);
    }
    {
        // A ninth rank string places nothing.
        const Board b = fromFen("8/8/8/8/8/8/8/8/KQkq w - - 0 1");
        EXPECT_EQ(b.colorBB[Color::White] | b.colorBB[Color::Black], 0u);
        EXPECT_EQ(b.kingSquare[Color::White], NoSquare);
        EXPECT_EQ(b.kingSquare[Color::Black], NoSquare);
        expectConsistent(b);
    }
    {
        // A short rank shifts everything after it.
        const Board b = fromFen("4k3/7/4K3/8/8/8/8/8 w - - 0 1");
        EXPECT_EQ(b.kingSquare[Color::Black], sq("e8"));
        EXPECT_EQ(b.kingSquare[Color::White], sq("f6"));
        expectConsistent(b);
    }
    const std::string hostile[] = {
        std::string(100, 'q'),
        std::string(100, 'P') + "/" + std::string(100, 'p'),
        "99999999999999999999/KQkq/RRRRRRRR",
        "9k/8/8/8/8/8/8/K7 w - - 0 1",
        "k7/8/8/8/8/8/8/8/8/8/8/8/8/K7 w - - 0 1",
        std::string(5000, '/') + "K",
        "////////",
        "",
        " w KQkq e3 0 1",
    };
    for (const std::string& fen : hostile) {
        SCOPED_TRACE(fen);
        const Board b = fromFen(fen);
        expectConsistent(b);
    }
}

// The board keeps one king square per colour, so a colour gets the first king its board field
// names (the field is read from h8 down) and no other.
TEST(BoardFen, OneKingPerColour) {
    const struct {
        const char* fen;
        const char* white;
        const char* black;
        int whiteRights;
    } cases[] = {
        {"K6K/8/8/8/8/8/8/k6k w - - 0 1", "h8", "h1", 0},
        {"4k3/8/8/8/8/8/8/KK2K2R w KQ - 0 1", "e1", "e8", CastleRight::KingSide},
        {"kkkk4/8/8/8/8/8/8/4K3 b - - 0 1", "e1", "d8", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Board b = fromFen(c.fen);
        EXPECT_EQ(b.pieceCount[WhiteKing], 1);
        EXPECT_EQ(b.pieceCount[BlackKing], 1);
        EXPECT_EQ(b.kingSquare[Color::White], sq(c.white));
        EXPECT_EQ(b.kingSquare[Color::Black], sq(c.black));
        EXPECT_EQ(b.castleRights[Color::White], c.whiteRights);
        expectConsistent(b);
    }
}

TEST(BoardFen, PhaseIsClampedComputePhaseIsNot) {
    const struct {
        const char* fen;
        int computed;
        int phase;
    } cases[] = {
        {StartFen, 0, 0},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 48, 32},
        {"r3k3/8/8/8/8/8/8/4K2R w - - 0 1", 40, 32},
        {"rn2k3/8/8/8/8/8/8/RB1QK3 w - - 0 1", 28, 28},
        {"3qk3/8/8/8/8/8/8/QQQ1K3 w - - 0 1", 16, 16},
        {"2qqk3/8/8/8/8/8/8/QQQQK3 w - - 0 1", 0, 0},
        {"qqqqk3/8/8/8/8/8/8/QQQQK3 w - - 0 1", -16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Board b = fromFen(c.fen);
        EXPECT_EQ(b.computePhase(), c.computed);
        EXPECT_EQ(b.phase, c.phase);
    }
    Board b;
    b.setPhase(-5);
    EXPECT_EQ(b.phase, 0);
    b.setPhase(40);
    EXPECT_EQ(b.phase, 32);
    b.setPhase(17);
    EXPECT_EQ(b.phase, 17);
}

// ---------------------------------------------------------------------------------------------------
// The small mutators

TEST(BoardMutators, RemoveThenPutRestoresEveryField) {
    for (const char* fen : {StartFen, Kiwipete, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"}) {
        const Board original = fromFen(fen);
        for (int s = 0; s < 64; ++s) {
            const int piece = original.squares[s];
            if (piece == NoPiece) continue;
            SCOPED_TRACE(std::string(fen) + " square " + SquareName[s]);
            Board b = original;
            b.removePiece(piece, s);
            EXPECT_EQ(b.squares[s], NoPiece);
            EXPECT_EQ(b.pieceBB[piece] & SquareMask[s], 0u);
            EXPECT_EQ(b.pieceCount[piece], original.pieceCount[piece] - 1);
            EXPECT_EQ(b.material[ColorOf[piece]], original.material[ColorOf[piece]] - PieceValue[piece]);
            EXPECT_EQ(b.pstScore[ColorOf[piece]], original.pstScore[ColorOf[piece]] - PackedPst[piece][s]);
            if (TypeOf[piece] == PieceType::King) {
                EXPECT_EQ(b.kingSquare[ColorOf[piece]], NoSquare);
            }
            EXPECT_EQ(b.key, original.key); // keys are the callers' business
            EXPECT_EQ(b.pawnKey, original.pawnKey);
            b.putPiece(piece, s);
            expectSameRecord(b, original);
        }
    }
}

TEST(BoardMutators, PutPieceOnAnEmptySquare) {
    Board b = fromFen("4k3/8/8/8/8/8/8/8 w - - 0 1");
    b.putPiece(WhiteKing, sq("g2"));
    b.putPiece(WhiteKnight, sq("c3"));
    b.key = b.computeKey();
    b.pawnKey = b.computePawnKey();
    b.recordKey();
    EXPECT_EQ(b.kingSquare[Color::White], sq("g2"));
    expectConsistent(b);
    expectSameRecord(b, fromFen("4k3/8/8/8/8/2N5/6K1/8 w - - 0 1"));
}

// ---------------------------------------------------------------------------------------------------
// The move-list player

TEST(PlayMoves, KnownPositionsAfterMoveLists) {
    const struct {
        const char* moves;
        int side;
        int moveCounter;
        Key key;
    } cases[] = {
        {"e2e4", Color::Black, 2, 2292446761686058860ULL},
        {"c2c4 h7h6 g1f3 g7g6 e2e4 f7f6 f3h4 e7e6 h4g6 d7d6 g6h8 c7c6 d2d4 b7b6 b1c3 a7a6 d1h5", Color::Black,
         18, 2819244317255432577ULL},
        {"e2e4 h7h6 d2d4 g7g6 b1c3 f7f6 d1g4 e7e6 g4g6", Color::Black, 10, 17270742868158013559ULL},
        {"", Color::White, 1, 11864704859785444037ULL},
        {"   ", Color::White, 1, 11864704859785444037ULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moves);
        Board b;
        b.applyMoves(c.moves);
        EXPECT_EQ(b.sideToMove, c.side);
        EXPECT_EQ(b.moveCounter, c.moveCounter);
        EXPECT_EQ(b.key, c.key);
        expectConsistent(b);
    }
    Board b;
    b.applyMoves(cases[1].moves);
    EXPECT_EQ(b.castleRights[Color::Black], CastleRight::QueenSide);
    EXPECT_EQ(b.castleRights[Color::White], 3);
}

TEST(PlayMoves, ApplyMovesStartsFromTheStartPosition) {
    Board b = fromFen(Kiwipete);
    b.applyMoves("e2e4 e7e5");
    Board expected;
    expected.playMoves("e2e4");
    expected.playMoves("e7e5");
    expectSameRecord(b, expected);
}

TEST(PlayMoves, RunsOfBlanksMakeNoEmptyMoves) {
    Board a, b;
    a.applyMoves("  e2e4    e7e5  g1f3   ");
    b.applyMoves("e2e4 e7e5 g1f3");
    EXPECT_EQ(a.moveCounter, 4);
    expectSameRecord(a, b);
}

// The player stops at the first token that is not a legal move of the side to move; nothing after it
// is played.
TEST(PlayMoves, StopsAtTheFirstTokenThatIsNoLegalMove) {
    const struct {
        const char* fen;
        const char* good; // played before the bad token
        const char* bad;
        const char* after; // would be legal after the good moves
    } cases[] = {
        {StartFen, "e2e4", "e7", "e7e5"},
        {StartFen, "e2e4", "e7e", "e7e5"},
        {StartFen, "e2e4", "i7i5", "e7e5"},
        {StartFen, "e2e4", "e0e5", "e7e5"},
        {StartFen, "e2e4", "e7e9", "e7e5"},
        {StartFen, "e2e4", "E7E5", "e7e5"},
        {StartFen, "e2e4", "7e5e", "e7e5"},
        {StartFen, "e2e4", "d2d4", "e7e5"},  // a piece of the side not to move
        {StartFen, "e2e4", "e7e4", "e7e5"},  // out of reach
        {StartFen, "e2e4", "e5e6", "e7e5"},  // from an empty square
        {StartFen, "e2e4", "d8d7", "e7e5"},  // onto an own piece
        {StartFen, "e2e4", "a7a7", "e7e5"},  // nowhere
        {StartFen, "e2e4", "e8g8", "e7e5"},  // castling through pieces
        {StartFen, "e2e4", "e7e5q", "e7e5"}, // a promotion letter on an ordinary move
        {StartFen, "e2e4 e7e5 d1h5", "f7f6", "g7g6"},
        {StartFen, "e2e4", "e2e4", "e7e5"},
        {"4k3/8/8/8/8/8/8/K3R3 w - - 0 1", "", "e1e8", "e1e2"},   // the king is never taken
        {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "", "a7a8", "a7a8q"},  // no promotion letter
        {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "", "a7a8Q", "a7a8q"}, // lowercase letters only
        {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "", "a7a8k", "a7a8q"},
        {"8/4k3/8/8/8/8/p7/4K3 b - - 0 1", "", "a2a1", "a2a1n"},
        {"4k3/4r3/8/8/8/8/8/R3K2R w KQ - 0 1", "", "e1g1", "e1f2"}, // castling out of check
        {"4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", "", "e1g1", "e1c1"},    // without the right
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " | " + c.good + " | " + c.bad);
        Board expected = fromFen(c.fen);
        expected.playMoves(c.good);
        const int counterAfterGood = expected.moveCounter;
        {
            // The continuation is legal on its own, so only the bad token can stop the player.
            Board check = expected;
            check.playMoves(c.after);
            ASSERT_GT(check.moveCounter, counterAfterGood);
        }
        Board b = fromFen(c.fen);
        b.playMoves(std::string(c.good) + " " + c.bad + " " + c.after);
        EXPECT_EQ(b.moveCounter, counterAfterGood);
        expectSameRecord(b, expected);
    }
}

// The promotion letter gives a piece of the side to move.
TEST(PlayMoves, PromotionLetters) {
    const struct {
        const char* fen;
        const char* move;
        const char* square;
        int piece;
    } cases[] = {
        {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", "a8", WhiteQueen},
        {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "a7a8r", "a8", WhiteRook},
        {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "a7a8b", "a8", WhiteBishop},
        {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", "a8", WhiteKnight},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", "b8", WhiteQueen},
        {"8/4k3/8/8/8/8/p7/4K3 b - - 0 1", "a2a1q", "a1", BlackQueen},
        {"8/4k3/8/8/8/8/p7/4K3 b - - 0 1", "a2a1r", "a1", BlackRook},
        {"8/4k3/8/8/8/8/p7/4K3 b - - 0 1", "a2a1b", "a1", BlackBishop},
        {"8/4k3/8/8/8/8/p7/4K3 b - - 0 1", "a2a1n", "a1", BlackKnight},
        {"8/4k3/8/8/8/8/p7/1R2K3 b - - 0 1", "a2b1n", "b1", BlackKnight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        Board b = fromFen(c.fen);
        const int before = b.moveCounter;
        b.playMoves(c.move);
        EXPECT_EQ(b.moveCounter, before + 1);
        EXPECT_EQ(b.squares[sq(c.square)], c.piece);
        expectConsistent(b);
    }
}

TEST(PlayMoves, SpecialMovesAreMadeInFull) {
    Board b;
    b.applyMoves("e2e4 a7a6 e4e5 d7d5 e5d6 a6a5 g1f3 a5a4 f1e2 a4a3 e1g1");
    EXPECT_EQ(b.squares[sq("d5")], NoPiece); // taken en passant
    EXPECT_EQ(b.squares[sq("d6")], WhitePawn);
    EXPECT_EQ(b.squares[sq("g1")], WhiteKing);
    EXPECT_EQ(b.squares[sq("f1")], WhiteRook);
    EXPECT_TRUE(b.castled[Color::White]);
    EXPECT_EQ(b.castleRights[Color::White], 0);
    EXPECT_EQ(b.moveCounter, 12);
    expectConsistent(b);
}

// After the list the check flag belongs to the side to move.
TEST(PlayMoves, LeavesTheCheckFlagOfTheSideToMove) {
    const struct {
        const char* moves;
        bool inCheck;
    } cases[] = {
        {"e2e4", false},
        {"e2e4 f7f6 d1h5", true},
        {"f2f3 e7e5 g2g4 d8h4", true},
        {"e2e4 f7f6 d1h5 g7g6", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moves);
        Board b;
        b.inCheck = !c.inCheck;
        b.applyMoves(c.moves);
        EXPECT_EQ(b.inCheck, c.inCheck);
    }
}

// A game of thousands of plies: the key history slides down whenever the counter reaches its top, and
// the repetition test stays exact across every slide.
TEST(PlayMoves, LongGamesSlideTheKeyHistory) {
    // Pawn steps that never meet a knight's path; each white step is answered by a black one.
    const char* const whiteSteps[] = {"a2a3", "a3a4", "b2b3", "b3b4", "d2d3", "d3d4",
                                      "e2e3", "e3e4", "g2g3", "g3g4", "h2h3", "h3h4"};
    const char* const blackSteps[] = {"a7a6", "a6a5", "b7b6", "b6b5", "d7d6", "d6d5",
                                      "e7e6", "e6e5", "g7g6", "g6g5", "h7h6", "h6h5"};
    // Each knight shuttles between its home square and one square out.
    const char* const knightHome[2][2] = {{"b1", "g1"}, {"b8", "g8"}};
    const char* const knightOut[2][2] = {{"c3", "f3"}, {"c6", "f6"}};
    bool knightIsOut[2][2] = {};

    std::mt19937 rng(31337);
    std::vector<std::string> moves;
    auto knightMove = [&](int side) {
        const int which = static_cast<int>(rng() % 2);
        bool& out = knightIsOut[side][which];
        const std::string move = out ? std::string(knightOut[side][which]) + knightHome[side][which]
                                     : std::string(knightHome[side][which]) + knightOut[side][which];
        out = !out;
        return move;
    };
    for (int segment = 0; segment <= 12; ++segment) {
        // Shuffles short enough for repetitions to matter, and long ones that pass fifty moves.
        const int length = segment == 12 ? 1500 : 2 * static_cast<int>(rng() % (segment % 3 == 0 ? 120 : 45));
        for (int i = 0; i < length; ++i) moves.push_back(knightMove(i % 2));
        if (segment < 12) {
            moves.push_back(whiteSteps[segment]);
            moves.push_back(blackSteps[segment]);
        }
    }
    ASSERT_GT(moves.size(), 2000u);

    Board b;
    std::vector<Key> keys = {b.key}; // the key after each ply of the game
    int pliesSinceReset = 0;
    int slides = 0;
    std::string all;
    for (size_t ply = 0; ply < moves.size(); ++ply) {
        const std::string& move = moves[ply];
        SCOPED_TRACE("ply " + std::to_string(ply + 1) + " " + move);
        const int from = sq(move.c_str()), to = sq(move.c_str() + 2);
        const int mover = b.squares[from];
        const int side = b.sideToMove;
        const int counterBefore = b.moveCounter;
        b.playMoves(move);
        all += move + " ";

        ASSERT_EQ(b.sideToMove, side ^ 1) << "the move was not played";
        ASSERT_EQ(b.squares[to], mover);
        ASSERT_EQ(b.squares[from], NoPiece);
        ASSERT_LE(b.moveCounter, MaxGameCounter);
        if (b.moveCounter != counterBefore + 1) ++slides;
        ASSERT_EQ(b.key, b.computeKey());
        ASSERT_EQ(b.pawnKey, b.computePawnKey());
        ASSERT_EQ(b.keyHistory[b.moveCounter], b.key);

        pliesSinceReset = TypeOf[mover] == PieceType::Pawn ? 0 : pliesSinceReset + 1;
        ASSERT_EQ(b.halfmoveClock, pliesSinceReset);
        keys.push_back(b.key);
        const int now = static_cast<int>(keys.size()) - 1;
        bool repeated = false;
        for (int back = 4; back <= pliesSinceReset; back += 2)
            if (keys[now - back] == b.key) repeated = true;
        ASSERT_EQ(b.isDraw(), repeated || pliesSinceReset >= 100);
    }
    EXPECT_GE(slides, 2);

    // The same game as one list gives the same record.
    Board whole;
    whole.applyMoves(all);
    expectSameRecord(whole, b);
}

// The slide keeps the entries back to the last pawn move, so a repetition that spans it is found.
TEST(PlayMoves, RepetitionRightAfterASlide) {
    const std::string fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 893";
    Board b = fromFen(fen);
    ASSERT_EQ(b.moveCounter, 893);
    std::vector<Key> keys = {b.key};
    for (const char* move : {"g1f3", "g8f6", "f3g1"}) {
        b.playMoves(move);
        keys.push_back(b.key);
    }
    // The third move found the counter at the top: the last two entries and the current one moved
    // down, the move was made above them, and nothing else is left.
    EXPECT_EQ(b.moveCounter, 3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.keyHistory[i], keys[i]) << "entry " << i;
    for (int i = 4; i < KeyHistorySize; ++i) EXPECT_EQ(b.keyHistory[i], 0u) << "entry " << i;
    EXPECT_FALSE(b.isDraw());

    Board repeated = b, different = b;
    repeated.playMoves("f6g8");
    EXPECT_EQ(repeated.moveCounter, 4);
    EXPECT_EQ(repeated.key, keys[0]);
    EXPECT_TRUE(repeated.isDraw());
    repeated.playMoves("g1f3");
    EXPECT_TRUE(repeated.isDraw());

    different.playMoves("f6h5");
    EXPECT_EQ(different.halfmoveClock, 4);
    EXPECT_FALSE(different.isDraw());
    different.playMoves("b1c3 h5f6");
    EXPECT_FALSE(different.isDraw());
    different.playMoves("c3b1 f6g8"); // back to the position of entry 0
    EXPECT_EQ(different.moveCounter, 8);
    EXPECT_TRUE(different.isDraw());
}

// A slide keeps at most half the game's room: a long halfmove clock is a fifty-move draw anyway.
TEST(PlayMoves, SlideWithALongHalfmoveClock) {
    Board b = fromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 900 890");
    std::string moves;
    for (int i = 0; i < 20; ++i) moves += "g1f3 g8f6 f3g1 f6g8 ";
    b.playMoves(moves);
    EXPECT_EQ(b.halfmoveClock, 980);
    EXPECT_LE(b.moveCounter, MaxGameCounter);
    EXPECT_GE(b.moveCounter, MaxGameCounter / 2);
    EXPECT_EQ(b.key, Board().key);
    EXPECT_EQ(b.keyHistory[b.moveCounter], b.key);
    EXPECT_EQ(b.keyHistory[b.moveCounter - 4], b.key);
    EXPECT_TRUE(b.isDraw());
    expectConsistent(b);
}

// ---------------------------------------------------------------------------------------------------
// Draws

Board afterMoves(const std::string& fen, const std::string& moves) {
    Board b = fromFenWithCheck(fen);
    b.playMoves(moves);
    return b;
}

TEST(IsDraw, Repetition) {
    // The same position four plies back, after a knight each went out and back.
    Board b = afterMoves(StartFen, "g1f3 g8f6 f3g1 f6g8");
    ASSERT_EQ(b.halfmoveClock, 4);
    EXPECT_TRUE(b.isDraw());
    b.halfmoveClock = 3; // the position four plies back lies before the last irreversible move
    EXPECT_FALSE(b.isDraw());

    // Three moves of each king return after six plies; four plies back stands another position.
    const std::string kings = "4k3/p7/8/8/8/8/P7/4K3 w - - 0 1";
    Board six = afterMoves(kings, "e1d1 e8d8 d1d2 d8d7 d2e1");
    EXPECT_FALSE(six.isDraw());
    six.playMoves("d7e8");
    EXPECT_EQ(six.key, fromFenWithCheck(kings).key);
    EXPECT_EQ(six.halfmoveClock, 6);
    EXPECT_TRUE(six.isDraw());
}

TEST(IsDraw, RepetitionNeedsFourPlies) {
    // Two null moves give the same key two plies back: that is no repetition.
    Board b = fromFenWithCheck("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 10 20");
    MoveBackup first, second;
    b.doNullMove(first);
    b.doNullMove(second);
    EXPECT_EQ(b.key, b.keyHistory[b.moveCounter - 2]);
    EXPECT_FALSE(b.isDraw());
}

TEST(IsDraw, RepetitionLooksBackToTheFirstEntryAndNoFurther) {
    // A FEN with a full-move number of 0: the first entry holds its key and counts.
    Board b = afterMoves("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w - - 60 0", "a1b1 a8b8 b1a1 b8a8");
    EXPECT_EQ(b.moveCounter, 4);
    EXPECT_EQ(b.keyHistory[0], b.key);
    EXPECT_TRUE(b.isDraw());

    // A halfmove clock far beyond the counter: the walk stops at the first entry.
    for (const char* fen : {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w - - 90 2",
                            "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w - - 90 3",
                            "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w - - 90 0"}) {
        SCOPED_TRACE(fen);
        const Board fresh = fromFenWithCheck(fen);
        EXPECT_FALSE(fresh.isDraw());
        Board played = afterMoves(fen, "a1b1 a8b8");
        EXPECT_FALSE(played.isDraw());
    }
}

TEST(IsDraw, InsufficientMaterial) {
    const struct {
        const char* fen;
        bool draw;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},     {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/1N2K3 b - - 0 1", true},   {"4kn2/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", false}, {"4kn2/8/8/8/8/8/8/1N2K3 w - - 0 1", false},
        {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", false}, {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", false},   {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},
        {"4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", false},  {"4k3/4p3/8/8/8/8/8/2B1K3 w - - 0 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(fromFenWithCheck(c.fen).isDraw(), c.draw);
    }
}

TEST(IsDraw, FiftyMoveRule) {
    const struct {
        const char* clocks;
        bool draw;
    } cases[] = {{"0 1", false},   {"98 80", false}, {"99 80", false},  {"100 80", true},
                 {"101 80", true}, {"150 2", true},  {"1000 200", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clocks);
        EXPECT_EQ(fromFenWithCheck(std::string("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - ") + c.clocks)
                      .isDraw(),
                  c.draw);
    }
    // One more quiet move reaches the hundredth ply.
    Board b = fromFenWithCheck("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 99 80");
    b.playMoves("a1b1");
    EXPECT_TRUE(b.isDraw());
    b.playMoves("a7a6");
    EXPECT_FALSE(b.isDraw());
}

// ---------------------------------------------------------------------------------------------------
// The diagram

TEST(BoardDiagram, EveryLineCarriesThePrefix) {
    const Board b = fromFen("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
    testing::internal::CaptureStdout();
    b.printBoard("info ");
    const std::string text = testing::internal::GetCapturedStdout();
    const std::string rule = "info " + std::string(34, '_');
    const std::string expected = rule + "\n" + "info 8| r |   |   |   | k |   |   | r |\n" + rule + "\n" +
                                 "info 7|   |   |   |   |   |   |   |   |\n" + rule + "\n" +
                                 "info 6|   |   |   |   |   |   |   |   |\n" + rule + "\n" +
                                 "info 5|   |   |   | p | P |   |   |   |\n" + rule + "\n" +
                                 "info 4|   |   |   |   |   |   |   |   |\n" + rule + "\n" +
                                 "info 3|   |   |   |   |   |   |   |   |\n" + rule + "\n" +
                                 "info 2|   |   |   |   |   |   |   |   |\n" + rule + "\n" +
                                 "info 1| R |   |   |   | K |   |   | R |\n" + rule + "\n" +
                                 "info     a   b   c   d   e   f   g   h \n";
    EXPECT_EQ(text, expected);
}

} // namespace
