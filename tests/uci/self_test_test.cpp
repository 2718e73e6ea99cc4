// The "test" command: a header line, then for each of four boards its diagram and seven labelled lines
// that set the key kept by make and unmake beside the key computed from scratch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "tests/uci/engine_process.h"
#include "tests/uci/uci_reply.h"

namespace {

using e2e::EngineProcess;
using e2e::Lines;

constexpr size_t DiagramLines = 18; // a rule above each rank and below the last, a line of file letters
const std::string Rule(34, '_');
const std::string FileLetters = "    a   b   c   d   e   f   g   h ";
const std::string Labels[] = {"sideToMove:  ", "Key inc:     ", "Key gen:     ", "Time:        ",
                              "Perft:       ", "MoveCounter: ", "NPS:         "};
constexpr size_t ReportLines = DiagramLines + std::size(Labels);

// A million runs of generate, make and unmake for each board take seconds, minutes under sanitizers.
constexpr e2e::Duration SelfTestTimeout = e2e::scaled(std::chrono::minutes(3));

struct BoardReport {
    const char* name;
    const char* placement; // the first field of the board's FEN
    const char* sideToMove;
    const char* key;
    const char* perft;
    const char* moveCounter;
};

const BoardReport Expected[] = {
    {"A, after c2c4 h7h6 ... d1h5", "rnbqkbnN/8/pppppp1p/7Q/2PPP3/2N5/PP3PPP/R1B1KB1R", "1",
     "2819244317255432577", "19000000", "18"},
    {"B, the start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "0", "11864704859785444037",
     "20000000", "1"},
    {"C, after e2e4 h7h6 ... g4g6", "rnbqkbnr/pppp4/4ppQp/8/3PP3/2N5/PPP2PPP/R1B1KBNR", "1",
     "17270742868158013559", "24000000", "10"},
    {"D, set by FEN after 1. e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR", "1", "2292446761686058860",
     "20000000", "1"},
};

const Lines StartPositionDiagram = {
    Rule, "8| r | n | b | q | k | b | n | r |",
    Rule, "7| p | p | p | p | p | p | p | p |",
    Rule, "6|   |   |   |   |   |   |   |   |",
    Rule, "5|   |   |   |   |   |   |   |   |",
    Rule, "4|   |   |   |   |   |   |   |   |",
    Rule, "3|   |   |   |   |   |   |   |   |",
    Rule, "2| P | P | P | P | P | P | P | P |",
    Rule, "1| R | N | B | Q | K | B | N | R |",
    Rule, FileLetters,
};

bool isDecimal(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Checks the layout of a diagram and the placement it shows, given as the first field of a FEN.
void expectDiagram(const Lines& diagram, const std::string& expectedPlacement) {
    std::string placement;
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(diagram[2 * row], Rule);
        const std::string& rank = diagram[2 * row + 1];
        ASSERT_EQ(rank.size(), 34u) << rank;
        EXPECT_EQ(rank.substr(0, 2), std::string(1, static_cast<char>('8' - row)) + "|") << rank;
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const std::string square = rank.substr(2 + 4 * file, 4);
            EXPECT_EQ(square[0], ' ') << rank;
            EXPECT_EQ(square.substr(2), " |") << rank;
            const char piece = square[1];
            if (piece == ' ') {
                ++empty;
                continue;
            }
            EXPECT_NE(std::string("PNBRQKpnbrqk").find(piece), std::string::npos) << rank;
            if (empty) placement += static_cast<char>('0' + empty);
            placement += piece;
            empty = 0;
        }
        if (empty) placement += static_cast<char>('0' + empty);
        if (row < 7) placement += '/';
    }
    EXPECT_EQ(diagram[16], Rule);
    EXPECT_EQ(diagram[17], FileLetters);
    EXPECT_EQ(placement, expectedPlacement);
}

TEST(SelfTest, ReportsEachBoardWithTheKeyKeptEqualToTheKeyComputed) {
    EngineProcess engine;
    ASSERT_EQ(engine.readLine(), "Tolvaner, a UCI chess engine by the Tolvaner developers");
    // "isready" is read only after the self-test: the lines before "readyok" are the whole report.
    const std::optional<Lines> output = engine.replyTo("test", SelfTestTimeout);
    ASSERT_TRUE(output);
    ASSERT_EQ(output->size(), 1 + std::size(Expected) * ReportLines);
    EXPECT_EQ(output->front(), "teste -----------------------------");

    for (size_t board = 0; board < std::size(Expected); ++board) {
        const BoardReport& expected = Expected[board];
        SCOPED_TRACE(std::string("board ") + expected.name);
        const auto first = output->begin() + 1 + board * ReportLines;
        const Lines diagram(first, first + DiagramLines);
        expectDiagram(diagram, expected.placement);
        if (board == 1) {
            EXPECT_EQ(diagram, StartPositionDiagram);
        }

        Lines values;
        for (size_t i = 0; i < std::size(Labels); ++i) {
            const std::string& line = first[DiagramLines + i];
            ASSERT_EQ(line.substr(0, Labels[i].size()), Labels[i]) << line;
            values.push_back(line.substr(Labels[i].size()));
            EXPECT_TRUE(isDecimal(values.back())) << line;
        }
        EXPECT_EQ(values[0], expected.sideToMove);
        EXPECT_EQ(values[1], expected.key);
        EXPECT_EQ(values[2], values[1]) << "the key kept by make and unmake differs from the key computed";
        EXPECT_EQ(values[4], expected.perft);
        EXPECT_EQ(values[5], expected.moveCounter);
        // Moves per second: the count over the time, in milliseconds of at least one.
        if (isDecimal(values[6]) && isDecimal(values[4]) && isDecimal(values[3])) {
            EXPECT_EQ(std::stoll(values[6]),
                      std::stoll(values[4]) * 1000 / std::max(std::stoll(values[3]), 1LL));
        }
    }

    // The boards were the command's own: the engine goes on answering.
    EXPECT_EQ(engine.replyTo("uci"), e2e::uciReply());
    engine.closeInput();
    EXPECT_EQ(engine.readToEnd(), Lines{});
    EXPECT_EQ(engine.waitForExit(), 0);
    EXPECT_EQ(engine.errorOutput(), "");
}

} // namespace
