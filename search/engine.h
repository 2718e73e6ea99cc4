// The engine control: the game position, the limits of the next search as the last "go" gave
// them, the flags shared by the UCI thread and the search thread, the option values and the
// transposition table. It owns the one search thread.
//
// Hand-over: the search thread holds searchMutex for the whole of a search and releases it only
// while it waits on searchCondition. "go" posts a search (searchPending) under the mutex; every
// command that changes what a search reads first raises the stop request and then takes the mutex
// (lockIdle), which waits until the running search has written its "bestmove". "stop" and
// "ponderhit" work on atomic fields without the mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <string>

#include "core/board.h"
#include "search/search.h"
#include "search/tt.h"

namespace SearchMode {
constexpr int Clock = 0;
constexpr int Depth = 1;
constexpr int MovesToGo = 2;
constexpr int MoveTime = 3;
constexpr int SearchMoves = 4;
constexpr int Infinite = 5;
} // namespace SearchMode

constexpr int64_t DefaultHashMb = 128;
constexpr int64_t MinHashMb = 1;
constexpr int64_t MaxHashMb = 4096;

extern pthread_mutex_t searchMutex;
extern pthread_cond_t searchCondition;

class Engine {
public:
    static Engine* getInstance();

    // The hand-over between the UCI thread and the search thread
    // Returns with searchMutex held and no search posted or running; the caller unlocks.
    void lockIdle();
    static void unlock() { pthread_mutex_unlock(&searchMutex); }
    // Posts a search; called with the mutex held from lockIdle, after the limits were written.
    void startSearch();
    // Stops a running search, ends and joins the search thread, frees the table.
    void quit();
    void setQuit() { quitRequested = true; }
    // The stop request, raised only while a search is posted or running.
    void requestStop() {
        if (searching) stopRequested = true;
    }

    // Position and game; called between lockIdle and the unlock
    void setFen(const std::string& fen) { board.setFen(fen); }
    void setMoves(const std::string& moves) { board.applyMoves(moves); }
    void newGame();
    void runPerft();
    // One search of the position with the limits held: sets up the limits, clock and tables of
    // globalSearch and runs it on the calling thread, which is the search thread for every posted
    // search. Tools and tests call it directly, while no search is posted.
    void runSearch();

    // Time control
    int64_t timeBudget() const;
    void ponderHit();

    // The transposition table; the searches reach it through these
    void createTranspositionTable();
    void deleteTranspositionTable();
    // A new, empty table of the given size (clamped to the option's range). When the memory cannot
    // be had, the largest table that can, said in an "info string" line; returns its megabytes.
    int64_t resizeTranspositionTable(int64_t megabytes);
    void clearHash() { transpositionTable->clear(); }
    bool probeHash(bool& cut, Key key, HashEntry& entry, int ply, int searchDepth, bool allowNullMoveEntries,
                   int alpha, int beta) const {
        cut = false;
        if (!transpositionTable->probe(key, entry, ply)) return false;
        if (!allowNullMoveEntries && (entry.flags & HashFlag::NullMove)) return true;
        if (entry.depth >= searchDepth)
            cut = ((entry.flags & HashFlag::LowerBound) && entry.score >= beta) ||
                  ((entry.flags & HashFlag::UpperBound) && entry.score <= alpha);
        return true;
    }
    bool probeHashEntry(Key key, HashEntry& entry, int ply) const {
        return transpositionTable->probe(key, entry, ply);
    }
    void storeHash(Key key, int score, int searchDepth, int ply, int flags, const Move& move) {
        transpositionTable->store(key, score, searchDepth, ply, flags, move);
    }
    int hashFull() const { return transpositionTable->hashFull(); }

    Board board;
    int32_t searchMode = SearchMode::Clock;
    std::atomic<bool> searching{false};
    std::atomic<bool> stopRequested{false};
    bool quitRequested = false; // touched only with searchMutex held
    bool searchPending = false; // touched only with searchMutex held
    int64_t hashSizeMb = DefaultHashMb;
    int32_t threadCount = 1;
    int64_t wtime = 0;
    int64_t winc = 0;
    int64_t btime = 0;
    int64_t binc = 0;
    int32_t depth = 5;
    int32_t movesToGo = 0;
    int64_t moveTime = 0;
    bool ponder = false;
    TranspositionTable* transpositionTable = nullptr;

private:
    Engine();
    void startSearchThread();
    void searchLoop();
    static void* searchThreadMain(void* engine);
    // What "ponderhit" does to the running search: a budget from the clock fields less the time
    // pondered, its deadline, and only then the end of the depth and infinite exemptions.
    void convertToTimedSearch();

    // Set by every "ponderhit": one that arrives after "go ponder" posted the search but before the
    // search thread set its limits up would be overwritten by that set-up, so the thread applies it
    // again then. Cleared when a search is posted.
    std::atomic<bool> ponderHitSeen{false};

    static Engine* instance;
};
