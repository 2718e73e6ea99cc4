#include "uci/uci.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <unistd.h>
#include <vector>

#include "core/board.h"
#include "core/clock.h"
#include "core/identity.h"
#include "core/output.h"
#include "core/string_util.h"
#include "search/engine.h"

namespace {

constexpr int QuitCommand = 1;
constexpr int UnknownCommand = 12;
constexpr int MaxPerftDepth = 100;

// Longer lines are cut here; the rest of such a line is read and dropped. A move list of a
// thousand-move game is a few kilobytes.
constexpr size_t MaxLineLength = size_t(1) << 20;

// Standard input, read in blocks of whatever the pipe holds: a long move list costs a few system
// calls, not one a byte. A block read never waits for more than the next byte to come.
class InputReader {
public:
    // Reads one line without its terminator. False when the input ends (or fails) before any
    // character.
    bool readLine(std::string& line) {
        line.clear();
        bool any = false;
        for (;;) {
            if (begin == end && !fill()) return any;
            any = true;
            const char* from = buffer + begin;
            const size_t available = end - begin;
            const void* terminator = std::memchr(from, '\n', available);
            const size_t length =
                terminator ? size_t(static_cast<const char*>(terminator) - from) : available;
            if (line.size() < MaxLineLength) line.append(from, std::min(length, MaxLineLength - line.size()));
            begin += terminator ? length + 1 : length;
            if (terminator) return true;
        }
    }

private:
    bool fill() {
        for (;;) {
            const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (count > 0) {
                begin = 0;
                end = size_t(count);
                return true;
            }
            if (count < 0 && errno == EINTR) continue;
            return false; // the end of input, or an error, which counts as the end
        }
    }

    char buffer[1 << 16];
    size_t begin = 0, end = 0;
};

InputReader input;

int commandCode(const std::string& word) {
    for (int code = 0; code < CommandCount; ++code)
        if (word == commandTable[code]) return code;
    return UnknownCommand;
}

// The number after the keyword, 0 when the keyword is missing or no number follows it.
int32_t intAfter(const std::string& text, const std::string& keyword) {
    return StringUtil::toInt(StringUtil::substringAfter(text, keyword));
}

// The words of a line, split at any white space (a carriage return of a DOS line end included).
class Words {
public:
    explicit Words(const std::string& line) {
        const char* const blanks = " \t\r\n\v\f";
        for (size_t start = line.find_first_not_of(blanks); start != std::string::npos;) {
            const size_t stop = line.find_first_of(blanks, start);
            words.push_back(line.substr(start, stop - start));
            start = stop == std::string::npos ? stop : line.find_first_not_of(blanks, stop);
        }
    }
    bool has(const char* word) const { return std::find(words.begin(), words.end(), word) != words.end(); }
    // The leading number of the word after the first one equal to the keyword; 0 when there is none.
    int64_t longAfter(const char* keyword) const { return StringUtil::toLong(after(keyword)); }
    int32_t intAfter(const char* keyword) const { return StringUtil::toInt(after(keyword)); }

private:
    // The word after the first one equal to the keyword; empty when there is none.
    std::string after(const char* keyword) const {
        const auto at = std::find(words.begin(), words.end(), keyword);
        return at != words.end() && at + 1 != words.end() ? at[1] : std::string();
    }

    std::vector<std::string> words;
};

} // namespace

Uci* Uci::instance = nullptr;

Uci* Uci::getInstance() {
    if (!instance) instance = new Uci();
    return instance;
}

void Uci::loop() {
    do {
        command = UnknownCommand;
        std::string text;
        if (!input.readLine(text)) command = QuitCommand;
        StringUtil::removeDoubleSpaces(text);
        line = text;
        const std::string word = line.substr(0, line.find(' '));
        if (!word.empty()) command = commandCode(word);

        switch (command) {
        case 0:
            break; // "none"
        case QuitCommand:
            stop();
            break;
        case 2:
            identify();
            break;
        case 3:
            uciNewGame();
            break;
        case 4:
            writeLine("readyok");
            break;
        case 5:
            position();
            break;
        case 6:
            setOption();
            break;
        case 7:
            go();
            break;
        case 8:
            stop();
            break;
        case 9:
            perft();
            break;
        case 10:
            ponderHit();
            break;
        case 11:
            test();
            break;
        default:
            writeLine("Unknown command(" + line + "). ");
            break;
        }
    } while (command != QuitCommand);
}

void Uci::deleteOptions() {
    for (UciOption* option : options) delete option;
    options.clear();
}

size_t Uci::findOptionIndex(const std::string& name) const {
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i]->name == name) return i;
    return size_t(-1);
}

void Uci::identify() {
    writeLine(std::string("id name ") + EngineName + " " + EngineVersion);
    writeLine(std::string("id author ") + EngineAuthor);
    for (const UciOption* option : options) writeLine(option->toString());
    writeLine("uciok");
}

void Uci::go() {
    const int64_t received = wallTimeUs(); // the GUI's clock runs from here
    const Words words(line);
    Engine& engine = *Engine::getInstance();
    engine.lockIdle();
    // The first of these kinds that the line names, each keyword anywhere in it, decides the kind
    // of search; the fields a kind does not name keep their values from earlier commands.
    if (words.has("wtime") || words.has("btime")) {
        engine.searchMode = SearchMode::Clock;
        engine.wtime = words.longAfter("wtime");
        engine.winc = words.longAfter("winc");
        engine.btime = words.longAfter("btime");
        engine.binc = words.longAfter("binc");
        engine.movesToGo = words.intAfter("movestogo");
    } else if (words.has("depth")) {
        engine.searchMode = SearchMode::Depth;
        engine.depth = words.intAfter("depth");
    } else if (words.has("movestogo")) {
        engine.searchMode = SearchMode::MovesToGo;
        engine.movesToGo = words.intAfter("movestogo");
    } else if (words.has("movetime")) {
        engine.searchMode = SearchMode::MoveTime;
        engine.moveTime = words.longAfter("movetime");
    } else if (words.has("infinite")) {
        engine.searchMode = SearchMode::Infinite;
    } else if (words.has("searchmoves")) {
        engine.searchMode = SearchMode::SearchMoves;
    } else if (words.has("ponder")) {
        engine.searchMode = SearchMode::Infinite;
    } else {
        // A "go" that names no limit the engine reads (none at all, "nodes", "mate") searches one ply.
        engine.searchMode = SearchMode::Depth;
        engine.depth = 1;
    }
    // Either makes the search of any kind wait for "ponderhit" or "stop" before it answers.
    engine.ponder = words.has("ponder");
    engine.infinite = words.has("infinite");
    engine.startSearch(received);
    Engine::unlock();
}

void Uci::stop() {
    Engine::getInstance()->requestStop();
}

void Uci::ponderHit() {
    Engine::getInstance()->ponderHit();
}

void Uci::uciNewGame() {
    Engine& engine = *Engine::getInstance();
    engine.lockIdle();
    engine.newGame();
    Engine::unlock();
}

void Uci::position() {
    using StringUtil::contains;
    using StringUtil::substringAfter;
    Engine& engine = *Engine::getInstance();
    if (contains(line, "position startpos")) {
        engine.lockIdle();
        if (contains(line, "position startpos moves ")) {
            engine.setMoves(substringAfter(line, "position startpos moves "));
        } else {
            engine.board.setStartPosition();
        }
        Engine::unlock();
    } else if (contains(line, "position fen ")) {
        const std::string rest = substringAfter(line, "position fen ");
        const size_t moves = rest.find(" moves ");
        engine.lockIdle();
        engine.setFen(rest.substr(0, moves));
        if (moves != std::string::npos) engine.board.playMoves(rest.substr(moves + 7));
        Engine::unlock();
    }
}

void Uci::perft() {
    Engine& engine = *Engine::getInstance();
    engine.lockIdle();
    engine.searchMode = SearchMode::Depth;
    engine.depth = std::clamp(intAfter(line, "perft "), 0, MaxPerftDepth);
    engine.runPerft();
    Engine::unlock();
}

void Uci::setOption() {
    Engine& engine = *Engine::getInstance();
    std::string name;
    try {
        name = StringUtil::substringBetween(line, "setoption name ", " value");
        const std::string value = StringUtil::substringAfter(line, "value ");
        for (UciOption* option : options)
            if (option->name == name) option->setValue(value);
    } catch (const std::exception& e) {
        writeLine(std::string("Exception(Uci): ") + e.what());
    }

    if (name == "Clear Hash") {
        engine.lockIdle();
        engine.clearHash();
        Engine::unlock();
    } else if (name == "Threads") {
        engine.threadCount = StringUtil::toInt(getOption("Threads").getValue());
    } else if (name == "Hash") {
        engine.lockIdle();
        engine.resizeTranspositionTable(StringUtil::toInt(getOption("Hash").getValue()));
        Engine::unlock();
    }
}

// The built-in self-test on boards of its own: the position, the move generator's speed and the key
// kept by make and unmake beside the key computed from scratch.
void Uci::test() {
    writeLine("teste -----------------------------");
    Board a;
    Board b(a);
    a.applyMoves("c2c4 h7h6 g1f3 g7g6 e2e4 f7f6 f3h4 e7e6 h4g6 d7d6 g6h8 c7c6 d2d4 b7b6 b1c3 a7a6 d1h5");
    Board c;
    c.applyMoves("e2e4 h7h6 d2d4 g7g6 b1c3 f7f6 d1g4 e7e6 g4g6");
    a.test();
    b.test();
    c.test();
    Board d;
    d.setFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    d.test();
}
