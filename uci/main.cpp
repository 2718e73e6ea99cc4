#include <cstdio>
#include <iostream>

#include "core/identity.h"
#include "core/magic.h"
#include "core/output.h"
#include "core/random.h"
#include "core/startup_tables.h"
#include "uci/uci.h"

int main() {
    // No buffering anywhere: a controller sees every line the moment it is written.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::cout.rdbuf()->pubsetbuf(nullptr, 0);
    std::cin.rdbuf()->pubsetbuf(nullptr, 0);

    initMagicAttacks();
    initRandom();
    initDistanceTable();
    initZobristAndPieceSquareTables();

    Uci* uci = Uci::getInstance();
    writeLine(Banner);
    uci->loop();
    return 0;
}
