// Small helpers shared by the chess-core tests: squares by name, boards from FEN, moves from text.
#pragma once

#include <initializer_list>
#include <string>

#include "core/board.h"

inline constexpr int sq(const char* name) {
    return (name[0] - 'a') + 8 * (name[1] - '1');
}

inline Bitboard squares(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* name : names) b |= Bitboard(1) << sq(name);
    return b;
}

inline Board fromFen(const std::string& fen) {
    Board b;
    b.setFen(fen);
    return b;
}

// A board as the search sees it: the check state of the side to move is stored.
inline Board fromFenWithCheck(const std::string& fen) {
    Board b = fromFen(fen);
    b.isCheck(b.sideToMove);
    return b;
}

// A move in coordinate notation; the promotion piece takes the colour of the side to move.
inline Move parseMove(const Board& b, const std::string& text) {
    int type = PieceType::NoPieceType;
    if (text.size() > 4) {
        switch (text[4]) {
        case 'q':
            type = PieceType::Queen;
            break;
        case 'r':
            type = PieceType::Rook;
            break;
        case 'b':
            type = PieceType::Bishop;
            break;
        case 'n':
            type = PieceType::Knight;
            break;
        default:
            break;
        }
    }
    return Move(sq(text.c_str()), sq(text.c_str() + 2), PieceOf[b.sideToMove][type]);
}
