// Two engines play short games against each other at a fast clock, as in a tournament: the test is
// the arbiter, checks every move against the rules and ends each game in mate, a draw by rule
// (repetition, fifty moves, too little material) or by adjudication. In the pondering games the side
// not to move ponders on the reply it expects, and gets "ponderhit" or "stop" as a GUI sends them.
// The games' results and the depth reached per move go to the test log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/uci/search_reply.h"

namespace {

using e2e::Lines;
using e2e::WatchedEngine;

struct GameSetup {
    std::string name;
    std::string fen;      // empty for the start position
    Lines opening;        // moves played before the engines take over
    std::string limits;   // the limits of every "go"
    bool ponder;          // the side not to move ponders; the limits must then be a clock's
    bool firstPlaysWhite; // the first engine has white
    size_t maxPlies;      // adjudicated as a draw when the game gets this long
};

struct GameRecord {
    std::string result; // "1-0", "0-1" or "1/2-1/2"
    std::string reason;
    size_t plies = 0;
    std::vector<int> depths; // the last reported depth of each engine move
};

std::string joined(const Lines& moves) {
    std::string text;
    for (const std::string& move : moves) text += (text.empty() ? "" : " ") + move;
    return text;
}

// One side of the game: its engine, and the move it ponders on while the other side thinks.
struct Player {
    WatchedEngine engine;
    std::string expected; // the reply it ponders on; empty when it does not ponder
};

class Game {
public:
    explicit Game(const GameSetup& game) : setup(game) {
        if (!setup.fen.empty()) board.setFen(setup.fen);
        for (const std::string& move : setup.opening) {
            EXPECT_TRUE(e2e::playLegalMove(board, move)) << move;
            moves.push_back(move);
        }
        keys.push_back(board.key);
    }

    GameRecord play() {
        for (Player& player : players) {
            player.engine.send("ucinewgame");
            EXPECT_EQ(player.engine.sync(), Lines{});
        }
        GameRecord record;
        while (record.result.empty()) {
            const bool whiteToMove = board.sideToMove == Color::White;
            Player& player = players[whiteToMove == setup.firstPlaysWhite ? 0 : 1];
            const std::optional<e2e::BestMove> best = think(player, record);
            if (!best) return record;
            if (!e2e::playLegalMove(board, best->move)) {
                ADD_FAILURE() << "illegal move " << best->move << " after " << joined(moves);
                return record;
            }
            moves.push_back(best->move);
            keys.push_back(board.key);
            ++record.plies;
            judge(record);
            if (record.result.empty() && setup.ponder && !best->ponder.empty()) {
                player.expected = best->ponder;
                player.engine.send({positionLine(best->ponder), "go ponder " + setup.limits});
            }
        }
        // The game is over: a pondering engine is stopped and must still answer.
        for (Player& player : players) {
            if (player.expected.empty()) continue;
            player.engine.send("stop");
            EXPECT_TRUE(player.engine.expectSearch(e2e::PromptTimeout));
            player.expected.clear();
        }
        for (Player& player : players) player.engine.expectExit();
        return record;
    }

private:
    std::string positionLine(const std::string& extra = "") const {
        std::string line = setup.fen.empty() ? "position startpos" : "position fen " + setup.fen;
        Lines all = moves;
        if (!extra.empty()) all.push_back(extra);
        if (!all.empty()) line += " moves " + joined(all);
        return line;
    }

    // The player's move: the answer of its ponder search when the opponent played the expected
    // reply, else of a new search.
    std::optional<e2e::BestMove> think(Player& player, GameRecord& record) {
        if (!player.expected.empty()) {
            const bool hit = player.expected == moves.back();
            player.expected.clear();
            player.engine.send(hit ? "ponderhit" : "stop");
            const std::optional<Lines> pondered = player.engine.expectSearch();
            if (!pondered) return std::nullopt;
            if (hit) return answer(*pondered, record);
        }
        player.engine.send({positionLine(), "go " + setup.limits});
        const std::optional<Lines> reply = player.engine.expectSearch();
        if (!reply) return std::nullopt;
        return answer(*reply, record);
    }

    std::optional<e2e::BestMove> answer(const Lines& reply, GameRecord& record) {
        record.depths.push_back(e2e::lastReportedDepth(reply));
        std::optional<e2e::BestMove> best = e2e::parseBestMove(reply.back());
        if (best && best->move == "(none)") {
            ADD_FAILURE() << "no move in a position with legal moves after " << joined(moves);
            return std::nullopt;
        }
        return best;
    }

    void judge(GameRecord& record) {
        const bool whiteMoved = board.sideToMove == Color::Black;
        if (e2e::legalMoves(board).empty()) {
            Board position = board;
            if (position.isCheck(position.sideToMove)) {
                record.result = whiteMoved ? "1-0" : "0-1";
                record.reason = "checkmate";
            } else {
                record.result = "1/2-1/2";
                record.reason = "stalemate";
            }
        } else if (board.isDraw()) {
            record.result = "1/2-1/2";
            const size_t reversible = std::min<size_t>(size_t(board.halfmoveClock), keys.size() - 1);
            if (std::find(keys.end() - 1 - reversible, keys.end() - 1, board.key) != keys.end() - 1) {
                record.reason = "repetition";
            } else if (board.halfmoveClock >= 100) {
                record.reason = "fifty moves";
            } else {
                record.reason = "too little material";
            }
        } else if (record.plies >= setup.maxPlies) {
            record.result = "1/2-1/2";
            record.reason = "adjudicated after " + std::to_string(record.plies) + " plies";
        }
    }

    const GameSetup& setup;
    Player players[2];
    Board board;
    Lines moves;
    std::vector<Key> keys; // of every position of the game, for the repetition test
};

TEST(SelfPlay, GamesEndInMateDrawOrAdjudication) {
#ifdef TOLVANER_SANITIZE
    // Many times slower: one short pondering game.
    const std::vector<GameSetup> games = {
        {"start position, pondering", "", {}, "wtime 1000 btime 1000 winc 10 binc 10", true, true, 40},
    };
#else
    const std::vector<GameSetup> games = {
        {"start position", "", {}, "movetime 20", false, true, 200},
        {"start position, pondering", "", {}, "wtime 1000 btime 1000 winc 10 binc 10", true, false, 200},
        {"Sicilian, pondering",
         "",
         {"e2e4", "c7c5", "g1f3", "d7d6"},
         "wtime 1000 btime 1000 winc 10 binc 10",
         true,
         true,
         200},
        {"a middlegame",
         "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
         {},
         "movetime 20",
         false,
         false,
         200},
    };
#endif
    size_t moves = 0;
    long long depthSum = 0;
    std::printf("self-play: %zu game%s\n", games.size(), games.size() == 1 ? "" : "s");
    for (size_t i = 0; i < games.size(); ++i) {
        SCOPED_TRACE("game " + std::to_string(i + 1) + ", " + games[i].name);
        Game game(games[i]);
        const GameRecord record = game.play();
        EXPECT_FALSE(record.result.empty()) << "the game did not end";
        long long sum = 0;
        for (const int depth : record.depths) sum += depth;
        moves += record.depths.size();
        depthSum += sum;
        std::printf("  game %zu (%s, go %s): %s, %s, %zu plies, first engine %s, average depth %.1f\n", i + 1,
                    games[i].name.c_str(), games[i].limits.c_str(), record.result.c_str(),
                    record.reason.c_str(), record.plies, games[i].firstPlaysWhite ? "white" : "black",
                    record.depths.empty() ? 0.0 : double(sum) / double(record.depths.size()));
    }
    std::printf("self-play: average depth per move %.1f over %zu moves\n",
                moves ? double(depthSum) / double(moves) : 0.0, moves);
    std::fflush(stdout);
}

} // namespace
