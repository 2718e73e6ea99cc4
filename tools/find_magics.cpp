// Finds magic multipliers for the fixed shifts 55 (bishops) and 52 (rooks) and prints both tables.
// The published rows are kept as they are; every other square gets the first sparse random
// candidate, from a fixed seed, that maps no two occupancies with different attack sets to one index.
// Usage: find-magics > magics.txt, then paste the two tables into core/magic.cpp.
#include <cstdio>
#include <vector>

#include "core/magic.h"

namespace {

struct Given {
    int square;
    Bitboard bishop;
    Bitboard rook;
};

constexpr Given GivenRows[] = {
    {0, 0x0002020202020200ULL, 0x0080001020400080ULL},  {1, 0x0002020202020000ULL, 0x0040001000200040ULL},
    {7, 0x0000104104104000ULL, 0x0080002040800100ULL},  {27, 0x0000404004010200ULL, 0x0000080080100080ULL},
    {28, 0x0000840000802000ULL, 0x0000040080080080ULL}, {56, 0x0000104104104000ULL, 0x00FFFCDDFCED714AULL},
    {63, 0x0002020202020200ULL, 0x0001FFFAABFAD1A2ULL},
};

uint64_t rngState = 0x9E3779B97F4A7C15ULL;

uint64_t nextRandom() { // xorshift64*
    rngState ^= rngState >> 12;
    rngState ^= rngState << 25;
    rngState ^= rngState >> 27;
    return rngState * 0x2545F4914F6CDD1DULL;
}

bool isValid(int square, bool bishop, Bitboard magic) {
    const Bitboard mask = bishop ? BishopMask[square] : RookMask[square];
    const int shift = bishop ? BishopShift : RookShift;
    std::vector<Bitboard> seen(size_t(1) << (64 - shift), ~Bitboard(0));
    // Every subset of the mask, by the carry-rippler walk.
    Bitboard occ = 0;
    do {
        const Bitboard attacks = slidingAttacks(square, occ, bishop);
        Bitboard& slot = seen[(occ * magic) >> shift];
        if (slot != ~Bitboard(0) && slot != attacks) return false;
        slot = attacks;
        occ = (occ - mask) & mask;
    } while (occ);
    return true;
}

Bitboard findMagic(int square, bool bishop) {
    for (const Given& g : GivenRows)
        if (g.square == square) return bishop ? g.bishop : g.rook;
    for (;;) {
        const Bitboard candidate = nextRandom() & nextRandom() & nextRandom();
        if (isValid(square, bishop, candidate)) return candidate;
    }
}

void printTable(const char* name, bool bishop) {
    std::printf("const std::array<Bitboard, 64> %s = {\n", name);
    for (int s = 0; s < 64; ++s) {
        const Bitboard magic = findMagic(s, bishop);
        if (!isValid(s, bishop, magic)) std::fprintf(stderr, "square %d: invalid magic\n", s);
        std::printf("%s0x%016llXULL,%s", s % 4 == 0 ? "    " : " ", static_cast<unsigned long long>(magic),
                    s % 4 == 3 ? "\n" : "");
    }
    std::printf("};\n");
}

} // namespace

int main() {
    printTable("BishopMagic", true);
    printTable("RookMagic", false);
    return 0;
}
