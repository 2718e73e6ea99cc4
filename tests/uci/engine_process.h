// EngineProcess runs an engine binary as a child process and talks to it over pipes, as a chess GUI
// does: lines go to its standard input, lines come back from its standard output.
//
// Every wait has a deadline. When one passes, the call returns empty-handed instead of blocking, and
// a process still running when its EngineProcess is destroyed is killed, so a hung engine fails its
// test instead of stalling the run. Whenever the harness waits, for room in the input pipe as much as
// for output, it drains the engine's standard output and standard error, so neither side can block
// the other on a full pipe. Nothing here sleeps: every wait is a poll on the pipes or on the process.
//
// Lines are returned without their line feed and otherwise untouched (a carriage return stays).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#ifndef TOLVANER_ENGINE
#error "TOLVANER_ENGINE must name the engine binary the tests drive"
#endif

namespace e2e {

using Duration = std::chrono::milliseconds;
using Lines = std::vector<std::string>;
using LinePredicate = std::function<bool(const std::string&)>;

// The sanitizers slow the engine down several times over; the deadlines grow with them.
#ifdef TOLVANER_SANITIZE
inline constexpr int TimeoutScale = 10;
#else
inline constexpr int TimeoutScale = 1;
#endif

constexpr Duration scaled(Duration base) {
    return base * TimeoutScale;
}

// Deadline for a reply that the engine writes at once (identification, "readyok", exit).
inline constexpr Duration ReplyTimeout = scaled(std::chrono::seconds(10));
// Deadline for writing a large input (megabytes of it), which the engine reads as it comes.
inline constexpr Duration BulkTimeout = scaled(std::chrono::seconds(60));

class EngineProcess {
public:
    enum class ErrorOutput { Capture, PassThrough };

    // What the engine is started with besides its binary: a cap on its address space (RLIMIT_AS, in
    // bytes, 0 for none), variables for its environment ("NAME=value", each replacing the
    // inherited variable of that name), and the one processor all its threads run on (-1: any).
    struct Surroundings {
        size_t addressSpaceLimit = 0;
        std::vector<std::string> environment;
        int processor = -1;
    };

    // Starts the binary with no arguments. A binary that cannot be started fails the current test;
    // the object then behaves as an engine that wrote nothing and exited with status 127.
    explicit EngineProcess(std::string path = TOLVANER_ENGINE,
                           ErrorOutput errorOutput = ErrorOutput::Capture);
    explicit EngineProcess(const Surroundings& surroundings, std::string path = TOLVANER_ENGINE,
                           ErrorOutput errorOutput = ErrorOutput::Capture);
    // Kills the process if it still runs. When the running test failed while this engine lived, prints
    // its transcript and its standard error, so the failure shows what the engine saw and said.
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // Writing. False when the deadline passed first or the engine no longer reads its input.
    bool send(const std::string& line, Duration timeout = ReplyTimeout); // the line and a line feed
    bool sendRaw(const std::string& bytes, Duration timeout = ReplyTimeout);
    void closeInput(); // the end of input, as when a GUI closes the pipe

    // Reading. Each returns nothing when the deadline passes, or the output ends, before it is done.
    std::optional<std::string> readLine(Duration timeout = ReplyTimeout);
    // The first line that matches; the lines read before it go to `skipped` when given.
    std::optional<std::string> readUntil(const LinePredicate& match, Duration timeout = ReplyTimeout,
                                         Lines* skipped = nullptr);
    std::optional<std::string> readUntilPrefix(const std::string& prefix, Duration timeout = ReplyTimeout,
                                               Lines* skipped = nullptr);
    // The lines before the first line equal to the marker; the marker line is read and dropped.
    std::optional<Lines> collectUntil(const std::string& marker, Duration timeout = ReplyTimeout);
    // Sends "isready" and returns every line written before "readyok".
    std::optional<Lines> sync(Duration timeout = ReplyTimeout);
    // Sends the line, then "isready": the reply to the line is every line written before "readyok".
    std::optional<Lines> replyTo(const std::string& line, Duration timeout = ReplyTimeout);
    // Every line until the engine closes its output (a last line without a line feed included).
    std::optional<Lines> readToEnd(Duration timeout = ReplyTimeout);

    // Ending. The exit status, or 128 + the signal number when a signal ended the process; nothing
    // when the deadline passed, in which case the process has been killed.
    std::optional<int> waitForExit(Duration timeout = ReplyTimeout);
    void kill();

    bool outputEnded() const { return outFd < 0; }
    const std::string& errorOutput() const { return errText; } // standard error so far, when captured
    std::string transcript() const; // the lines that went in ("> ") and came out ("< ", "! ")

private:
    using Deadline = std::chrono::steady_clock::time_point;

    // One round of waiting: writes pending input, reads output and error output, or notes the exit.
    // False when the deadline passed or there is nothing left to wait for.
    bool pump(Deadline deadline);
    std::optional<std::string> takeLine();
    std::optional<std::string> nextLine(Deadline deadline);
    bool reap(bool block);
    void note(const char* direction, const std::string& text, const char* suffix = "");
    void closeFd(int& fd);

    std::string path;
    pid_t pid = -1;
    int inFd = -1, outFd = -1, errFd = -1, exitFd = -1; // exitFd: readable once the process has ended
    bool exited = false;
    int status = 0;
    std::string pendingInput, outText, errText;
    Lines log;
    int failuresAtStart = 0;
};

// A busy machine: a process that keeps one processor busy, as another program would, until the
// object goes. It runs at the same priority as the test and the engine.
class BusyLoop {
public:
    explicit BusyLoop(int processor);
    ~BusyLoop();
    BusyLoop(const BusyLoop&) = delete;
    BusyLoop& operator=(const BusyLoop&) = delete;

private:
    pid_t pid = -1;
};

// The lowest-numbered processor this process may run on.
int firstAllowedProcessor();

} // namespace e2e
