/*
 * Replays the commands sent to an engine on a Board of its own and judges the engine's answers by
 * that board. WatchedEngine::send feeds each line to the model and queues the modelled position at
 * a "go". The reading methods pass their lines through take, which gathers a reply and, at its
 * "bestmove", checks it against the front of the queue. This pairing holds only while answers come
 * in the order of the "go" lines. Legality rests on legalMoveList, which tries each generated move
 * and looks at the king.
 */
#include "tests/uci/search_reply.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>

#include "core/string_util.h"

namespace e2e {

bool startsWith(const std::string& text, const std::string& prefix) {
    // A text shorter than the prefix compares unequal, and an empty prefix matches every text.
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> list;
    for (std::string word; in >> word;) list.push_back(word);
    return list;
}

namespace {

// Cuts at the first occurrence of the token. A missing token and one that ends the text both give
// an empty string.
std::string after(const std::string& text, const std::string& token) {
    const size_t at = text.find(token);
    return at == std::string::npos ? std::string() : text.substr(at + token.size());
}

// The generated moves of the side to move that leave its king safe, with the move records.
std::vector<Move> legalMoveList(const Board& position) {
    // The trial moves are made on this copy, so the caller's board stays as it is.
    Board board = position;
    const int us = board.sideToMove;
    const bool inCheck = board.isCheck(us); // the castling generator reads the stored check state
    MoveIterator list;
    board.generateAllMoves(list, us);
    std::vector<Move> legal;
    for (uint64_t i = 0; i < list.size; ++i) {
        const Move move = list.at(i);
        // The rules never let a king be taken, not even in a position no game can reach.
        if (board.pieceTypeAt(move.to) == PieceType::King) continue;
        const bool kingMove = board.squares[move.from] == PieceOf[us][PieceType::King];
        // A king move whose square numbers differ by 2 is castling, and their mean is the square
        // crossed: from 4 to 6 it is 5. The landing square needs no test here, because the test
        // after doMove covers it.
        if (kingMove && std::abs(move.to - move.from) == 2) {
            if (inCheck || board.isAttacked(us, (move.from + move.to) / 2)) continue;
        }
        MoveBackup backup;
        board.doMove(move, backup);
        // The king's square is read after the move, so a king move is judged on the square it
        // reached.
        const bool safe = !board.isAttacked(us, board.kingSquare[us]);
        // Undone whether the move is legal or not, since the next one must start from the same
        // position.
        board.undoMove(backup);
        if (safe) legal.push_back(move);
    }
    return legal;
}

} // namespace

void PositionModel::apply(const std::string& text) {
    std::string line = text;
    // The searches below expect single blanks, so this must come first.
    StringUtil::removeDoubleSpaces(line);
    if (startsWith(line, "ucinewgame")) {
        position.setStartPosition();
    } else if (!startsWith(line, "position")) {
        return;
    } else if (line.find("position startpos") != std::string::npos) {
        if (line.find("position startpos moves ") != std::string::npos) {
            position.applyMoves(after(line, "position startpos moves "));
        } else {
            position.setStartPosition();
        }
    } else if (line.find("position fen ") != std::string::npos) {
        const std::string rest = after(line, "position fen ");
        const size_t moves = rest.find(" moves ");
        // Without a move list `moves` is npos, and substr then takes the whole rest as the FEN.
        position.setFen(rest.substr(0, moves));
        // 7 is the length of " moves ", so in "... 0 1 moves e2e4 e7e5" the list starts at "e2e4".
        if (moves != std::string::npos) position.playMoves(rest.substr(moves + 7));
    }
}

std::vector<std::string> legalMoves(const Board& board) {
    std::vector<std::string> texts;
    for (const Move& move : legalMoveList(board)) texts.push_back(move.toString());
    return texts;
}

bool isLegalMove(const Board& board, const std::string& move) {
    const std::vector<std::string> legal = legalMoves(board);
    return std::find(legal.begin(), legal.end(), move) != legal.end();
}

bool playLegalMove(Board& board, const std::string& text) {
    if (!isLegalMove(board, text)) return false;
    // The board's own move-list player makes the move: it also slides the key history of a long game.
    const int mover = board.sideToMove;
    board.playMoves(text);
    // A changed side to move is the sign that the board accepted the text. If it did not, the test
    // fails here, but the caller still gets true.
    EXPECT_NE(board.sideToMove, mover) << "the board does not play the legal move " << text;
    return true;
}

std::optional<BestMove> parseBestMove(const std::string& line) {
    // Splitting hides surplus blanks, so the line is rebuilt from its fields below and compared.
    // "bestmove e2e4 ponder" has three fields and fits neither form, so it gives nothing.
    const std::vector<std::string> fields = words(line);
    std::optional<BestMove> best;
    if (fields.size() == 2 && fields[0] == "bestmove") best = BestMove{fields[1], ""};
    if (fields.size() == 4 && fields[0] == "bestmove" && fields[2] == "ponder")
        best = BestMove{fields[1], fields[3]};
    // One blank between the fields and none around them.
    if (best && line != "bestmove " + best->move + (best->ponder.empty() ? "" : " ponder " + best->ponder))
        return std::nullopt;
    return best;
}

std::optional<Lines> readSearch(EngineProcess& engine, Duration timeout) {
    Lines lines;
    // The lines before the match go to `lines` and the match itself is returned, so it has to be
    // appended.
    const std::optional<std::string> best = engine.readUntilPrefix("bestmove", timeout, &lines);
    if (!best) return std::nullopt;
    lines.push_back(*best);
    return lines;
}

testing::AssertionResult isSoundSearch(const Board& position, const Lines& reply) {
    if (reply.empty()) return testing::AssertionFailure() << "no reply";
    const std::vector<std::string> legal = legalMoves(position);
    // The last line is left out, as it must be the "bestmove" line and is parsed after the loop.
    for (size_t i = 0; i + 1 < reply.size(); ++i) {
        const std::string& line = reply[i];
        if (startsWith(line, "bestmove"))
            return testing::AssertionFailure() << "a second \"bestmove\" line: " << line;
        if (!startsWith(line, "info ")) continue;
        // The blanks around the token keep "multipv" from matching.
        if (line.find(" pv ") == std::string::npos) continue;
        // Each variation starts from the searched position, so each line gets a new copy.
        // playLegalMove advances it, and the next move is judged after the one before.
        Board board = position;
        for (const std::string& move : words(after(line, " pv "))) {
            if (!playLegalMove(board, move))
                return testing::AssertionFailure()
                       << "the line holds the illegal move " << move << ": " << line;
        }
    }
    const std::optional<BestMove> best = parseBestMove(reply.back());
    if (!best) return testing::AssertionFailure() << "not a \"bestmove\" line: " << reply.back();
    if (legal.empty()) {
        if (best->move != "(none)" || !best->ponder.empty())
            return testing::AssertionFailure() << "the side to move has no legal move: " << reply.back();
        return testing::AssertionSuccess();
    }
    // The best move is played on a copy so that the ponder move is judged in the position after
    // it. A "(none)" given despite legal moves fails here too, as it is not in the list.
    Board board = position;
    if (!playLegalMove(board, best->move))
        return testing::AssertionFailure() << "illegal best move: " << reply.back();
    if (!best->ponder.empty() && !isLegalMove(board, best->ponder))
        return testing::AssertionFailure() << "illegal ponder move: " << reply.back();
    return testing::AssertionSuccess();
}

Lines randomGame(uint32_t seed, size_t plies, Board& board) {
    // The standard fixes this generator's output for a seed, while the results of its
    // distributions may differ between libraries; hence the plain remainder below.
    std::mt19937 random(seed);
    Lines moves;
    while (moves.size() < plies) {
        const std::vector<std::string> legal = legalMoves(board);
        if (legal.empty()) break;
        const size_t first = random() % legal.size();
        bool played = false;
        for (size_t i = 0; i < legal.size() && !played; ++i) {
            // Starts at the random index and wraps round: with 20 moves and first 18 the order is
            // 18, 19, 0, 1 and so on, each move tried once at most.
            const std::string& move = legal[(first + i) % legal.size()];
            Board next = board;
            playLegalMove(next, move);
            if (legalMoves(next).empty()) continue;
            moves.push_back(move);
            board = next;
            played = true;
        }
        // Every move here leaves the opponent without a reply, so the game ends short of `plies`.
        if (!played) break;
    }
    return moves;
}

int lastReportedDepth(const Lines& reply) {
    int depth = 0;
    for (const std::string& line : reply) {
        const std::vector<std::string> fields = words(line);
        // "info depth 12 score cp 30" counts, "info depth 12 currmove e2e4" does not. Later lines
        // overwrite earlier ones.
        if (fields.size() > 3 && fields[0] == "info" && fields[1] == "depth" && fields[3] == "score")
            depth = std::stoi(fields[2]);
    }
    return depth;
}

WatchedEngine::WatchedEngine(const EngineProcess::Surroundings& surroundings) : engine(surroundings) {
    // The banner is read straight from the process, so it does not appear in read().
    EXPECT_EQ(engine.readLine(), "Tolvaner, a UCI chess engine by the Tolvaner developers");
}

bool WatchedEngine::send(const Lines& lines, Duration timeout) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line + '\n';
        // Applied line by line, so a "go" stores the position set by the lines before it, even
        // within one batch.
        model.apply(line);
        if (line == "go" || startsWith(line, "go ")) searched.push_back(model.board());
    }
    return engine.sendRaw(bytes, timeout);
}

void WatchedEngine::take(const std::string& line) {
    everything.push_back(line);
    if (searched.empty()) {
        if (startsWith(line, "bestmove")) ADD_FAILURE() << "a \"bestmove\" line without a search: " << line;
        return;
    }
    // Other output during a search, such as "readyok", is kept as well; isSoundSearch passes over
    // lines that do not start with "info ".
    reply.push_back(line);
    if (!startsWith(line, "bestmove")) return;
    EXPECT_TRUE(isSoundSearch(searched.front(), reply));
    searched.pop_front();
    reply.clear();
    ++answers;
}

std::optional<Lines> WatchedEngine::expectSearch(Duration timeout) {
    if (searched.empty()) {
        ADD_FAILURE() << "no search is waiting for its answer";
        return std::nullopt;
    }
    // Only lines read in this call are returned. What an earlier readUntil took of the same reply
    // is still in `reply` and is checked with it.
    const size_t awaited = answers + 1;
    Lines lines;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (answers < awaited) {
        const auto left = std::chrono::duration_cast<Duration>(deadline - std::chrono::steady_clock::now());
        // One deadline covers the whole loop, and the rest is held at zero once it has passed.
        const std::optional<std::string> line = engine.readLine(std::max(left, Duration(0)));
        if (!line) {
            ADD_FAILURE() << "no \"bestmove\": "
                          << (engine.outputEnded() ? "the output ended" : "the deadline passed");
            return std::nullopt;
        }
        lines.push_back(*line);
        take(*line);
    }
    return lines;
}

std::optional<std::string> WatchedEngine::seek(const LinePredicate& match, Duration timeout, Lines* skipped) {
    return engine.readUntil(
        [&](const std::string& line) {
            // Taken before the match is tested, so the matching line is recorded too. A failed
            // search is left to the callers to report.
            take(line);
            return match(line);
        },
        timeout, skipped);
}

std::optional<std::string> WatchedEngine::readUntil(const LinePredicate& match, Duration timeout,
                                                    Lines* skipped) {
    const std::optional<std::string> found = seek(match, timeout, skipped);
    if (!found) ADD_FAILURE() << "the awaited line did not come before the deadline";
    return found;
}

std::optional<std::string> WatchedEngine::readUntilPrefix(const std::string& prefix, Duration timeout) {
    const std::optional<std::string> found =
        seek([&](const std::string& line) { return startsWith(line, prefix); }, timeout, nullptr);
    if (!found) ADD_FAILURE() << "no line starting with \"" << prefix << "\" before the deadline";
    return found;
}

std::optional<Lines> WatchedEngine::sync(Duration timeout) {
    // Goes straight to the process, as it changes neither the position nor the queue.
    if (!engine.send("isready", timeout)) return std::nullopt;
    Lines lines;
    if (!engine.readUntil(
            [&](const std::string& line) {
                take(line);
                if (line == "readyok") return true;
                lines.push_back(line);
                return false;
            },
            timeout))
        return std::nullopt;
    return lines;
}

void WatchedEngine::expectExit(Ending ending, Duration timeout) {
    if (ending == Ending::Quit) {
        engine.send("quit", timeout);
    } else {
        engine.closeInput();
    }
    // The rest of the output must pass through take before the queue is examined, since late
    // "bestmove" lines empty it.
    const std::optional<Lines> rest = engine.readToEnd(timeout);
    EXPECT_TRUE(rest) << "the output did not end before the deadline";
    if (rest)
        for (const std::string& line : *rest) take(line);
    EXPECT_EQ(searched.size(), 0u) << "searches left without a \"bestmove\"";
    EXPECT_EQ(engine.waitForExit(timeout), 0);
}

void expectWorking(WatchedEngine& engine) {
    // Fails both when "readyok" does not come and when other lines come before it.
    EXPECT_EQ(engine.sync(), Lines{});
    EXPECT_EQ(engine.unanswered(), 0u);
    engine.send("go depth 3");
    const std::optional<Lines> reply = engine.expectSearch();
    // A position without legal moves is not held to depth 3.
    if (reply && !legalMoves(engine.position()).empty()) {
        EXPECT_EQ(lastReportedDepth(*reply), 3);
    }
    // A second sync shows that nothing trails the "bestmove" line.
    EXPECT_EQ(engine.sync(), Lines{});
}

} // namespace e2e
