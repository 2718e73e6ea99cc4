// Helpers shared by the search tests: the engine's standard output caught around a call, the lines of a
// fixed-depth search from a new game, and the node-for-node text of those lines without the clock.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "search/engine.h"
#include "tests/core/test_support.h"

using Lines = std::vector<std::string>;

// Everything written to file descriptor 1 while the call runs (writeLine writes there directly, past
// any buffer), split into lines. A temporary file takes the text, not a pipe: a search can write more
// than a pipe holds, and nobody would read it while the call runs. No test assertion may run inside
// the call, or its message would be caught too.
template <typename Call> Lines captureLines(Call&& call) {
    std::fflush(stdout);
    std::FILE* file = std::tmpfile();
    if (!file) return {"(no temporary file)"};
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(file), STDOUT_FILENO);
    call();
    dup2(saved, STDOUT_FILENO);
    close(saved);

    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);

    Lines lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start) + "(no newline)");
    return lines;
}

// The line without its " time N" and " nps N" fields, the only ones that differ from run to run.
inline std::string withoutClock(std::string line) {
    for (const char* field : {" time ", " nps "}) {
        const size_t at = line.find(field);
        if (at == std::string::npos) continue;
        size_t end = at + std::string(field).size();
        while (end < line.size() && line[end] != ' ') ++end;
        line.erase(at, end - at);
    }
    return line;
}

inline Lines withoutClock(const Lines& lines) {
    Lines out;
    for (const std::string& line : lines) out.push_back(withoutClock(line));
    return out;
}

// The engine as the search tests use it: a new game (empty table, pawn hash, history and killers,
// default limits) on the position of the FEN.
inline Engine& engineForNewGame(const std::string& fen) {
    Engine& engine = *Engine::getInstance();
    engine.stopRequested = false;
    globalSearch.stopped = false;
    engine.newGame();
    engine.setFen(fen);
    return engine;
}

// The lines of a search of the engine's position with its limits as they stand, on this thread.
inline Lines runSearch(Engine& engine) {
    return captureLines([&] { engine.runSearch(); });
}

// A fixed-depth search of the FEN with the engine's tables as they are, without the clock fields.
inline Lines depthSearch(Engine& engine, const std::string& fen, int depth) {
    engine.setFen(fen);
    engine.searchMode = SearchMode::Depth;
    engine.depth = depth;
    return withoutClock(runSearch(engine));
}

// The same from a new game.
inline Lines fixedDepthSearch(const std::string& fen, int depth) {
    return depthSearch(engineForNewGame(fen), fen, depth);
}

// The lines that start with the text.
inline Lines linesStartingWith(const Lines& lines, const std::string& prefix) {
    Lines out;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}
