#include "search/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/clock.h"
#include "core/identity.h"
#include "core/output.h"

pthread_mutex_t searchMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t searchCondition = PTHREAD_COND_INITIALIZER;

namespace {

pthread_t searchThread;

// The search recurses to ply 99, and internal iterative deepening adds frames at the same ply; a
// node's frame holds its move list and its line (about 8 KB). The stack is reserved, not used.
constexpr size_t SearchThreadStack = size_t(64) << 20;

} // namespace

Engine* Engine::instance = nullptr;

Engine* Engine::getInstance() {
    if (!instance) instance = new Engine();
    return instance;
}

Engine::Engine() {
    createTranspositionTable();
    globalSearch.engine = this;
    startSearchThread();
}

void Engine::startSearchThread() {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, SearchThreadStack);
    const int rc = pthread_create(&searchThread, &attributes, &Engine::searchThreadMain, this);
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        std::fprintf(stderr, "Failed to created new thread. pthread_create return code:  %d\n", rc);
        std::exit(1);
    }
}

void* Engine::searchThreadMain(void* engine) {
    static_cast<Engine*>(engine)->searchLoop();
    return nullptr;
}

void Engine::searchLoop() {
    pthread_mutex_lock(&searchMutex);
    for (;;) {
        while (!searchPending && !quitRequested) pthread_cond_wait(&searchCondition, &searchMutex);
        if (quitRequested) break;
        searchPending = false;
        pthread_cond_broadcast(&searchCondition);
        runSearch(goTimeUs);
        searching = false;
    }
    pthread_mutex_unlock(&searchMutex);
}

void Engine::runSearch(int64_t startUs) {
    transpositionTable->generation = uint16_t(transpositionTable->generation + 1);
    transpositionTable->storeCount = 0;

    Search& search = globalSearch;
    Board position = board;
    search.clearHistoryAndKillers();
    std::fill(std::begin(search.rootMoveNodes), std::end(search.rootMoveNodes), 0);
    search.rootMoves.size = search.rootMoves.cursor = 0;
    search.nodes = 0;
    {
        const std::lock_guard<std::mutex> lock(limitsMutex);
        // "ponder" and "infinite" make any search wait for "ponderhit" or "stop" at its end.
        const bool waits = ponder || infinite;
        switch (searchMode) {
        case SearchMode::Depth:
        case SearchMode::SearchMoves: // the moves are not read: a search to the depth of the last "go depth"
            search.depthLimited = true;
            search.infinite = waits;
            search.maxDepth = depth;
            break;
        case SearchMode::Clock:
        case SearchMode::MoveTime:
        case SearchMode::MovesToGo: // the clock fields held, with the new moves to go
            search.depthLimited = false;
            search.infinite = waits;
            search.maxDepth = MaxSearchDepth;
            search.budget = timeBudget();
            break;
        default: // Infinite
            search.depthLimited = false;
            search.infinite = true;
            search.maxDepth = MaxSearchDepth;
            break;
        }
        search.startTime = startUs / 1000;
        search.setDeadlines(startUs, deadlineAfter(search.budget, 0), hardDeadlineAfter(0));
        search.nodeCheckMask = search.budget <= 1000 ? 255 : 4095;
        if (ponderHitPending) applyPonderHit();
        ponderHitPending = false;
        limitsSet = true;
    }
    search.think(position);
}

void Engine::lockIdle() {
    requestStop();
    pthread_mutex_lock(&searchMutex);
    while (searchPending) pthread_cond_wait(&searchCondition, &searchMutex);
}

void Engine::startSearch(int64_t goTime) {
    {
        const std::lock_guard<std::mutex> lock(limitsMutex);
        limitsSet = false;
        ponderHitPending = false;
    }
    goTimeUs = goTime;
    stopRequested = false;
    searching = true;
    searchPending = true;
    pthread_cond_broadcast(&searchCondition);
}

void Engine::quit() {
    lockIdle();
    setQuit();
    pthread_cond_broadcast(&searchCondition);
    unlock();
    pthread_join(searchThread, nullptr);
    deleteTranspositionTable();
}

void Engine::newGame() {
    board.setStartPosition();
    clearHash();
    depth = 5;
    searchMode = SearchMode::Clock;
    wtime = winc = btime = binc = 0;
    movesToGo = 0;
    moveTime = 0;
    ponder = false;
    infinite = false;
    globalSearch.clear();
}

void Engine::createTranspositionTable() {
    transpositionTable = new TranspositionTable(DefaultHashTableName, uint64_t(hashSizeMb));
}

void Engine::deleteTranspositionTable() {
    delete transpositionTable;
    transpositionTable = nullptr;
}

int64_t Engine::resizeTranspositionTable(int64_t megabytes) {
    hashSizeMb = std::clamp(megabytes, MinHashMb, MaxHashMb);
    // The old buckets go first, to make room; then the largest size that can be had.
    TranspositionTable& table = *transpositionTable;
    const uint64_t asked = TranspositionTable::tableMegabytes(uint64_t(hashSizeMb));
    std::string error;
    for (uint64_t size = asked; size >= 1; size /= 2) {
        table.sizeMb = size == asked ? uint64_t(hashSizeMb) : size;
        if (!table.tryAllocate(error)) continue;
        if (size != asked) {
            writeLine("info string Hash " + std::to_string(hashSizeMb) + " MB could not be allocated (" +
                      error + "); the table has " + std::to_string(size) + " MB");
            hashSizeMb = int64_t(size);
        }
        return hashSizeMb;
    }
    std::fprintf(stderr, "Failed to allocate memory for transposition table: %s\n", error.c_str());
    std::exit(1);
}

void Engine::runPerft() {
    writeLine("info Executing perft...");
    Board position = board;
    // A search of its own, on the heap: it is too large for a stack, and the global one is not
    // touched.
    const auto counter = std::make_unique<Search>();
    const int64_t count = counter->perft(position, depth, 1);
    writeLine("info Finished perft: " + std::to_string(count));
}
