#include "search/tt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace {

// The buckets are aligned to huge pages and the system is asked to back them with such pages: a
// probe lands anywhere in a table of many megabytes, and with small pages nearly every probe would
// also miss the address translation cache.
constexpr size_t HugePage = size_t(2) << 20;

HashBucket* allocateBuckets(uint64_t count) {
    if (count > SIZE_MAX / sizeof(HashBucket)) throw std::bad_array_new_length();
    const size_t bytes = size_t(count) * sizeof(HashBucket);
    void* memory = nullptr;
    if (posix_memalign(&memory, HugePage, bytes) != 0) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<HashBucket*>(memory);
}

} // namespace

TranspositionTable::TranspositionTable(const std::string& tableName, uint64_t megabytes)
    : sizeMb(megabytes), name(tableName) {
    allocate();
}

TranspositionTable::~TranspositionTable() {
    std::free(buckets);
}

uint64_t TranspositionTable::tableMegabytes(uint64_t megabytes) {
    // The smallest power of two above the size, at least 2, halved. Sizes at or beyond 2^62 MB
    // (which no machine has) are treated as 2^62, so the doubling always ends.
    uint64_t c = 2;
    while (c <= megabytes && c < (uint64_t(1) << 63)) c *= 2;
    return c / 2;
}

bool TranspositionTable::tryAllocate(std::string& error) {
    std::free(buckets);
    buckets = nullptr;
    bucketCount = bucketMask = 0;
    const uint64_t count = tableMegabytes(sizeMb) * (1048576 / sizeof(HashBucket));
    try {
        buckets = allocateBuckets(count);
    } catch (const std::bad_alloc& e) {
        error = e.what();
        return false;
    }
    bucketCount = count;
    bucketMask = count - 1;
    clear();
    return true;
}

void TranspositionTable::allocate() {
    std::string error;
    if (tryAllocate(error)) return;
    std::fprintf(stderr, "Failed to allocate memory for transposition table: %s\n", error.c_str());
    std::exit(1);
}

void TranspositionTable::clear() {
    for (uint64_t i = 0; i < bucketCount; ++i)
        for (HashEntry& entry : buckets[i].entries) entry = EmptyHashEntry;
    generation = 0;
}

int TranspositionTable::hashFull() const {
    // The expected share of buckets hit by storeCount stores at random places.
    if (bucketCount == 0) return 0;
    const double stores = double(storeCount);
    const double buckets1 = double(bucketCount);
    return int((1.0 - std::exp(stores * std::log(1.0 - 1.0 / buckets1))) * 1000.0);
}
