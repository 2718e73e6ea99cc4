// Reading the perft files shared by the tests: lines of "FEN ;D1 n ;D2 n ...".
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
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

inline void PrintTo(const PerftPosition& p, std::ostream* os) {
    *os << p.fen;
}

inline std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Lines of "FEN ;D1 n ;D2 n ...".
inline std::vector<PerftPosition> readEpd(const char* path) {
    std::vector<PerftPosition> positions;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        size_t semicolon = line.find(';');
        PerftPosition p;
        p.fen = trim(line.substr(0, semicolon));
        if (p.fen.empty()) continue;
        while (semicolon != std::string::npos) {
            const size_t next = line.find(';', semicolon + 1);
            const std::string field = trim(line.substr(semicolon + 1, next - semicolon - 1));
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
