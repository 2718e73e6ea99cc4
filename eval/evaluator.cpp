#include "eval/evaluator.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr PackedScore S(int mg, int eg) {
    return packScore(mg, eg);
}

// Mobility by the number of mobility squares. A queen's n squares score (n - 10, n - 10).
constexpr PackedScore KnightMobility[9] = {S(-32, -16), S(-16, -8), 0,         S(8, 4),  S(16, 8),
                                           S(24, 12),   S(32, 16),  S(40, 20), S(48, 24)};
constexpr PackedScore BishopMobility[16] = {
    S(-42, -28), S(-24, -16), S(-12, -8), 0,         S(6, 4),   S(12, 8),  S(18, 12), S(24, 16),
    S(30, 20),   S(36, 24),   S(42, 28),  S(48, 32), S(54, 36), S(60, 40), S(60, 40), S(60, 40)};
constexpr PackedScore RookMobility[16] = {
    S(-40, -24), S(-30, -18), S(-15, -9), S(-5, -3), S(5, 3),   S(10, 6),  S(15, 9),  S(20, 12),
    S(25, 15),   S(30, 18),   S(35, 21),  S(40, 24), S(45, 27), S(50, 30), S(55, 33), S(60, 36)};

// Tropism by the king distance from the piece to the enemy king.
constexpr PackedScore KnightTropism[8] = {S(12, 24), S(12, 24), S(12, 24), S(8, 16),
                                          S(6, 12),  S(4, 8),   S(2, 4),   0};
constexpr PackedScore BishopTropism[8] = {S(14, 28), S(12, 24), S(10, 20), S(8, 16),
                                          S(6, 12),  S(4, 8),   S(2, 4),   0};
constexpr PackedScore RookTropism[8] = {S(28, 42), S(24, 36), S(20, 30), S(16, 24),
                                        S(12, 18), S(8, 12),  S(4, 6),   0};
constexpr PackedScore QueenTropism[8] = {S(35, 49), S(30, 42), S(25, 35), S(20, 28),
                                         S(15, 21), S(10, 14), S(5, 7),   0};

// Attacks on the king zone, by the number of zone squares that a kind of piece attacks.
constexpr std::array<PackedScore, 10> perZoneSquare(int mg, int eg) {
    std::array<PackedScore, 10> t{};
    for (int n = 0; n < 10; ++n) t[n] = S(mg * n, eg * n);
    return t;
}
constexpr auto KingZoneBishopAttack = perZoneSquare(4, 7);
constexpr auto KingZoneRookAttack = perZoneSquare(5, 8);
constexpr auto KingZoneQueenAttack = perZoneSquare(6, 10);
constexpr PackedScore KnightKingZonePenalty = S(4, 7);

// By attacker (knight, bishop, rook, queen) and victim type (pawn .. king, then no type).
constexpr PackedScore ThreatBonus[4][7] = {
    {0, S(5, 10), S(5, 10), S(5, 10), S(10, 15), S(15, 20), 0},
    {0, S(5, 10), S(5, 10), S(5, 10), S(10, 15), S(15, 20), 0},
    {0, S(3, 5), S(3, 5), 0, S(5, 10), S(10, 15), 0},
    {0, S(2, 4), S(2, 4), S(2, 4), 0, S(10, 15), 0},
};

// Passed-pawn bonuses by colour and rank: the white row as given, the black row its reverse.
using RankTable = std::array<std::array<PackedScore, 8>, 2>;
constexpr RankTable byColour(const std::array<PackedScore, 8>& white) {
    RankTable t{};
    for (int r = 0; r < 8; ++r) {
        t[Color::White][r] = white[r];
        t[Color::Black][r] = white[7 - r];
    }
    return t;
}
constexpr RankTable PassedPawnBonus =
    byColour({0, S(20, 25), S(25, 35), S(30, 40), S(35, 50), S(40, 60), S(50, 70), 0});
constexpr RankTable SupportedFreePassedPawnBonus =
    byColour({0, S(5, 10), S(15, 25), S(25, 35), S(35, 40), S(40, 50), S(40, 70), 0});

constexpr PackedScore DoubledPawnPenalty = S(10, 12);
constexpr PackedScore IsolatedPawnPenalty = S(14, 16);
constexpr PackedScore SupportedPawnBonus = S(4, 6);
constexpr PackedScore BackwardPawnPenalty = S(10, 12);
constexpr PackedScore UnstoppablePawnBonus = S(700, 700);

// The distance row of a missing king: as far as the board allows, which earns no tropism.
constexpr auto NoKingDistance = [] {
    std::array<int, 64> t{};
    for (int& d : t) d = 7;
    return t;
}();

// An own pawn stands beside the pawn or diagonally behind it.
inline bool isSupported(int c, int square, Bitboard others) {
    return others & KingAttacks[square] & NeighborFilesBehind[c][square];
}

inline bool onlyKingsAndPawns(const EvalInfo& info) {
    const Board& b = *info.board;
    return info.occupied == (info.pawns[Color::White] | info.pawns[Color::Black] | b.pieceBB[WhiteKing] |
                             b.pieceBB[BlackKing]);
}

// The bonus of a passed pawn of colour c: more when it is not both supported and free to advance,
// and a large one in a pawn ending when the enemy king cannot catch it. The defending king gains a
// step when its side is to move. A pawn on its first rank counts five steps, for its double step.
inline PackedScore passedBonus(int c, int square, bool supported, const EvalInfo& info, bool pawnEnding) {
    const Board& b = *info.board;
    const int rank = RankOf[square];
    PackedScore bonus = supported && !(FrontSpan[c][square] & info.occupied)
                            ? SupportedFreePassedPawnBonus[c][rank]
                            : PassedPawnBonus[c][rank];
    const int enemyKing = b.kingSquare[c ^ 1];
    if (pawnEnding && enemyKing != NoSquare) {
        const int promotion = c == Color::White ? 56 + FileOf[square] : FileOf[square];
        const int kingSteps = Distance[enemyKing][promotion] - (b.sideToMove == (c ^ 1));
        if (std::min(Distance[square][promotion], 5) < kingSteps) bonus += UnstoppablePawnBonus;
    }
    return bonus;
}

template <int Type> Bitboard pieceAttacks(int square, Bitboard occupied) {
    if constexpr (Type == PieceType::Knight) return KnightAttacks[square];
    if constexpr (Type == PieceType::Bishop) return bishopAttacks(square, occupied);
    if constexpr (Type == PieceType::Rook) return rookAttacks(square, occupied);
    return queenAttacks(square, occupied);
}

template <int Type> PackedScore mobility(int squares) {
    if constexpr (Type == PieceType::Knight) return KnightMobility[squares];
    if constexpr (Type == PieceType::Bishop) return BishopMobility[squares];
    if constexpr (Type == PieceType::Rook) return RookMobility[squares];
    return S(squares - 10, squares - 10);
}

template <int Type> PackedScore tropism(int distance) {
    if constexpr (Type == PieceType::Knight) return KnightTropism[distance];
    if constexpr (Type == PieceType::Bishop) return BishopTropism[distance];
    if constexpr (Type == PieceType::Rook) return RookTropism[distance];
    return QueenTropism[distance];
}

// Mobility and tropism of colour c's pieces of one type; returns the union of their attack sets.
template <int c, int Type>
Bitboard evaluatePieceType(EvalInfo& info, Bitboard area, const int* kingDistance, PackedScore& score,
                           PackedScore& towardsKing) {
    Bitboard attacked = 0;
    for (Bitboard pieces = info.board->pieceBB[PieceOf[c][Type]]; pieces;) {
        const int s = popLsb(pieces);
        const Bitboard att = pieceAttacks<Type>(s, info.occupied);
        score += mobility<Type>(popCount(att & area));
        towardsKing += tropism<Type>(kingDistance[s]);
        attacked |= att;
    }
    info.attacks[PieceOf[c][Type]] = attacked;
    return attacked;
}

// Mobility and tropism of one colour's pieces, with the colour fixed at compile time.
template <int c> void evaluatePiecesOf(EvalInfo& info) {
    const Board& b = *info.board;
    constexpr int o = c ^ 1;
    // Mobility counts the squares that hold no own piece and that no enemy pawn attacks.
    const Bitboard area = ~(b.colorBB[c] | info.attacks[PieceOf[o][PieceType::Pawn]]);
    const int enemyKing = b.kingSquare[o];
    const int* kingDistance = enemyKing != NoSquare ? Distance[enemyKing] : NoKingDistance.data();
    PackedScore score = 0, towardsKing = 0;
    Bitboard attacked = info.attacks[PieceOf[c][PieceType::Pawn]];
    attacked |= evaluatePieceType<c, PieceType::Knight>(info, area, kingDistance, score, towardsKing);
    attacked |= evaluatePieceType<c, PieceType::Bishop>(info, area, kingDistance, score, towardsKing);
    attacked |= evaluatePieceType<c, PieceType::Rook>(info, area, kingDistance, score, towardsKing);
    attacked |= evaluatePieceType<c, PieceType::Queen>(info, area, kingDistance, score, towardsKing);
    info.attackedBy[c] = attacked;
    info.score[c] += score;
    info.kingScore[c] = towardsKing;
}

// Threats of one colour, with the colour fixed at compile time.
template <int c> void evaluateThreatsOf(EvalInfo& info) {
    const Board& b = *info.board;
    constexpr int o = c ^ 1;
    // Targets: enemy pieces that no enemy pawn defends and that we attack with anything but the king.
    const Bitboard targets = b.colorBB[o] & ~info.attacks[PieceOf[o][PieceType::Pawn]] & info.attackedBy[c];
    if (!targets) return;

    // Each pair of attacker and victim type scores once; pawn victims earn nothing, so they are skipped.
    PackedScore score = 0;
    for (int attacker = PieceType::Knight; attacker <= PieceType::Queen; ++attacker) {
        const Bitboard hit = info.attacks[PieceOf[c][attacker]] & targets;
        if (!hit) continue;
        for (int victim = PieceType::Knight; victim <= PieceType::King; ++victim)
            if (hit & b.pieceBB[PieceOf[o][victim]]) score += ThreatBonus[attacker - 1][victim];
    }
    info.score[c] += score;
}

// Attacks on one colour's king zone, with the colour fixed at compile time.
template <int c> void evaluateKingSafetyOf(EvalInfo& info) {
    const Board& b = *info.board;
    constexpr int o = c ^ 1;
    const int king = b.kingSquare[c];
    const Bitboard zone = king != NoSquare ? KingAttacks[king] : 0;
    PackedScore penalty = 0;
    // Knights cost once for any attack on the zone; the sliders by the number of zone squares.
    if (info.attacks[PieceOf[o][PieceType::Knight]] & zone) penalty += KnightKingZonePenalty;
    penalty += KingZoneBishopAttack[popCount(info.attacks[PieceOf[o][PieceType::Bishop]] & zone)];
    penalty += KingZoneRookAttack[popCount(info.attacks[PieceOf[o][PieceType::Rook]] & zone)];
    penalty += KingZoneQueenAttack[popCount(info.attacks[PieceOf[o][PieceType::Queen]] & zone)];
    info.kingScore[c] -= penalty;
}

} // namespace

void EvalInfo::blendScore() {
    // The packed difference wraps like the 32-bit integers it is made of.
    const uint32_t v = uint32_t(score[side]) + uint32_t(kingScore[side]) - uint32_t(score[other]) -
                       uint32_t(kingScore[other]);
    const int mg = middlegameOf(PackedScore(v)), eg = endgameOf(PackedScore(v));
    const int phase = board->phase;
    // Each half is divided on its own, truncating toward zero.
    const int r =
        (eg * phase) / 32 + (mg * (32 - phase)) / 32 + board->material[side] - board->material[other];
    result = std::clamp(r, -MaxEvalScore, MaxEvalScore);
}

int Evaluator::evaluate(const Board& board, int alpha, int beta) {
    EvalInfo info;
    const int estimate = startEvaluation(board, info);
    if (isLazyExit(board, estimate, alpha, beta)) return estimate;
    return evaluateTerms(info);
}

int Evaluator::startEvaluation(const Board& board, EvalInfo& info) const {
    info.board = &board;
    info.side = board.sideToMove;
    info.other = info.side ^ 1;
    info.kingScore[Color::White] = info.kingScore[Color::Black] = 0;
    info.result = 0;
    info.score[Color::White] = board.pstScore[Color::White];
    info.score[Color::Black] = board.pstScore[Color::Black];
    info.occupied = board.occupiedSquares();
    info.pawns[Color::White] = board.pieceBB[WhitePawn];
    info.pawns[Color::Black] = board.pieceBB[BlackPawn];

    // Bishop pair: bishops on both square colours, however many.
    for (const int c : {info.side, info.other}) {
        const Bitboard bishops = board.pieceBB[PieceOf[c][PieceType::Bishop]];
        if ((bishops & LightSquares) && (bishops & DarkSquares)) info.score[c] += BishopPairBonus;
    }
    // Castled flags: a colour that has not castled pays, whether or not it still may.
    for (const int c : {Color::White, Color::Black})
        info.score[c] += board.castled[c] ? CastledBonus : -CastledBonus;

    info.blendScore();
    return info.result;
}

int Evaluator::evaluateTerms(EvalInfo& info) {
    const Board& board = *info.board;
    const Bitboard white = info.pawns[Color::White], black = info.pawns[Color::Black];
    info.attacks[WhitePawn] = ((white & NotFileAMask) << 7) | ((white & NotFileHMask) << 9);
    info.attacks[BlackPawn] = ((black & NotFileAMask) >> 9) | ((black & NotFileHMask) >> 7);

    evaluatePieces(info.side, info);
    evaluatePieces(info.other, info);

    const PawnHashEntry& entry = pawnEntry(board.pawnKey);
    if (entry.key == board.pawnKey) {
        evaluatePawnsCached(info.side, entry, info);
        evaluatePawnsCached(info.other, entry, info);
    } else {
        evaluatePawns(info.side, info);
        evaluatePawns(info.other, info);
    }

    evaluateThreats(info.side, info);
    evaluateThreats(info.other, info);
    evaluateKingSafety(info.side, info);
    evaluateKingSafety(info.other, info);

    info.blendScore();
    return info.result;
}

void Evaluator::clearPawnHash() {
    std::fill(std::begin(pawnHash), std::end(pawnHash), PawnHashEntry{});
}

void Evaluator::evaluatePieces(int c, EvalInfo& info) const {
    (c == Color::White ? evaluatePiecesOf<Color::White> : evaluatePiecesOf<Color::Black>)(info);
}

void Evaluator::evaluatePawns(int c, EvalInfo& info) {
    const Board& b = *info.board;
    const Bitboard own = info.pawns[c], enemy = info.pawns[c ^ 1];
    const bool pawnEnding = onlyKingsAndPawns(info);
    PackedScore structure = 0, passedSum = 0;
    Bitboard passedSet = 0;

    for (Bitboard pending = own; pending;) {
        const int s = popLsb(pending);
        const Bitboard others = own ^ SquareMask[s];
        const bool doubled = FileMask[FileOf[s]] & others;
        const bool passed = !(PassedPawnMask[c][s] & enemy);
        const bool isolated = !(NeighborFiles[s] & others);
        const bool supported = isSupported(c, s, others);

        if (doubled) structure -= DoubledPawnPenalty;
        if (isolated)
            structure -= IsolatedPawnPenalty;
        else if (supported)
            structure += SupportedPawnBonus;

        if (passed) {
            // Of doubled passed pawns only the frontmost earns the bonus.
            if (!doubled || !(FrontSpan[c][s] & others)) {
                passedSum += passedBonus(c, s, supported, info, pawnEnding);
                passedSet |= SquareMask[s];
            }
        } else if (!isolated && !supported) {
            // Backward: no own pawn beside or behind on the neighbouring files, nothing to capture, and
            // an enemy pawn guards the stop square. The pawn is not passed, so an enemy pawn stands on a
            // rank in front of it and the stop square is on the board.
            const int stop = c == Color::White ? s + 8 : s - 8;
            if (!(NeighborFilesBehind[c][s] & others) && !(pawnAttacks(c, s) & enemy) &&
                (pawnAttacks(c, stop) & enemy))
                structure -= BackwardPawnPenalty;
        }
    }

    info.score[c] += structure + passedSum;
    PawnHashEntry& slot = pawnHash[b.pawnKey & (PawnHashSize - 1)];
    slot.key = b.pawnKey;
    slot.score[c] = structure;
    slot.passed[c] = passedSet;
}

void Evaluator::evaluatePawnsCached(int c, const PawnHashEntry& entry, EvalInfo& info) const {
    info.score[c] += entry.score[c];
    const bool pawnEnding = onlyKingsAndPawns(info);
    const Bitboard own = info.pawns[c];
    for (Bitboard pending = entry.passed[c] & own; pending;) {
        const int s = popLsb(pending);
        info.score[c] += passedBonus(c, s, isSupported(c, s, own ^ SquareMask[s]), info, pawnEnding);
    }
}

void Evaluator::evaluateThreats(int c, EvalInfo& info) const {
    (c == Color::White ? evaluateThreatsOf<Color::White> : evaluateThreatsOf<Color::Black>)(info);
}

void Evaluator::evaluateKingSafety(int c, EvalInfo& info) const {
    (c == Color::White ? evaluateKingSafetyOf<Color::White> : evaluateKingSafetyOf<Color::Black>)(info);
}
