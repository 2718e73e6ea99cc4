// Searches a fixed set of positions to a fixed depth, each from a new game (empty table and pawn
// hash), and prints per position and in total the nodes, the wall time and the nodes per
// second. The search is fixed to the node, so the total node count is a signature of the search: it
// changes only when the search does. With several runs, the median speed of the runs comes last.
//
// Usage: search-bench [DEPTH] [RUNS]   (default depth 11, one run)
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/clock.h"
#include "core/startup_tables.h"
#include "search/engine.h"

namespace {

const char* const Positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8",
    "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 5 11",
    "3r1rk1/p4ppp/1qp1bn2/4p3/4P3/1BN2Q2/PPP2PPP/3R1RK1 w - - 4 16",
    "8/8/8/8/3p4/8/7K/k7 w - - 0 1",
};

struct Figure {
    uint64_t nodes;
    int64_t ms;
};

uint64_t perSecond(uint64_t nodes, int64_t ms) {
    return ms > 0 ? nodes * 1000 / uint64_t(ms) : nodes * 1000;
}

} // namespace

int main(int argc, char** argv) {
    const int depth = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    initStartupTables();
    Engine& engine = *Engine::getInstance();
    globalSearch.uciOutput = false;

    std::vector<uint64_t> speeds;
    for (int run = 1; run <= runs; ++run) {
        Figure total{0, 0};
        for (const char* fen : Positions) {
            engine.newGame();
            engine.setFen(fen);
            engine.searchMode = SearchMode::Depth;
            engine.depth = depth;
            const int64_t start = wallTimeMs();
            engine.runSearch();
            const Figure figure{globalSearch.nodes, wallTimeMs() - start};
            total.nodes += figure.nodes;
            total.ms += figure.ms;
            if (run == 1)
                std::printf("%12" PRIu64 " nodes %7" PRId64 " ms %10" PRIu64 " nps  %s\n", figure.nodes,
                            figure.ms, perSecond(figure.nodes, figure.ms), fen);
        }
        speeds.push_back(perSecond(total.nodes, total.ms));
        std::printf("run %d: %" PRIu64 " nodes %" PRId64 " ms %" PRIu64 " nps (depth %d)\n", run, total.nodes,
                    total.ms, speeds.back(), depth);
    }
    std::sort(speeds.begin(), speeds.end());
    std::printf("median: %" PRIu64 " nps over %d run(s)\n", speeds[speeds.size() / 2], runs);
    engine.quit();
    return 0;
}
