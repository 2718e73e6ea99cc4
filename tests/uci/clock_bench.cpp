// clock-bench: engine binaries playing each other under a real wall clock with no grace at all, the
// way a tournament manager judges them (cutechess-cli with a time margin of 0), and the time an
// engine takes from "go" to "bestmove". It is a measuring tool: it prints figures and asserts nothing.
//
//   clock-bench games [--tc BASE+INC | --tc MOVES/BASE] [--games N] [--engine PATH] [--opponent PATH]
//                     [--delay MS] [--busy] [--max-plies N]
//   clock-bench answer [--engine PATH] [--position LINE] [--runs N] [--busy] -- "GO LINE" ...
//
// games: engine A (--engine) plays engine B (--opponent), both the engine of this build by default.
// The time control is in seconds: BASE+INC (1+0.01: one second and 10 ms a move) or MOVES/BASE (10/2:
// two seconds for every 10 moves, sent with "movestogo"). The arbiter keeps both clocks on the
// monotonic clock. A move's time runs from just before its "position" and "go" lines are written (in
// one write, as a GUI sends them) until its "bestmove" line has been read; that time, and --delay MS
// on top of it for a slow GUI, comes off the mover's clock, then the increment goes on. A clock below
// zero loses the game on time at once. Every move is checked against the rules; games end in mate, in
// a draw by rule (threefold repetition, fifty moves, a bare king against at most one minor piece) or
// by adjudication as a draw after --max-plies plies (300). Games go in pairs from a list of openings,
// the same opening with colours swapped. An engine that does not answer a "go" within its whole clock
// and 5 s more has hung: it is killed, loses the game and starts again for the next one. --busy pins
// both engines to one processor and keeps that processor busy with a spinning process for the whole
// match, as another program on a loaded machine would. A move is unscored when its reply holds no
// score line ("info ... score ..."): no search backs it, for the engine had not completed an
// iteration (this engine reports a new best root move within its iteration, so for it: had not
// searched one root move to the end). Unscored moves are counted, with the clock the engine had for
// each.
//
// answer: one engine, and for each go line the wall time from writing it to reading its "bestmove",
// each run from "ucinewgame" and the position (--position, default "position startpos") with the
// engine synchronised by "isready" before the clock starts. A go line may carry commands to follow it,
// each with its time after the go in milliseconds: "go ponder wtime 1000 btime 1000|ponderhit@100",
// "go infinite|stop@500".
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/startup_tables.h"
#include "tests/uci/engine_process.h"
#include "tests/uci/search_reply.h"

namespace {

using e2e::Duration;
using e2e::EngineProcess;
using e2e::Lines;
using e2e::startsWith;
using e2e::words;
using SteadyClock = std::chrono::steady_clock;

// An engine that has not answered a "go" within its whole clock and this much more has hung.
constexpr int64_t HangMarginUs = 5'000'000;
// A go line of the answer mode that has not been answered after this long has hung.
constexpr Duration AnswerTimeout = e2e::scaled(std::chrono::seconds(60));
constexpr int64_t NoClock = std::numeric_limits<int64_t>::max();

// Openings of a few plies from the start position, so that the games of a match differ.
const char* const Openings[] = {
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6", "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4", "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6",
    "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7", "e2e4 e7e6 d2d4 d7d5 b1c3 f8b4", "e2e4 c7c6 d2d4 d7d5 e4e5 c8f5",
    "c2c4 e7e5 b1c3 g8f6 g2g3 d7d5", "g1f3 d7d5 g2g3 g8f6 f1g2 c7c6", "d2d4 g8f6 c2c4 e7e6 g1f3 b7b6",
    "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5", "e2e4 e7e5 g1f3 g8f6 f3e5 d7d6", "d2d4 f7f5 g2g3 g8f6 f1g2 e7e6",
    "e2e4 g7g6 d2d4 f8g7 b1c3 d7d6", "f2f4 d7d5 g1f3 g8f6 e2e3 c7c5", "e2e4 e7e5 f2f4 e5f4 g1f3 g7g5",
    "d2d4 d7d5 c1f4 g8f6 e2e3 c7c5",
};

int64_t microsSince(SteadyClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - start).count();
}

Duration millisFromMicros(int64_t us) {
    return Duration(std::max<int64_t>(us, 0) / 1000 + 1);
}

std::string millis(int64_t us) {
    if (us == NoClock) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", double(us) / 1000.0);
    return text;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one.empty() ? "unknown" : one + " " + five + " " + fifteen;
}

// A whole number of at least `least`.
std::optional<int> parseCount(const std::string& text, int least) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < least || value > 1'000'000) return std::nullopt;
    return int(value);
}

// Time controls

struct TimeControl {
    std::string text;
    int64_t baseMs = 1000;
    int64_t incrementMs = 10;
    int movesPerPeriod = 0; // 0: the base once for the whole game; N: the base again every N moves
};

std::optional<int64_t> parseSeconds(const std::string& text) {
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(seconds >= 0) || seconds > 1e6) return std::nullopt;
    return std::llround(seconds * 1000.0);
}

// [MOVES/]BASE[+INC], in seconds.
std::optional<TimeControl> parseTimeControl(const std::string& text) {
    TimeControl control;
    control.text = text;
    std::string rest = text;
    const size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        const std::optional<int> moves = parseCount(rest.substr(0, slash), 1);
        if (!moves) return std::nullopt;
        control.movesPerPeriod = *moves;
        rest = rest.substr(slash + 1);
    }
    const size_t plus = rest.find('+');
    const std::optional<int64_t> base = parseSeconds(rest.substr(0, plus));
    const std::optional<int64_t> increment =
        plus == std::string::npos ? std::optional<int64_t>(0) : parseSeconds(rest.substr(plus + 1));
    if (!base || *base <= 0 || !increment) return std::nullopt;
    control.baseMs = *base;
    control.incrementMs = *increment;
    return control;
}

// The "go" of a GUI for the side to move: both clocks and increments in whole milliseconds, and the
// moves left in the period under a MOVES/BASE control.
std::string goLine(const int64_t clockUs[2], const TimeControl& control, int movesToGo) {
    const std::string increment = std::to_string(control.incrementMs);
    std::string line = "go wtime " + std::to_string(clockUs[Color::White] / 1000) + " btime " +
                       std::to_string(clockUs[Color::Black] / 1000) + " winc " + increment + " binc " +
                       increment;
    if (control.movesPerPeriod > 0) line += " movestogo " + std::to_string(movesToGo);
    return line;
}

// Options of both modes

struct Options {
    std::string engine = TOLVANER_ENGINE;
    std::string opponent = TOLVANER_ENGINE;
    TimeControl timeControl = *parseTimeControl("1+0.01");
    int games = 20;
    int64_t delayMs = 0;
    bool busy = false;
    int maxPlies = 300;
    std::string position = "position startpos";
    int runs = 10;
    Lines goLines;
};

int usage(const char* message = nullptr) {
    if (message) std::fprintf(stderr, "clock-bench: %s\n", message);
    std::fprintf(stderr,
                 "usage: clock-bench games [--tc BASE+INC | --tc MOVES/BASE] [--games N] [--engine PATH]\n"
                 "                         [--opponent PATH] [--delay MS] [--busy] [--max-plies N]\n"
                 "       clock-bench answer [--engine PATH] [--position LINE] [--runs N] [--busy]\n"
                 "                          -- \"GO LINE[|COMMAND@MS...]\" ...\n");
    return 2;
}

// The options after the mode; a message on standard error and nothing when they do not parse.
std::optional<Options> parseOptions(int argc, char** argv, bool answerMode) {
    Options options;
    bool goLinesOnly = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (goLinesOnly || (answerMode && startsWith(option, "go"))) {
            options.goLines.push_back(option);
            continue;
        }
        if (option == "--") {
            goLinesOnly = true;
            continue;
        }
        if (option == "--busy") {
            options.busy = true;
            continue;
        }
        if (i + 1 >= argc) {
            usage((option + " needs a value").c_str());
            return std::nullopt;
        }
        const std::string value = argv[++i];
        std::optional<int> count;
        if (option == "--engine") {
            options.engine = value;
        } else if (option == "--opponent" && !answerMode) {
            options.opponent = value;
        } else if (option == "--tc" && !answerMode) {
            const std::optional<TimeControl> control = parseTimeControl(value);
            if (!control) {
                usage(("cannot read the time control " + value).c_str());
                return std::nullopt;
            }
            options.timeControl = *control;
        } else if (option == "--games" && !answerMode && (count = parseCount(value, 1))) {
            options.games = *count;
        } else if (option == "--delay" && !answerMode && (count = parseCount(value, 0))) {
            options.delayMs = *count;
        } else if (option == "--max-plies" && !answerMode && (count = parseCount(value, 1))) {
            options.maxPlies = *count;
        } else if (option == "--position" && answerMode) {
            options.position = value;
        } else if (option == "--runs" && answerMode && (count = parseCount(value, 1))) {
            options.runs = *count;
        } else {
            usage(("cannot use " + option + " " + value).c_str());
            return std::nullopt;
        }
    }
    if (answerMode && options.goLines.empty()) {
        usage("no go line to measure");
        return std::nullopt;
    }
    return options;
}

// Engines

// One engine of a session: its process, started again after a crash or a hang, and its tallies.
struct Player {
    std::string label; // "A" or "B"
    std::string path;
    std::string name; // from its "id name" line
    std::unique_ptr<EngineProcess> process;

    int timeLosses = 0;
    int illegalMoves = 0;
    int crashes = 0;
    int hangs = 0;
    int64_t moves = 0;
    int64_t chargedUs = 0;           // taken off its clock over all its moves
    int64_t lowestClockUs = NoClock; // the least time it had left after a move
    int lowestClockGame = 0;
    std::vector<int64_t> unscoredClocksUs; // the clock it had for each unscored move
    double largestShare = 0;               // a move's charged time over the time its clock had for it
    std::string largestShareAt;
};

// Starts the engine and waits for "uciok" and "readyok"; false when it does not get there.
bool startEngine(Player& player, const EngineProcess::Surroundings& surroundings) {
    player.process = std::make_unique<EngineProcess>(surroundings, player.path);
    Lines banner;
    const bool identified = player.process->send("uci") &&
                            player.process->readUntil([](const std::string& line) { return line == "uciok"; },
                                                      e2e::ReplyTimeout, &banner);
    for (const std::string& line : banner)
        if (startsWith(line, "id name ")) player.name = line.substr(8);
    return identified && player.process->sync();
}

// An engine that stopped answering has crashed when its output has ended, hung otherwise. It is killed
// either way, and started again when next needed. Returns what happened, as a reason for the result.
std::string giveUp(Player& player) {
    std::string what;
    if (player.process->outputEnded()) {
        ++player.crashes;
        const std::optional<int> status = player.process->waitForExit(e2e::ReplyTimeout);
        what = "crash" + (status ? " (exit status " + std::to_string(*status) + ")" : std::string());
    } else {
        ++player.hangs;
        what = "hang";
    }
    player.process.reset();
    return what;
}

void quitEngine(Player& player) {
    if (!player.process) return;
    player.process->send("quit");
    if (!player.process->waitForExit(e2e::ReplyTimeout))
        std::printf("  engine %s did not end after \"quit\" and was killed\n", player.label.c_str());
    player.process.reset();
}

std::optional<e2e::BusyLoop> busyProcessor(bool busy, EngineProcess::Surroundings& surroundings) {
    if (!busy) return std::nullopt;
    surroundings.processor = e2e::firstAllowedProcessor();
    return std::optional<e2e::BusyLoop>(std::in_place, surroundings.processor);
}

// The arbiter

struct GameRecord {
    std::string result; // "1-0", "0-1" or "1/2-1/2"
    std::string reason;
    int plies = 0;
    int64_t lowestClockUs[2] = {NoClock, NoClock}; // of engine A and engine B
    int unscored[2] = {0, 0};                      // unscored moves of A and B
};

// A score line of any engine: "info", then among its fields "score".
bool hasScoreLine(const Lines& reply) {
    for (const std::string& line : reply) {
        if (!startsWith(line, "info ")) continue;
        for (const std::string& field : words(line))
            if (field == "score") return true;
    }
    return false;
}

void loses(GameRecord& record, int colour, const std::string& reason) {
    record.result = colour == Color::White ? "0-1" : "1-0";
    record.reason = reason;
}

// A bare king against a bare king or a single minor piece: no sequence of moves can mate.
bool tooLittleMaterial(const Board& board) {
    for (const int piece : {WhitePawn, WhiteRook, WhiteQueen, BlackPawn, BlackRook, BlackQueen})
        if (board.pieceCount[piece] > 0) return false;
    return board.pieceCount[WhiteKnight] + board.pieceCount[WhiteBishop] + board.pieceCount[BlackKnight] +
               board.pieceCount[BlackBishop] <=
           1;
}

// Ends the game when the position after the last move ends it. `keys` holds the key of every
// position of the game, the current one last.
void judge(Board& board, const std::vector<Key>& keys, int maxPlies, GameRecord& record) {
    if (e2e::legalMoves(board).empty()) {
        if (board.isCheck(board.sideToMove)) {
            loses(record, board.sideToMove, "checkmate");
        } else {
            record.result = "1/2-1/2";
            record.reason = "stalemate";
        }
        return;
    }
    // Only the positions since the last capture or pawn move can repeat.
    const size_t reversible = std::min<size_t>(size_t(board.halfmoveClock), keys.size() - 1);
    const auto seen = std::count(keys.end() - 1 - reversible, keys.end(), keys.back());
    if (seen >= 3) {
        record.reason = "threefold repetition";
    } else if (board.halfmoveClock >= 100) {
        record.reason = "fifty moves";
    } else if (tooLittleMaterial(board)) {
        record.reason = "too little material";
    } else if (record.plies >= maxPlies) {
        record.reason = "adjudicated after " + std::to_string(record.plies) + " plies";
    } else {
        return;
    }
    record.result = "1/2-1/2";
}

class Match {
public:
    Match(const Options& settings, Player (&engines)[2], const EngineProcess::Surroundings& around)
        : options(settings), players(engines), surroundings(around) {}

    // Game `number` (from 1): engine A has white in the odd games; each pair shares its opening.
    GameRecord play(int number);

    Lines timeLosses; // what the clock showed at each loss on time, to reproduce it

private:
    const Options& options;
    Player (&players)[2];
    const EngineProcess::Surroundings& surroundings;
};

GameRecord Match::play(int number) {
    const TimeControl& control = options.timeControl;
    Player* byColour[2] = {&players[number % 2 == 1 ? 0 : 1], &players[number % 2 == 1 ? 1 : 0]};
    const std::string opening = Openings[size_t(number - 1) / 2 % std::size(Openings)];

    Board board;
    std::vector<Key> keys = {board.key};
    std::string moves;
    for (const std::string& move : words(opening)) {
        if (!e2e::playLegalMove(board, move))
            std::printf("  the opening move %s is not legal\n", move.c_str());
        keys.push_back(board.key);
        moves += " " + move;
    }

    GameRecord record;
    for (const int colour : {Color::White, Color::Black}) {
        Player& player = *byColour[colour];
        const bool ready = (player.process || startEngine(player, surroundings)) &&
                           player.process->send("ucinewgame") && player.process->sync();
        if (!ready) {
            loses(record, colour, giveUp(player) + " before the game");
            return record;
        }
    }

    int64_t clockUs[2] = {control.baseMs * 1000, control.baseMs * 1000};
    int movesMade[2] = {0, 0};
    while (record.result.empty()) {
        const int us = board.sideToMove;
        Player& player = *byColour[us];
        const int index = &player == &players[0] ? 0 : 1;
        const int movesToGo =
            control.movesPerPeriod > 0 ? control.movesPerPeriod - movesMade[us] % control.movesPerPeriod : 0;
        const std::string position = "position startpos moves" + moves;
        const std::string go = goLine(clockUs, control, movesToGo);

        // The clock runs from the write of the "go" to the read of the "bestmove"; an engine still
        // silent a while after its clock has run out has hung.
        const int64_t clockBeforeUs = clockUs[us];
        const int64_t patienceUs = clockBeforeUs + HangMarginUs;
        const SteadyClock::time_point start = SteadyClock::now();
        player.process->sendRaw(position + "\n" + go + "\n", millisFromMicros(patienceUs));
        Lines reply;
        const std::optional<std::string> answer = player.process->readUntilPrefix(
            "bestmove", millisFromMicros(patienceUs - microsSince(start)), &reply);
        const int64_t takenUs = microsSince(start);
        if (!answer) {
            loses(record, us, giveUp(player) + " after " + go);
            break;
        }

        const int64_t chargedUs = takenUs + options.delayMs * 1000;
        ++player.moves;
        if (!hasScoreLine(reply)) {
            ++record.unscored[index];
            player.unscoredClocksUs.push_back(clockBeforeUs);
        }
        player.chargedUs += chargedUs;
        const double share = clockBeforeUs > 0 ? double(chargedUs) / double(clockBeforeUs) : 1.0;
        if (share > player.largestShare) {
            player.largestShare = share;
            player.largestShareAt = "game " + std::to_string(number) + ", ply " +
                                    std::to_string(keys.size()) + ": " + millis(chargedUs) + " of " +
                                    millis(clockBeforeUs);
        }
        clockUs[us] -= chargedUs;
        record.lowestClockUs[index] = std::min(record.lowestClockUs[index], clockUs[us]);
        if (clockUs[us] < player.lowestClockUs) {
            player.lowestClockUs = clockUs[us];
            player.lowestClockGame = number;
        }
        if (clockUs[us] < 0) {
            ++player.timeLosses;
            loses(record, us, "loses on time");
            timeLosses.push_back("game " + std::to_string(number) + ", engine " + player.label + ", ply " +
                                 std::to_string(keys.size()) + ": took " + millis(chargedUs) + " with " +
                                 millis(clockBeforeUs) + " on its clock\n    " + position + "\n    " + go);
            break;
        }

        const std::optional<e2e::BestMove> best = e2e::parseBestMove(*answer);
        if (!best || !e2e::playLegalMove(board, best->move)) {
            ++player.illegalMoves;
            loses(record, us, "illegal move: " + *answer + " after" + moves);
            break;
        }
        moves += " " + best->move;
        keys.push_back(board.key);
        ++record.plies;
        clockUs[us] += control.incrementMs * 1000;
        ++movesMade[us];
        if (control.movesPerPeriod > 0 && movesMade[us] % control.movesPerPeriod == 0)
            clockUs[us] += control.baseMs * 1000;
        judge(board, keys, options.maxPlies, record);
    }
    return record;
}

int64_t highestClock(const std::vector<int64_t>& clocksUs) {
    return clocksUs.empty() ? NoClock : *std::max_element(clocksUs.begin(), clocksUs.end());
}

// The clocks an engine had for its unscored moves, the highest first, at most 20 of them.
void printUnscoredClocks(const Player& player) {
    if (player.unscoredClocksUs.empty()) return;
    std::vector<int64_t> clocks = player.unscoredClocksUs;
    std::sort(clocks.rbegin(), clocks.rend());
    std::printf("  engine %s made unscored moves with", player.label.c_str());
    const size_t shown = std::min<size_t>(clocks.size(), 20);
    for (size_t i = 0; i < shown; ++i) std::printf("%s %s", i == 0 ? "" : ",", millis(clocks[i]).c_str());
    if (clocks.size() > shown) std::printf(" and %zu more with less", clocks.size() - shown);
    std::printf(" on its clock\n");
}

void printTally(const char* title, const Player (&players)[2], int Player::*field) {
    std::printf("  %-22s %12d %12d\n", title, players[0].*field, players[1].*field);
}

int runGames(const Options& options) {
    Player players[2];
    players[0].label = "A";
    players[0].path = options.engine;
    players[1].label = "B";
    players[1].path = options.opponent;

    EngineProcess::Surroundings surroundings;
    const std::optional<e2e::BusyLoop> busy = busyProcessor(options.busy, surroundings);
    for (Player& player : players) {
        if (!startEngine(player, surroundings)) {
            std::printf("clock-bench: engine %s (%s) does not start and answer \"uci\" and \"isready\"\n",
                        player.label.c_str(), player.path.c_str());
            return 1;
        }
    }

    const TimeControl& control = options.timeControl;
    std::printf("clock-bench games: %d games at %s", options.games, control.text.c_str());
    if (control.movesPerPeriod > 0) {
        std::printf(" (%lld ms for every %d moves, increment %lld ms)", (long long)control.baseMs,
                    control.movesPerPeriod, (long long)control.incrementMs);
    } else {
        std::printf(" (%lld ms, increment %lld ms)", (long long)control.baseMs,
                    (long long)control.incrementMs);
    }
    std::printf(", no grace, GUI delay %lld ms a move, adjudicated a draw after %d plies\n",
                (long long)options.delayMs, options.maxPlies);
    for (const Player& player : players)
        std::printf("  engine %s: %s (%s)\n", player.label.c_str(), player.name.c_str(), player.path.c_str());
    if (busy) std::printf("  both engines and a busy loop on processor %d\n", surroundings.processor);
    std::printf("  load average at the start: %s\n", loadAverage().c_str());
    std::printf("  per game: number, white-black, result, plies, the lowest clock of A and B after a move "
                "(before its increment), the unscored moves of A and B, how the game ended\n");
    std::fflush(stdout);

    Match match(options, players, surroundings);
    int wins = 0, draws = 0, losses = 0;
    const SteadyClock::time_point started = SteadyClock::now();
    for (int number = 1; number <= options.games; ++number) {
        const GameRecord record = match.play(number);
        const bool aWhite = number % 2 == 1;
        if (record.result == "1/2-1/2") {
            ++draws;
        } else if ((record.result == "1-0") == aWhite) {
            ++wins;
        } else {
            ++losses;
        }
        std::printf("game %3d  %s  %-7s  %3d plies  lowest clock A %10s  B %10s  unscored A %3d  B %3d  %s\n",
                    number, aWhite ? "A-B" : "B-A", record.result.c_str(), record.plies,
                    millis(record.lowestClockUs[0]).c_str(), millis(record.lowestClockUs[1]).c_str(),
                    record.unscored[0], record.unscored[1], record.reason.c_str());
        std::fflush(stdout);
    }
    for (Player& player : players) quitEngine(player);

    std::printf("summary: %d games at %s in %.0f s, load average at the end: %s\n", options.games,
                control.text.c_str(), double(microsSince(started)) / 1e6, loadAverage().c_str());
    std::printf("  engine A: %d wins, %d draws, %d losses (%.1f of %d)\n", wins, draws, losses,
                wins + draws / 2.0, options.games);
    std::printf("  %-22s %12s %12s\n", "", "A", "B");
    printTally("losses on time", players, &Player::timeLosses);
    printTally("illegal moves", players, &Player::illegalMoves);
    printTally("crashes", players, &Player::crashes);
    printTally("hangs", players, &Player::hangs);
    std::printf("  %-22s %12lld %12lld\n", "moves", (long long)players[0].moves, (long long)players[1].moves);
    std::printf("  %-22s %12s %12s\n", "mean move time",
                millis(players[0].moves ? players[0].chargedUs / players[0].moves : NoClock).c_str(),
                millis(players[1].moves ? players[1].chargedUs / players[1].moves : NoClock).c_str());
    std::printf("  %-22s %12s %12s\n", "lowest clock left", millis(players[0].lowestClockUs).c_str(),
                millis(players[1].lowestClockUs).c_str());
    std::printf("  %-22s %12zu %12zu\n", "unscored moves", players[0].unscoredClocksUs.size(),
                players[1].unscoredClocksUs.size());
    std::printf("  %-22s %12s %12s\n", "  highest clock at one",
                millis(highestClock(players[0].unscoredClocksUs)).c_str(),
                millis(highestClock(players[1].unscoredClocksUs)).c_str());
    for (const Player& player : players) {
        if (player.lowestClockGame > 0)
            std::printf("  engine %s: lowest clock in game %d; largest move time %.1f%% of its clock (%s)\n",
                        player.label.c_str(), player.lowestClockGame, player.largestShare * 100.0,
                        player.largestShareAt.c_str());
    }
    for (const Player& player : players) printUnscoredClocks(player);
    for (const std::string& loss : match.timeLosses) std::printf("  lost on time: %s\n", loss.c_str());
    return 0;
}

// Answer times

// A go line and the commands that follow it, each with its time after the go.
struct Probe {
    std::string go;
    std::vector<std::pair<std::string, int64_t>> followUps;
};

std::optional<Probe> parseProbe(const std::string& text) {
    Probe probe;
    std::istringstream parts(text);
    std::getline(parts, probe.go, '|');
    for (std::string part; std::getline(parts, part, '|');) {
        const size_t at = part.rfind('@');
        const std::optional<int> ms =
            at == std::string::npos ? std::nullopt : parseCount(part.substr(at + 1), 0);
        if (!ms) return std::nullopt;
        probe.followUps.emplace_back(part.substr(0, at), *ms);
    }
    return probe;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// One run: the wall time in milliseconds from the go to its "bestmove", nothing when no answer came.
std::optional<double> timeAnswer(Player& player, const EngineProcess::Surroundings& surroundings,
                                 const Options& options, const Probe& probe) {
    if (!player.process && !startEngine(player, surroundings)) return std::nullopt;
    EngineProcess& engine = *player.process;
    if (!engine.send("ucinewgame") || !engine.send(options.position) || !engine.sync()) {
        giveUp(player);
        return std::nullopt;
    }
    const SteadyClock::time_point start = SteadyClock::now();
    engine.send(probe.go);
    std::optional<std::string> answer;
    for (const auto& [command, afterMs] : probe.followUps) {
        // The pipe's wait counts whole milliseconds: wait again until the command is due.
        while (!answer && microsSince(start) < afterMs * 1000)
            answer =
                engine.readUntilPrefix("bestmove", millisFromMicros(afterMs * 1000 - microsSince(start)));
        if (answer) break; // answered before the command was due
        engine.send(command);
    }
    if (!answer) answer = engine.readUntilPrefix("bestmove", AnswerTimeout);
    const double ms = double(microsSince(start)) / 1000.0;
    if (!answer) {
        std::printf("  no answer to \"%s\" within %lld s: %s\n", probe.go.c_str(),
                    (long long)std::chrono::duration_cast<std::chrono::seconds>(AnswerTimeout).count(),
                    giveUp(player).c_str());
        return std::nullopt;
    }
    return ms;
}

int runAnswers(const Options& options) {
    std::vector<Probe> probes;
    for (const std::string& text : options.goLines) {
        const std::optional<Probe> probe = parseProbe(text);
        if (!probe) return usage(("cannot read the go line " + text).c_str());
        probes.push_back(*probe);
    }

    Player player;
    player.label = "A";
    player.path = options.engine;
    EngineProcess::Surroundings surroundings;
    const std::optional<e2e::BusyLoop> busy = busyProcessor(options.busy, surroundings);
    if (!startEngine(player, surroundings)) {
        std::printf("clock-bench: %s does not start and answer \"uci\" and \"isready\"\n",
                    options.engine.c_str());
        return 1;
    }
    std::printf(
        "clock-bench answer: %s (%s), %d runs from \"%s\"%s\n", player.name.c_str(), options.engine.c_str(),
        options.runs, options.position.c_str(),
        busy ? (", the engine and a busy loop on processor " + std::to_string(surroundings.processor)).c_str()
             : "");
    std::printf("  load average at the start: %s\n", loadAverage().c_str());
    std::printf("  %10s %10s %10s  go\n", "min ms", "median ms", "max ms");
    std::fflush(stdout);

    for (size_t i = 0; i < probes.size(); ++i) {
        std::vector<double> times;
        for (int run = 0; run < options.runs; ++run)
            if (const std::optional<double> ms = timeAnswer(player, surroundings, options, probes[i]))
                times.push_back(*ms);
        if (times.empty()) {
            std::printf("  %10s %10s %10s  %s: never answered\n", "-", "-", "-", options.goLines[i].c_str());
        } else {
            std::printf("  %10.1f %10.1f %10.1f  %s", *std::min_element(times.begin(), times.end()),
                        median(times), *std::max_element(times.begin(), times.end()),
                        options.goLines[i].c_str());
            if (int(times.size()) < options.runs)
                std::printf("  (%d of %d runs unanswered)", options.runs - int(times.size()), options.runs);
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    quitEngine(player);
    std::printf("  load average at the end: %s\n", loadAverage().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string mode = argv[1];
    if (mode != "games" && mode != "answer") return usage(("no mode " + mode).c_str());
    const std::optional<Options> options = parseOptions(argc, argv, mode == "answer");
    if (!options) return 2;
    // The arbiter checks the moves on the core library's board.
    initStartupTables();
    return mode == "games" ? runGames(*options) : runAnswers(*options);
}
