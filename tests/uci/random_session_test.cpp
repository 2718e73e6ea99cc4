// Random interleavings of every command, as a careless controller might send them, mostly without
// waiting for answers. The commands come from a seeded generator, so a failing session replays
// exactly. Every "go" must get one sound "bestmove", every other command its own reply, and the
// engine must answer a last "isready" and leave with status 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "tests/uci/search_reply.h"

namespace {

using e2e::Lines;
using e2e::startsWith;
using e2e::WatchedEngine;

// Not a command: the session waits here until the running search has answered, when it ends by itself.
const std::string Wait = "(wait)";

// The set mixes ordinary middlegames and endgames with positions that have no move to play: a
// checkmate, a stalemate and a board without pieces. The last entry is no FEN at all, so
// position() also sends a "position fen" line that cannot be parsed.
const Lines Fens = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "8/P7/8/8/8/8/7k/K7 w - - 0 1",
    "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "8/8/8/4k3/8/8/8/4K3 w - - 0 1",
    "8/8/8/8/8/8/8/8 w - - 0 1",
    "garbage",
};

// Near misses of real commands: wrong case, a trailing carriage return, a leading space, a tab
// instead of a space, an empty line. The test expects exactly one "Unknown command(" line for
// every entry sent, so a string the engine accepts must not be added here.
const Lines Garbage = {"hello", "GO depth 2", "isready\r", "unknow", " uci", "", "go\tdepth 3", "quitting"};

// One generator feeds every choice, so adding, removing or reordering a draw changes all later
// commands of a seed.
class SessionGenerator {
public:
    SessionGenerator(uint32_t seed, bool selfTest) : random(seed), selfTestLeft(selfTest) {
        Board board;
        game = e2e::randomGame(seed, 120, board);
    }

    // The limits are cumulative over a roll of 0 to 99: "go" takes 0 to 24 (25 in 100), "stop" 25
    // to 33 (9 in 100), and so on. Rolls from 83 up are waits.
    std::string next() {
        const int roll = pick(100);
        if (roll < 25) return go();
        if (roll < 34) return "stop";
        if (roll < 40) return "ponderhit";
        if (roll < 47) return "isready";
        if (roll < 50) return "uci";
        if (roll < 53) return "ucinewgame";
        if (roll < 67) return position();
        if (roll < 73) return setOption();
        if (roll < 77) return "perft " + std::to_string(pick(4));
        if (roll < 82) return Garbage[pick(Garbage.size())];
        // Only a roll of 82 gets here with the condition true. Once the self-test has been handed
        // out, that roll becomes a wait too, so a session holds at most one "test".
        if (roll < 83 && selfTestLeft) {
            selfTestLeft = false;
            return "test";
        }
        return Wait;
    }

private:
    // Needs a count above zero. The plain remainder gives the same number for the same generator
    // state with every standard library, which std::uniform_int_distribution does not promise.
    size_t pick(size_t count) { return random() % count; }
    // Both ends are included: number(0, 5) picks from 6 values. low must not exceed high.
    std::string number(int low, int high) { return std::to_string(low + int(pick(size_t(high - low + 1)))); }

    // A new form that runs until stopped must contain "infinite" or "ponder", since endsByItself()
    // tells the two kinds apart by these words alone.
    std::string go() {
        switch (pick(12)) {
        case 0:
            return "go depth " + number(0, 5);
        case 1:
            return "go movetime " + number(0, 40);
        case 2: {
            // Clocks can be zero or negative, as when a side has already overstepped its time.
            std::string line = "go wtime " + number(-50, 1500) + " btime " + number(-50, 1500);
            if (pick(2)) line += " winc " + number(0, 30) + " binc " + number(0, 30);
            if (pick(3) == 0) line += " movestogo " + number(1, 20);
            return line;
        }
        case 3:
            return "go infinite";
        case 4:
            return "go ponder";
        case 5:
            return "go ponder wtime " + number(0, 1500) + " btime " + number(0, 1500);
        case 6:
            return "go nodes 500";
        case 7:
            return "go";
        case 8:
            return "go mate 3";
        case 9:
            return "go movestogo 4";
        case 10:
            return "go searchmoves e2e4 d2d4";
        default:
            return "go depth " + number(1, 3);
        }
    }

    std::string position() {
        switch (pick(4)) {
        case 0:
            return "position startpos";
        case 1: {
            std::string line = "position startpos moves";
            // Any length from no move to the whole game; with 0 the line ends in a bare "moves".
            const size_t plies = pick(game.size() + 1);
            for (size_t i = 0; i < plies; ++i) line += " " + game[i];
            return line;
        }
        case 2: {
            const std::string fen = Fens[pick(Fens.size())];
            Board board;
            board.setFen(fen);
            const Lines moves = e2e::randomGame(uint32_t(random()), pick(6), board);
            std::string line = "position fen " + fen;
            // When no moves come back, the line stops after the FEN.
            if (!moves.empty()) line += " moves";
            for (const std::string& move : moves) line += " " + move;
            return line;
        }
        default:
            // The first line has an illegal king move, e1e8, between legal ones; the second lacks
            // its FEN.
            return pick(2) ? "position startpos moves e2e4 e7e5 e1e8 d2d4" : "position fen";
        }
    }

    std::string setOption() {
        switch (pick(4)) {
        case 0:
            // Powers of two from 1 to 32.
            return "setoption name Hash value " + std::to_string(1 << pick(6));
        case 1:
            return "setoption name Clear Hash";
        case 2:
            return "setoption name Threads value " + number(1, 8);
        default:
            return std::string("setoption name Ponder value ") + (pick(2) ? "true" : "false");
        }
    }

    std::mt19937 random;
    bool selfTestLeft;
    Lines game;
};

// A search that ends without a stop: a depth of at most 5, a short clock or move time, or no move.
bool endsByItself(const std::string& go) {
    return go.find("infinite") == std::string::npos && go.find("ponder") == std::string::npos;
}

size_t count(const Lines& lines, const std::function<bool(const std::string&)>& match) {
    return size_t(std::count_if(lines.begin(), lines.end(), match));
}

struct SessionCase {
    uint32_t seed;
    size_t commands;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SessionCase.
void PrintTo(const SessionCase& c, std::ostream* out) {
    *out << "seed " << c.seed << ", " << c.commands << " commands";
}

class RandomSession : public testing::TestWithParam<SessionCase> {};

// Commands pile up in a batch that goes out at the next wait, so the engine receives them without
// pauses. The expected replies are counted while the batch is built and compared with the whole
// output after the engine has left.
TEST_P(RandomSession, AnswersEveryCommand) {
    const SessionCase c = GetParam();
#ifdef TOLVANER_SANITIZE
    const bool selfTest = false; // minutes under the sanitizers; the self-test has its own test
#else
    const bool selfTest = true;
#endif
    SessionGenerator generator(c.seed, selfTest);
    WatchedEngine engine;
    Lines batch;
    size_t isReady = 0, uci = 0, unknown = 0, perft = 0, tests = 0, gos = 0;
    bool searchEnds = true; // the last search ends without a stop
    for (size_t i = 0; i < c.commands; ++i) {
        const std::string command = generator.next();
        if (command == Wait) {
            // After sending, the wait reads answers only if the last search ends by itself. After
            // "go infinite" without a "stop" it would run into the timeout, so that search is left
            // running into the next batch.
            ASSERT_TRUE(engine.send(batch, e2e::BulkTimeout));
            batch.clear();
            while (searchEnds && engine.unanswered() > 0) ASSERT_TRUE(engine.expectSearch());
            continue;
        }
        batch.push_back(command);
        // The space in "go " matters: "go\tdepth 3" must fall through to the garbage count.
        if (command == "go" || startsWith(command, "go ")) {
            ++gos;
            searchEnds = endsByItself(command);
        } else if (command == "stop" || command == "ponderhit") {
            // This holds for "ponderhit" after "go infinite" as well: the next wait then expects
            // an answer.
            searchEnds = true;
        } else if (command == "isready") {
            ++isReady;
        } else if (command == "uci") {
            ++uci;
        } else if (startsWith(command, "perft")) {
            ++perft;
        } else if (command == "test") {
            ++tests;
        } else if (std::find(Garbage.begin(), Garbage.end(), command) != Garbage.end()) {
            ++unknown;
        }
    }
    batch.push_back("isready");
    ++isReady;
    ASSERT_TRUE(engine.send(batch, e2e::BulkTimeout));
    // Some "readyok" lines were already read while waiting for searches. With 20 expected and 14
    // read, the sixth further one ends the reading; with none left, reading on would wait for a
    // line that never comes.
    size_t ready = count(engine.read(), [](const std::string& line) { return line == "readyok"; });
    if (ready < isReady)
        engine.readUntil([&](const std::string& line) { return line == "readyok" && ++ready == isReady; },
                         e2e::BulkTimeout);
    // A search still open here has to answer before the exit, or the count of answers below falls
    // short of the "go" count.
    engine.expectExit(WatchedEngine::Ending::Quit, e2e::SearchTimeout);

    const Lines& output = engine.read();
    EXPECT_EQ(engine.answered(), gos);
    EXPECT_EQ(count(output, [](const std::string& line) { return line == "readyok"; }), isReady);
    EXPECT_EQ(count(output, [](const std::string& line) { return line == "uciok"; }), uci);
    EXPECT_EQ(count(output, [](const std::string& line) { return startsWith(line, "Unknown command("); }),
              unknown);
    EXPECT_EQ(
        count(output, [](const std::string& line) { return startsWith(line, "info Finished perft: "); }),
        perft);
    EXPECT_EQ(count(output, [](const std::string& line) { return startsWith(line, "teste -"); }), tests);
    EXPECT_EQ(engine.process().errorOutput(), "");
}

#ifdef TOLVANER_SANITIZE
const SessionCase Sessions[] = {{1, 150}};
#else
const SessionCase Sessions[] = {{1, 300}, {2, 300}, {3, 300}, {4, 300}};
#endif

INSTANTIATE_TEST_SUITE_P(Seeded, RandomSession, testing::ValuesIn(Sessions),
                         [](const testing::TestParamInfo<SessionCase>& test) {
                             // Test names must be unique, so no two sessions may share a seed.
                             return "seed" + std::to_string(test.param.seed);
                         });

} // namespace
