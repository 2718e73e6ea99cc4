// Starting, stopping and converting searches as a controller does it: every "go" gets exactly one
// "bestmove" naming a legal move, whatever arrives while the search runs, and the engine goes on
// answering afterwards.
#include <gtest/gtest.h>

#include "tests/uci/search_reply.h"
#include "tests/uci/uci_reply.h"

namespace {

using e2e::Lines;
using e2e::PromptTimeout;
using e2e::WatchedEngine;

const std::string Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Searches that run far longer than any test waits, unless something ends them.
const Lines LongSearches = {
    "go infinite",
    "go ponder",
    "go ponder wtime 600000 btime 600000",
    "go depth 60",
    "go depth 60 ponder",
    "go movetime 600000",
    "go wtime 600000 btime 600000",
    "go wtime 300000 btime 300000 winc 5000 binc 5000 movestogo 2",
};

bool hasBestMove(const Lines& lines) {
    for (const std::string& line : lines)
        if (line.rfind("bestmove", 0) == 0) return true;
    return false;
}

TEST(SearchControl, StopEndsEverySearchWithOneBestMove) {
    for (const std::string& go : LongSearches) {
        for (const bool underWay : {false, true}) {
            SCOPED_TRACE(go + (underWay ? ", stopped once under way" : ", stopped at once"));
            WatchedEngine engine;
            if (underWay) {
                engine.send({"position startpos moves e2e4", go});
                engine.readUntilPrefix("info depth 2 ");
                engine.send("stop");
            } else {
                engine.send({"position startpos moves e2e4", go, "stop"});
            }
            EXPECT_TRUE(engine.expectSearch(PromptTimeout));
            e2e::expectWorking(engine);
            engine.expectExit();
        }
    }
}

TEST(SearchControl, AnswersAHundredGoStopPairsInABurst) {
    WatchedEngine engine;
    const Lines forms = {"go infinite", "go depth 30",       "go wtime 60000 btime 60000",
                         "go ponder",   "go movetime 60000", "go depth 1",
                         "go"};
    Lines burst = {"position fen " + Kiwipete};
    for (int i = 0; i < 100; ++i) {
        burst.push_back(forms[i % forms.size()]);
        burst.push_back("stop");
    }
    ASSERT_TRUE(engine.send(burst));
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(engine.expectSearch()) << "search " << i + 1;
    EXPECT_EQ(engine.answered(), 100u);
    e2e::expectWorking(engine);
    engine.expectExit();
}

// A "go" while a search runs stops that search, which answers, and then starts its own.
TEST(SearchControl, GoDuringASearchAnswersTheFirstAndRunsTheSecond) {
    const Lines first = {"go infinite", "go ponder", "go depth 60", "go movetime 600000"};
    const Lines second = {"go depth 4", "go movetime 50", "go wtime 2000 btime 2000", "go depth 3 ponder"};
    for (const std::string& running : first) {
        for (const std::string& next : second) {
            SCOPED_TRACE(running + ", then " + next);
            WatchedEngine engine;
            engine.send({"position startpos moves d2d4 g8f6", running});
            engine.readUntilPrefix("info depth 1 ");
            engine.send(next);
            EXPECT_TRUE(engine.expectSearch(PromptTimeout));
            if (next == "go depth 3 ponder") {
                // A pondering search to a depth may answer when it reaches the depth or wait for
                // the stop.
                engine.readUntilPrefix("info depth 3 score");
                engine.send("stop");
                if (engine.unanswered() > 0) {
                    EXPECT_TRUE(engine.expectSearch(PromptTimeout));
                }
            } else {
                const std::optional<Lines> reply = engine.expectSearch();
                if (reply && next == "go depth 4") {
                    EXPECT_EQ(e2e::lastReportedDepth(*reply), 4);
                }
            }
            e2e::expectWorking(engine);
            engine.expectExit();
        }
    }
}

struct DuringSearchCase {
    std::string command;
    Lines after; // what the command writes once the stopped search has answered
};

// The commands that change what a search reads stop a running search first: it answers for the
// position it searched, and the command then takes effect.
TEST(SearchControl, CommandsThatNeedAnIdleEngineStopTheSearchFirst) {
    const DuringSearchCase cases[] = {
        {"position startpos moves d2d4 d7d5 c2c4", {}},
        {"position fen " + Kiwipete, {}},
        {"ucinewgame", {}},
        {"setoption name Hash value 16", {}},
        {"setoption name Clear Hash", {}},
        {"perft 3", {"info Executing perft...", "Node count: 8902", "info Finished perft: 8902"}},
    };
    for (const DuringSearchCase& c : cases) {
        SCOPED_TRACE(c.command);
        WatchedEngine engine;
        engine.send({"position startpos", "go infinite"});
        engine.readUntilPrefix("info depth 2 ");
        engine.send(c.command);
        EXPECT_TRUE(engine.expectSearch(PromptTimeout));
        const std::optional<Lines> written = engine.sync(e2e::SearchTimeout);
        ASSERT_TRUE(written);
        Lines shown;
        for (const std::string& line : *written)
            if (line.rfind("Time: ", 0) != 0) shown.push_back(line);
        EXPECT_EQ(shown, c.after);
        e2e::expectWorking(engine);
        engine.expectExit();
    }
}

// "isready", "uci" and "test" are answered while the search goes on; only "stop" ends it.
TEST(SearchControl, RepliesDuringASearchLeaveItRunning) {
    WatchedEngine engine;
    engine.send({"position fen " + Kiwipete, "go infinite"});
    engine.readUntilPrefix("info depth 1 ");
    for (int i = 0; i < 3; ++i) {
        const std::optional<Lines> lines = engine.sync();
        ASSERT_TRUE(lines);
        EXPECT_FALSE(hasBestMove(*lines));
    }

    engine.send("uci");
    Lines written;
    engine.readUntil([](const std::string& line) { return line == "uciok"; }, e2e::ReplyTimeout, &written);
    Lines reply;
    for (const std::string& line : written)
        if (line.rfind("info ", 0) != 0) reply.push_back(line);
    reply.push_back("uciok");
    EXPECT_EQ(reply, e2e::uciReply());

    engine.send("test");
    const std::optional<Lines> test = engine.sync(e2e::scaled(std::chrono::minutes(3)));
    ASSERT_TRUE(test);
    size_t keyLines = 0;
    for (const std::string& line : *test) keyLines += line.rfind("Key gen:", 0) == 0;
    EXPECT_EQ(keyLines, 4u);
    EXPECT_FALSE(hasBestMove(*test));

    EXPECT_EQ(engine.unanswered(), 1u);
    engine.send("stop");
    EXPECT_TRUE(engine.expectSearch(PromptTimeout));
    e2e::expectWorking(engine);
    engine.expectExit();
}

TEST(SearchControl, QuitAndEndOfInputAnswerTheRunningSearchAndExit) {
    for (const WatchedEngine::Ending ending :
         {WatchedEngine::Ending::Quit, WatchedEngine::Ending::EndOfInput}) {
        for (const std::string& go : LongSearches) {
            for (const bool underWay : {false, true}) {
                SCOPED_TRACE(go +
                             (ending == WatchedEngine::Ending::Quit ? ", then quit" : ", then end of input") +
                             (underWay ? " once under way" : " at once"));
                WatchedEngine engine;
                engine.send({"position fen " + Kiwipete, go});
                if (underWay) engine.readUntilPrefix("info depth 1 ");
                engine.expectExit(ending, PromptTimeout);
                EXPECT_EQ(engine.answered(), 1u);
                EXPECT_EQ(engine.process().errorOutput(), "");
            }
        }
    }
}

struct PonderCase {
    std::string go;
    std::string then; // "ponderhit" or "stop"
    bool underWay;    // sent once the search reports, else in the same write as the "go"
};

// "ponderhit" turns the ponder search into the search its "go" names, which ends by itself (a timed
// one on its clock, one to a depth at that depth); "stop" ends it at once.
TEST(SearchControl, PonderSearchesEndOnPonderHitOrStop) {
    const PonderCase cases[] = {
        {"go ponder wtime 3000 btime 3000 winc 100 binc 100", "ponderhit", true},
        {"go ponder wtime 3000 btime 3000 winc 100 binc 100", "ponderhit", false},
        {"go ponder wtime 3000 btime 3000 winc 100 binc 100", "stop", true},
        {"go ponder wtime 3000 btime 3000 winc 100 binc 100", "stop", false},
        {"go ponder btime 2000 wtime 2000 movestogo 10", "ponderhit", true},
        {"go ponder", "ponderhit", true},
        {"go ponder", "ponderhit", false},
        {"go depth 9 ponder", "ponderhit", true},
    };
    for (const PonderCase& c : cases) {
        SCOPED_TRACE(c.go + ", then " + c.then + (c.underWay ? " once under way" : " at once"));
        WatchedEngine engine;
        engine.send("position startpos moves e2e4 e7e5 g1f3");
        if (c.underWay) {
            engine.send(c.go);
            engine.readUntilPrefix("info depth 3 ");
            const std::optional<Lines> meanwhile = engine.sync();
            ASSERT_TRUE(meanwhile);
            EXPECT_FALSE(hasBestMove(*meanwhile)) << "the search ended before " << c.then;
            engine.send(c.then);
        } else {
            engine.send({c.go, c.then});
        }
        EXPECT_TRUE(engine.expectSearch(c.then == "stop" ? PromptTimeout : e2e::SearchTimeout));
        e2e::expectWorking(engine);
        engine.expectExit();
    }
}

// A "ponderhit" while no search runs does not carry over to the next search.
TEST(SearchControl, PonderHitWhileIdleLeavesTheNextSearchAlone) {
    WatchedEngine engine;
    engine.send({"go wtime 1000 btime 1000", "ponderhit"});
    EXPECT_TRUE(engine.expectSearch());
    engine.send({"ponderhit", "ponderhit"});
    EXPECT_EQ(engine.sync(), Lines{});
    engine.send({"position startpos moves c2c4", "go infinite"});
    engine.readUntilPrefix("info depth 5 ");
    const std::optional<Lines> meanwhile = engine.sync();
    ASSERT_TRUE(meanwhile);
    EXPECT_FALSE(hasBestMove(*meanwhile));
    engine.send("stop");
    EXPECT_TRUE(engine.expectSearch(PromptTimeout));
    engine.expectExit();
}

// Without time left (none, none at all, less than none) the engine still answers with a legal move,
// at once.
TEST(SearchControl, AnswersAtOnceWithoutTime) {
    const Lines forms = {
        "go wtime 0 btime 0",
        "go wtime 0 btime 0 winc 0 binc 0 movestogo 1",
        "go movetime 0",
        "go movetime -1",
        "go wtime -5 btime -5",
        "go wtime -100000 btime -100000 winc -100 binc -100",
        "go wtime -1 btime -1 movestogo 30",
        "go ponder wtime 0 btime 0",
    };
    for (const std::string& position :
         {std::string("position startpos"), "position fen " + Kiwipete,
          std::string("position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4")}) {
        SCOPED_TRACE(position);
        WatchedEngine engine;
        engine.send(position);
        for (const std::string& go : forms) {
            SCOPED_TRACE(go);
            if (go.find("ponder") != std::string::npos) {
                engine.send({go, "ponderhit"});
            } else {
                engine.send(go);
            }
            EXPECT_TRUE(engine.expectSearch(PromptTimeout));
        }
        e2e::expectWorking(engine);
        engine.expectExit();
    }
}

// Checkmate and stalemate on the board: every kind of search answers "bestmove (none)" and nothing
// else.
TEST(SearchControl, AnswersNoneWithoutALegalMove) {
    const std::vector<Lines> searches = {
        {"go depth 5"},
        {"go depth 0"},
        {"go"},
        {"go nodes 100"},
        {"go mate 2"},
        {"go movetime 1000"},
        {"go wtime 1000 btime 1000 winc 10 binc 10"},
        {"go movestogo 5"},
        {"go searchmoves e2e4"},
        {"go infinite", "stop"},
        {"go ponder", "stop"},
        {"go ponder wtime 1000 btime 1000", "ponderhit"},
    };
    const Lines positions = {
        "position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",
        "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
        "position startpos moves f2f3 e7e5 g2g4 d8h4",
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
    };
    for (const std::string& position : positions) {
        SCOPED_TRACE(position);
        WatchedEngine engine;
        engine.send(position);
        ASSERT_TRUE(e2e::legalMoves(engine.position()).empty());
        for (const Lines& search : searches) {
            SCOPED_TRACE(search.front());
            engine.send(search);
            EXPECT_EQ(engine.expectSearch(PromptTimeout), Lines{"bestmove (none)"});
            EXPECT_EQ(engine.sync(), Lines{});
        }
        engine.expectExit();
    }
}

// Limits that give no time of their own still end: "movestogo" without a clock and "searchmoves"
// (a search to the depth of the last "go depth", 5 in a new engine).
TEST(SearchControl, SearchesWithoutAClockEndByThemselves) {
    for (const std::string go : {"go movestogo 5", "go movestogo 5 btime 5000", "go searchmoves e2e4",
                                 "go searchmoves e2e4 d2d4 g1f3"}) {
        SCOPED_TRACE(go);
        WatchedEngine engine;
        engine.send(go);
        EXPECT_TRUE(engine.expectSearch());
        e2e::expectWorking(engine);
        engine.expectExit();
    }
}

// Depths beyond the iteration records are searched to depth 99 at most.
TEST(SearchControl, DeepSearchesStopAtDepthNinetyNine) {
    {
        SCOPED_TRACE("two bare kings: every iteration is quick, so the search runs to its last one");
        WatchedEngine engine;
        engine.send({"position fen 8/8/8/4k3/8/8/8/4K3 w - - 0 1", "go depth 100"});
        const std::optional<Lines> reply = engine.expectSearch();
        ASSERT_TRUE(reply);
        EXPECT_EQ(e2e::lastReportedDepth(*reply), 99);
        e2e::expectWorking(engine);
        engine.expectExit();
    }
    for (const std::string go : {"go depth 100", "go depth 99999999999", "go depth 2147483647"}) {
        SCOPED_TRACE(go + " from the start position, stopped once under way");
        WatchedEngine engine;
        engine.send(go);
        engine.readUntilPrefix("info depth 5 ");
        engine.send("stop");
        EXPECT_TRUE(engine.expectSearch(PromptTimeout));
        e2e::expectWorking(engine);
        engine.expectExit();
    }
}

TEST(SearchControl, CountsPerftFiveFromTheStartPosition) {
    WatchedEngine engine;
    const std::optional<Lines> output =
        engine.process().replyTo("perft 5", e2e::scaled(std::chrono::minutes(1)));
    ASSERT_TRUE(output);
    ASSERT_EQ(output->size(), 4u);
    EXPECT_EQ((*output)[0], "info Executing perft...");
    EXPECT_EQ((*output)[1], "Node count: 4865609");
    EXPECT_EQ((*output)[2].rfind("Time: ", 0), 0u) << (*output)[2];
    EXPECT_EQ((*output)[3], "info Finished perft: 4865609");
    e2e::expectWorking(engine);
    engine.expectExit();
}

} // namespace
