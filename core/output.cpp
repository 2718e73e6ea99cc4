/*
 * Joins line and newline in one buffer before taking the lock, then writes until the buffer is
 * empty or an error other than EINTR ends it.
 */
#include "core/output.h"

#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace {
std::mutex outputMutex;
}

void writeLine(const std::string& line) {
    std::string text;
    text.reserve(line.size() + 1);
    text += line;
    text += '\n';
    const std::lock_guard<std::mutex> lock(outputMutex);
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return; // the reader has gone; there is nobody left to tell
        }
        // write may accept only part of the buffer; the rest follows with the lock still held.
        data += written;
        left -= static_cast<size_t>(written);
    }
}
