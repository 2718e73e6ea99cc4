// The UCI front-end: the command loop over standard input and the command handlers. Everything here
// runs on the UCI thread; every handler reads its arguments from Uci::line, the input line with runs
// of blanks collapsed.
#pragma once

#include <string>

class Uci {
public:
    static Uci* getInstance();

    // Reads and handles commands until "quit" or the end of input.
    void loop();

    // Command handlers
    void uciNewGame();
    void position();
    void setOption();
    void go();
    void stop();
    void perft();
    void ponderHit();
    void test();

    int command = 0; // index into commandTable of the current line; 12 when no word matched
    std::string line;

private:
    Uci() = default;
    static Uci* instance;
};
