// The edge of the chess core: the move-list player, the board diagram and the self-test.
#include <algorithm>

#include "core/board.h"
#include "core/clock.h"
#include "core/output.h"
#include "core/string_util.h"

namespace {

// Reads two characters from at, so the caller must have checked the token's length.
bool isSquareText(const std::string& token, size_t at) {
    return token[at] >= 'a' && token[at] <= 'h' && token[at + 1] >= '1' && token[at + 1] <= '8';
}

// An unknown letter gives the same type as a token with no fifth character, leaving isMoveValid to
// judge whether the missing promotion matters.
int promotionType(char letter) {
    switch (letter) {
    case 'q':
        return PieceType::Queen;
    case 'r':
        return PieceType::Rook;
    case 'n':
        return PieceType::Knight;
    case 'b':
        return PieceType::Bishop;
    default:
        return PieceType::NoPieceType;
    }
}

} // namespace

void Board::playMoves(const std::string& moves) {
    // The added blank ends the last token, so the loop needs no separate step for it.
    std::string text = moves + " ";
    StringUtil::removeDoubleSpaces(text);
    size_t start = 0;
    for (size_t blank = text.find(' '); blank != std::string::npos;
         start = blank + 1, blank = text.find(' ', start)) {
        const std::string token = text.substr(start, blank - start);
        if (token.empty()) continue;
        // A token must name two squares; promotion letters are read in lowercase only.
        if (token.size() < 4 || !isSquareText(token, 0) || !isSquareText(token, 2)) return;
        const int type = token.size() > 4 ? promotionType(token[4]) : PieceType::NoPieceType;
        // Squares count from a1 as 0 along the ranks, so "e2e4" becomes 12 and 28.
        const Move move((token[0] - 'a') + 8 * (token[1] - '1'), (token[2] - 'a') + 8 * (token[3] - '1'),
                        PieceOf[sideToMove][type]);
        // Only legal moves are played: the side to move's check state decides castling, and a king is
        // never captured.
        isCheck(sideToMove);
        if (!isMoveValid(move) || TypeOf[squares[move.to]] == PieceType::King) return;
        // Sliding before the move keeps the counter within MaxGameCounter, 1024 - 1 - 128 = 895,
        // and so leaves the search its room in the key history.
        if (moveCounter >= MaxGameCounter) slideKeyHistory();
        // The backup is dropped after each pass: these moves are played for good, and those before
        // a rejected token stay on the board.
        MoveBackup backup;
        doMove(move, backup);
    }
    // The check flag must describe the side now to move, not the one that made the last move.
    isCheck(sideToMove);
}

void Board::printBoard(const std::string& prefix) const {
    const std::string rule = prefix + "__________________________________";
    writeLine(rule);
    for (int rank = 7; rank >= 0; --rank) {
        std::string line = prefix + static_cast<char>('1' + rank) + "|";
        for (int file = 0; file < 8; ++file) {
            const int s = file + 8 * rank;
            const int piece = squares[s];
            line += ' ';
            // A piece is drawn only where the mailbox and its bitboard agree, so a mismatch shows
            // up as an empty square.
            line += (piece != NoPiece && (pieceBB[piece] & SquareMask[s])) ? PieceChars[piece] : ' ';
            line += " |";
        }
        writeLine(line);
        writeLine(rule);
    }
    writeLine(prefix + "    a   b   c   d   e   f   g   h ");
}

// Times generation plus make and unmake at depth one, without calling isLegal. Every move is
// undone before the next, so the side read at the start stays right and the position ends as it
// began.
void Board::test() {
    print();
    const int64_t t0 = wallTimeMs();
    const int side = sideToMove;
    int32_t count = 0;
    for (int i = 0; i < 1000000; ++i) {
        MoveIterator list;
        generateAllMoves(list, side);
        MoveBackup backup;
        for (uint64_t j = 0; j < list.size; ++j) {
            doMove(list.at(j), backup);
            undoMove(backup);
            ++count;
        }
    }
    const int64_t elapsed = wallTimeMs() - t0;
    writeLine("sideToMove:  " + std::to_string(side));
    writeLine("Key inc:     " + std::to_string(key));
    // The key kept through all the makes and unmakes is printed beside one computed afresh; the
    // two should be equal, but nothing compares them here.
    writeLine("Key gen:     " + std::to_string(computeKey()));
    writeLine("Time:        " + std::to_string(elapsed));
    writeLine("Perft:       " + std::to_string(count));
    writeLine("MoveCounter: " + std::to_string(moveCounter));
    // Twenty moves a pass give a count of 20,000,000, and times 1000 that no longer fits 32 bits.
    // The lower bound of 1 avoids dividing by zero.
    writeLine("NPS:         " + std::to_string(int64_t(count) * 1000 / std::max<int64_t>(elapsed, 1)));
}
