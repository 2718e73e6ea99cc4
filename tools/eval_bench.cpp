// Measures full static evaluations per second over a set of middlegame positions. The window is wide
// enough that the lazy exit never fires, and the pawn hash is warm after the first pass, as it is in a
// search. Prints each position's score (from a cold and a warm pawn hash, which must agree), the
// figure of each run and their median.
//
// Usage: eval-bench [RUNS] [PASSES]   (default 5 runs of 200000 passes over the positions)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/board.h"
#include "core/clock.h"
#include "core/startup_tables.h"
#include "eval/evaluator.h"

namespace {

const char* const Positions[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R b KQ - 1 5",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8",
    "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 5 11",
    "r1b2rk1/2qnbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 12",
    "3r1rk1/p4ppp/1qp1bn2/4p3/4P3/1BN2Q2/PPP2PPP/3R1RK1 w - - 4 16",
};
constexpr int PositionCount = sizeof(Positions) / sizeof(Positions[0]);

// Lives in static storage, so its pawn hash starts out zero.
Evaluator evaluator;

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200000;
    initStartupTables();

    std::vector<Board> boards(PositionCount);
    for (int i = 0; i < PositionCount; ++i) {
        boards[i].setFen(Positions[i]);
        boards[i].isCheck(boards[i].sideToMove);
        const int cold = evaluator.evaluate(boards[i], -32000, 32000);
        const int warm = evaluator.evaluate(boards[i], -32000, 32000);
        std::printf("%6d %6d  %s\n", cold, warm, Positions[i]);
        if (cold != warm) {
            std::fprintf(stderr, "pawn-hash hit and miss disagree\n");
            return 1;
        }
    }

    std::vector<double> rates;
    long long checksum = 0;
    for (int run = 0; run < runs; ++run) {
        const int64_t start = wallTimeUs();
        for (int pass = 0; pass < passes; ++pass)
            for (const Board& b : boards) checksum += evaluator.evaluate(b, -32000, 32000);
        const int64_t elapsed = std::max<int64_t>(1, wallTimeUs() - start);
        const double rate = double(passes) * PositionCount * 1e6 / double(elapsed);
        rates.push_back(rate);
        std::printf("run %d: %.2fM evaluations/s\n", run + 1, rate / 1e6);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("median: %.2fM full evaluations/s over %d positions (checksum %lld)\n",
                rates[rates.size() / 2] / 1e6, PositionCount, checksum);
    return 0;
}
