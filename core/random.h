// The 32-bit Mersenne Twister MT19937 with its reference seeding by array. It is seeded once at
// start-up with a fixed key, so the Zobrist keys drawn from it are the same on every run and target.
#pragma once

#include <cstdint>

constexpr int MtSize = 624;

extern uint32_t mtState[MtSize];
extern int mtIndex; // next word to temper; 625 until the generator is seeded

// Seeds with the engine's fixed key {0x123, 0x234, 0x345, 0x456}.
void initRandom();
void seedRandom(uint32_t seed);
void seedRandomByArray(const uint32_t* key, int length);

// The next 32-bit output; seeds with 5489 first if the generator was never seeded.
uint32_t random32();
// Two consecutive outputs a, b as (a << 32) | b.
uint64_t random64();
