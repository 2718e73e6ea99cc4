// Checks the perft counts of an EPD file of lines "FEN ;D1 n ;D2 n ..." up to a maximum depth.
// Prints one line per failing position and then "N passed, N failed"; exits with 0 only when every
// position passed. The speed of the whole run goes to standard error.
//
// Usage: perft-epd FILE MAXDEPTH [--all-moves]
//   --all-moves  never use the evasion generator, only all moves filtered by the legality test
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/clock.h"
#include "core/startup_tables.h"
#include "tools/core_perft.h"
#include "tools/epd_file.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE MAXDEPTH [--all-moves]\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1]);
    if (!file) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 2;
    }
    const int maxDepth = std::atoi(argv[2]);
    const PerftGenerator generator = argc > 3 && std::strcmp(argv[3], "--all-moves") == 0
                                         ? PerftGenerator::AllMoves
                                         : PerftGenerator::Evasions;

    initStartupTables();

    int passed = 0, failed = 0;
    uint64_t leaves = 0;
    const int64_t start = wallTimeUs();
    for (const PerftPosition& position : readEpd(file)) {
        Board board;
        board.setFen(position.fen);
        bool ok = true;
        for (const PerftCount& expected : position.counts) {
            if (expected.depth > maxDepth) continue;
            const uint64_t got = corePerft(board, expected.depth, generator);
            leaves += got;
            if (got != expected.leaves) {
                std::printf("%s depth %d expected %llu got %llu\n", position.fen.c_str(), expected.depth,
                            static_cast<unsigned long long>(expected.leaves),
                            static_cast<unsigned long long>(got));
                ok = false;
                break;
            }
        }
        ++(ok ? passed : failed);
    }
    const double seconds = static_cast<double>(wallTimeUs() - start) / 1e6;
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fprintf(stderr, "%llu leaves in %.3f s: %.1f million leaves per second\n",
                 static_cast<unsigned long long>(leaves), seconds,
                 seconds > 0 ? static_cast<double>(leaves) / seconds / 1e6 : 0.0);
    return failed == 0 ? 0 : 1;
}
