// What the tests that watch the engine search need beside the process: a model of the position the
// engine holds, kept on the core library's own Board, a check of every move a search names against
// the rules of chess, and the reading of a search's reply up to its "bestmove" line.
#pragma once

#include <deque>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "tests/uci/engine_process.h"

namespace e2e {

// Deadline for a search that ends by itself: a fixed depth, a short clock, a stop already sent.
inline constexpr Duration SearchTimeout = scaled(std::chrono::seconds(30));
// Deadline for what the engine does at once, in milliseconds (a stopped search answering, a search
// without time, the end of the program): a wide margin for a loaded machine.
inline constexpr Duration PromptTimeout = scaled(std::chrono::seconds(3));

// The position the engine holds after the commands it was sent, set up the way the engine sets it up:
// a FEN read field by field, a move list played up to its first move that is not legal.
class PositionModel {
public:
    // Takes a "position" or "ucinewgame" line (runs of blanks collapsed, as the engine reads it);
    // every other line leaves the position as it is.
    void apply(const std::string& line);
    const Board& board() const { return position; }

private:
    Board position;
};

// The legal moves of the side to move, in coordinate notation, found without the engine's legality
// test: each generated move is made and the mover's king looked at; castling also needs the king
// out of check and the square it crosses unattacked, and no move may take a king.
std::vector<std::string> legalMoves(const Board& board);
bool isLegalMove(const Board& board, const std::string& move);
// Makes a move given in coordinate notation; false (and the board unchanged) when it is not legal.
bool playLegalMove(Board& board, const std::string& move);

// Text helpers of the tests that read the engine's lines.
bool startsWith(const std::string& text, const std::string& prefix);
std::vector<std::string> words(const std::string& text); // split at white space

struct BestMove {
    std::string move;   // "(none)" when the engine has no move
    std::string ponder; // empty when the line names none
};
// The fields of a "bestmove" line; nothing when the line is not one.
std::optional<BestMove> parseBestMove(const std::string& line);

// Reads a search's reply: every line up to and including its "bestmove" line. Nothing when the
// deadline passes or the output ends first.
std::optional<Lines> readSearch(EngineProcess& engine, Duration timeout = SearchTimeout);

// A search's reply is sound for the position it searched when it ends with exactly one "bestmove"
// line, naming a legal move (or "(none)" exactly when there is none) and a ponder move legal after
// it, and when every principal variation it reports is a legal line from the position.
testing::AssertionResult isSoundSearch(const Board& position, const Lines& reply);

// A game of random legal moves from the board, the same for a seed on every run and target, played
// on the board. Moves into checkmate or stalemate are passed over, so the game goes on as long as
// asked (unless every move ends it).
Lines randomGame(uint32_t seed, size_t plies, Board& board);

// The depth of the last "info depth D score ..." line of a reply, 0 when it has none.
int lastReportedDepth(const Lines& reply);

// An engine with the model of its position beside it, as a controller sees them. Every line sent
// through it also goes to the model, and a "go" line remembers the position it searches. Every line
// read through it that belongs to a search is kept with that search, and each "bestmove" line closes
// the oldest unanswered search, whose reply is then checked with isSoundSearch.
class WatchedEngine {
public:
    // Starts the engine and reads its banner.
    explicit WatchedEngine(const EngineProcess::Surroundings& surroundings = {});

    // Sends the lines in one write, as a controller that does not wait for answers.
    bool send(const Lines& lines, Duration timeout = ReplyTimeout);
    bool send(std::initializer_list<std::string> lines, Duration timeout = ReplyTimeout) {
        return send(Lines(lines), timeout);
    }
    bool send(const std::string& line, Duration timeout = ReplyTimeout) { return send(Lines{line}, timeout); }

    // Reads until the oldest unanswered search has answered; returns the lines read, its "bestmove"
    // last. Fails the test when no search is unanswered or the deadline passes first.
    std::optional<Lines> expectSearch(Duration timeout = SearchTimeout);
    // Reads until a line that matches, which is returned; the lines before it go to `skipped` when
    // given. Like everything read here, the lines also go with the search they belong to. Fails the
    // test when the deadline passes first.
    std::optional<std::string> readUntil(const LinePredicate& match, Duration timeout = SearchTimeout,
                                         Lines* skipped = nullptr);
    std::optional<std::string> readUntilPrefix(const std::string& prefix, Duration timeout = SearchTimeout);
    // Sends "isready" and returns every line written before "readyok".
    std::optional<Lines> sync(Duration timeout = ReplyTimeout);
    // Sends "quit", or ends the input, and reads to the end of the output: the searches still
    // unanswered must answer, nothing must be left unanswered, and the exit status must be 0.
    enum class Ending { Quit, EndOfInput };
    void expectExit(Ending ending = Ending::Quit, Duration timeout = ReplyTimeout);

    size_t unanswered() const { return searched.size(); }
    const Lines& read() const { return everything; } // every line read so far
    size_t answered() const { return answers; }
    const Board& position() const { return model.board(); }
    EngineProcess& process() { return engine; }

private:
    void take(const std::string& line);
    std::optional<std::string> seek(const LinePredicate& match, Duration timeout, Lines* skipped);

    EngineProcess engine;
    PositionModel model;
    std::deque<Board> searched; // the positions of the "go" lines not yet answered, oldest first
    Lines reply;                // what the oldest unanswered search has written so far
    size_t answers = 0;
    Lines everything;
};

// The engine is idle and works as before: "isready" gets nothing but "readyok", and a search to
// depth 3 of its position runs to that depth and answers soundly.
void expectWorking(WatchedEngine& engine);

} // namespace e2e
