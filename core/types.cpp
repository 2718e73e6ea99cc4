// The out-of-line parts of the engine's vocabulary: the text of a move.
#include "core/types.h"

#include "core/tables.h"

std::string Move::toString() const {
    if (from == NoSquare || to == NoSquare) return std::string();
    std::string text = std::string(SquareName[from]) + SquareName[to];
    if (promotion != NoPiece) text += PieceChars[6 + TypeOf[promotion]];
    return text;
}
