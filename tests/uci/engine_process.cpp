/*
 * Runs an engine as a child process and talks to it through pipes, each wait bounded by a
 * deadline. Sending, reading and waiting for the exit all go through pump, which polls the open
 * descriptors, writes waiting input, gathers output and error text into buffers and notices the
 * exit. Lines are then cut from the output buffer in order, and both directions are logged. A
 * descriptor of -1 means closed, and once the child has been reaped its exit status is kept. The
 * log is printed at destruction if the running test failed in the meantime. The remaining code
 * keeps a processor busy and finds one the test may use.
 */
#include "tests/uci/engine_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace {

using std::chrono::steady_clock;

// Without a process descriptor to poll, the harness looks at the child this often while it waits.
constexpr int ExitCheckMs = 20;

// Longer lines are cut in the transcript; a test may send or receive megabytes.
constexpr size_t TranscriptWidth = 200;

// Counts the failures recorded so far in the running test, or 0 outside a test. The constructor
// stores the count and the destructor compares with it, so a failure from before this engine
// started does not print its transcript.
int failedParts() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return 0;
    const testing::TestResult* result = info->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        if (result->GetTestPartResult(i).failed()) ++failed;
    return failed;
}

// A descriptor that becomes readable when the process ends, or -1 where the kernel has none.
int openExitDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    // The headers may know the call while the running kernel does not; it then returns -1 too, and
    // pump falls back to checking at intervals.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

void pinTo(int processor) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    ::sched_setaffinity(0, sizeof set, &set);
}

// Poll reports a pipe writable as soon as it has some room. A blocking write of megabytes would
// then hang until the engine had read nearly all of it, past any deadline.
void setNonBlocking(int fd) {
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Control characters made visible, long texts cut.
std::string printable(const std::string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size() && i < TranscriptWidth; ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
        // characters below; as unsigned they are copied unchanged.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            shown += code;
        } else {
            shown += static_cast<char>(c);
        }
    }
    if (text.size() > TranscriptWidth) shown += "... [" + std::to_string(text.size()) + " bytes]";
    return shown;
}

} // namespace

EngineProcess::EngineProcess(std::string binary, ErrorOutput errorOutput)
    : EngineProcess(Surroundings{}, std::move(binary), errorOutput) {}

EngineProcess::EngineProcess(const Surroundings& surroundings, std::string binary, ErrorOutput errorOutput)
    : path(std::move(binary)) {
    failuresAtStart = failedParts();
    // The child's environment is put together before the fork: after it, only calls that are safe in
    // a forked child may run.
    std::vector<std::string> environment = surroundings.environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        // The name keeps its equals sign, so an own "PATH=/x" replaces "PATH=/bin" but leaves
        // "PATHEXT=y" alone.
        const std::string name = variable.substr(0, variable.find('=') + 1);
        const bool replaced =
            std::any_of(environment.begin(), environment.end(),
                        [&](const std::string& own) { return own.compare(0, name.size(), name) == 0; });
        if (!replaced) environment.push_back(variable);
    }
    std::vector<char*> envp;
    // These pointers lead into the strings of environment, which must stay unchanged until the
    // exec.
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    // Writing to an engine that has gone must fail with EPIPE rather than end the test program.
    std::signal(SIGPIPE, SIG_IGN);

    int in[2], out[2], err[2] = {-1, -1}, execReport[2];
    // Close-on-exec applies to the original pipe ends, while the copies dup2 makes in the child
    // survive. Without it the engine would hold the write end of its own input and never see that
    // input end.
    const bool capture = errorOutput == ErrorOutput::Capture;
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        (capture && ::pipe2(err, O_CLOEXEC) != 0) || ::pipe2(execReport, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot create pipes: " << std::strerror(errno);
        exited = true;
        status = 127;
        return;
    }

    pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        if (capture) ::dup2(err[1], STDERR_FILENO);
        std::signal(SIGPIPE, SIG_DFL); // an ignored signal would stay ignored across exec
        // Zero means no limit. Set in the child, the limit binds the engine and not the test
        // program.
        if (surroundings.addressSpaceLimit > 0) {
            const rlimit limit{surroundings.addressSpaceLimit, surroundings.addressSpaceLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        // Set before the exec, the processor holds for every thread the engine starts.
        if (surroundings.processor >= 0) pinTo(surroundings.processor);
        char* const argv[] = {path.data(), nullptr};
        ::execve(path.c_str(), argv, envp.data());
        const int error = errno;
        (void)!::write(execReport[1], &error, sizeof error);
        ::_exit(127);
    }

    ::close(in[0]);
    ::close(out[1]);
    // The parent gives up the child's ends. If it kept the write ends, reading the output or the
    // exec report would never reach an end.
    if (capture) ::close(err[1]);
    ::close(execReport[1]);
    inFd = in[1];
    outFd = out[0];
    errFd = capture ? err[0] : -1;

    if (pid < 0) {
        ADD_FAILURE() << "cannot fork: " << std::strerror(errno);
        ::close(execReport[0]);
        closeFd(inFd);
        closeFd(outFd);
        closeFd(errFd);
        exited = true;
        status = 127;
        return;
    }

    // The report pipe closes on a successful exec; a failed one writes its errno first.
    int execError = 0;
    ssize_t got;
    do {
        // This blocks until the exec has succeeded or failed, so the engine's program is already
        // in place when the constructor goes on. Zero bytes mean success. After a failure the
        // child still has to be reaped and yields status 127.
        got = ::read(execReport[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    ::close(execReport[0]);
    if (got > 0) ADD_FAILURE() << "cannot start " << path << ": " << std::strerror(execError);

    setNonBlocking(inFd);
    setNonBlocking(outFd);
    setNonBlocking(errFd);
    exitFd = openExitDescriptor(pid);
}

EngineProcess::~EngineProcess() {
    closeFd(inFd);
    // The child is killed and reaped before the log is printed, so the transcript also holds its
    // exit status. For a child already reaped this does nothing.
    kill();
    closeFd(outFd);
    closeFd(errFd);
    if (failedParts() > failuresAtStart) {
        std::fprintf(stderr, "---- transcript of %s\n%s\n", path.c_str(), transcript().c_str());
        if (!errText.empty()) std::fprintf(stderr, "---- its standard error\n%s\n", errText.c_str());
        std::fprintf(stderr, "----\n");
    }
}

bool EngineProcess::send(const std::string& line, Duration timeout) {
    return sendRaw(line + '\n', timeout);
}

bool EngineProcess::sendRaw(const std::string& bytes, Duration timeout) {
    // The bytes are logged line by line before they are written: "a\nb" gives "> a" and "> b [no
    // line feed]".
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            note("> ", bytes.substr(start), " [no line feed]");
            break;
        }
        note("> ", bytes.substr(start, end - start));
        start = end + 1;
    }
    if (inFd < 0) return false;
    pendingInput += bytes;
    const Deadline deadline = steady_clock::now() + timeout;
    // Pump also takes in output during a long send. Otherwise an engine blocked on a full output
    // pipe would stop reading, and both sides would wait for each other.
    while (!pendingInput.empty()) {
        if (inFd < 0 || !pump(deadline)) {
            // What was not taken stays in pendingInput, and later calls of pump go on writing it.
            if (inFd >= 0) note("!! ", "input not taken before the deadline");
            return false;
        }
    }
    // A failed write empties pendingInput and closes inFd, which ends the loop just as success
    // does; the descriptor tells them apart.
    return inFd >= 0;
}

void EngineProcess::closeInput() {
    note("> ", "[end of input]");
    // Input the engine has not yet taken is dropped, not flushed.
    pendingInput.clear();
    closeFd(inFd);
}

std::optional<std::string> EngineProcess::readLine(Duration timeout) {
    return nextLine(steady_clock::now() + timeout);
}

// Lines passed over are consumed, and without skipped they remain only in the transcript. One
// deadline covers the whole search, not each line.
std::optional<std::string> EngineProcess::readUntil(const LinePredicate& match, Duration timeout,
                                                    Lines* skipped) {
    const Deadline deadline = steady_clock::now() + timeout;
    while (std::optional<std::string> line = nextLine(deadline)) {
        if (match(*line)) return line;
        if (skipped) skipped->push_back(*line);
    }
    return std::nullopt;
}

std::optional<std::string> EngineProcess::readUntilPrefix(const std::string& prefix, Duration timeout,
                                                          Lines* skipped) {
    return readUntil([&](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; },
                     timeout, skipped);
}

std::optional<Lines> EngineProcess::collectUntil(const std::string& marker, Duration timeout) {
    Lines lines;
    if (!readUntil([&](const std::string& line) { return line == marker; }, timeout, &lines))
        return std::nullopt;
    return lines;
}

// The result is everything not read before the marker, including output of earlier commands; on a
// fresh engine that is the banner. The marker itself is consumed and left out.
std::optional<Lines> EngineProcess::sync(Duration timeout) {
    if (!send("isready", timeout)) return std::nullopt;
    return collectUntil("readyok", timeout);
}

// The timeout applies separately to sending the line, sending "isready" and collecting the reply,
// so the call can take up to three times as long.
std::optional<Lines> EngineProcess::replyTo(const std::string& line, Duration timeout) {
    if (!send(line, timeout)) return std::nullopt;
    return sync(timeout);
}

std::optional<Lines> EngineProcess::readToEnd(Duration timeout) {
    const Deadline deadline = steady_clock::now() + timeout;
    Lines lines;
    while (std::optional<std::string> line = nextLine(deadline)) lines.push_back(*line);
    // The loop stops at the end of output or at the deadline, and only the first counts as
    // success. After a timeout the lines already taken are not returned.
    if (!outputEnded()) return std::nullopt;
    return lines;
}

std::optional<int> EngineProcess::waitForExit(Duration timeout) {
    const Deadline deadline = steady_clock::now() + timeout;
    // Pumping while waiting drains the output, so an engine blocked on a full pipe can still
    // finish. The second reap catches an exit that came just as the deadline passed.
    while (!exited && !reap(false)) {
        if (!pump(deadline) && !reap(false)) {
            note("!! ", "still running at the deadline; killed");
            kill();
            return std::nullopt;
        }
    }
    return status;
}

void EngineProcess::kill() {
    // A reaped process id may be given to another process, so no signal is sent after that point.
    if (exited || pid <= 0) return;
    ::kill(pid, SIGKILL);
    reap(true);
}

std::string EngineProcess::transcript() const {
    std::string text;
    for (const std::string& entry : log) text += entry + '\n';
    // Output that was received but never taken as a line follows the log, marked as unread.
    for (size_t start = 0; start < outText.size();) {
        size_t end = outText.find('\n', start);
        if (end == std::string::npos) end = outText.size();
        text += "< " + printable(outText.substr(start, end - start)) + " [not read by the test]\n";
        start = end + 1;
    }
    return text;
}

// Does one round of waiting and transfer. True means the caller should look at its state again,
// not that data arrived; false means the time is up, poll failed or nothing is left to wait for.
bool EngineProcess::pump(Deadline deadline) {
    const auto left = std::chrono::duration_cast<Duration>(deadline - steady_clock::now()).count();
    if (left <= 0) return false;

    pollfd fds[4];
    nfds_t count = 0;
    const auto watch = [&](int fd, short events) {
        if (fd >= 0) fds[count++] = pollfd{fd, events, 0};
    };
    if (!pendingInput.empty()) watch(inFd, POLLOUT);
    watch(outFd, POLLIN);
    watch(errFd, POLLIN);
    if (!exited) watch(exitFd, POLLIN);
    const bool checkExit = !exited && exitFd < 0;
    if (count == 0 && !checkExit) return false;

    // With 5 ms left the wait is 5, with 500 left it is ExitCheckMs, 20. The cap of 1 << 30 keeps
    // the value within the int that poll takes.
    const int wait = checkExit
                         ? std::min<int>(static_cast<int>(std::min<long long>(left, 1 << 30)), ExitCheckMs)
                         : static_cast<int>(std::min<long long>(left, 1 << 30));
    const int ready = ::poll(fds, count, wait);
    if (ready < 0) return errno == EINTR;
    if (checkExit) reap(false);
    // With interval checks only a slice of the time has passed, so the caller tries again and the
    // next call tests the deadline. Otherwise the full remaining time was waited.
    if (ready == 0) return checkExit;

    for (nfds_t i = 0; i < count; ++i) {
        // Poll also reports hang-ups and errors that were not asked for. They lead to the same
        // write or read, whose result then closes the descriptor.
        if (fds[i].revents == 0) continue;
        const int fd = fds[i].fd;
        if (fd == inFd) {
            const ssize_t written = ::write(inFd, pendingInput.data(), pendingInput.size());
            if (written > 0) {
                // A pipe may accept only part of the data; the rest waits for the next round.
                pendingInput.erase(0, static_cast<size_t>(written));
            } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
                note("!! ", std::string("the engine stopped reading its input: ") + std::strerror(errno));
                pendingInput.clear();
                closeFd(inFd);
            }
        } else if (fd == outFd || fd == errFd) {
            char buffer[1 << 16];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            std::string& text = fd == outFd ? outText : errText;
            if (got > 0) {
                text.append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                closeFd(fd == outFd ? outFd : errFd);
            }
        } else if (fd == exitFd) {
            reap(false);
        }
    }
    return true;
}

std::optional<std::string> EngineProcess::takeLine() {
    const size_t end = outText.find('\n');
    // A tail without a line feed is held back while more output may come, and becomes a line once
    // the output has closed. After "a\nb", "a" is available at once and "b" only at the end.
    if (end == std::string::npos && (outFd >= 0 || outText.empty())) return std::nullopt;
    std::string line = outText.substr(0, end);
    outText.erase(0, end == std::string::npos ? end : end + 1);
    note("< ", line, end == std::string::npos ? " [no line feed]" : "");
    return line;
}

std::optional<std::string> EngineProcess::nextLine(Deadline deadline) {
    for (;;) {
        // Buffered lines come first, so they are returned even when the deadline has passed or the
        // engine has gone.
        if (std::optional<std::string> line = takeLine()) return line;
        if (outFd < 0 || !pump(deadline)) return std::nullopt;
    }
}

bool EngineProcess::reap(bool block) {
    if (exited) return true;
    int raw = 0;
    pid_t done;
    do {
        done = ::waitpid(pid, &raw, block ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    // Without blocking, waitpid returns 0 while the child still runs.
    if (done != pid) return false;
    exited = true;
    // Death by a signal becomes 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    note("", "[exit status " + std::to_string(status) + "]");
    closeFd(exitFd);
    return true;
}

void EngineProcess::note(const char* direction, const std::string& text, const char* suffix) {
    log.push_back(direction + printable(text) + suffix);
}

// Resetting the caller's variable makes a second close harmless and keeps a number the system may
// reuse from being closed or polled by mistake.
void EngineProcess::closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

BusyLoop::BusyLoop(int processor) {
    pid = ::fork();
    if (pid == 0) {
        pinTo(processor);
        // The volatile counter gives the endless loop an effect the compiler must keep. The child
        // never leaves it and ends only when the destructor kills it.
        for (volatile uint64_t spin = 0;; spin = spin + 1) {}
    }
    if (pid < 0) ADD_FAILURE() << "cannot fork: " << std::strerror(errno);
}

BusyLoop::~BusyLoop() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int raw;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {}
}

// Processor 0 may be outside the set this process is allowed to use, so the affinity mask is
// asked; 0 is only the fallback.
int firstAllowedProcessor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    for (int processor = 0; processor < CPU_SETSIZE; ++processor)
        if (CPU_ISSET(processor, &set)) return processor;
    return 0;
}

} // namespace e2e
