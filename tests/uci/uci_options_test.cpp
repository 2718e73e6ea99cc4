// The options: the "uci" reply lists them with their defaults whatever was set, and a "Hash" that the
// memory cannot hold leaves the engine playing with a smaller table.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/uci/search_reply.h"
#include "tests/uci/uci_reply.h"

namespace {

using e2e::EngineProcess;
using e2e::Lines;
using e2e::WatchedEngine;

Lines uciReplyOf(WatchedEngine& engine) {
    engine.send("uci");
    Lines reply;
    engine.readUntil([](const std::string& line) { return line == "uciok"; }, e2e::ReplyTimeout, &reply);
    reply.push_back("uciok");
    return reply;
}

TEST(UciOptions, ListsTheFourOptionsWithTheirDefaultsWhateverIsSet) {
    WatchedEngine engine;
    EXPECT_EQ(uciReplyOf(engine), e2e::uciReply());
    for (const std::string line : {"setoption name Hash value 16", "setoption name Threads value 3",
                                   "setoption name Ponder value false", "setoption name Clear Hash",
                                   "setoption name Hash value 1", "setoption name Threads value 1",
                                   "setoption name Ponder value true", "setoption name hash value 8"}) {
        SCOPED_TRACE(line);
        engine.send(line);
        EXPECT_EQ(engine.sync(e2e::SearchTimeout), Lines{});
        EXPECT_EQ(uciReplyOf(engine), e2e::uciReply());
    }
    e2e::expectWorking(engine);
    engine.expectExit();
}

// With too little memory for the table asked, the engine keeps the largest table it can have, says
// so in one "info string" line, and searches as before.
TEST(UciOptions, HashThatCannotBeAllocatedLeavesASmallerTable) {
    EngineProcess::Surroundings limited;
#ifdef TOLVANER_SANITIZE
    // The variable of a sanitizer's options with its allocator capped at 256 MB and told to report
    // a larger request as a failure rather than end the program.
    const auto cappedAllocator = [](const char* variable) {
        const char* inherited = std::getenv(variable);
        return std::string(variable) + "=" + (inherited && *inherited ? std::string(inherited) + ":" : "") +
               "allocator_may_return_null=1:max_allocation_size_mb=256";
    };
    // The sanitizers reserve terabytes of address space for their shadow memory, so a cap on the
    // address space would stop the engine before it starts; their allocator is capped instead.
    limited.environment = {cappedAllocator("ASAN_OPTIONS"), cappedAllocator("TSAN_OPTIONS")};
#else
    limited.addressSpaceLimit = size_t(1) << 30;
#endif
    WatchedEngine engine(limited);
    for (const std::string megabytes : {"4096", "99999999999", "2048"}) {
        SCOPED_TRACE("Hash " + megabytes);
        engine.send("setoption name Hash value " + megabytes);
        const std::optional<Lines> written = engine.sync(e2e::SearchTimeout);
        ASSERT_TRUE(written);
        ASSERT_EQ(written->size(), 1u);
        EXPECT_EQ(written->front().rfind("info string ", 0), 0u) << written->front();
        engine.send({"position startpos moves e2e4 c7c5", "go depth 6"});
        const std::optional<Lines> reply = engine.expectSearch();
        if (reply) {
            EXPECT_EQ(e2e::lastReportedDepth(*reply), 6);
        }
        engine.send("ucinewgame");
        e2e::expectWorking(engine);
    }
    {
        SCOPED_TRACE("a size that fits is taken without a word");
        engine.send("setoption name Hash value 64");
        EXPECT_EQ(engine.sync(e2e::SearchTimeout), Lines{});
        e2e::expectWorking(engine);
    }
    engine.expectExit();
}

} // namespace
