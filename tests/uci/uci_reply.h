// The engine's whole reply to "uci": its identity, its four options and "uciok". The default of
// "Threads" is the number of processors online, at most 8.
#pragma once

#include <string>
#include <unistd.h>

#include "tests/uci/engine_process.h"

namespace e2e {

inline std::string defaultThreads() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return std::to_string(online < 1 ? 1 : online > 8 ? 8 : online);
}

inline Lines uciReply() {
    return {"id name Tolvaner 0.8 KW",
            "id author the Tolvaner developers",
            "option name Hash type spin default 128 min 1 max 4096",
            "option name Threads type spin default " + defaultThreads() + " min 1 max 8",
            "option name Ponder type check default true",
            "option name Clear Hash type button ",
            "uciok"};
}

} // namespace e2e
