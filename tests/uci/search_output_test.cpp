// The search output line for line against recorded sessions (tests/data/search-expected/): fixed-depth
// searches, so that every number but the times is exact, the same on both targets. Each session is
// played to a freshly started engine, one line after the engine has answered the one before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/uci/engine_process.h"
#include "tests/uci/search_reply.h"

#ifndef SEARCH_EXPECTED_DIR
#error "SEARCH_EXPECTED_DIR must name the folder of the recorded search sessions"
#endif

namespace {

using e2e::EngineProcess;
using e2e::Lines;
using e2e::startsWith;
using e2e::words;

// Lines that depend on how fast the machine is: the progress lines written after 1500 ms of processor
// time ("info currmove ...", the pass-end "info depth D seldepth S nodes N") and perft's time.
bool isTimingLine(const std::string& line) {
    if (startsWith(line, "info currmove ") || startsWith(line, "Time: ")) return true;
    const std::vector<std::string> w = words(line);
    return w.size() == 7 && w[0] == "info" && w[1] == "depth" && w[3] == "seldepth" && w[5] == "nodes";
}

// Lines that answer "uci" and "isready" rather than the session's commands.
bool isHandshakeLine(const std::string& line) {
    return line == "uciok" || line == "readyok" || startsWith(line, "id ") || startsWith(line, "option ");
}

// The " time N" and " nps N" fields of an "info" or "bestmove" line taken out.
std::string withoutTimes(const std::string& line) {
    if (!startsWith(line, "info ") && !startsWith(line, "bestmove ")) return line;
    const std::vector<std::string> w = words(line);
    std::string kept;
    for (size_t i = 0; i < w.size(); ++i) {
        if ((w[i] == "time" || w[i] == "nps") && i + 1 < w.size()) {
            ++i;
            continue;
        }
        kept += (kept.empty() ? "" : " ") + w[i];
    }
    return kept;
}

Lines normalised(const Lines& output) {
    Lines kept;
    for (const std::string& line : output)
        if (!isTimingLine(line) && !isHandshakeLine(line)) kept.push_back(withoutTimes(line));
    return kept;
}

Lines readLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    EXPECT_TRUE(in) << "cannot read " << file;
    Lines lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Plays the commands to a new engine, a "go" answered by its "bestmove" and every other line by the
// "readyok" of an "isready" sent after it, and returns what the engine wrote from the first
// "position" on, normalised. Every search is also checked against the rules.
Lines playSession(const Lines& commands) {
    e2e::WatchedEngine engine;
    Lines output;
    bool started = false;
    for (const std::string& command : commands) {
        if (command == "quit") break;
        started = started || startsWith(command, "position");
        std::optional<Lines> reply;
        if (command == "go" || startsWith(command, "go ")) {
            engine.send(command);
            reply = engine.expectSearch();
        } else {
            engine.send(command);
            reply = engine.sync(e2e::SearchTimeout);
        }
        if (!reply) {
            ADD_FAILURE() << "no answer to " << command;
            break;
        }
        if (started) output.insert(output.end(), reply->begin(), reply->end());
    }
    engine.expectExit();
    return normalised(output);
}

const std::filesystem::path ExpectedDir = SEARCH_EXPECTED_DIR;

// Under the sanitizers the engine runs many times slower: only the sessions of small trees.
#ifdef TOLVANER_SANITIZE
const std::vector<std::string> SanitizerCases = {"checkmated",     "stalemate",         "depth-zero",
                                                 "mate-in-one-d4", "promotion-d7",      "pawn-race-d10",
                                                 "pos5-d6",        "session-carry-over"};
#endif

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ExpectedDir, error))
        if (entry.path().extension() == ".uci") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
#ifdef TOLVANER_SANITIZE
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) {
                                   return std::find(SanitizerCases.begin(), SanitizerCases.end(), name) ==
                                          SanitizerCases.end();
                               }),
                names.end());
#endif
    return names;
}

class RecordedSession : public testing::TestWithParam<std::string> {};

TEST_P(RecordedSession, WritesTheRecordedLines) {
    const std::filesystem::path uci = ExpectedDir / (GetParam() + ".uci");
    const std::filesystem::path out = ExpectedDir / (GetParam() + ".out");
    ASSERT_TRUE(std::filesystem::exists(out)) << out << " is missing";
    const Lines expected = readLines(out);
    const Lines actual = playSession(readLines(uci));
    EXPECT_EQ(actual, expected);
    // The first differing line, so a failure is read at a glance.
    const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (mismatch.first != actual.end() || mismatch.second != expected.end()) {
        ADD_FAILURE() << "first difference at line " << (mismatch.first - actual.begin()) + 1 << ": engine \""
                      << (mismatch.first != actual.end() ? *mismatch.first : "(end)") << "\", recorded \""
                      << (mismatch.second != expected.end() ? *mismatch.second : "(end)") << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(SearchOutput, RecordedSession, testing::ValuesIn(caseNames()),
                         [](const testing::TestParamInfo<std::string>& test) {
                             std::string name = test.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(SearchOutput, FindsTheRecordedSessions) {
    EXPECT_FALSE(caseNames().empty()) << "no sessions in " << ExpectedDir;
}

// Searches that no recording covers, deeper ones and a session that carries its table, pawn hash and
// history from search to search: two fresh engines must write the same lines.
TEST(SearchOutput, IsTheSameInEveryFreshEngine) {
#ifdef TOLVANER_SANITIZE
    const std::string depth = "6";
#else
    const std::string depth = "10";
#endif
    const std::vector<Lines> sessions = {
        {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         "go depth " + depth},
        {"setoption name Hash value 2", "position startpos moves e2e4 e7e6 d2d4 d7d5 b1c3 g8f6",
         "go depth " + depth, "position startpos moves e2e4 e7e6 d2d4 d7d5 b1c3 g8f6 c1g5 f8e7",
         "go depth " + depth, "go nodes 1", "position fen 8/8/4k3/8/2p5/8/1P3K2/8 b - - 0 1",
         "go depth " + depth},
    };
    for (const Lines& session : sessions) {
        SCOPED_TRACE("session starting with " + session.front());
        const Lines first = playSession(session);
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(playSession(session), first);
    }
}

} // namespace
