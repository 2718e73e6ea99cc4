// The text helpers behind command, FEN and move-list parsing, and the wall clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>

#include "core/clock.h"
#include "core/string_util.h"

namespace {

TEST(RemoveDoubleSpaces, EveryRunOfBlanksBecomesOne) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"go", "go"},
        {"go depth 5", "go depth 5"},
        {"go  depth   5", "go depth 5"},
        {"position startpos    moves e2e4  e7e5", "position startpos moves e2e4 e7e5"},
        {" ", " "},
        {"    ", " "},
        {"  go  ", " go "},
        {"go ", "go "},
        {"go   ", "go "},
        {"   go", " go"},
        // Only blanks count: tabs and line ends are kept as they are, and split a run of blanks.
        {"a \t b", "a \t b"},
        {"a  \t  b", "a \t b"},
        {"a\t\tb", "a\t\tb"},
        {"a \n  b", "a \n b"},
    };
    for (const Case& c : cases) {
        std::string text = c.input;
        StringUtil::removeDoubleSpaces(text);
        EXPECT_EQ(text, c.expected) << "input \"" << c.input << "\"";
    }
}

TEST(SubstringAfter, TextBehindTheFirstOccurrence) {
    struct Case {
        const char *text, *token, *expected;
    };
    const Case cases[] = {
        {"go depth 12", "go depth ", "12"},
        {"go depth 12 nodes 5000", "go depth ", "12 nodes 5000"},
        {"go wtime 100", "depth ", ""},
        {"go depth ", "go depth ", ""},
        {"go depth", "go depth ", ""},
        {"", "fen ", ""},
        {"position fen 8/8/8/8/8/8/8/K6k w - - 0 1", "fen ", "8/8/8/8/8/8/8/K6k w - - 0 1"},
        // The first occurrence decides.
        {"a x b x c", "x ", "b x c"},
        {"moves e2e4 moves e7e5", "moves ", "e2e4 moves e7e5"},
        // An empty token occurs at the start.
        {"go depth 3", "", "go depth 3"},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringUtil::substringAfter(c.text, c.token), c.expected)
            << "text \"" << c.text << "\" token \"" << c.token << "\"";
}

TEST(SubstringBetween, TextBetweenStartAndEnd) {
    struct Case {
        const char *text, *start, *end, *expected;
    };
    const Case cases[] = {
        {"setoption name Hash value 64", "setoption name ", " value", "Hash"},
        {"setoption name Clear Hash value", "setoption name ", " value", "Clear Hash"},
        // Without the end token: everything after the start token.
        {"setoption name Clear Hash", "setoption name ", " value", "Clear Hash"},
        {"setoption name ", "setoption name ", " value", ""},
        // Without the start token: nothing.
        {"setoption Hash value 64", "setoption name ", " value", ""},
        {"", "name ", " value", ""},
        // The end token is searched in the whole text: when its first occurrence is before the start
        // token, the whole rest after the start token is the result.
        {"go wtime 1000 btime 2000", "wtime ", " ", "1000 btime 2000"},
        {"value name Hash", "name ", "value", "Hash"},
        // The end token overlapping the start token counts as lying before the text after it.
        {"name value", "name ", "e", "value"},
        // The end token right after the start token gives the empty text.
        {"abXYcd", "ab", "XY", ""},
        {"[x]", "[", "]", "x"},
        {"a[b]c[d]", "[", "]", "b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringUtil::substringBetween(c.text, c.start, c.end), c.expected)
            << "text \"" << c.text << "\" start \"" << c.start << "\" end \"" << c.end << "\"";
}

TEST(Contains, FindsAnyPart) {
    struct Case {
        const char *text, *part;
        bool expected;
    };
    const Case cases[] = {
        {"go ponder wtime 100", "ponder", true},
        {"go wtime 100", "ponder", false},
        {"go infinite", "infinite", true},
        {"go infinite", "go infinite", true},
        {"go", "go infinite", false},
        {"Go", "go", false},
        {"go", "", true},
        {"", "", true},
        {"", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringUtil::contains(c.text, c.part), c.expected)
            << "text \"" << c.text << "\" part \"" << c.part << "\"";
}

TEST(ToInt, LeadingNumber) {
    constexpr int32_t Max = std::numeric_limits<int32_t>::max();
    constexpr int32_t Min = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* text;
        int32_t expected;
    };
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"12abc", 12},
        {"  -7", -7},
        {"\t\n 42", 42},
        {"+5", 5},
        {"-0", 0},
        {"007", 7},
        {"12 34", 12},
        {"1e3", 1},
        {"abc", 0},
        {"", 0},
        {"   ", 0},
        {"-", 0},
        {"+", 0},
        {"- 5", 0},
        {"--5", 0},
        {"0x1A", 0},
        {"x12", 0},
        // Numbers that do not fit stop at the limits.
        {"2147483647", Max},
        {"-2147483648", Min},
        {"2147483648", Max},
        {"-2147483649", Min},
        {"4294967296", Max},
        {"99999999999999999999999999", Max},
        {"-99999999999999999999999999", Min},
        {"99999999999999999999999999 5", Max},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringUtil::toInt(c.text), c.expected) << "text \"" << c.text << "\"";
}

TEST(ToLong, LeadingNumberInSixtyFourBits) {
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    constexpr int64_t Min = std::numeric_limits<int64_t>::min();
    struct Case {
        const char* text;
        int64_t expected;
    };
    const Case cases[] = {
        {"0", 0},
        {"12abc", 12},
        {"  -7", -7},
        {"abc", 0},
        {"", 0},
        // Beyond 32 bits the full value is kept, on every target.
        {"2147483648", 2147483648LL},
        {"3000000000", 3000000000LL},
        {"-3000000000", -3000000000LL},
        {"4294967296", 4294967296LL},
        {"86400000000 movestogo 40", 86400000000LL},
        {"9223372036854775807", Max},
        {"-9223372036854775808", Min},
        // Numbers that do not fit stop at the limits.
        {"9223372036854775808", Max},
        {"-9223372036854775809", Min},
        {"18446744073709551616", Max},
        {"99999999999999999999999999", Max},
        {"-99999999999999999999999999", Min},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringUtil::toLong(c.text), c.expected) << "text \"" << c.text << "\"";
}

TEST(ToString, DecimalText) {
    struct Case {
        int32_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {-15, "-15"},
        {100, "100"},
        {-14999, "-14999"},
        {std::numeric_limits<int32_t>::max(), "2147483647"},
        {std::numeric_limits<int32_t>::min(), "-2147483648"},
    };
    for (const Case& c : cases) EXPECT_EQ(StringUtil::toString(c.value), c.text);
}

TEST(ToString, ReadsBackWithToInt) {
    for (int64_t v = std::numeric_limits<int32_t>::min(); v <= std::numeric_limits<int32_t>::max();
         v += 65537) {
        const int32_t value = static_cast<int32_t>(v);
        EXPECT_EQ(StringUtil::toInt(StringUtil::toString(value)), value);
        EXPECT_EQ(StringUtil::toLong(StringUtil::toString(value)), value);
    }
}

// ---------------------------------------------------------------------------------------------------
// The wall clock

// Reads the clock until it has moved on, checking on the way that no reading goes back. The loop is
// bounded by the standard library's own steady clock so that a stuck clock fails instead of hanging.
TEST(WallTime, NeverDecreasesAndAdvances) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const int64_t start = wallTimeMs();
    int64_t previous = start;
    int64_t previousUs = wallTimeUs();
    while (previous - start < 20 && std::chrono::steady_clock::now() < limit) {
        const int64_t nowUs = wallTimeUs();
        const int64_t now = wallTimeMs();
        ASSERT_GE(nowUs, previousUs);
        ASSERT_GE(now, previous);
        previous = now;
        previousUs = nowUs;
    }
    EXPECT_GE(previous - start, 20);
}

TEST(WallTime, MillisecondsAgreeWithMicroseconds) {
    for (int i = 0; i < 1000; ++i) {
        const int64_t before = wallTimeUs();
        const int64_t ms = wallTimeMs();
        const int64_t after = wallTimeUs();
        ASSERT_LE(before / 1000, ms);
        ASSERT_LE(ms, after / 1000);
    }
}

// The clock is the time on the wall, as a GUI's clock is: it runs on while the engine does not get
// the processor, here while it sleeps.
TEST(WallTime, CountsTheTimeAsleep) {
    const int64_t before = wallTimeMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int64_t after = wallTimeMs();
    EXPECT_GE(after - before, 300);
    EXPECT_LT(after - before, 300 + 10000); // a generous bound: a loaded machine may wake it late
}

} // namespace
