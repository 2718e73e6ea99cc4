/*
 * Keeps a block of 624 state words, hands out one per random32 call after tempering, and renews
 * the block when it is used up. mtIndex doubles as the seeding flag: 625 means never seeded, 624
 * means seeded with the first block still to be made. All callers share this state, so an extra
 * draw shifts every later one.
 */
#include "core/random.h"

#include <algorithm>

uint32_t mtState[MtSize];
int mtIndex = MtSize + 1;

namespace {

constexpr int MtShift = 397;
constexpr uint32_t MatrixA = 0x9908B0DFu;
constexpr uint32_t UpperMask = 0x80000000u;
constexpr uint32_t LowerMask = 0x7FFFFFFFu;

void regenerate() {
    if (mtIndex == MtSize + 1) seedRandom(5489u);
    // Works in place and must run upward: from i = 227 on, (i + 397) % 624 wraps to words already
    // renewed in this pass.
    for (int i = 0; i < MtSize; ++i) {
        const uint32_t y = (mtState[i] & UpperMask) | (mtState[(i + 1) % MtSize] & LowerMask);
        mtState[i] = mtState[(i + MtShift) % MtSize] ^ (y >> 1) ^ ((y & 1u) ? MatrixA : 0u);
    }
    mtIndex = 0;
}

} // namespace

void initRandom() {
    const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
    seedRandomByArray(key, 4);
}

void seedRandom(uint32_t seed) {
    mtState[0] = seed;
    for (int i = 1; i < MtSize; ++i)
        mtState[i] = 1812433253u * (mtState[i - 1] ^ (mtState[i - 1] >> 30)) + static_cast<uint32_t>(i);
    mtIndex = MtSize;
}

void seedRandomByArray(const uint32_t* key, int length) {
    seedRandom(19650218u);
    int i = 1, j = 0;
    // Runs long enough to use every key word and touch the whole state; length must be at least 1.
    for (int k = std::max(MtSize, length); k > 0; --k) {
        mtState[i] = (mtState[i] ^ ((mtState[i - 1] ^ (mtState[i - 1] >> 30)) * 1664525u)) + key[j] +
                     static_cast<uint32_t>(j);
        if (++i >= MtSize) {
            mtState[0] = mtState[MtSize - 1];
            i = 1;
        }
        if (++j >= length) j = 0;
    }
    for (int k = MtSize - 1; k > 0; --k) {
        mtState[i] = (mtState[i] ^ ((mtState[i - 1] ^ (mtState[i - 1] >> 30)) * 1566083941u)) -
                     static_cast<uint32_t>(i);
        if (++i >= MtSize) {
            mtState[0] = mtState[MtSize - 1];
            i = 1;
        }
    }
    mtState[0] = 0x80000000u;
}

uint32_t random32() {
    if (mtIndex >= MtSize) regenerate();
    uint32_t y = mtState[mtIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

uint64_t random64() {
    // Separate statements fix which draw becomes the high half.
    const uint64_t a = random32();
    const uint64_t b = random32();
    return (a << 32) | b;
}
