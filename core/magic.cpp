/*
 * Builds the lookup tables that give a bishop's or rook's attacks for any occupancy by one
 * multiplication and shift. Walking the rays square by square supplies both the masks of squares
 * that matter and the attack sets stored in the tables. The masks are ready from the start, but
 * the attack tables hold zeros until initMagicAttacks has run, so it must come before any lookup.
 * Masks, multipliers and shifts belong together: a change to one calls for a matching change to
 * the others.
 */
#include "core/magic.h"

#include "core/tables.h"

namespace {

// Each pair is a file step and a rank step.
constexpr int BishopDirections[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
constexpr int RookDirections[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};

// File and rank are tested apart because a bare square number would wrap: one step right of h1, 7,
// is a2, 8.
constexpr bool onBoard(int file, int rank) {
    return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

// Walks the four rays from the square; a ray stops after the first square in `stop`, and the last
// square before the edge is left out when `withoutEdge` is set.
constexpr Bitboard walkRays(int square, Bitboard stop, const int (&directions)[4][2], bool withoutEdge) {
    Bitboard result = 0;
    for (const auto& d : directions) {
        int file = (square & 7) + d[0], rank = (square >> 3) + d[1];
        while (onBoard(file, rank)) {
            // Looks one step ahead, so the edge is judged along each ray. A rook on a1 keeps a2 to
            // a7 and b1 to g1, although all of them lie on the board's rim.
            if (withoutEdge && !onBoard(file + d[0], rank + d[1])) break;
            const Bitboard b = Bitboard(1) << (file + 8 * rank);
            result |= b;
            // The blocker is added before the ray stops, so the result holds the first piece met,
            // whatever its colour; callers must sort out their own pieces.
            if (stop & b) break;
            file += d[0];
            rank += d[1];
        }
    }
    return result;
}

// Edge squares are left out because a piece there cannot shorten a ray that ends there anyway.
// That halves the table for each square dropped.
constexpr std::array<Bitboard, 64> relevantMasks(const int (&directions)[4][2]) {
    std::array<Bitboard, 64> masks{};
    for (int s = 0; s < 64; ++s) masks[s] = walkRays(s, 0, directions, true);
    return masks;
}

// Every occupancy of the mask in turn: bit k of j selects the k-th square of the mask, lowest first.
template <typename Store> void forEachOccupancy(Bitboard mask, Store store) {
    // Twelve is the largest mask, that of a rook in a corner: six squares along the file and six
    // along the rank.
    int squares[12];
    int n = 0;
    // b & (0 - b) isolates the lowest set bit, the multiplication turns it into a six-bit table
    // index, and b &= b - 1 clears it for the next pass.
    for (Bitboard b = mask; b; b &= b - 1) squares[n++] = BitScanTable[((b & (0 - b)) * BitScanMagic) >> 58];
    // Runs from the empty set to the full mask. With j = 5, binary 101, the squares at index 0 and
    // 2 are occupied.
    for (int j = 0; j < (1 << n); ++j) {
        Bitboard occupancy = 0;
        for (int k = 0; k < n; ++k)
            if (j & (1 << k)) occupancy |= Bitboard(1) << squares[k];
        store(occupancy);
    }
}

} // namespace

const std::array<Bitboard, 64> BishopMask = relevantMasks(BishopDirections);
const std::array<Bitboard, 64> RookMask = relevantMasks(RookDirections);

// Multipliers for the fixed shifts. The rows for a1, b1, h1, d4, e4, a8 and h8 are the classic
// multipliers; the other squares have those that tools/find_magics.cpp finds from its fixed seed.
const std::array<Bitboard, 64> BishopMagic = {
    0x0002020202020200ULL, 0x0002020202020000ULL, 0x0022001101000000ULL, 0x6020086020804A00ULL,
    0x0008902000011042ULL, 0x0000102520600010ULL, 0x0200044100820000ULL, 0x0000104104104000ULL,
    0x0000400088000A80ULL, 0x1220041404A07490ULL, 0x0E40030082008400ULL, 0x0006025005400110ULL,
    0x4460BA48040A0002ULL, 0x0000010800401820ULL, 0x101A102130482000ULL, 0x0088804880402180ULL,
    0x1002000448440221ULL, 0x2008240202460008ULL, 0x9422000484040458ULL, 0x8A08200412008000ULL,
    0x08E0204010400014ULL, 0x8000800040104000ULL, 0x0080101204100400ULL, 0x4009280020140A00ULL,
    0x0408411020148310ULL, 0x0001086048208601ULL, 0x0112004008004108ULL, 0x0000404004010200ULL,
    0x0000840000802000ULL, 0x8181104000202050ULL, 0x000201C002402060ULL, 0xC010812000800802ULL,
    0x024C018801288520ULL, 0x0043042C40440084ULL, 0x0190100800E40040ULL, 0x0000202020080080ULL,
    0x8204090200100808ULL, 0x0D41026620100800ULL, 0x2000820040000820ULL, 0x04240C0011010544ULL,
    0x3C00402220C80342ULL, 0x1100401802249100ULL, 0x00D2001660C00990ULL, 0x400118E208000020ULL,
    0x0000008200440A00ULL, 0x0001006022000118ULL, 0x0420010032042412ULL, 0x0000608055C10810ULL,
    0x0000201102080822ULL, 0x0400802401002201ULL, 0x0D042002002F0242ULL, 0x0080001201010000ULL,
    0x000821D020020201ULL, 0x1000100190000810ULL, 0x8048088204000910ULL, 0x02A0404308088000ULL,
    0x0000104104104000ULL, 0x8021000200130208ULL, 0x2000404044000800ULL, 0x0902A02420021224ULL,
    0x9000848040104100ULL, 0xC000102081804282ULL, 0x0081080A8A083816ULL, 0x0002020202020200ULL,
};
// Entry s serves square s, as in BishopMagic, and works only with that square's RookMask and with
// RookShift.
const std::array<Bitboard, 64> RookMagic = {
    0x0080001020400080ULL, 0x0040001000200040ULL, 0x0820088024002000ULL, 0x5680101448020080ULL,
    0x0100080044030010ULL, 0x8010008100420C00ULL, 0x2880014082000903ULL, 0x0080002040800100ULL,
    0x0428400444200010ULL, 0x01022A0844880104ULL, 0x000040088310A040ULL, 0x2901A10010081000ULL,
    0x1001080800802200ULL, 0x0201050004000201ULL, 0x28013000A0004904ULL, 0x0000600640002902ULL,
    0x1040008010408000ULL, 0x0140002040100400ULL, 0x0888012000260400ULL, 0x0089400800020008ULL,
    0xC1009200020801E1ULL, 0x9048C34004860408ULL, 0x2080610000840A20ULL, 0x400C100621000880ULL,
    0x0140003880800200ULL, 0x0404188008003844ULL, 0x08082100C0C0400CULL, 0x0000080080100080ULL,
    0x0000040080080080ULL, 0x0000080110042002ULL, 0x0440010840209080ULL, 0x400400A800841022ULL,
    0x0002004008280281ULL, 0x000210C000880200ULL, 0x0000804481100020ULL, 0x120C000404100630ULL,
    0x4400042102080800ULL, 0x201080098C800400ULL, 0x4544012402000188ULL, 0x0400018C10010820ULL,
    0x1000800044060802ULL, 0x0401024102048080ULL, 0x3102048012182000ULL, 0x0184024002020840ULL,
    0x5010100A04020003ULL, 0x0924400920008210ULL, 0x81A0022000C10004ULL, 0x0800429110A04100ULL,
    0x0400281140800080ULL, 0x0200A03000084080ULL, 0x01204870C0200100ULL, 0x00002A0040E0C200ULL,
    0x4004000480084180ULL, 0x0100020294004100ULL, 0x200501020A880240ULL, 0x200000A003893002ULL,
    0x00FFFCDDFCED714AULL, 0x80C0004450200901ULL, 0x0014090440902001ULL, 0x0400104024040202ULL,
    0x04014804A1102022ULL, 0x2204001248008409ULL, 0x0032208A22024104ULL, 0x0001FFFAABFAD1A2ULL,
};

// The second size is two to the power of the largest mask: 9 squares for a bishop on d4, hence
// 512, and 12 for a rook in a corner, hence 4096. Smaller masks leave part of their row unused.
Bitboard BishopAttacks[64][512];
Bitboard RookAttacks[64][4096];

// Needs no tables, so it can fill them. A rook on a1 with a piece on a3 gets a2 and a3 up the
// file, and nothing beyond.
Bitboard slidingAttacks(int square, Bitboard occupancy, bool bishop) {
    return walkRays(square, occupancy, bishop ? BishopDirections : RookDirections, false);
}

// Stores an entry for every subset of each mask, and only for those, so a lookup must reduce the
// occupancy to the mask before multiplying. Running it again writes the same values.
void initMagicAttacks() {
    for (int s = 0; s < 64; ++s)
        forEachOccupancy(BishopMask[s], [s](Bitboard occ) {
            // The product wraps at 64 bits and its top bits become the index. Two occupancies may
            // share an entry only if their attacks are equal, because the later one overwrites the
            // earlier without a test.
            BishopAttacks[s][(occ * BishopMagic[s]) >> BishopShift] = slidingAttacks(s, occ, true);
        });
    for (int s = 0; s < 64; ++s)
        forEachOccupancy(RookMask[s], [s](Bitboard occ) {
            RookAttacks[s][(occ * RookMagic[s]) >> RookShift] = slidingAttacks(s, occ, false);
        });
}
