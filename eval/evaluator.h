// The static evaluation: the score of a position in centipawns from the side to move's view, always
// within -MaxEvalScore..MaxEvalScore.
//
// It starts from the board's incrementally kept piece-square sums, adds the bishop pair and the
// castled flags, and returns that first estimate at once when it lies far outside the caller's window
// (the lazy exit; never in check). Otherwise it adds the terms: mobility and tropism, pawn structure
// and passed pawns, threats and king-zone attacks. Every term is a packed (middlegame, endgame) pair
// summed per colour; the difference between the two colours is blended by the game phase, and the
// material difference is added last.
//
// Pawn structure is cached in a pawn hash of 2^18 entries of 32 bytes (8 MiB), indexed by the low 18
// bits of the pawn key and checked against the full key. A hit gives exactly the score of a miss: the
// entry keeps the structure score and the set of passed pawns, and the passed-pawn bonuses, which
// depend on the other pieces, are recomputed from it.
#pragma once

#include "core/board.h"

constexpr int PawnHashSize = 262144;
// The evaluation never leaves -MaxEvalScore..MaxEvalScore; it is the search's mate value.
constexpr int MaxEvalScore = 15000;
// The first estimate is returned when it lies this far outside the window.
constexpr int LazyMargin = 200;
constexpr PackedScore BishopPairBonus = packScore(25, 25);
constexpr PackedScore CastledBonus = packScore(20, 1);
constexpr Bitboard LightSquares = 0x55AA55AA55AA55AAULL;
constexpr Bitboard DarkSquares = 0xAA55AA55AA55AA55ULL;

// An all-zero entry is the entry of a position without pawns (pawn key 0 lands in slot 0).
struct PawnHashEntry {
    Key key;              // the full pawn key the entry was computed for
    PackedScore score[2]; // each colour's structure score, without passed-pawn bonuses
    Bitboard passed[2];   // each colour's passed pawns that earn a bonus
};

// The work record of one evaluation, a local of the caller. Arrays of three are indexed by colour;
// the third element is never filled.
struct EvalInfo {
    const Board* board;
    Bitboard occupied;
    int side;                 // the colour to move: the result is from its view
    int other;                // side ^ 1
    PackedScore kingScore[3]; // tropism towards the enemy king minus attacks on the own king zone
    Bitboard attacks[13];     // by piece code: the union of that code's attack sets (no kings)
    Bitboard attackedBy[3];   // by colour: pawn, knight, bishop, rook and queen attacks together
    Bitboard pawns[3];
    PackedScore score[3]; // every term that is not in kingScore
    int result;

    // Blends score and kingScore by the board's phase, adds the material difference and clamps the
    // sum; the result goes to `result`.
    void blendScore();
};

class Evaluator {
public:
    // No work: the pawn hash is zero because the evaluating instance lives in static storage. Any
    // other instance must be cleared before its first evaluation.
    Evaluator() {}
    virtual ~Evaluator() {}

    // The static score of the board for the window (alpha, beta), which serves only the lazy exit.
    // Writes the pawn hash, never the board.
    int evaluate(const Board& board, int alpha, int beta);

    // The two halves of evaluate, for a caller that evaluates on a work record of its own. The first
    // fills the record and returns the first estimate (piece-square sums, bishop pair, castled
    // flags); when isLazyExit holds for it, it is the score. Otherwise evaluateTerms adds every term
    // in its fixed order and returns the full score.
    int startEvaluation(const Board& board, EvalInfo& info) const;
    static bool isLazyExit(const Board& board, int estimate, int alpha, int beta) {
        return !board.inCheck && (int64_t(estimate) <= int64_t(alpha) - LazyMargin ||
                                  int64_t(estimate) >= int64_t(beta) + LazyMargin);
    }
    int evaluateTerms(EvalInfo& info);
    // Sets every pawn-hash entry to zero.
    void clearPawnHash();
    // The pawn-hash slot of a pawn key; a hit only when its key equals the pawn key.
    const PawnHashEntry& pawnEntry(Key pawnKey) const { return pawnHash[pawnKey & (PawnHashSize - 1)]; }

    // The terms, for colour c on the work record. evaluatePieces needs both pawn attack sets and sets
    // kingScore[c] to its tropism; threats need evaluatePieces(c), king safety evaluatePieces(c ^ 1).
    void evaluatePieces(int c, EvalInfo& info) const;
    // Pawn structure and passed pawns; writes the board's pawn-hash slot (key, score[c], passed[c]).
    void evaluatePawns(int c, EvalInfo& info);
    // The same score from a pawn-hash hit; writes nothing to the pawn hash.
    void evaluatePawnsCached(int c, const PawnHashEntry& entry, EvalInfo& info) const;
    void evaluateThreats(int c, EvalInfo& info) const;
    void evaluateKingSafety(int c, EvalInfo& info) const;

private:
    PawnHashEntry pawnHash[PawnHashSize];
};
