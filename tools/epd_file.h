// Reading the perft EPD format: one position a line, "FEN ;D1 n ;D2 n ...", a FEN followed by the leaf
// count of the tree of legal moves at each depth. Read by perft-epd and by the tests; it needs nothing
// but the standard library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

struct PerftCount {
    int depth;
    uint64_t leaves;
};

struct PerftPosition {
    std::string name;
    std::string fen;
    std::vector<PerftCount> counts;
};

// The text without the white space around it.
inline std::string trimEpdField(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The positions of the lines in their order, named Line1, Line2, ... after their place among them. A
// line without a FEN (a blank one, say) is skipped; so is a field that is no "Dn count".
inline std::vector<PerftPosition> readEpd(std::istream& in) {
    std::vector<PerftPosition> positions;
    std::string line;
    while (std::getline(in, line)) {
        size_t semicolon = line.find(';');
        PerftPosition p;
        p.fen = trimEpdField(line.substr(0, semicolon));
        if (p.fen.empty()) continue;
        while (semicolon != std::string::npos) {
            const size_t next = line.find(';', semicolon + 1);
            const std::string field = trimEpdField(line.substr(semicolon + 1, next - semicolon - 1));
            int depth = 0;
            unsigned long long leaves = 0;
            if (std::sscanf(field.c_str(), "D%d %llu", &depth, &leaves) == 2)
                p.counts.push_back({depth, leaves});
            semicolon = next;
        }
        p.name = "Line" + std::to_string(positions.size() + 1);
        positions.push_back(p);
    }
    return positions;
}

// The positions of a file; none when it cannot be read.
inline std::vector<PerftPosition> readEpd(const char* path) {
    std::ifstream file(path);
    return readEpd(file);
}
