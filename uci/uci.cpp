#include "uci/uci.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/board.h"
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

// Reads one line without its terminator. False when the input ends (or fails) before any character.
bool readLine(std::string& line) {
    line.clear();
    int ch = std::getchar();
    if (ch == EOF) return false;
    for (; ch != EOF && ch != '\n'; ch = std::getchar())
        if (line.size() < MaxLineLength) line += static_cast<char>(ch);
    return true;
}

int commandCode(const std::string& word) {
    for (int code = 0; code < CommandCount; ++code)
        if (word == commandTable[code]) return code;
    return UnknownCommand;
}

// The number after the keyword, 0 when the keyword is missing or no number follows it.
int32_t intAfter(const std::string& text, const std::string& keyword) {
    return StringUtil::toInt(StringUtil::substringAfter(text, keyword));
}
int64_t longAfter(const std::string& text, const std::string& keyword) {
    return StringUtil::toLong(StringUtil::substringAfter(text, keyword));
}

} // namespace

Uci* Uci::instance = nullptr;

Uci* Uci::getInstance() {
    if (!instance) instance = new Uci();
    return instance;
}

void Uci::loop() {
    do {
        command = UnknownCommand;
        std::string input;
        if (!readLine(input)) command = QuitCommand;
        StringUtil::removeDoubleSpaces(input);
        line = input;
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
    using StringUtil::contains;
    Engine& engine = *Engine::getInstance();
    engine.lockIdle();
    // The first of these texts in the line decides the kind of search; the fields a kind does not
    // name keep their values from earlier commands.
    if (contains(line, "wtime")) {
        engine.searchMode = SearchMode::Clock;
        engine.wtime = longAfter(line, "wtime ");
        engine.winc = longAfter(line, "winc ");
        engine.btime = longAfter(line, "btime ");
        engine.binc = longAfter(line, "binc ");
        engine.movesToGo = intAfter(line, "movestogo ");
    } else if (contains(line, "go depth")) {
        engine.searchMode = SearchMode::Depth;
        engine.depth = intAfter(line, "go depth ");
    } else if (contains(line, "go movestogo")) {
        engine.searchMode = SearchMode::MovesToGo;
        engine.movesToGo = intAfter(line, "go movestogo ");
    } else if (contains(line, "go movetime")) {
        engine.searchMode = SearchMode::MoveTime;
        engine.moveTime = longAfter(line, "go movetime ");
    } else if (contains(line, "go infinite")) {
        engine.searchMode = SearchMode::Infinite;
    } else if (contains(line, "go searchmoves")) {
        engine.searchMode = SearchMode::SearchMoves;
    } else if (contains(line, "go ponder")) {
        engine.searchMode = SearchMode::Infinite;
    } else {
        // A "go" that names no limit the engine reads (none at all, "nodes", "mate") searches one ply.
        engine.searchMode = SearchMode::Depth;
        engine.depth = 1;
    }
    engine.ponder = contains(line, " ponder");
    engine.startSearch();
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
