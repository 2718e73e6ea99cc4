// A move list: a fixed array of MaxMoves moves with a count, a cursor that hands moves out, a mark
// for the picker's scoring pass and the picker's stage. Generators append; the search takes moves
// one at a time, best score first. The capacity holds every pseudo-legal move of any legal position;
// moves beyond it (only a FEN with impossible material can produce them) are dropped, never written
// past the end.
#pragma once

#include <cstdint>

#include "core/types.h"

constexpr int MaxMoves = 256;

// The stages of the staged move picker; a new list starts at HashMove.
namespace MoveStage {
constexpr int HashMove = 0;
constexpr int GenerateEvasions = 1;
constexpr int Evasions = 2;
constexpr int GenerateCaptures = 4;
constexpr int Captures = 5;
constexpr int Killer1 = 6;
constexpr int Killer2 = 7;
constexpr int GenerateQuiets = 8;
constexpr int Quiets = 9;
constexpr int Done = 10;
} // namespace MoveStage

class MoveIterator {
public:
    // Entries are written before they are read, so the array is left as it is: an empty list costs
    // nothing to set up, at every node of the search.
    MoveIterator() {}
    virtual ~MoveIterator() = default;

    void add(int from, int to, int promotion, int type) {
        if (size < MaxMoves) {
            Move& m = moves[size++];
            m.from = from;
            m.to = to;
            m.promotion = promotion;
            m.score = 0;
            m.type = type;
        }
    }
    void add(int from, int to) { add(from, to, NoPiece, MoveType::Unclassified); }

    Move& next() { return moves[cursor++]; }
    Move& previous() { return moves[--cursor]; }
    // Brings the best-scored remaining move to the cursor and hands it out; among equal scores the
    // one nearest the cursor wins.
    Move& selectBest() {
        if (size > 1) {
            uint64_t best = cursor;
            for (uint64_t i = cursor + 1; i < size; ++i)
                if (moves[i].score > moves[best].score) best = i;
            if (best != cursor) {
                const Move m = moves[best];
                moves[best] = moves[cursor];
                moves[cursor] = m;
            }
        }
        return moves[cursor++];
    }
    bool hasNext() const { return cursor < size; }
    bool isDone() const { return stage == MoveStage::Done; }
    Move& at(uint64_t i) { return moves[i]; }
    const Move& at(uint64_t i) const { return moves[i]; }

    union {
        alignas(64) Move moves[MaxMoves]; // entries at and beyond size hold nothing meaningful
    };
    uint64_t size = 0;
    uint64_t cursor = 0;
    uint64_t mark = 0;
    int stage = MoveStage::HashMove;
};
