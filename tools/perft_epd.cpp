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
#include <iostream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/magic.h"
#include "core/random.h"
#include "core/startup_tables.h"
#include "tools/core_perft.h"

namespace {

struct Expected {
    int depth;
    uint64_t count;
};

std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool parseLine(const std::string& line, std::string& fen, std::vector<Expected>& expected) {
    size_t semicolon = line.find(';');
    fen = trim(line.substr(0, semicolon));
    if (fen.empty()) return false;
    while (semicolon != std::string::npos) {
        const size_t next = line.find(';', semicolon + 1);
        const std::string field = trim(line.substr(semicolon + 1, next - semicolon - 1));
        int depth = 0;
        unsigned long long count = 0;
        if (std::sscanf(field.c_str(), "D%d %llu", &depth, &count) == 2) expected.push_back({depth, count});
        semicolon = next;
    }
    return true;
}

} // namespace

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
    const PerftGenerator generator =
        argc > 3 && std::strcmp(argv[3], "--all-moves") == 0 ? PerftGenerator::AllMoves : PerftGenerator::Evasions;

    initMagicAttacks();
    initRandom();
    initDistanceTable();
    initZobristAndPieceSquareTables();

    int passed = 0, failed = 0;
    uint64_t leaves = 0;
    const int64_t start = cpuTimeUs();
    std::string line;
    while (std::getline(file, line)) {
        std::string fen;
        std::vector<Expected> expected;
        if (!parseLine(line, fen, expected)) continue;
        Board board;
        board.setFen(fen);
        bool ok = true;
        for (const Expected& e : expected) {
            if (e.depth > maxDepth) continue;
            const uint64_t got = corePerft(board, e.depth, generator);
            leaves += got;
            if (got != e.count) {
                std::printf("%s depth %d expected %llu got %llu\n", fen.c_str(), e.depth,
                            static_cast<unsigned long long>(e.count), static_cast<unsigned long long>(got));
                ok = false;
                break;
            }
        }
        ++(ok ? passed : failed);
    }
    const double seconds = static_cast<double>(cpuTimeUs() - start) / 1e6;
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fprintf(stderr, "%llu leaves in %.3f s: %.1f million leaves per second\n",
                 static_cast<unsigned long long>(leaves), seconds,
                 seconds > 0 ? static_cast<double>(leaves) / seconds / 1e6 : 0.0);
    return failed == 0 ? 0 : 1;
}
