// Bit helpers and the Move record.
#include <gtest/gtest.h>

#include "tests/core/test_support.h"

#include <cstddef>
#include <initializer_list>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "core/tables.h"
#include "core/types.h"

namespace {

// Bitboards of every density: the fixed corner cases, every single bit, neighbouring bits across the
// 32-bit halves, and random sets from sparse (three ANDed draws) to dense (three ORed draws).
std::vector<Bitboard> sampleBitboards() {
    // The set holds 0, so a caller whose reference function is undefined for an empty set must
    // skip it. Among the fixed values, 0x0000000180000000 has just bits 31 and 32 set, one on each
    // side of the halves, and 0x8000000000000001 has the two outermost bits.
    std::vector<Bitboard> samples = {0,
                                     ~Bitboard(0),
                                     NotFileAMask,
                                     NotFileHMask,
                                     0x5555555555555555ULL,
                                     0xAAAAAAAAAAAAAAAAULL,
                                     0x00000000FFFFFFFFULL,
                                     0xFFFFFFFF00000000ULL,
                                     0x0000000180000000ULL,
                                     0x8000000000000001ULL,
                                     0x7FFFFFFFFFFFFFFFULL,
                                     0xFFFFFFFFFFFFFFFEULL};
    for (int n = 0; n < 64; ++n) {
        samples.push_back(Bitboard(1) << n);
        samples.push_back(~(Bitboard(1) << n));
        // Gives all squares below n: n = 0 yields another empty set and n = 63 yields every bit
        // but the top one. The shift stays below 64, where it would be undefined.
        samples.push_back((Bitboard(1) << n) - 1);
    }
    // The constant seed makes every run draw the same sets, so a failing bitboard comes up again
    // on the next run.
    std::mt19937_64 rng(20240611);
    for (int i = 0; i < 2000; ++i) {
        // A bit survives three ANDed draws with chance 1/8, about 8 squares per set; three ORed
        // draws keep it with chance 7/8, about 56 squares.
        samples.push_back(rng() & rng() & rng());
        samples.push_back(rng());
        samples.push_back(rng() | rng() | rng());
    }
    return samples;
}

TEST(PopLsb, EmptySetReturnsNoSquareAndStaysEmpty) {
    Bitboard b = 0;
    // 64 is one past the last square, 63, and serves as the "no square" result. The repeated call
    // below checks that draining an already empty set changes nothing.
    EXPECT_EQ(popLsb(b), 64);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(popLsb(b), 64);
    EXPECT_EQ(b, 0u);
}

TEST(PopLsb, HighestSquareAlone) {
    Bitboard b = Bitboard(1) << 63;
    EXPECT_EQ(popLsb(b), 63);
    EXPECT_EQ(b, 0u);
}

TEST(PopLsb, WalksCornersLowestFirst) {
    Bitboard b = squares({"a1", "h8"});
    EXPECT_EQ(popLsb(b), 0);
    EXPECT_EQ(b, squares({"h8"}));
    EXPECT_EQ(popLsb(b), 63);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(popLsb(b), 64);
}

// Walking a set must visit each member once, in ascending order, and clear exactly that member.
TEST(PopLsb, WalkVisitsEverySquareOnceInAscendingOrder) {
    for (const Bitboard original : sampleBitboards()) {
        Bitboard b = original;
        Bitboard rebuilt = 0;
        int previous = -1;
        int count = 0;
        // The loop ends on the returned 64, not on b becoming zero: popLsb has already cleared the
        // bit it returns, so a test of b would skip the body for the last member.
        for (int s = popLsb(b); s != 64; s = popLsb(b)) {
            // Strict growth rules out repeats and also bounds the walk, since s can rise at most
            // 64 times before the assertion leaves the test.
            ASSERT_GT(s, previous) << std::hex << original;
            ASSERT_LT(s, 64);
            ASSERT_NE(original & (Bitboard(1) << s), 0u) << std::hex << original << " square " << s;
            // What remains must be the original squares above s. The shift is split in two because
            // s = 63 would otherwise shift by 64, which is undefined; in two steps the mask
            // becomes 0. For s = 3 it covers bits 4 to 63.
            ASSERT_EQ(b, original & (~Bitboard(0) << s << 1)) << std::hex << original;
            rebuilt |= Bitboard(1) << s;
            previous = s;
            ++count;
        }
        EXPECT_EQ(rebuilt, original);
        EXPECT_EQ(count, __builtin_popcountll(original));
        EXPECT_EQ(b, 0u);
    }
}

TEST(BitScanForward, EmptySetIsReportedAsEmpty) {
    int index = 17;
    // Only the return value is checked here; what index holds after a failed scan is left open, so
    // callers must test the result first.
    EXPECT_FALSE(bitScanForward(index, 0));
}

TEST(BitScanForward, FindsLowestSetBitWithoutChangingTheSet) {
    for (const Bitboard b : sampleBitboards()) {
        // __builtin_ctzll is undefined for 0, so the empty set is left to the test above.
        if (!b) continue;
        int index = -1;
        ASSERT_TRUE(bitScanForward(index, b)) << std::hex << b;
        EXPECT_EQ(index, __builtin_ctzll(b)) << std::hex << b;
    }
    int index = -1;
    // The squares are 28, 35 and 63, so the answer is 28 whatever order they are listed in.
    EXPECT_TRUE(bitScanForward(index, squares({"e4", "d5", "h8"})));
    EXPECT_EQ(index, sq("e4"));
}

TEST(BitScanForward, AgreesWithDeBruijnTable) {
    // The portable scan the magic builder relies on must give the same index as the helper.
    for (const Bitboard b : sampleBitboards()) {
        if (!b) continue;
        int index = -1;
        ASSERT_TRUE(bitScanForward(index, b));
        // b & (0 - b) keeps only the lowest set bit, so the product is BitScanMagic shifted left
        // by that bit's index, and the top six bits select one of 64 table entries. For b = 12 the
        // isolated bit is 4, the shift is 2, and the entry found must be 2.
        EXPECT_EQ(BitScanTable[((b & (0 - b)) * BitScanMagic) >> 58], index) << std::hex << b;
    }
}

TEST(PopCount, FixedValues) {
    EXPECT_EQ(popCount(0), 0);
    EXPECT_EQ(popCount(~Bitboard(0)), 64);
    EXPECT_EQ(popCount(NotFileAMask), 44);
    EXPECT_EQ(popCount(NotFileHMask), 44);
    EXPECT_EQ(popCount(Bitboard(1) << 63), 1);
    EXPECT_EQ(popCount(0x00000000FFFFFFFFULL), 32);
    EXPECT_EQ(popCount(0xFFFFFFFF00000000ULL), 32);
    EXPECT_EQ(popCount(0xFF00000000000000ULL), 8);
}

TEST(PopCount, MatchesCompilerBuiltinOnManySets) {
    // Unlike the bit scan builtins, __builtin_popcountll is defined for 0, so no sample is
    // skipped.
    for (const Bitboard b : sampleBitboards())
        EXPECT_EQ(popCount(b), __builtin_popcountll(b)) << std::hex << b;
}

// The move lists, killer tables and hash entries copy moves as raw records of five integers.
TEST(MoveRecord, IsAPlainRecordOfFiveIntegers) {
    EXPECT_TRUE(std::is_trivially_copyable<Move>::value);
    // Standard layout is what makes the offsetof checks below well defined.
    EXPECT_TRUE(std::is_standard_layout<Move>::value);
    // Together with the offsets this rules out padding: type starts at byte 16 and the record ends
    // at byte 20.
    EXPECT_EQ(sizeof(Move), 5 * sizeof(int32_t));
    EXPECT_EQ(offsetof(Move, from), 0 * sizeof(int32_t));
    EXPECT_EQ(offsetof(Move, to), 1 * sizeof(int32_t));
    EXPECT_EQ(offsetof(Move, promotion), 2 * sizeof(int32_t));
    EXPECT_EQ(offsetof(Move, score), 3 * sizeof(int32_t));
    EXPECT_EQ(offsetof(Move, type), 4 * sizeof(int32_t));
}

TEST(MoveRecord, DefaultMoveIsTheEmptyMove) {
    const Move m;
    EXPECT_EQ(m.from, 64);
    EXPECT_EQ(m.to, 64);
    EXPECT_EQ(m.promotion, NoPiece);
    EXPECT_EQ(m.score, 0);
    EXPECT_EQ(m.type, MoveType::Unclassified);
    EXPECT_TRUE(m.isNone());

    // EmptyMove is checked field by field because operator== would not notice a stray promotion,
    // score or type.
    EXPECT_EQ(EmptyMove.from, 64);
    EXPECT_EQ(EmptyMove.to, 64);
    EXPECT_EQ(EmptyMove.promotion, NoPiece);
    EXPECT_EQ(EmptyMove.score, 0);
    EXPECT_EQ(EmptyMove.type, MoveType::Unclassified);
    EXPECT_TRUE(EmptyMove.isNone());
}

TEST(MoveRecord, SquareConstructorLeavesScoreAndTypeClear) {
    const Move m(sq("e7"), sq("e8"), WhiteQueen);
    EXPECT_EQ(m.from, sq("e7"));
    EXPECT_EQ(m.to, sq("e8"));
    EXPECT_EQ(m.promotion, WhiteQueen);
    EXPECT_EQ(m.score, 0);
    EXPECT_EQ(m.type, MoveType::Unclassified);
    EXPECT_FALSE(m.isNone());
}

TEST(MoveRecord, CopyKeepsAllFields) {
    Move m(sq("a7"), sq("b8"), BlackKnight);
    m.score = -1234;
    m.type = MoveType::CapturePromotion;
    const Move copy = m;
    Move assigned;
    // Assigning to an existing move exercises the assignment operator, while the declaration of
    // copy above uses the copy constructor.
    assigned = m;
    for (const Move& c : {copy, assigned}) {
        EXPECT_EQ(c.from, m.from);
        EXPECT_EQ(c.to, m.to);
        EXPECT_EQ(c.promotion, m.promotion);
        EXPECT_EQ(c.score, m.score);
        EXPECT_EQ(c.type, m.type);
    }
}

TEST(MoveEquality, ComparesSquaresOnly) {
    Move queen(sq("e7"), sq("e8"), WhiteQueen);
    Move knight(sq("e7"), sq("e8"), WhiteKnight);
    knight.score = 95000;
    knight.type = MoveType::Promotion;
    // Two promotions on the same squares count as equal, so code that must tell a queen from a
    // knight has to compare promotion as well.
    EXPECT_TRUE(queen == knight);
    EXPECT_FALSE(queen != knight);

    const Move otherFrom(sq("d7"), sq("e8"), WhiteQueen);
    const Move otherTo(sq("e7"), sq("d8"), WhiteQueen);
    EXPECT_FALSE(queen == otherFrom);
    EXPECT_TRUE(queen != otherFrom);
    EXPECT_FALSE(queen == otherTo);
    EXPECT_TRUE(queen != otherTo);

    // A real move never equals the empty move; the empty move equals itself.
    EXPECT_TRUE(queen != EmptyMove);
    EXPECT_TRUE(Move() == EmptyMove);
}

TEST(MoveEquality, ReversedMoveIsDifferent) {
    const Move forward(sq("g1"), sq("f3"), NoPiece);
    const Move back(sq("f3"), sq("g1"), NoPiece);
    // Guards against a comparison that ignores order: g1 is 6 and f3 is 21, so their sum is 27
    // either way round.
    EXPECT_TRUE(forward != back);
}

TEST(MoveIsNone, DependsOnTheFromSquareOnly) {
    EXPECT_TRUE(Move(64, 64, NoPiece).isNone());
    EXPECT_TRUE(Move(64, sq("e4"), NoPiece).isNone());
    EXPECT_TRUE(Move(64, 0, WhiteQueen).isNone());
    // Square 0 is a1, a real origin, so a zero-filled record is not the empty move.
    EXPECT_FALSE(Move(0, 64, NoPiece).isNone());
    EXPECT_FALSE(Move(sq("a1"), sq("a2"), NoPiece).isNone());
    EXPECT_FALSE(Move(sq("h8"), sq("h7"), NoPiece).isNone());
}

TEST(MoveToString, CoordinateNotation) {
    struct Case {
        int from, to, promotion;
        const char* text;
    };
    // Text needs both squares: a move from e2 to 64 prints nothing although isNone() is false for
    // it, so empty text does not prove an empty move.
    const Case cases[] = {
        {64, 64, NoPiece, ""},
        {64, sq("e4"), NoPiece, ""},
        {sq("e2"), 64, NoPiece, ""},
        {64, sq("e8"), WhiteQueen, ""},
        {sq("e2"), sq("e4"), NoPiece, "e2e4"},
        {sq("a1"), sq("h8"), NoPiece, "a1h8"},
        {sq("h8"), sq("a1"), NoPiece, "h8a1"},
        {sq("e1"), sq("g1"), NoPiece, "e1g1"},
        {sq("e8"), sq("c8"), NoPiece, "e8c8"},
        // Promotions print the lowercase letter whatever the colour of the new piece.
        {sq("e7"), sq("e8"), WhiteQueen, "e7e8q"},
        {sq("e7"), sq("d8"), WhiteRook, "e7d8r"},
        {sq("b7"), sq("b8"), WhiteBishop, "b7b8b"},
        {sq("h7"), sq("g8"), WhiteKnight, "h7g8n"},
        {sq("a2"), sq("a1"), BlackQueen, "a2a1q"},
        {sq("c2"), sq("d1"), BlackRook, "c2d1r"},
        {sq("f2"), sq("f1"), BlackBishop, "f2f1b"},
        {sq("a2"), sq("a1"), BlackKnight, "a2a1n"},
    };
    for (const Case& c : cases) {
        Move m(c.from, c.to, c.promotion);
        EXPECT_EQ(m.toString(), c.text)
            << "from " << c.from << " to " << c.to << " promotion " << c.promotion;
        // Score and type never show in the text.
        m.score = 777;
        m.type = MoveType::Killer1;
        EXPECT_EQ(m.toString(), c.text);
    }
    EXPECT_EQ(EmptyMove.toString(), "");
}

TEST(MoveToString, EverySquarePairReadsBack) {
    // The move-list player reads the text back; every square must print as its two characters.
    for (int from = 0; from < 64; ++from)
        for (int to = 0; to < 64; ++to) {
            const std::string text = Move(from, to, NoPiece).toString();
            // The length is asserted first because the lines below index four characters.
            ASSERT_EQ(text.size(), 4u);
            // Inverts the square numbering, file plus eight times rank: "e4" gives 4 + 8 * 3 = 28.
            // Pairs with from equal to to are included, so printing must not depend on the move
            // being playable.
            EXPECT_EQ((text[0] - 'a') + 8 * (text[1] - '1'), from) << text;
            EXPECT_EQ((text[2] - 'a') + 8 * (text[3] - '1'), to) << text;
        }
}

} // namespace
