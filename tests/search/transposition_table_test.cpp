// The transposition table: its size for every Hash value, the key to bucket and lock, mate scores
// shifted by the ply on the way in and out, a miss, where a store goes in a bucket (empty or same
// position first, then the old generation, the shallowest, the earliest slot), the move kept by a
// store without one, the fill estimate, clearing; and the engine's cut-off rules on a probe.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "search/engine.h"
#include "search/tt.h"
#include "tests/search/search_test_support.h"

namespace {

// Keys that share a bucket of a 1 MB table (16384 buckets): the bucket comes from the low 14 bits of
// the upper half, and the lock is the whole upper half.
constexpr uint64_t OneMbBuckets = 16384;
// 1234 is below 16384, so it fits in the low 14 bits and adding multiples of 16384 to it never
// changes the bucket.
constexpr uint32_t BucketOfTests = 1234;

Key keyOfLock(uint32_t lock) {
    return (Key(lock) << 32) | 0x9e3779b9u; // the lower half plays no part
}

// Gives each n its own lock in the one bucket: n = 1 gives lock 17618 and n = 2 gives 34002, and
// both leave 1234 in the low 14 bits. The tests use this to fill a bucket and to force misses that
// are decided by the lock alone.
Key sharedBucketKey(int n) {
    return keyOfLock(uint32_t(BucketOfTests + uint64_t(n) * OneMbBuckets));
}

Move moveOf(const char* from, const char* to, int promotion = NoPiece) {
    return Move(sq(from), sq(to), promotion);
}

// Each test gets a fresh fixture, so the table starts empty, with generation 0 and store count 0,
// and nothing carries over from one test to the next.
class SmallTable : public testing::Test {
protected:
    TranspositionTable table{"test", 1};

    // Returns a reference into the table itself, so a test can see the stored score before the ply
    // shift of a probe, or plant a lock or generation by hand. The index must be 0 to 3.
    HashEntry& slot(int i) { return table.buckets[BucketOfTests].entries[i]; }

    // The entry comes back even after a miss, and a wrong hit or miss is reported without ending
    // the test, so callers can go on to check fields.
    HashEntry probe(Key key, int ply, bool expectHit = true) {
        HashEntry entry{};
        EXPECT_EQ(table.probe(key, entry, ply), expectHit);
        return entry;
    }
};

// ---------------------------------------------------------------------------------------------------
// Sizing

TEST(TableSize, LargestPowerOfTwoNotAboveTheSizeAndAtLeastOneMegabyte) {
    const struct {
        uint64_t asked;
        uint64_t megabytes;
    } cases[] = {
        {0, 1},
        {1, 1},
        {2, 2},
        {3, 2},
        {100, 64},
        {127, 64},
        {128, 128},
        {129, 128},
        {4095, 2048},
        {4096, 4096},
        {4097, 4096},
        // Sizes no machine has still end the doubling: from 2^62 MB on, everything is 2^62.
        {(uint64_t(1) << 62) - 1, uint64_t(1) << 61},
        {uint64_t(1) << 62, uint64_t(1) << 62},
        {uint64_t(1) << 63, uint64_t(1) << 62},
        {UINT64_MAX, uint64_t(1) << 62},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(TranspositionTable::tableMegabytes(c.asked), c.megabytes);
    }
}

// The asked size is kept as given while the buckets follow the rounded size: asking for 3 keeps
// sizeMb at 3 but allocates 2 MB, which is 2 * 16384 = 32768 buckets. Asking for 0 keeps 0 and
// still allocates 1 MB.
TEST(TableSize, AllocatedTablesKeepTheAskedSizeAndHaveSixteenThousandBucketsPerMegabyte) {
    const struct {
        uint64_t asked;
        uint64_t buckets;
    } cases[] = {{0, 16384}, {1, 16384}, {3, 32768}, {7, 65536}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        TranspositionTable table("test", c.asked);
        EXPECT_EQ(table.sizeMb, c.asked);
        EXPECT_EQ(table.name, "test");
        EXPECT_EQ(table.bucketCount, c.buckets);
        // The count is a power of two, so count - 1 has all the low bits set and can pick a bucket
        // by masking: 16384 - 1 keeps exactly the low 14 bits.
        EXPECT_EQ(table.bucketMask, c.buckets - 1);
        EXPECT_EQ(table.generation, 0);
        EXPECT_EQ(table.storeCount, 0u);
        // This has to be fatal, because the loop below reads through the pointer. The checks
        // inside the loop are fatal too, so a bad table stops at its first wrong entry instead of
        // reporting thousands.
        ASSERT_NE(table.buckets, nullptr);
        for (uint64_t i = 0; i < table.bucketCount; ++i)
            for (const HashEntry& e : table.buckets[i].entries) {
                ASSERT_EQ(e.lock, 0u) << "bucket " << i;
                ASSERT_EQ(e.from, NoSquare) << "bucket " << i;
                ASSERT_EQ(e.to, NoSquare) << "bucket " << i;
                ASSERT_EQ(e.promotion, NoPiece) << "bucket " << i;
            }
    }
}

TEST(TableSize, TheEnginesDefaultTableHas128Megabytes) {
    const Engine& engine = *Engine::getInstance();
    ASSERT_NE(engine.transpositionTable, nullptr);
    // 128 MB times 16384 buckets per megabyte is 2097152. The engine is a shared instance, so this
    // holds only while other tests put the default size back after changing it.
    EXPECT_EQ(engine.transpositionTable->bucketCount, 2097152u);
    EXPECT_EQ(engine.transpositionTable->name, "DefaultHashTable");
}

// The rows run in order on one engine. The sizes 0 and -5 both come out as 1 MB when the table
// already has 1 MB, so they also show that a resize to the current size still drops the old
// entries.
TEST(TableSize, ANewHashSizeGivesANewEmptyTableOfAtLeastOneMegabyte) {
    Engine& engine = *Engine::getInstance();
    const struct {
        int64_t asked;
        int64_t kept;
        uint64_t buckets;
    } cases[] = {{3, 3, 32768}, {1, 1, 16384}, {0, 1, 16384}, {-5, 1, 16384}, {2, 2, 32768}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // Puts an entry into the table that is about to be replaced, so that the miss at the end
        // of the row proves the contents are gone.
        engine.storeHash(keyOfLock(77), 1, 1, 0, HashFlag::Exact, EmptyMove);
        int64_t kept = 0;
        // The empty list means that resizing prints nothing. The lambda writes the returned size
        // to kept, which is compared afterwards.
        EXPECT_EQ(captureLines([&] { kept = engine.resizeTranspositionTable(c.asked); }), Lines{});
        EXPECT_EQ(kept, c.kept);
        // The engine raises sizes below 1 to 1 before it records them, unlike a table built
        // directly, which remembers an asked size of 0.
        EXPECT_EQ(engine.hashSizeMb, c.kept);
        EXPECT_EQ(engine.transpositionTable->sizeMb, uint64_t(c.kept));
        EXPECT_EQ(engine.transpositionTable->bucketCount, c.buckets);
        HashEntry entry{};
        EXPECT_FALSE(engine.probeHashEntry(keyOfLock(77), entry, 0));
    }
    // Restores the default size, since the engine outlives this test and others rely on its
    // 2097152 buckets.
    EXPECT_EQ(engine.resizeTranspositionTable(DefaultHashMb), DefaultHashMb);
    EXPECT_EQ(engine.transpositionTable->bucketCount, 2097152u);
}

// ---------------------------------------------------------------------------------------------------
// Store and probe

TEST_F(SmallTable, KeyGivesBucketByItsUpperHalfAndLockByTheWholeUpperHalf) {
    // The upper half is 0xABCD04D2. Its low 14 bits are 0x04D2, which is 1234, so the entry must
    // land in the bucket that slot() reads, while the high bits show that the lock keeps more than
    // the bucket number.
    const Key key = (Key(0xABCD0000u | BucketOfTests) << 32) | 0x12345678u;
    table.store(key, 37, 5, 0, HashFlag::Exact, moveOf("e2", "e4"));
    EXPECT_EQ(slot(0).lock, 0xABCD0000u | BucketOfTests);

    // The lower half is not looked at: another lower half finds the entry.
    const HashEntry hit = probe((key & 0xFFFFFFFF00000000ULL) | 0x87654321u, 0);
    EXPECT_EQ(hit.score, 37);
    EXPECT_EQ(hit.depth, 5);
    EXPECT_EQ(hit.flags, HashFlag::Exact);
    EXPECT_EQ(hit.toMove().toString(), "e2e4");
    EXPECT_EQ(hit.toMove().type, MoveType::HashMove);
    // The score of the move is separate from the score of the position: the 37 stored above stays
    // in the entry and does not reach the move.
    EXPECT_EQ(hit.toMove().score, 0);
    // The same bucket with another lock misses.
    probe(sharedBucketKey(1), 0, false);
}

// From 14900 up, and from -14900 down, the ply moves the score towards zero, once on store and
// once on probe. 14950 stored at ply 10 becomes 14940, and a probe at ply 3 returns 14937. 14899
// is just under the threshold and passes through unchanged both ways.
TEST_F(SmallTable, MateScoresAreShiftedByThePlyOnStoreAndOnProbe) {
    const struct {
        int score;
        int storePly;
        int stored;
        int probePly;
        int probed;
    } cases[] = {
        {14950, 10, 14940, 3, 14937},
        {-14960, 4, -14956, 2, -14954},
        {14899, 9, 14899, 9, 14899},
        {-14899, 9, -14899, 9, -14899},
        // The threshold is tested on each way separately: 14900 stored at ply 5 reads back unshifted.
        {14900, 5, 14895, 5, 14895},
        {-14900, 5, -14895, 5, -14895},
        {14999, 0, 14999, 0, 14999},
        {15000, 1, 14999, 98, 14901},
        {-15000, 99, -14901, 1, -14900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        table.clear();
        table.store(sharedBucketKey(1), c.score, 3, c.storePly, HashFlag::LowerBound, EmptyMove);
        EXPECT_EQ(slot(0).score, c.stored);
        EXPECT_EQ(probe(sharedBucketKey(1), c.probePly).score, c.probed);
        EXPECT_EQ(slot(0).score, c.stored) << "a probe leaves the entry as it is";
    }
}

// Every field of the entry starts with a leftover value, so a probe that returned false without
// writing would be caught. The stored key shares the bucket, so the miss comes from comparing
// locks. The probe is at ply 4, yet the score stays exactly -15000: the mate shift does not apply
// to a miss.
TEST_F(SmallTable, AMissReadsAsNoScoreNoDepthAndNoMove) {
    table.store(sharedBucketKey(1), 100, 7, 0, HashFlag::LowerBound, moveOf("g1", "f3"));
    HashEntry entry{};
    entry.lock = 0xDEADBEEF;
    entry.score = 55;
    entry.depth = 3;
    entry.flags = HashFlag::Exact;
    entry.from = 1;
    entry.to = 2;
    entry.promotion = 3;
    entry.generation = 9;
    EXPECT_FALSE(table.probe(sharedBucketKey(2), entry, 4));
    EXPECT_EQ(entry.score, -15000);
    EXPECT_EQ(entry.depth, -80);
    EXPECT_EQ(entry.flags, 0);
    EXPECT_EQ(entry.from, NoSquare);
    EXPECT_EQ(entry.to, NoSquare);
    EXPECT_EQ(entry.promotion, NoPiece);
    EXPECT_EQ(entry.generation, 0);
    EXPECT_TRUE(entry.toMove().isNone());
}

TEST_F(SmallTable, AHitCopiesTheWholeEntry) {
    // A store stamps the table's current generation on the entry, so it has to be set before the
    // store for 77 to show up in the hit.
    table.generation = 77;
    table.store(sharedBucketKey(1), -321, 12, 6, HashFlag::UpperBound, moveOf("a7", "a8", WhiteKnight));
    const HashEntry hit = probe(sharedBucketKey(1), 2);
    EXPECT_EQ(hit.lock, uint32_t(sharedBucketKey(1) >> 32));
    EXPECT_EQ(hit.score, -321);
    EXPECT_EQ(hit.depth, 12);
    EXPECT_EQ(hit.flags, HashFlag::UpperBound);
    EXPECT_EQ(hit.from, sq("a7"));
    EXPECT_EQ(hit.to, sq("a8"));
    EXPECT_EQ(hit.promotion, WhiteKnight);
    EXPECT_EQ(hit.generation, 77);
    EXPECT_EQ(hit.toMove().toString(), "a7a8n");
}

TEST_F(SmallTable, StoresFillTheBucketFromSlotZeroAndTheSamePositionKeepsItsSlot) {
    // Score and depth are both n, so slot i holds i + 1 in each, which is what the last loop of
    // this test expects of the untouched slots.
    for (int n = 1; n <= 4; ++n) table.store(sharedBucketKey(n), n, n, 0, HashFlag::Exact, EmptyMove);
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(slot(n - 1).lock, uint32_t(sharedBucketKey(n) >> 32));

    // A store of the third position overwrites its slot, shallower or not.
    table.store(sharedBucketKey(3), 99, 0, 0, HashFlag::LowerBound, EmptyMove);
    EXPECT_EQ(slot(2).score, 99);
    EXPECT_EQ(slot(2).depth, 0);
    EXPECT_EQ(slot(2).flags, HashFlag::LowerBound);
    for (int i : {0, 1, 3}) EXPECT_EQ(slot(i).score, i + 1);
}

TEST_F(SmallTable, AStoreTakesTheFirstSlotThatIsEmptyOrHoldsThePosition) {
    // A hand-made gap: an empty slot before the position's own slot is taken first.
    slot(0).lock = uint32_t(sharedBucketKey(1) >> 32);
    // Slot 1 is left with lock 0, which marks it as empty. The search for a slot stops there and
    // never reaches slot 2, so slot 2 keeps its planted lock and its score of 0.
    slot(2).lock = uint32_t(sharedBucketKey(2) >> 32);
    table.store(sharedBucketKey(2), 5, 5, 0, HashFlag::Exact, EmptyMove);
    EXPECT_EQ(slot(1).lock, uint32_t(sharedBucketKey(2) >> 32));
    EXPECT_EQ(slot(1).score, 5);
    EXPECT_EQ(slot(2).score, 0);
}

TEST_F(SmallTable, AStoreWithoutAMoveKeepsTheMoveOfThePositionsSlot) {
    table.store(sharedBucketKey(1), 10, 4, 0, HashFlag::Exact, moveOf("b1", "c3"));
    // Score, depth and flags are replaced as usual; just the move survives, because EmptyMove
    // brings nothing to put in its place.
    table.store(sharedBucketKey(1), -20, 6, 0, HashFlag::UpperBound, EmptyMove);
    HashEntry hit = probe(sharedBucketKey(1), 0);
    EXPECT_EQ(hit.toMove().toString(), "b1c3");
    EXPECT_EQ(hit.score, -20);
    EXPECT_EQ(hit.depth, 6);
    EXPECT_EQ(hit.flags, HashFlag::UpperBound);

    // A move replaces the move, promotion included.
    table.store(sharedBucketKey(1), 0, 1, 0, HashFlag::LowerBound, moveOf("h2", "h1", BlackQueen));
    hit = probe(sharedBucketKey(1), 0);
    EXPECT_EQ(hit.toMove().toString(), "h2h1q");
    EXPECT_EQ(hit.promotion, BlackQueen);

    // Into an empty slot, a store without a move leaves the entry without one.
    table.store(sharedBucketKey(2), 1, 1, 0, HashFlag::UpperBound, EmptyMove);
    EXPECT_TRUE(probe(sharedBucketKey(2), 0).toMove().isNone());
}

// Age outranks depth, and depth is compared only among entries of the same standing. In the row
// with two old entries, slots 0 and 2 have depth 0 but are current, so the choice is between
// depths 9 and 4 and slot 3 goes. On a tie the lower slot goes.
TEST_F(SmallTable, AFullBucketGivesUpItsOldGenerationFirstThenItsShallowestEarliestEntry) {
    const struct {
        const char* name;
        int depth[4];
        bool current[4];
        int replaced;
    } cases[] = {
        {"all current: smallest depth", {5, 3, 2, 7}, {true, true, true, true}, 2},
        {"all current: of equal depths the earliest", {6, 3, 8, 3}, {true, true, true, true}, 1},
        {"all current and equal", {4, 4, 4, 4}, {true, true, true, true}, 0},
        {"one old entry, however deep", {1, 1, 40, 1}, {true, true, false, true}, 2},
        {"one old entry in the last slot", {0, 0, 0, 30}, {true, true, true, false}, 3},
        {"two old entries: the shallower", {0, 9, 0, 4}, {true, false, true, false}, 3},
        {"all old: smallest depth", {5, 3, 2, 7}, {false, false, false, false}, 2},
        {"all old and equal", {-1, -1, -1, -1}, {false, false, false, false}, 0},
        {"negative depths are the shallowest", {0, -1, 3, 0}, {true, true, true, true}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table.clear();
        // Must follow the clear, which resets the generation to 0. The value leaves room for 499
        // as an older generation.
        table.generation = 500;
        for (int i = 0; i < 4; ++i) {
            table.store(sharedBucketKey(i + 1), 10 * i, c.depth[i], 0, HashFlag::Exact, moveOf("a2", "a3"));
            // Stores always stamp the current generation, so an old entry is made by changing the
            // stamp afterwards.
            if (!c.current[i]) slot(i).generation = 499;
        }
        // All four slots are taken by other locks, so this store has to evict one. It carries no
        // move, which shows whether the a2a3 of the evicted entry would leak into the new one.
        table.store(sharedBucketKey(5), 777, 20, 0, HashFlag::LowerBound, EmptyMove);
        for (int i = 0; i < 4; ++i) {
            if (i == c.replaced) {
                EXPECT_EQ(slot(i).lock, uint32_t(sharedBucketKey(5) >> 32));
                EXPECT_EQ(slot(i).score, 777);
                EXPECT_EQ(slot(i).depth, 20);
                EXPECT_EQ(slot(i).generation, 500);
                // The new position does not inherit the old one's move.
                EXPECT_EQ(slot(i).from, NoSquare);
                EXPECT_EQ(slot(i).to, NoSquare);
                EXPECT_EQ(slot(i).promotion, NoPiece);
            } else {
                EXPECT_EQ(slot(i).lock, uint32_t(sharedBucketKey(i + 1) >> 32)) << "slot " << i;
                EXPECT_EQ(slot(i).score, 10 * i) << "slot " << i;
            }
        }
        probe(sharedBucketKey(c.replaced + 1), 0, false);
        EXPECT_EQ(probe(sharedBucketKey(5), 0).score, 777);
    }
}

// The expected values fit 1000 * (1 - exp(-stores / buckets)), rounded down. As many stores as
// buckets give 632, twice as many give 864, and 17 stores are the fewest that reach 1.
TEST_F(SmallTable, EveryStoreCountsTowardsTheFillEstimate) {
    EXPECT_EQ(table.hashFull(), 0);
    // Stores of one position over and over count like stores spread over the table.
    for (uint64_t i = 0; i < OneMbBuckets; ++i)
        table.store(sharedBucketKey(1), 0, 1, 0, HashFlag::Exact, EmptyMove);
    EXPECT_EQ(table.storeCount, OneMbBuckets);
    EXPECT_EQ(table.hashFull(), 632);

    const struct {
        uint64_t stores;
        int permille;
    } cases[] = {{0, 0}, {1, 0}, {17, 1}, {2 * OneMbBuckets, 864}, {100 * OneMbBuckets, 1000}};
    for (const auto& c : cases) {
        // Setting the counter directly spares the last row more than 1.6 million stores, as the
        // estimate needs only the count and the table size.
        table.storeCount = c.stores;
        EXPECT_EQ(table.hashFull(), c.permille) << c.stores << " stores";
    }
}

// Six positions go into a bucket of four, so keys 1 and 2, the shallowest, are already evicted
// before the clear. The count still ends at 7, because evicting stores count as well.
TEST_F(SmallTable, ClearEmptiesEveryEntryAndResetsTheGenerationButNotTheStoreCount) {
    table.generation = 41;
    for (int n = 1; n <= 6; ++n)
        table.store(sharedBucketKey(n), n, n, 0, HashFlag::Exact, moveOf("c2", "c4"));
    // The low 14 bits of this lock are all ones, so the entry goes to bucket 16383, the last one,
    // and shows that clearing reaches the end of the table.
    table.store(keyOfLock(0xFFFFFFFFu), 1, 1, 0, HashFlag::Exact, EmptyMove);
    table.clear();
    EXPECT_EQ(table.generation, 0);
    EXPECT_EQ(table.storeCount, 7u);
    for (int n = 1; n <= 6; ++n) probe(sharedBucketKey(n), 0, false);
    probe(keyOfLock(0xFFFFFFFFu), 0, false);
    for (uint64_t i = 0; i < table.bucketCount; ++i)
        for (const HashEntry& e : table.buckets[i].entries) {
            ASSERT_EQ(e.lock, 0u);
            ASSERT_EQ(e.score, 0);
            ASSERT_EQ(e.depth, 0);
            ASSERT_EQ(e.flags, 0);
            ASSERT_EQ(e.from, NoSquare);
            ASSERT_EQ(e.to, NoSquare);
            ASSERT_EQ(e.promotion, NoPiece);
            ASSERT_EQ(e.generation, 0);
        }
}

// ---------------------------------------------------------------------------------------------------
// The engine's cut-off rules

TEST(ProbeHash, CutsOnlyOnADeepEnoughBoundOnTheRightSideOfTheWindow) {
    Engine& engine = *Engine::getInstance();
    engine.clearHash();
    const int Lower = HashFlag::LowerBound, Upper = HashFlag::UpperBound, Exact = HashFlag::Exact;
    const int NullLower = HashFlag::LowerBound | HashFlag::NullMove;
    const struct {
        const char* name;
        int flags;
        int storedDepth;
        int score;
        int depth;
        bool allowNull;
        int alpha, beta;
        bool cut;
    } cases[] = {
        {"lower bound at beta", Lower, 5, 100, 5, true, 99, 100, true},
        {"lower bound above beta", Lower, 5, 300, 5, true, 99, 100, true},
        {"lower bound below beta", Lower, 5, 99, 5, true, 98, 100, false},
        {"upper bound at alpha", Upper, 5, 99, 5, true, 99, 100, true},
        {"upper bound below alpha", Upper, 5, -400, 5, true, 99, 100, true},
        {"upper bound above alpha", Upper, 5, 100, 5, true, 99, 100, false},
        {"lower bound too shallow", Lower, 4, 500, 5, true, 99, 100, false},
        {"upper bound too shallow", Upper, 4, -500, 5, true, 99, 100, false},
        {"deeper than asked", Lower, 9, 100, 2, true, 99, 100, true},
        {"quiescence entry at depth 0", Upper, -1, -50, 0, true, 99, 100, false},
        {"both bounds, below", Lower | Upper, 3, -50, 3, true, 99, 100, true},
        {"exact never cuts, above", Exact, 9, 500, 1, true, 99, 100, false},
        {"exact never cuts, below", Exact, 9, -500, 1, true, 99, 100, false},
        {"null-move bound, not allowed", NullLower, 9, 500, 1, false, 99, 100, false},
        {"null-move bound, allowed", NullLower, 9, 500, 1, true, 99, 100, true},
        {"null-move bound, allowed, too shallow", NullLower, 0, 500, 1, true, 99, 100, false},
        {"plain lower bound, nulls not allowed", Lower, 9, 500, 1, false, 99, 100, true},
        {"upper bound, nulls not allowed", Upper, 9, -500, 1, false, 99, 100, true},
    };
    // Consecutive locks differ in their low bits, so each row gets its own bucket and no row can
    // evict or match the entry of another.
    uint32_t lock = 0x1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Key key = keyOfLock(++lock);
        engine.storeHash(key, c.score, c.storedDepth, 0, c.flags, moveOf("d2", "d4"));
        // Starts as the opposite of the expected answer, so a probe that forgot to set it would
        // fail the row.
        bool cut = !c.cut;
        HashEntry entry{};
        // The return value tells whether the position was found, not whether it cuts. It is true
        // in every row, and the score and move are filled in even where the bound is of no use.
        EXPECT_TRUE(engine.probeHash(cut, key, entry, 0, c.depth, c.allowNull, c.alpha, c.beta));
        EXPECT_EQ(cut, c.cut);
        EXPECT_EQ(entry.score, c.score);
        EXPECT_EQ(entry.toMove().toString(), "d2d4");
    }

    // A miss: not found, no cut, the record of a miss.
    bool cut = true;
    HashEntry entry{};
    // The score reported for a miss, -15000, equals alpha here, so it would pass as an upper bound
    // at alpha. The probe must still answer no cut.
    EXPECT_FALSE(engine.probeHash(cut, keyOfLock(++lock), entry, 0, 0, true, -15000, 15000));
    EXPECT_FALSE(cut);
    EXPECT_EQ(entry.score, -15000);
    EXPECT_EQ(entry.depth, -80);
    EXPECT_TRUE(entry.toMove().isNone());
    engine.clearHash();
}

TEST(ProbeHash, DecidesOnTheMateScoreShiftedByThePly) {
    Engine& engine = *Engine::getInstance();
    engine.clearHash();
    const Key key = keyOfLock(0x2000);
    // A mate found at ply 2 that scores 14990 there, stored as 14988: seen from ply 10 it is 14978.
    engine.storeHash(key, 14990, 6, 2, HashFlag::LowerBound, EmptyMove);
    // The two betas lie on either side of the shifted score. The stored 14988 would reach both, so
    // the refusal at 14979 shows that the shift is made before the comparison. The asked depth
    // equals the stored 6, which leaves the score to decide.
    for (const int beta : {14978, 14979}) {
        bool cut = false;
        HashEntry entry{};
        EXPECT_TRUE(engine.probeHash(cut, key, entry, 10, 6, true, beta - 1, beta));
        EXPECT_EQ(entry.score, 14978);
        EXPECT_EQ(cut, beta == 14978) << "beta " << beta;
    }
    HashEntry entry{};
    // Reads the same entry from ply 1: 14988 - 1 = 14987. The two probes from ply 10 have left the
    // stored score alone.
    EXPECT_TRUE(engine.probeHashEntry(key, entry, 1));
    EXPECT_EQ(entry.score, 14987);
    engine.clearHash();
}

} // namespace
