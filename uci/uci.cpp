#include "uci/uci.h"

#include <cstdio>

#include "core/board.h"
#include "core/identity.h"
#include "core/output.h"
#include "core/string_util.h"

namespace {

constexpr int QuitCommand = 1;
constexpr int UnknownCommand = 12;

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
        case 0: break; // "none"
        case QuitCommand: stop(); break;
        case 2:
            writeLine(std::string("id name ") + EngineName + " " + EngineVersion);
            writeLine(std::string("id author ") + EngineAuthor);
            writeLine("uciok");
            break;
        case 3: uciNewGame(); break;
        case 4: writeLine("readyok"); break;
        case 5: position(); break;
        case 6: setOption(); break;
        case 7: go(); break;
        case 8: stop(); break;
        case 9: perft(); break;
        case 10: ponderHit(); break;
        case 11: test(); break;
        default: writeLine("Unknown command(" + line + "). "); break;
        }
    } while (command != QuitCommand);
}

// The engine control arrives with the search; until then these commands are recognised and do nothing.
void Uci::uciNewGame() {}
void Uci::position() {}
void Uci::setOption() {}
void Uci::go() {}
void Uci::stop() {}
void Uci::perft() {}
void Uci::ponderHit() {}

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
