// The command loop as a controller sees it: the banner, the replies to each kind of line, the end of
// the program, and input that no GUI should send but some do.
#include <gtest/gtest.h>

#include "tests/uci/engine_process.h"
#include "tests/uci/uci_reply.h"

namespace {

using e2e::EngineProcess;
using e2e::Lines;

const std::string Banner = "Tolvaner, a UCI chess engine by the Tolvaner developers";
const Lines UciReply = e2e::uciReply();

std::string unknown(const std::string& shown) {
    return "Unknown command(" + shown + "). ";
}

bool isUnknownReply(const std::string& line) {
    return line.rfind("Unknown command(", 0) == 0;
}

// Control characters spelled out, so a trace names the case it belongs to.
std::string visible(const std::string& text) {
    std::string shown = "\"";
    for (const char c : text) shown += c == '\r' ? "\\r" : c == '\t' ? "\\t" : std::string(1, c);
    return shown + "\"";
}

// Reads the banner, the first line every engine writes.
void expectBanner(EngineProcess& engine) {
    ASSERT_EQ(engine.readLine(), Banner);
}

// Ends the input and expects the engine to leave without another word, with status 0.
void expectQuietExit(EngineProcess& engine) {
    engine.closeInput();
    EXPECT_EQ(engine.readToEnd(), Lines{});
    EXPECT_EQ(engine.waitForExit(), 0);
    EXPECT_EQ(engine.errorOutput(), "");
}

TEST(CommandLoop, WritesTheBannerAndThenWaitsForCommands) {
    EngineProcess engine;
    EXPECT_EQ(engine.sync(), Lines{Banner});
    expectQuietExit(engine);
}

struct ReplyCase {
    std::string line;
    Lines reply; // everything the engine writes for the line
};

// Each line goes to a fresh engine; a following "isready" marks the end of the reply, and after the
// end of input nothing more may come, so no reply is late and no line starts anything.
TEST(CommandLoop, RepliesToEachLineExactly) {
    const ReplyCase cases[] = {
        {"uci", UciReply},
        {"uci with words after it", UciReply},
        {"uci   ", UciReply},
        {"none", {}},
        {"none of these words", {}},
        {"", {unknown("")}},
        {"     ", {unknown(" ")}},
        // A leading blank survives the collapsing, so the command word is empty.
        {" uci", {unknown(" uci")}},
        {"   go depth 1", {unknown(" go depth 1")}},
        {"  quit", {unknown(" quit")}},
        // Words are compared byte for byte: case, a carriage return or extra letters make them unknown.
        {"UCI", {unknown("UCI")}},
        {"IsReady", {unknown("IsReady")}},
        {"uci\r", {unknown("uci\r")}},
        {"quit\r", {unknown("quit\r")}},
        {"uciok", {unknown("uciok")}},
        {"quitting", {unknown("quitting")}},
        {"unknow", {unknown("unknow")}},
        {"unknow  uci", {unknown("unknow uci")}},
        // Runs of blanks become one blank; tabs are not blanks.
        {"foo    bar  baz", {unknown("foo bar baz")}},
        {"foo   ", {unknown("foo ")}},
        {"go\tdepth   1", {unknown("go\tdepth 1")}},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE("line " + visible(c.line));
        EngineProcess engine;
        expectBanner(engine);
        EXPECT_EQ(engine.replyTo(c.line), c.reply);
        expectQuietExit(engine);
    }
}

TEST(CommandLoop, AnswersEveryIsReadyWithOneReadyOk) {
    EngineProcess engine;
    expectBanner(engine);
    ASSERT_TRUE(engine.sendRaw("isready\nisready   \nisready now\nuci\nisready\n"));
    Lines expected = {"readyok", "readyok", "readyok"};
    expected.insert(expected.end(), UciReply.begin(), UciReply.end());
    expected.push_back("readyok");
    for (const std::string& line : expected) EXPECT_EQ(engine.readLine(), line);
    expectQuietExit(engine);
}

struct CommandCase {
    Lines lines;
    bool silent; // the command writes nothing of its own
};

// The loop has a handler for each of these words, so none of them may get the reply to an unknown
// command. The silent ones write nothing at all; the others may report (a search, a count) but the
// engine keeps reading and leaves cleanly at the end of input.
TEST(CommandLoop, RecognisesEveryCommandWord) {
    const CommandCase cases[] = {
        {{"ucinewgame"}, true},
        {{"position startpos"}, true},
        {{"position startpos moves e2e4 e7e5 g1f3"}, true},
        {{"position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 moves e7e5"}, true},
        {{"position"}, true},
        {{"setoption name Hash value 16"}, true},
        {{"setoption name Clear Hash"}, true},
        {{"stop"}, true},
        {{"ponderhit"}, true},
        {{"go depth 1"}, false},
        {{"go infinite", "stop"}, false},
        {{"go ponder", "ponderhit", "stop"}, false},
        {{"perft 1"}, false},
        {{"perft"}, false},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE("commands starting with " + visible(c.lines.front()));
        EngineProcess engine;
        expectBanner(engine);
        for (const std::string& line : c.lines) ASSERT_TRUE(engine.send(line));
        const std::optional<Lines> reply = engine.sync();
        ASSERT_TRUE(reply);
        if (c.silent) {
            EXPECT_EQ(*reply, Lines{});
            expectQuietExit(engine);
            continue;
        }
        for (const std::string& line : *reply) EXPECT_FALSE(isUnknownReply(line)) << line;
        engine.closeInput();
        const std::optional<Lines> rest = engine.readToEnd();
        ASSERT_TRUE(rest);
        for (const std::string& line : *rest) EXPECT_FALSE(isUnknownReply(line)) << line;
        EXPECT_EQ(engine.waitForExit(), 0);
        EXPECT_EQ(engine.errorOutput(), "");
    }
}

// "quit" ends the program at once: the lines after it are never read.
TEST(CommandLoop, QuitEndsTheProgramWithStatusZero) {
    for (const std::string quit : {"quit", "quit now", "quit   "}) {
        SCOPED_TRACE("line " + visible(quit));
        EngineProcess engine;
        ASSERT_TRUE(engine.sendRaw(quit + "\nisready\nuci\nfoo\n"));
        EXPECT_EQ(engine.readToEnd(), Lines{Banner});
        EXPECT_EQ(engine.waitForExit(), 0);
        EXPECT_EQ(engine.errorOutput(), "");
    }
}

TEST(CommandLoop, EndOfInputEndsTheProgramWithStatusZero) {
    {
        SCOPED_TRACE("no input at all");
        EngineProcess engine;
        engine.closeInput();
        EXPECT_EQ(engine.readToEnd(), Lines{Banner});
        EXPECT_EQ(engine.waitForExit(), 0);
        EXPECT_EQ(engine.errorOutput(), "");
    }
    {
        SCOPED_TRACE("input ends after commands");
        EngineProcess engine;
        expectBanner(engine);
        EXPECT_EQ(engine.replyTo("uci"), UciReply);
        expectQuietExit(engine);
    }
}

// A last line without a line feed is still a command, run before the end of input is seen.
TEST(CommandLoop, RunsALastLineWithoutLineFeed) {
    const ReplyCase cases[] = {
        {"uci", UciReply},
        {"isready", {"readyok"}},
        {"unknow", {unknown("unknow")}},
        {"foo  bar", {unknown("foo bar")}},
        {"none", {}},
        {"quit", {}},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE("line " + visible(c.line));
        EngineProcess engine;
        expectBanner(engine);
        ASSERT_TRUE(engine.sendRaw(c.line));
        engine.closeInput();
        EXPECT_EQ(engine.readToEnd(), c.reply);
        EXPECT_EQ(engine.waitForExit(), 0);
        EXPECT_EQ(engine.errorOutput(), "");
    }
}

// Two megabytes in one line: the engine neither crashes nor stalls, answers as for any line of its
// kind and goes on with the next command.
TEST(CommandLoop, SurvivesAVeryLongLine) {
    constexpr size_t Length = size_t(2) << 20;
    {
        SCOPED_TRACE("unknown word of two megabytes");
        EngineProcess engine;
        expectBanner(engine);
        ASSERT_TRUE(engine.send(std::string(Length, 'x'), e2e::BulkTimeout));
        const std::optional<std::string> reply = engine.readLine(e2e::BulkTimeout);
        ASSERT_TRUE(reply);
        const std::string head = "Unknown command(", tail = "). ";
        ASSERT_GT(reply->size(), head.size() + tail.size());
        EXPECT_EQ(reply->substr(0, head.size()), head);
        EXPECT_EQ(reply->substr(reply->size() - tail.size()), tail);
        EXPECT_EQ(reply->find_first_not_of('x', head.size()), reply->size() - tail.size());
        EXPECT_EQ(engine.replyTo("uci"), UciReply);
        expectQuietExit(engine);
    }
    {
        SCOPED_TRACE("two megabytes of blanks");
        EngineProcess engine;
        expectBanner(engine);
        ASSERT_TRUE(engine.send(std::string(Length, ' '), e2e::BulkTimeout));
        EXPECT_EQ(engine.readLine(e2e::BulkTimeout), unknown(" "));
        EXPECT_EQ(engine.replyTo("uci"), UciReply);
        expectQuietExit(engine);
    }
    {
        SCOPED_TRACE("move list of two megabytes");
        std::string line = "position startpos moves";
        while (line.size() < Length) line += " g1f3 g8f6 f3g1 f6g8";
        EngineProcess engine;
        expectBanner(engine);
        ASSERT_TRUE(engine.send(line, e2e::BulkTimeout));
        EXPECT_EQ(engine.replyTo("uci", e2e::BulkTimeout), UciReply);
        expectQuietExit(engine);
    }
}

} // namespace
