// Input no GUI should send but some do: malformed positions and moves, lines of a megabyte, games of
// a thousand moves, numbers out of range and keywords without their numbers. The engine neither
// crashes nor stalls, answers every "go" with a legal move and goes on working.
#include <gtest/gtest.h>

#include "tests/uci/search_reply.h"
#include "tests/uci/uci_reply.h"

namespace {

using e2e::Lines;
using e2e::WatchedEngine;

constexpr size_t MiB = size_t(1) << 20;

// After the odd input: the same "uci" reply as ever, then a sound search.
void expectUnharmed(WatchedEngine& engine) {
    engine.send("uci");
    Lines reply;
    engine.readUntil([](const std::string& line) { return line == "uciok"; }, e2e::ReplyTimeout, &reply);
    reply.push_back("uciok");
    EXPECT_EQ(reply, e2e::uciReply());
    e2e::expectWorking(engine);
}

// Each line sets up a position the engine must live with: a search to a depth, a timed search and a
// stopped one must each answer with a legal move, or "(none)" where there is none.
TEST(OddInput, SearchesWhateverPositionItIsGiven) {
    const Lines positions = {
        // FENs cut short, overlong, or of the wrong characters
        "position fen",
        "position fen ",
        "position fen garbage",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
        "position fen 4k3/8/8/8/8/8/8/4K3",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/RNBQKBNR/8/8 w KQkq - 0 1",
        "position fen 8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8 b",
        "position fen 99999999/8/8/8/8/8/8/8 w",
        "position fen 9k/8/8/8/8/8/8/K7 w - - 0 1",
        "position fen /////////////////",
        "position fen \x01\x02\xff\xfe \x7f",
        "position fen \xc3\xa9\xc3\xa9/8/8/8/8/8/8/K6k w - - 0 1",
        // Fields out of their range
        "position fen K7/8/8/8/8/8/8/7k x - - 0 1",
        "position fen k7/8/8/8/8/8/8/7K w - e9 99999999999 -5",
        "position fen 1k6/8/8/8/8/8/8/6K1 b - - -1000 -1000",
        "position fen 8/8/4k3/8/8/4K3/4P3/8 w - - 150 80",
        "position fen 8/8/4k3/8/8/4K3/4P3/8 w - - 99 99999",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq a3 0 1",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkqKQkq e6 0 1",
        "position fen r3k2r/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1",
        // Positions no game can reach
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
        "position fen 4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1",
        "position fen 4k3/4K3/8/8/8/8/8/8 w - - 0 1",
        "position fen KKKKKKKK/8/8/8/8/8/8/kkkkkkkk w KQkq - 0 1",
        "position fen P6P/8/8/8/8/8/8/p3k2p w - - 0 1",
        "position fen rrrrrrrr/rrrrrrrr/8/8/8/8/8/K6k w - - 0 1",
        "position fen 3k4/8/8/8/8/8/8/NNNNKNNN w - - 0 1",
        // Moves that are not legal, not moves, or not in the notation
        "position startpos moves e2e5",
        "position startpos moves e2e4 e2e4",
        "position startpos moves xyz e2e4",
        "position startpos moves e7e5",
        "position startpos moves e2e4 e7e5 e1e3 d7d5",
        "position startpos moves e1g1",
        "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f8c5 e1g1",
        "position startpos moves e2e4 d7d5 e4d5 c7c5 d5c6 b7c6",
        "position startpos moves e2e4 d7d5 e4e5 f7f5 e5f6 e8f7 f6g7 f7g6 g7h8q",
        "position startpos moves e2e4 d7d5 e4e5 f7f5 e5f6 e8f7 f6g7 f7g6 g7h8",
        "position startpos moves e2e4 d7d5 e4e5 f7f5 e5f6 e8f7 f6g7 f7g6 g7h8Q",
        "position startpos moves e2e4 d7d5 e4e5 f7f5 e5f6 e8f7 f6g7 f7g6 g7h8k",
        "position startpos moves e2e4 d7d5 e4e5 f7f5 e5f6 e8f7 f6g7 f7g6 g7f8x",
        "position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8n h7g6 a8b6",
        "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2 garbage e8e7",
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4",
        "position startpos moves e2e4\te7e5",
        "position startpos moves \xc3\xa9"
        "2"
        "\xc3\xa9"
        "4",
        "position startpos moves e2e4 e7e5 ",
        "position startpos moves",
        "position startpos moves ",
        "position startpos fen 8/8/8/8/8/8/8/8 w - - 0 1",
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1 startpos",
        "position garbage",
        "position",
    };
    // Boards so crowded that a single ply of search with its capture sequences takes minutes: the
    // timed searches and "stop" must still end it.
    const Lines crowded = {
        "position fen pppppppp/pppppppp/pppppppp/pppppppp/PPPPPPPP/PPPPPPPP/PPPPPPPP/PPPPPPPP w - - 0 1",
        "position fen QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/qqqqqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqk w - - 0 1",
        "position fen QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQK/qqqqqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqk b - - 0 1",
    };
    for (const std::string& position : positions) {
        SCOPED_TRACE(position);
        WatchedEngine engine;
        engine.send(position);
        for (const Lines& search :
             {Lines{"go depth 3"}, Lines{"go wtime 300 btime 300"}, Lines{"go infinite", "stop"}}) {
            SCOPED_TRACE(search.front());
            engine.send(search);
            EXPECT_TRUE(engine.expectSearch());
        }
        e2e::expectWorking(engine);
        engine.send("position startpos moves g1f3");
        e2e::expectWorking(engine);
        engine.expectExit();
    }
    for (const std::string& position : crowded) {
        SCOPED_TRACE(position);
        WatchedEngine engine;
        engine.send(position);
        for (const Lines& search : {Lines{"go wtime 300 btime 300"}, Lines{"go movetime 30"},
                                    Lines{"go infinite", "stop"}, Lines{"go depth 1", "stop"}}) {
            SCOPED_TRACE(search.front());
            engine.send(search);
            EXPECT_TRUE(engine.expectSearch(e2e::PromptTimeout));
        }
        EXPECT_EQ(engine.sync(), Lines{});
        engine.send("position startpos moves g1f3");
        e2e::expectWorking(engine);
        engine.expectExit();
    }
}

// The moves of the knight dance g1f3 g8f6 f3g1 f6g8 from the start position, to at least the length.
std::string knightDance(size_t length) {
    std::string moves;
    while (moves.size() < length) moves += " g1f3 g8f6 f3g1 f6g8";
    return moves;
}

// Lines of a megabyte and more (longer ones are cut at 1 MiB): a move list, a FEN, words after a
// command. A move list that goes beyond the cut holds a word that is no move across the cut, so the
// position is the same whether the rest is read or not.
TEST(OddInput, SurvivesLinesOfAMegabyte) {
    std::string acrossTheCut = "position startpos moves";
    while (acrossTheCut.size() < MiB - 100) acrossTheCut += " g1f3 g8f6 f3g1 f6g8";
    acrossTheCut += " " + std::string(200, 'z') + knightDance(MiB / 2);
    std::string fen = "position fen ";
    while (fen.size() < MiB + MiB / 2) fen += "8/";
    const Lines lines = {
        "position startpos moves" + knightDance(1000000) + " e2e4", // just under the cut
        acrossTheCut,
        fen,
        "go depth 2 " + std::string(MiB + MiB / 2, 'x'),
        "setoption name " + std::string(MiB + MiB / 2, 'x') + " value 3",
        "isready " + std::string(MiB + MiB / 2, ' ') + "x",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line.substr(0, 40) + "... (" + std::to_string(line.size()) + " bytes)");
        WatchedEngine engine;
        ASSERT_TRUE(engine.send(line, e2e::BulkTimeout));
        if (line.rfind("go ", 0) == 0) {
            const std::optional<Lines> reply = engine.expectSearch(e2e::BulkTimeout);
            if (reply) {
                EXPECT_EQ(e2e::lastReportedDepth(*reply), 2);
            }
        } else if (line.rfind("isready", 0) == 0) {
            EXPECT_EQ(engine.process().readLine(e2e::BulkTimeout), "readyok");
        }
        ASSERT_EQ(engine.sync(e2e::BulkTimeout), Lines{});
        for (const std::string go : {"go wtime 500 btime 500", "go movetime 20"}) {
            engine.send(go);
            EXPECT_TRUE(engine.expectSearch());
        }
        expectUnharmed(engine);
        engine.expectExit();
    }
}

std::string joined(const Lines& moves, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += (i ? " " : "") + moves[i];
    return text;
}

// A game longer than the key history: the history slides, and searches at every length work.
TEST(OddInput, SearchesAfterAGameOfTwelveHundredPlies) {
    Board played;
    const Lines game = e2e::randomGame(20240611, 1200, played);
    ASSERT_EQ(game.size(), 1200u);
    WatchedEngine engine;
    for (const size_t plies : {100, 400, 800, 895, 896, 897, 1000, 1100, 1200}) {
        SCOPED_TRACE(std::to_string(plies) + " plies");
        engine.send("position startpos moves " + joined(game, plies));
        engine.send("go depth 3");
        EXPECT_TRUE(engine.expectSearch());
    }
    EXPECT_EQ(engine.position().key, played.key) << "the model did not play the whole game";
    for (const Lines& search :
         {Lines{"go wtime 1000 btime 1000 winc 10 binc 10"}, Lines{"go movetime 30"},
          Lines{"go ponder wtime 500 btime 500", "ponderhit"}, Lines{"go infinite", "stop"}}) {
        SCOPED_TRACE(search.front());
        engine.send(search);
        EXPECT_TRUE(engine.expectSearch());
    }
    {
        SCOPED_TRACE("the same game from the FEN of its start position, in one line with a search");
        engine.send("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves " +
                    joined(game, 1200));
        EXPECT_EQ(engine.position().key, played.key);
        e2e::expectWorking(engine);
    }
    expectUnharmed(engine);
    engine.expectExit();
}

struct OddArgumentCase {
    Lines lines;
    bool stop;     // the search would run far longer than the test waits: stopped once under way
    bool bare;     // a search without iterations: its reply is the "bestmove" line alone, no ponder move
    Lines written; // for the commands other than "go": all they write
};

// Numbers too large or negative for their field, and keywords without their number.
TEST(OddInput, TakesNumbersOutOfRangeAndMissingNumbers) {
    const Lines perftOfZero = {"info Executing perft...", "info Finished perft: 1"};
    const OddArgumentCase cases[] = {
        {{"go depth 99999999999"}, true, false, {}},
        {{"go depth -5"}, false, true, {}},
        {{"go depth -99999999999"}, false, true, {}},
        {{"go depth"}, false, true, {}},
        {{"go depth movetime 100"}, false, true, {}},
        {{"go wtime -5"}, false, false, {}},
        {{"go wtime 99999999999999999999 btime 99999999999999999999"}, true, false, {}},
        {{"go wtime 99999999999999999999 btime 99999999999999999999 winc 99999999999999999999 "
          "binc 99999999999999999999 movestogo 1"},
         true,
         false,
         {}},
        {{"go wtime -99999999999999999999 btime -99999999999999999999 winc -99999999999999999999 "
          "binc -99999999999999999999"},
         false,
         false,
         {}},
        {{"go wtime 1000 btime 1000 movestogo 99999999999"}, false, false, {}},
        {{"go wtime 1000 btime 1000 movestogo -3"}, false, false, {}},
        {{"go movetime 99999999999999999999"}, true, false, {}},
        {{"go movetime -99999999999999999999"}, false, false, {}},
        {{"go movestogo 99999999999"}, false, false, {}},
        {{"go movestogo -99999999999"}, false, false, {}},
        {{"go nodes 99999999999999999999"}, false, false, {}},
        {{"go mate -3"}, false, false, {}},
        {{"go movetime"}, false, false, {}},
        {{"go wtime"}, false, false, {}},
        {{"go btime"}, false, false, {}},
        {{"go winc"}, false, false, {}},
        {{"go binc"}, false, false, {}},
        {{"go movestogo"}, false, false, {}},
        {{"go nodes"}, false, false, {}},
        {{"go mate"}, false, false, {}},
        {{"go searchmoves"}, false, false, {}},
        {{"go ponder"}, true, false, {}},
        {{"go wtime btime winc binc movestogo"}, false, false, {}},
        {{"perft -1"}, false, false, perftOfZero},
        {{"perft -99999999999"}, false, false, perftOfZero},
        {{"perft"}, false, false, perftOfZero},
        {{"perft x"}, false, false, perftOfZero},
        {{"setoption name Hash value -3"}, false, false, {}},
        {{"setoption name Hash value -99999999999"}, false, false, {}},
        {{"setoption name Hash value 0"}, false, false, {}},
        {{"setoption name Hash value"}, false, false, {}},
        {{"setoption name Hash value abc"}, false, false, {}},
        {{"setoption name Hash value 2 value 3"}, false, false, {}},
        {{"setoption name Hash"}, false, false, {}},
        {{"setoption name Threads value 99999999999"}, false, false, {}},
        {{"setoption name Threads value -3"}, false, false, {}},
        {{"setoption name Threads value"}, false, false, {}},
        {{"setoption name Ponder value maybe"}, false, false, {}},
        {{"setoption name Clear Hash value 5"}, false, false, {}},
        {{"setoption name"}, false, false, {}},
        {{"setoption"}, false, false, {}},
    };
    for (const OddArgumentCase& c : cases) {
        SCOPED_TRACE(c.lines.front());
        WatchedEngine engine;
        engine.send("position startpos moves e2e4 e7e5");
        engine.send(c.lines);
        if (engine.unanswered() > 0) {
            if (c.stop) {
                engine.readUntilPrefix("info depth 2 ");
                engine.send("stop");
            }
            const std::optional<Lines> reply =
                engine.expectSearch(c.stop ? e2e::PromptTimeout : e2e::SearchTimeout);
            if (reply && c.bare) {
                ASSERT_EQ(reply->size(), 1u);
                const std::optional<e2e::BestMove> best = e2e::parseBestMove(reply->front());
                ASSERT_TRUE(best);
                EXPECT_EQ(best->ponder, "");
            }
        }
        const std::optional<Lines> written = engine.sync(e2e::SearchTimeout);
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, c.written);
        expectUnharmed(engine);
        engine.expectExit();
    }
}

} // namespace
