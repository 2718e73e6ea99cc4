// The perft EPD files shared by the tests, read by the tools' reader; GoogleTest prints a position as
// its FEN.
#pragma once

#include <ostream>

#include "tools/epd_file.h"

inline void PrintTo(const PerftPosition& p, std::ostream* os) {
    *os << p.fen;
}
