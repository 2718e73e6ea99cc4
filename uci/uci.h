// The UCI front-end: the command loop over standard input, the command handlers and the option
// list. Everything here runs on the UCI thread; every handler reads its arguments from Uci::line,
// the input line with runs of blanks collapsed.
#pragma once

#include <string>
#include <vector>

#include "uci/uci_option.h"

class Uci {
public:
    static Uci* getInstance();

    // Reads and handles commands until "quit" or the end of input.
    void loop();

    // The option list; the Uci object owns the options.
    void setOptions(const std::vector<UciOption*>& list) { options = list; }
    void deleteOptions();
    // The index of the option of that name (exactly), or the value with all bits set.
    size_t findOptionIndex(const std::string& name) const;
    UciOption getOption(const std::string& name) const { return *options[findOptionIndex(name)]; }

    // Command handlers
    void identify();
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
    std::vector<UciOption*> options;

private:
    Uci() = default;
    static Uci* instance;
};
