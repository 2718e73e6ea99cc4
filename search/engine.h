// The engine control: the game position, the limits of the next search as the last "go" gave
// them, the flags shared by the UCI thread and the search thread, the option values and the
// transposition table. It owns the one search thread.
//
// Hand-over: the search thread holds searchMutex for the whole of a search and releases it only
// while it waits on searchCondition. "go" posts a search (searchPending) under the mutex; every
// command that changes what a search reads first raises the stop request and then takes the mutex
// (lockIdle), which waits until the running search has written its "bestmove". "stop" works on an
// atomic flag without the mutex. "ponderhit" changes the running search's limits under a small lock
// of its own (limitsMutex), which the search thread also holds while it sets those limits up, so
// that a "ponderhit" is applied to a search whose limits are in place, or handed to its set-up.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <string>

#include "core/board.h"
#include "core/clock.h"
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
    // Posts a search; called with the mutex held from lockIdle, after the limits were written. Its
    // clock starts at goTimeUs, when the "go" was read, for the GUI's clock runs from then on.
    void startSearch(int64_t goTimeUs = wallTimeUs());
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
    // One search of the position with the limits held, its clock started at startUs: sets up the
    // limits, clock and tables of globalSearch and runs it on the calling thread, which is the search
    // thread for every posted search. Tools and tests call it directly, while no search is posted.
    void runSearch(int64_t startUs = wallTimeUs());

    // Time control
    // The milliseconds a timed search may spend on its move, 0 for a search without a clock or a move
    // time of its own. On a clock it never goes beyond timeLimit.
    int64_t timeBudget() const;
    // The time a timed search must answer within: what is left on the side's clock (the increment
    // comes only after the move) or the fixed move time, less the reserve for what lies between the
    // engine and the GUI's clock.
    int64_t timeLimit() const;
    // When a timed search that started elapsed ms ago with this budget must stop: the budget less
    // the margin for the last nodes and the answer, never beyond the limit. Milliseconds from now.
    int64_t deadlineAfter(int64_t budget, int64_t elapsed) const;
    // When a timed search that started elapsed ms ago must stop though its first iteration is not
    // complete: the deadline of a budget of all the time it has, the time left on a clock (less the
    // reserve) or the fixed move time. Milliseconds from now.
    int64_t hardDeadlineAfter(int64_t elapsed) const;
    // "ponderhit": the pondering search goes on as the search its "go" names without "ponder".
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
    bool infinite = false; // the "go" said "infinite": only "stop" ends the search
    TranspositionTable* transpositionTable = nullptr;

private:
    Engine();
    void startSearchThread();
    void searchLoop();
    static void* searchThreadMain(void* engine);
    // What "ponderhit" does to a search whose limits are set up; called with limitsMutex held. A
    // search to a depth keeps it; a timed one gets its budget less the time pondered, its deadlines,
    // and only then loses its depth and infinite exemptions.
    void applyPonderHit();

    int64_t goTimeUs = 0; // when the posted search's "go" was read
    // Guards the limits of globalSearch while they are set up or changed by "ponderhit", and the two
    // flags below. limitsSet: the posted search has set its limits up. ponderHitPending: a
    // "ponderhit" came before that, and the set-up applies it. Both are cleared when a search is posted.
    std::mutex limitsMutex;
    bool limitsSet = false;
    bool ponderHitPending = false;

    static Engine* instance;
};
