// Leaf counts of the tree of legal moves, straight on the chess core: the generators, the legality
// test, and make and unmake of every move down to the last level.
#pragma once

#include <cstdint>

#include "core/board.h"

enum class PerftGenerator {
    AllMoves, // every pseudo-legal move, filtered by the legality test
    Evasions, // the same, but the evasion generator when the side to move is in check
};

inline uint64_t corePerft(Board& board, int depth, PerftGenerator generator) {
    if (depth <= 0) return 1;
    MoveIterator list;
    const int side = board.sideToMove;
    if (board.isCheck(side) && generator == PerftGenerator::Evasions) {
        board.generateEvasions(list, side);
    } else {
        board.generateAllMoves(list, side);
    }
    uint64_t count = 0;
    MoveBackup backup;
    for (uint64_t i = 0; i < list.size; ++i) {
        const Move& move = list.at(i);
        if (!board.isLegal(move)) continue;
        board.doMove(move, backup);
        count += depth == 1 ? 1 : corePerft(board, depth - 1, generator);
        board.undoMove(backup);
    }
    return count;
}
