// The transposition table: what an earlier search found out about a position, keyed by its Zobrist
// key. A power-of-two array of 64-byte buckets, four 16-byte entries each. The upper 32 bits of the
// key give both the bucket (masked) and the entry's lock; the lower 32 bits are not used. A position
// is found by its lock alone, so two positions sharing the upper half of their keys share entries;
// the searches guard against that only by validating the stored move before playing it.
//
// Replacement: a store goes to the first slot of the bucket that is empty or holds the same
// position. In a full bucket it replaces an entry of an earlier search (older generation) before one
// of the current search, and among those the shallowest, earliest slot first. Mate scores are
// shifted by the ply on the way in and on the way out.
#pragma once

#include <cstdint>
#include <string>

#include "core/types.h"

namespace HashFlag {
constexpr int LowerBound = 1; // the true score is at least the stored one (fail high)
constexpr int UpperBound = 2; // the true score is at most the stored one (fail low)
constexpr int Exact = 4;
constexpr int NullMove = 8; // the lower bound came from a null-move search
} // namespace HashFlag

// A store or probe treats a score at or beyond this as a mate score and shifts it by the ply.
constexpr int HashMateThreshold = 14900;

struct HashEntry {
    uint32_t lock; // key >> 32; 0 marks an empty slot
    int16_t score; // mate scores shifted by the ply of the store
    int16_t depth; // remaining depth of the search that produced the score
    uint8_t flags; // HashFlag bits
    uint8_t from;  // the best move's squares, from 64 for none
    uint8_t to;
    uint8_t promotion; // 12 for none
    uint16_t generation;

    // The stored move as a hash move to try first; its from square is 64 when there is none.
    Move toMove() const {
        Move move(from, to, promotion);
        move.type = MoveType::HashMove;
        return move;
    }
};
static_assert(sizeof(HashEntry) == 16, "an entry is 16 bytes");

struct alignas(64) HashBucket {
    HashEntry entries[4];
};
static_assert(sizeof(HashBucket) == 64, "a bucket is one cache line");

constexpr HashEntry EmptyHashEntry{0, 0, 0, 0, NoSquare, NoSquare, NoPiece, 0};

class TranspositionTable {
public:
    // A table of the largest power of two of megabytes not above sizeMb (at least 1 MB), empty.
    // Ends the program when the memory cannot be had.
    TranspositionTable(const std::string& tableName, uint64_t megabytes);
    virtual ~TranspositionTable();

    // Sizes and allocates the bucket array, then clears it: fatal on failure.
    void allocate();
    // The same, reporting a failure instead: false leaves the table without buckets and the
    // allocator's message in error.
    bool tryAllocate(std::string& error);
    // Every entry empty and the generation 0; the store count stays.
    void clear();
    // Expected permille of buckets written since the search started.
    int hashFull() const;

    // Looks the key up. On a hit the entry is copied with its mate score shifted by the ply; on a
    // miss the entry reads score -15000, depth -80, no move.
    inline bool probe(Key key, HashEntry& entry, int ply) const;
    inline void store(Key key, int score, int depth, int ply, int flags, const Move& move);

    // The megabytes of a table made for sizeMb: the largest power of two not above it, at least 1.
    static uint64_t tableMegabytes(uint64_t megabytes);

    uint64_t sizeMb;
    std::string name;
    uint64_t bucketCount = 0;
    uint64_t bucketMask = 0;
    HashBucket* buckets = nullptr;
    uint64_t storeCount = 0; // stores since the current search started
    uint16_t generation = 0; // number of the current search, wrapping

private:
    static int shiftMateScore(int score, int ply) {
        return score >= HashMateThreshold ? score - ply : score <= -HashMateThreshold ? score + ply : score;
    }
    HashBucket& bucketOf(Key key) const { return buckets[(key >> 32) & bucketMask]; }
};

inline bool TranspositionTable::probe(Key key, HashEntry& entry, int ply) const {
    const uint32_t lock = uint32_t(key >> 32);
    const HashBucket& bucket = bucketOf(key);
    for (const HashEntry& slot : bucket.entries) {
        if (slot.lock == lock) {
            entry = slot;
            entry.score = int16_t(shiftMateScore(slot.score, ply));
            return true;
        }
    }
    entry.score = -15000;
    entry.depth = -80;
    entry.flags = 0;
    entry.from = NoSquare;
    entry.to = NoSquare;
    entry.promotion = NoPiece;
    entry.generation = 0;
    return false;
}

inline void TranspositionTable::store(Key key, int score, int depth, int ply, int flags, const Move& move) {
    const uint32_t lock = uint32_t(key >> 32);
    HashBucket& bucket = bucketOf(key);
    HashEntry* target = nullptr;
    for (HashEntry& slot : bucket.entries) {
        if (slot.lock == 0 || slot.lock == lock) {
            target = &slot;
            break;
        }
    }
    if (target) {
        // The same position (or an empty slot): a store without a move keeps the move it holds.
        if (!move.isNone()) {
            target->from = uint8_t(move.from);
            target->to = uint8_t(move.to);
            target->promotion = uint8_t(move.promotion);
        }
    } else {
        // An entry of an earlier search goes before one of this search, the shallower before the
        // deeper, the earlier slot before the later.
        target = &bucket.entries[0];
        for (int i = 1; i < 4; ++i) {
            HashEntry& slot = bucket.entries[i];
            const bool slotCurrent = slot.generation == generation;
            const bool targetCurrent = target->generation == generation;
            if ((!slotCurrent && targetCurrent) ||
                (slotCurrent == targetCurrent && slot.depth < target->depth))
                target = &slot;
        }
        target->from = uint8_t(move.from);
        target->to = uint8_t(move.to);
        target->promotion = uint8_t(move.promotion);
    }
    target->lock = lock;
    target->score = int16_t(shiftMateScore(score, ply));
    target->depth = int16_t(depth);
    target->flags = uint8_t(flags);
    target->generation = generation;
    ++storeCount;
}
