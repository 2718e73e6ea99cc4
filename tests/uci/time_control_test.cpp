// Searches under the limits a GUI gives, through the built engine: every form of "go" read as its
// words in any order, searches cut short early that still answer with a move they searched, short
// clocks that still give a completed first iteration, "ponderhit" that comes right behind "go
// ponder", and a fixed move time kept on a processor that another program keeps busy. Where a test
// looks at the clock its bounds are wide (the answer comes at all, and well within twice its time, or
// within the time left); the exact timings belong to the benchmarks.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/uci/search_reply.h"

namespace {

using e2e::Lines;
using e2e::PromptTimeout;
using e2e::WatchedEngine;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

bool hasBestMove(const Lines& lines) {
    for (const std::string& line : lines)
        if (line.rfind("bestmove", 0) == 0) return true;
    return false;
}

std::string bestMoveOf(const Lines& reply) {
    const std::optional<e2e::BestMove> best = e2e::parseBestMove(reply.back());
    return best ? best->move : "";
}

// Milliseconds since the start, as a number a failure message shows.
long long since(steady_clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count();
}

// The last value of a field ("time", "nodes") in the reply's score lines, -1 when there is none.
long long lastField(const Lines& reply, const std::string& field) {
    long long value = -1;
    for (const std::string& line : reply) {
        const size_t at = line.find(" " + field + " ");
        if (line.find(" score ") != std::string::npos && at != std::string::npos)
            value = std::stoll(line.substr(at + field.size() + 2));
    }
    return value;
}

// ---------------------------------------------------------------------------------------------------
// The forms of "go"

struct GoForm {
    std::string go;
    std::string then;    // "ponderhit" or "stop" once the search is under way; empty: it ends itself
    int depth;           // the depth its answer reports; 0: any
    int minimumDepth;    // at least this depth (a timed search, not one of depth 1)
    milliseconds within; // from the "go" (or from "then") to the answer; 0: the search timeout
};

// Each line is read as its words, each keyword anywhere. Precedence: a clock ("wtime" or "btime"),
// then "depth", "movestogo", "movetime", "infinite"; "ponder" and "infinite" make any kind wait, and
// "ponderhit" then gives the search the limit of its own kind.
TEST(GoForms, EachKeywordAnywhereInTheLine) {
    const GoForm forms[] = {
        {"go depth 4", "", 4, 0, {}},
        {"go depth 3 movetime 100000", "", 3, 0, {}},
        {"go movetime 100000 depth 3", "", 3, 0, {}},
        {"go searchmoves e2e4 depth 3", "", 3, 0, {}},
        {"go nodes 5000", "", 1, 0, {}},
        {"go mate 2", "", 1, 0, {}},
        {"go", "", 1, 0, {}},
        // The clock of the side to move alone makes a timed search, whatever else the line holds.
        {"go wtime 3000 winc 0", "", 0, 3, {}},
        {"go winc 0 wtime 3000", "", 0, 3, {}},
        {"go wtime 3000 btime 3000 depth 2", "", 0, 3, {}},
        {"go movetime 300", "", 0, 0, milliseconds(600)},
        // Waiting for "stop", at any kind.
        {"go infinite", "stop", 0, 0, PromptTimeout},
        {"go searchmoves e2e4 infinite", "stop", 0, 0, PromptTimeout},
        {"go infinite searchmoves e2e4 d2d4", "stop", 0, 0, PromptTimeout},
        {"go depth 3 infinite", "stop", 3, 0, PromptTimeout},
        {"go infinite depth 3", "stop", 3, 0, PromptTimeout},
        {"go movetime 200 infinite", "stop", 0, 0, PromptTimeout},
        // "ponderhit": the search goes on as the kind its line names.
        {"go ponder depth 3", "ponderhit", 3, 0, PromptTimeout},
        {"go depth 3 ponder", "ponderhit", 3, 0, PromptTimeout},
        {"go ponder movetime 500", "ponderhit", 0, 0, milliseconds(1000)},
        {"go movetime 500 ponder", "ponderhit", 0, 0, milliseconds(1000)},
        {"go ponder wtime 3000 btime 3000", "ponderhit", 0, 0, milliseconds(1000)},
        // Without a limit of its own a pondering search has nothing left to search for.
        {"go ponder", "ponderhit", 0, 0, PromptTimeout},
    };
    for (const GoForm& form : forms) {
        SCOPED_TRACE(form.go + (form.then.empty() ? "" : ", then " + form.then));
        WatchedEngine engine;
        engine.send("position startpos");
        const auto start = steady_clock::now();
        engine.send(form.go);
        auto answered = start;
        if (!form.then.empty()) {
            // Long enough under way that a search of this depth would have answered by now.
            engine.readUntilPrefix("info depth 3 ");
            std::this_thread::sleep_for(milliseconds(100));
            const std::optional<Lines> meanwhile = engine.sync();
            ASSERT_TRUE(meanwhile);
            EXPECT_FALSE(hasBestMove(*meanwhile)) << "answered before " << form.then;
            answered = steady_clock::now();
            engine.send(form.then);
        }
        const std::optional<Lines> reply = engine.expectSearch();
        ASSERT_TRUE(reply);
        if (form.depth > 0) {
            EXPECT_EQ(e2e::lastReportedDepth(*reply), form.depth);
        }
        EXPECT_GE(e2e::lastReportedDepth(*reply), form.minimumDepth);
        if (form.within.count() > 0) {
            EXPECT_LT(since(form.then == "ponderhit" ? start : answered), form.within.count());
        }
        engine.expectExit();
    }
}

// Black to move with black's clock alone: a timed search on black's time, not a search of depth 1.
TEST(GoForms, BlacksClockAloneIsAClock) {
    for (const char* go : {"go btime 3000 binc 0", "go binc 0 btime 3000"}) {
        SCOPED_TRACE(go);
        WatchedEngine engine;
        engine.send({"position startpos moves e2e4", std::string(go)});
        const std::optional<Lines> reply = engine.expectSearch();
        ASSERT_TRUE(reply);
        EXPECT_GE(e2e::lastReportedDepth(*reply), 3);
        engine.expectExit();
    }
}

// "go ponder movetime 500" after a clock search in the same game: "ponderhit" gives it its move
// time, not a budget from the clock fields of the earlier "go" (7 s here).
TEST(GoForms, APonderingMoveTimeKeepsItsMoveTimeAfterAClockSearch) {
    WatchedEngine engine;
    engine.send({"position startpos", "go wtime 300000 btime 300000", "stop"});
    ASSERT_TRUE(engine.expectSearch(PromptTimeout));
    engine.send("position startpos moves e2e4 e7e5");
    const auto start = steady_clock::now();
    engine.send("go ponder movetime 500");
    std::this_thread::sleep_for(milliseconds(100));
    engine.send("ponderhit");
    EXPECT_TRUE(engine.expectSearch());
    EXPECT_LT(since(start), 1000);
    engine.expectExit();
}

// ---------------------------------------------------------------------------------------------------
// Searches cut short

// A search that the clock or "stop" cuts short answers with a move it searched: a root move whose
// search was cut short never becomes the answer with the 0 that the cut search returned. In this
// position no move scores 0 at the depths these searches reach (c1e3 is best, at -13 after one ply);
// b2b4, late in the list, loses a pawn to the pin on c3 and scored that 0 when it was taken.
TEST(EarlyStop, AnswersWithAMoveItSearched) {
    const Lines searches[] = {
        {"go movetime 0"},       {"go movetime 3"},
        {"go wtime 8 btime 8"},  {"go wtime 40 btime 40 winc 10 binc 10"},
        {"go infinite", "stop"}, {"go ponder", "stop"},
    };
    for (const Lines& search : searches) {
        SCOPED_TRACE(search.front());
        WatchedEngine engine;
        engine.send("position fen r2qkb1r/ppp2ppp/2n1bn2/3pp3/4P3/2NP1N2/PPP1BPPP/R1BQK2R w KQkq - 0 1");
        engine.send(search);
        const std::optional<Lines> reply = engine.expectSearch(PromptTimeout);
        ASSERT_TRUE(reply);
        EXPECT_NE(bestMoveOf(*reply), "b2b4");
        for (const std::string& line : *reply)
            EXPECT_EQ(line.find(" score cp 0 "), std::string::npos) << line;
        engine.expectExit();
    }
}

// Where the first root move is the best by far, a search stopped by the clock at its first test
// answers it.
TEST(EarlyStop, AnswersTheFirstMoveWhereItIsBest) {
    const struct {
        const char* fen;
        const char* best;
    } positions[] = {
        {"k7/8/8/3q4/8/8/8/K2R4 w - - 0 1", "d1d5"},                                   // a queen for nothing
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "a1a8"},                              // mate at once
        {"8/P6k/8/8/8/8/8/K7 w - - 0 1", "a7a8q"},                                     // the pawn queens
        {"r1b1kbnr/pppp1ppp/2n5/4p1q1/4P3/3P4/PPP2PPP/RNBQKBNR w KQkq - 0 1", "c1g5"}, // the queen hangs
    };
    for (const auto& position : positions) {
        for (const char* go : {"go movetime 0", "go wtime 8 btime 8", "go wtime 20 btime 20"}) {
            SCOPED_TRACE(std::string(position.fen) + ", " + go);
            WatchedEngine engine;
            engine.send({std::string("position fen ") + position.fen, go});
            const std::optional<Lines> reply = engine.expectSearch(PromptTimeout);
            ASSERT_TRUE(reply);
            EXPECT_EQ(bestMoveOf(*reply), position.best);
            engine.expectExit();
        }
    }
}

// The first iteration gives a search on the clock a move it searched whenever there is time for one.
// With 250 ms left the budget is 8 ms, so its deadline has passed before the search starts, but the
// first iteration takes some 2,000 nodes and is complete long before the hard deadline at 210 ms.
// With no time at all the clock is first read after 4,096 nodes, and the first iteration is complete
// by then too. Either way the answer is the move of the last score line, the one that mates for the
// first position.
TEST(EarlyStop, AShortClockAnswersWithTheMoveOfAScoredLine) {
    const struct {
        const char* fen;
        const char* best; // empty: the move of the last score line
    } positions[] = {
        {"r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1", "h6h7"},
        {"r4q1k/p2bR1rp/2p2Q1N/5p2/5p2/2P5/PP3PPP/R5K1 w - - 0 1", ""},
    };
    for (const auto& position : positions) {
        for (const char* go : {"go wtime 250 btime 250", "go wtime 20 btime 20", "go movetime 0"}) {
            SCOPED_TRACE(std::string(position.fen) + ", " + go);
            WatchedEngine engine;
            engine.send(std::string("position fen ") + position.fen);
            ASSERT_TRUE(engine.sync());
            const auto start = steady_clock::now();
            engine.send(go);
            const std::optional<Lines> reply = engine.expectSearch(PromptTimeout);
            const long long took = since(start);
            ASSERT_TRUE(reply);
            std::string scored;
            for (const std::string& line : *reply)
                if (line.find(" score ") != std::string::npos) scored = line;
            ASSERT_NE(scored, "") << "no score line";
            const std::vector<std::string> pv = e2e::words(scored.substr(scored.find(" pv ") + 4));
            ASSERT_FALSE(pv.empty());
            EXPECT_EQ(bestMoveOf(*reply), pv.front());
            if (*position.best) {
                EXPECT_EQ(bestMoveOf(*reply), position.best);
            }
            if (std::string(go) == "go wtime 250 btime 250") {
                EXPECT_LT(took, 250);
            }
            engine.expectExit();
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// "ponderhit" right behind "go ponder"

// The "ponderhit" often arrives while the search thread is still setting the search up; it must
// then reach that search with its own start, never the last search's. A budget of 90 ms less the
// 10 ms pondered: the search runs for some 60 ms and more before its stop rules may end it, where a
// budget taken from the last search's start would end it at once.
TEST(PonderHit, RightBehindGoPonderTheSearchGetsItsOwnBudget) {
    WatchedEngine engine;
    engine.send("position startpos");
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        engine.send({"go ponder wtime 3000 btime 3000", "ponderhit"});
        const std::optional<Lines> reply = engine.expectSearch();
        ASSERT_TRUE(reply);
        EXPECT_GE(lastField(*reply, "time"), 40);
    }
    engine.expectExit();
}

// ---------------------------------------------------------------------------------------------------
// A busy machine

// The engine shares its processor with a program that never lets go of it: its time is the wall
// clock's, as the GUI's is, so it answers a second's move time in a second, not when it has had a
// second of the processor.
TEST(BusyMachine, AMoveTimeIsWallTime) {
    const int processor = e2e::firstAllowedProcessor();
    e2e::EngineProcess::Surroundings surroundings;
    surroundings.processor = processor;
    WatchedEngine engine(surroundings);
    const e2e::BusyLoop busy(processor);
    engine.send("position startpos");
    for (int i = 0; i < 2; ++i) {
        const auto start = steady_clock::now();
        engine.send("go movetime 1000");
        EXPECT_TRUE(engine.expectSearch());
        EXPECT_LT(since(start), 1600);
    }
    engine.expectExit();
}

} // namespace
