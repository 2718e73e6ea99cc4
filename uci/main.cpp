#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "core/identity.h"
#include "core/output.h"
#include "core/startup_tables.h"
#include "search/engine.h"
#include "uci/uci.h"

int main() {
    // No output buffering anywhere: a controller sees every line the moment it is written. Input
    // goes past the standard streams: the command loop reads it in blocks of its own.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::cout.rdbuf()->pubsetbuf(nullptr, 0);

    initStartupTables();
    Engine* engine = Engine::getInstance(); // the start position, the table and the search thread

    Uci* uci = Uci::getInstance();
    const std::string threads = std::to_string(defaultThreadCount());
    uci->setOptions({
        new UciOption("Hash", OptionType::Spin, "128", "128", 1, 4096, ""),
        new UciOption("Threads", OptionType::Spin, threads, threads, 1, 8, ""),
        new UciOption("Ponder", OptionType::Check, "true", "true"),
        new UciOption("Clear Hash", OptionType::Button, "", ""),
    });
    writeLine(Banner);
    uci->loop();

    uci->deleteOptions();
    engine->quit();
    return 0;
}
