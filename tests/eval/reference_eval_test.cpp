// The evaluation against a second, deliberately plain one written in this file. The reference reads
// the mailbox square by square, walks slider rays one step at a time, takes distances from files and
// ranks, finds the pawn structure by scanning files and ranks, keeps the middlegame and endgame sums
// as separate integers and computes material and piece-square sums from scratch. It shares nothing
// with the engine's evaluation but the piece-square tables and the piece values.
//
// The engine must agree with it on the standard positions, on positions of seeded random games from
// them, on random pawn endings (where passed pawns may run unstoppably) and on positions without
// kings; for every position with a wide window, with windows just either side of the lazy-exit
// boundaries, and with the pawn hash both missing and hitting.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "eval/evaluator.h"
#include "tests/core/epd_file.h"
#include "tests/core/test_support.h"

namespace {

// The evaluator under test. Its 8 MiB pawn hash rules out the stack; static storage also gives the
// all-zero pawn hash an evaluating instance starts from.
Evaluator engine;

// Reference tables, (middlegame, endgame).
struct Pair {
    int mg;
    int eg;
};

constexpr Pair KnightMobilityRef[9] = {{-32, -16}, {-16, -8}, {0, 0},   {8, 4},  {16, 8},
                                       {24, 12},   {32, 16},  {40, 20}, {48, 24}};
constexpr Pair BishopMobilityRef[16] = {{-42, -28}, {-24, -16}, {-12, -8}, {0, 0},   {6, 4},   {12, 8},
                                        {18, 12},   {24, 16},   {30, 20},  {36, 24}, {42, 28}, {48, 32},
                                        {54, 36},   {60, 40},   {60, 40},  {60, 40}};
constexpr Pair RookMobilityRef[16] = {{-40, -24}, {-30, -18}, {-15, -9}, {-5, -3}, {5, 3},   {10, 6},
                                      {15, 9},    {20, 12},   {25, 15},  {30, 18}, {35, 21}, {40, 24},
                                      {45, 27},   {50, 30},   {55, 33},  {60, 36}};

// Tropism by king distance 0..7, rows knight, bishop, rook, queen.
constexpr Pair TropismRef[4][8] = {
    {{12, 24}, {12, 24}, {12, 24}, {8, 16}, {6, 12}, {4, 8}, {2, 4}, {0, 0}},
    {{14, 28}, {12, 24}, {10, 20}, {8, 16}, {6, 12}, {4, 8}, {2, 4}, {0, 0}},
    {{28, 42}, {24, 36}, {20, 30}, {16, 24}, {12, 18}, {8, 12}, {4, 6}, {0, 0}},
    {{35, 49}, {30, 42}, {25, 35}, {20, 28}, {15, 21}, {10, 14}, {5, 7}, {0, 0}}};

// Threats: rows by attacker knight, bishop, rook, queen; columns by victim pawn .. king.
constexpr Pair ThreatRef[4][6] = {{{0, 0}, {5, 10}, {5, 10}, {5, 10}, {10, 15}, {15, 20}},
                                  {{0, 0}, {5, 10}, {5, 10}, {5, 10}, {10, 15}, {15, 20}},
                                  {{0, 0}, {3, 5}, {3, 5}, {0, 0}, {5, 10}, {10, 15}},
                                  {{0, 0}, {2, 4}, {2, 4}, {2, 4}, {0, 0}, {10, 15}}};

// Passed-pawn bonuses by the rank counted from the pawn's own side (0 = its first rank).
constexpr Pair PassedRef[8] = {{0, 0}, {20, 25}, {25, 35}, {30, 40}, {35, 50}, {40, 60}, {50, 70}, {0, 0}};
constexpr Pair SupportedFreePassedRef[8] = {{0, 0},   {5, 10},  {15, 25}, {25, 35},
                                            {35, 40}, {40, 50}, {40, 70}, {0, 0}};

constexpr int ReferenceLazyMargin = 200;
constexpr int ReferenceScoreLimit = 15000;

enum Term {
    PieceSquare,
    BishopPair,
    Castling,
    Mobility,
    Tropism,
    PawnStructure,
    PassedPawns,
    Unstoppable,
    Threats,
    KingZone,
    TermCount
};
constexpr const char* TermNames[TermCount] = {"piece-square", "bishop pair",    "castled",      "mobility",
                                              "tropism",      "pawn structure", "passed pawns", "unstoppable",
                                              "threats",      "king zone"};

struct ReferenceEval {
    int mg[2][TermCount];
    int eg[2][TermCount];
    int material[2];
    int phase;
    int side;
    bool inCheck;
    int lazy; // the first estimate: piece-square sums, bishop pair, castled flags and material
    int full; // the complete evaluation
    // What the pawn hash keeps: the structure score without passed-pawn bonuses, and the passed pawns
    // that earn a bonus.
    int structureMg[2];
    int structureEg[2];
    Bitboard passed[2];

    int score(int alpha, int beta) const { return exitsLazily(alpha, beta) ? lazy : full; }
    bool exitsLazily(int alpha, int beta) const {
        return !inCheck && (lazy <= alpha - ReferenceLazyMargin || lazy >= beta + ReferenceLazyMargin);
    }
    Pair term(int colour, Term t) const { return {mg[colour][t], eg[colour][t]}; }
};

int fileOf(int square) {
    return square % 8;
}
int rankOf(int square) {
    return square / 8;
}
bool onBoard(int file, int rank) {
    return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}
int squareAt(int file, int rank) {
    return file + 8 * rank;
}
int kingDistance(int a, int b) {
    const int files = std::abs(fileOf(a) - fileOf(b));
    const int ranks = std::abs(rankOf(a) - rankOf(b));
    return files > ranks ? files : ranks;
}
int colourOf(int piece) {
    return piece / 6;
}
int typeOf(int piece) {
    return piece % 6;
}

int clampScore(int r) {
    if (r <= -ReferenceScoreLimit) return -ReferenceScoreLimit;
    if (r >= ReferenceScoreLimit) return ReferenceScoreLimit;
    return r;
}

// The squares a piece of the type and colour on the square attacks: pawns their two forward
// diagonals, sliders up to and including the first occupied square of each ray.
int attackedSquares(const int* mailbox, int square, int type, int colour, int* out) {
    static const int KnightJumps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                          {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    static const int Diagonals[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    static const int Straights[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    const int f = fileOf(square), r = rankOf(square);
    int n = 0;
    auto walk = [&](const int(*dirs)[2]) {
        for (int d = 0; d < 4; ++d) {
            int tf = f + dirs[d][0], tr = r + dirs[d][1];
            while (onBoard(tf, tr)) {
                out[n++] = squareAt(tf, tr);
                if (mailbox[squareAt(tf, tr)] != NoPiece) break;
                tf += dirs[d][0];
                tr += dirs[d][1];
            }
        }
    };
    switch (type) {
    case PieceType::Pawn: {
        const int forward = colour == Color::White ? 1 : -1;
        for (int df = -1; df <= 1; df += 2)
            if (onBoard(f + df, r + forward)) out[n++] = squareAt(f + df, r + forward);
        break;
    }
    case PieceType::Knight:
        for (const auto& jump : KnightJumps)
            if (onBoard(f + jump[0], r + jump[1])) out[n++] = squareAt(f + jump[0], r + jump[1]);
        break;
    case PieceType::Bishop:
        walk(Diagonals);
        break;
    case PieceType::Rook:
        walk(Straights);
        break;
    case PieceType::Queen:
        walk(Diagonals);
        walk(Straights);
        break;
    default:
        break;
    }
    return n;
}

ReferenceEval referenceEvaluate(const Board& board) {
    ReferenceEval ref{};
    const int* mailbox = board.squares;
    const int side = board.sideToMove;
    ref.side = side;
    ref.phase = board.phase;
    ref.inCheck = board.inCheck;

    auto add = [&](int colour, Term t, int mg, int eg) {
        ref.mg[colour][t] += mg;
        ref.eg[colour][t] += eg;
    };
    auto pieceAt = [&](int file, int rank) {
        return onBoard(file, rank) ? mailbox[squareAt(file, rank)] : NoPiece;
    };
    auto isPiece = [&](int file, int rank, int colour, int type) {
        const int p = pieceAt(file, rank);
        return p != NoPiece && colourOf(p) == colour && typeOf(p) == type;
    };

    int kingSquare[2] = {-1, -1};
    for (int s = 0; s < 64; ++s)
        if (mailbox[s] != NoPiece && typeOf(mailbox[s]) == PieceType::King)
            kingSquare[colourOf(mailbox[s])] = s;

    // Material and piece-square sums; a black piece reads the mirrored square.
    for (int s = 0; s < 64; ++s) {
        const int p = mailbox[s];
        if (p == NoPiece) continue;
        const int c = colourOf(p), t = typeOf(p);
        const int tableSquare = c == Color::White ? s : s ^ 56;
        add(c, PieceSquare, MiddlegamePst[t][tableSquare], EndgamePst[t][tableSquare]);
        ref.material[c] += PieceValue[p];
    }

    // Bishops on both square colours; a1 is dark.
    for (int c = 0; c < 2; ++c) {
        bool light = false, dark = false;
        for (int s = 0; s < 64; ++s) {
            if (mailbox[s] == NoPiece || colourOf(mailbox[s]) != c || typeOf(mailbox[s]) != PieceType::Bishop)
                continue;
            if ((fileOf(s) + rankOf(s)) % 2 == 0)
                dark = true;
            else
                light = true;
        }
        if (light && dark) add(c, BishopPair, 25, 25);
    }

    for (int c = 0; c < 2; ++c) {
        if (board.castled[c])
            add(c, Castling, 20, 1);
        else
            add(c, Castling, -20, -1);
    }

    // Attack maps by colour and piece type (pawn .. queen); pawns first, mobility needs them.
    bool attacked[2][5][64] = {};
    int list[32];
    for (int s = 0; s < 64; ++s) {
        const int p = mailbox[s];
        if (p == NoPiece || typeOf(p) != PieceType::Pawn) continue;
        const int n = attackedSquares(mailbox, s, PieceType::Pawn, colourOf(p), list);
        for (int i = 0; i < n; ++i) attacked[colourOf(p)][PieceType::Pawn][list[i]] = true;
    }
    for (int s = 0; s < 64; ++s) {
        const int p = mailbox[s];
        if (p == NoPiece) continue;
        const int c = colourOf(p), o = c ^ 1, t = typeOf(p);
        if (t == PieceType::Pawn || t == PieceType::King) continue;
        const int n = attackedSquares(mailbox, s, t, c, list);
        int mobility = 0;
        for (int i = 0; i < n; ++i) {
            const int target = list[i];
            attacked[c][t][target] = true;
            const bool ownPiece = mailbox[target] != NoPiece && colourOf(mailbox[target]) == c;
            if (!ownPiece && !attacked[o][PieceType::Pawn][target]) ++mobility;
        }
        Pair m{};
        if (t == PieceType::Knight) m = KnightMobilityRef[mobility];
        if (t == PieceType::Bishop) m = BishopMobilityRef[mobility];
        if (t == PieceType::Rook) m = RookMobilityRef[mobility];
        if (t == PieceType::Queen) m = {mobility - 10, mobility - 10};
        add(c, Mobility, m.mg, m.eg);
        if (kingSquare[o] >= 0) {
            const Pair tropism = TropismRef[t - PieceType::Knight][kingDistance(s, kingSquare[o])];
            add(c, Tropism, tropism.mg, tropism.eg);
        }
    }

    // Threats: an enemy piece that no enemy pawn defends, attacked by a knight, bishop, rook or queen;
    // each pair of attacker type and victim type scores once.
    for (int c = 0; c < 2; ++c) {
        const int o = c ^ 1;
        for (int k = PieceType::Knight; k <= PieceType::Queen; ++k)
            for (int v = PieceType::Pawn; v <= PieceType::King; ++v) {
                bool found = false;
                for (int s = 0; s < 64; ++s) {
                    const int p = mailbox[s];
                    if (p != NoPiece && colourOf(p) == o && typeOf(p) == v &&
                        !attacked[o][PieceType::Pawn][s] && attacked[c][k][s])
                        found = true;
                }
                if (found)
                    add(c, Threats, ThreatRef[k - PieceType::Knight][v].mg,
                        ThreatRef[k - PieceType::Knight][v].eg);
            }
    }

    // Enemy attacks on the squares next to the king.
    for (int c = 0; c < 2; ++c) {
        if (kingSquare[c] < 0) continue;
        const int o = c ^ 1;
        bool knight = false;
        int bishops = 0, rooks = 0, queens = 0;
        const int kf = fileOf(kingSquare[c]), kr = rankOf(kingSquare[c]);
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if ((df == 0 && dr == 0) || !onBoard(kf + df, kr + dr)) continue;
                const int z = squareAt(kf + df, kr + dr);
                knight = knight || attacked[o][PieceType::Knight][z];
                bishops += attacked[o][PieceType::Bishop][z];
                rooks += attacked[o][PieceType::Rook][z];
                queens += attacked[o][PieceType::Queen][z];
            }
        if (knight) add(c, KingZone, -4, -7);
        add(c, KingZone, -4 * bishops, -7 * bishops);
        add(c, KingZone, -5 * rooks, -8 * rooks);
        add(c, KingZone, -6 * queens, -10 * queens);
    }

    // Pawn structure and passed pawns, by scanning files and ranks.
    bool onlyKingsAndPawns = true;
    for (int s = 0; s < 64; ++s)
        if (mailbox[s] != NoPiece && typeOf(mailbox[s]) != PieceType::Pawn &&
            typeOf(mailbox[s]) != PieceType::King)
            onlyKingsAndPawns = false;
    for (int c = 0; c < 2; ++c) {
        const int o = c ^ 1;
        const int forward = c == Color::White ? 1 : -1;
        auto inFront = [&](int rank, int ofRank) {
            return c == Color::White ? rank > ofRank : rank < ofRank;
        };
        for (int s = 0; s < 64; ++s) {
            if (!isPiece(fileOf(s), rankOf(s), c, PieceType::Pawn)) continue;
            const int f = fileOf(s), r = rankOf(s);
            bool doubled = false, ownInFront = false, passed = true, isolated = true;
            bool ownBesideOrBehind = false; // on a neighbouring file, on this rank or any behind it
            bool pieceInFront = false;
            for (int rank = 0; rank < 8; ++rank) {
                if (rank != r && isPiece(f, rank, c, PieceType::Pawn)) doubled = true;
                if (inFront(rank, r) && isPiece(f, rank, c, PieceType::Pawn)) ownInFront = true;
                if (inFront(rank, r) && pieceAt(f, rank) != NoPiece) pieceInFront = true;
                for (int file = f - 1; file <= f + 1; ++file)
                    if (inFront(rank, r) && isPiece(file, rank, o, PieceType::Pawn)) passed = false;
                for (int file = f - 1; file <= f + 1; file += 2) {
                    if (isPiece(file, rank, c, PieceType::Pawn)) {
                        isolated = false;
                        if (!inFront(rank, r)) ownBesideOrBehind = true;
                    }
                }
            }
            const bool supported = !isolated && (isPiece(f - 1, r, c, PieceType::Pawn) ||
                                                 isPiece(f + 1, r, c, PieceType::Pawn) ||
                                                 isPiece(f - 1, r - forward, c, PieceType::Pawn) ||
                                                 isPiece(f + 1, r - forward, c, PieceType::Pawn));
            Pair structure{0, 0};
            if (doubled) structure = {structure.mg - 10, structure.eg - 12};
            if (isolated)
                structure = {structure.mg - 14, structure.eg - 16};
            else if (supported)
                structure = {structure.mg + 4, structure.eg + 6};

            if (passed && !(doubled && ownInFront)) {
                const int relativeRank = c == Color::White ? r : 7 - r;
                const Pair bonus = supported && !pieceInFront ? SupportedFreePassedRef[relativeRank]
                                                              : PassedRef[relativeRank];
                add(c, PassedPawns, bonus.mg, bonus.eg);
                ref.passed[c] |= Bitboard(1) << s;
                if (onlyKingsAndPawns && kingSquare[o] >= 0) {
                    const int promotion = squareAt(f, c == Color::White ? 7 : 0);
                    int steps = kingDistance(s, promotion);
                    if (steps > 5) steps = 5;
                    // The defending king gains a step when its side is to move.
                    const int tempo = board.sideToMove == o ? 1 : 0;
                    if (steps < kingDistance(kingSquare[o], promotion) - tempo) add(c, Unstoppable, 700, 700);
                }
            }

            // Backward: held back by an enemy pawn on its stop square with no own pawn able to come up.
            if (!passed && !isolated && !supported && onBoard(f, r + forward)) {
                const bool attacksEnemyPawn = isPiece(f - 1, r + forward, o, PieceType::Pawn) ||
                                              isPiece(f + 1, r + forward, o, PieceType::Pawn);
                const bool stopAttacked = isPiece(f - 1, r + 2 * forward, o, PieceType::Pawn) ||
                                          isPiece(f + 1, r + 2 * forward, o, PieceType::Pawn);
                if (!ownBesideOrBehind && !attacksEnemyPawn && stopAttacked)
                    structure = {structure.mg - 10, structure.eg - 12};
            }
            add(c, PawnStructure, structure.mg, structure.eg);
        }
        ref.structureMg[c] = ref.mg[c][PawnStructure];
        ref.structureEg[c] = ref.eg[c][PawnStructure];
    }

    // The blend of the difference between the side to move and the other side, each half truncated
    // toward zero on its own, then material.
    const int other = side ^ 1;
    auto blend = [&](int lastTerm) {
        int mg = 0, eg = 0;
        for (int t = 0; t <= lastTerm; ++t) {
            mg += ref.mg[side][t] - ref.mg[other][t];
            eg += ref.eg[side][t] - ref.eg[other][t];
        }
        return clampScore((eg * ref.phase) / 32 + (mg * (32 - ref.phase)) / 32 + ref.material[side] -
                          ref.material[other]);
    };
    ref.lazy = blend(Castling);
    ref.full = blend(TermCount - 1);
    return ref;
}

std::string pairText(int mg, int eg) {
    return "(" + std::to_string(mg) + ", " + std::to_string(eg) + ")";
}

std::string describe(const ReferenceEval& ref) {
    std::ostringstream out;
    out << "reference terms (white / black):\n";
    for (int t = 0; t < TermCount; ++t)
        out << "  " << TermNames[t] << ": " << pairText(ref.mg[0][t], ref.eg[0][t]) << " / "
            << pairText(ref.mg[1][t], ref.eg[1][t]) << "\n";
    out << "  material: " << ref.material[0] << " / " << ref.material[1] << "\n";
    out << "  phase " << ref.phase << ", side to move " << (ref.side == Color::White ? "white" : "black")
        << (ref.inCheck ? " (in check)" : "") << ", lazy " << ref.lazy << ", full " << ref.full << "\n";
    return out.str();
}

// The placement field of a FEN from 64 piece letters, a1 first, blank for an empty square.
std::string placementOf(const char* letters) {
    std::string placement;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const char piece = letters[squareAt(f, r)];
            if (piece == ' ') {
                ++empty;
                continue;
            }
            if (empty) placement += char('0' + empty);
            empty = 0;
            placement += piece;
        }
        if (empty) placement += char('0' + empty);
        if (r) placement += '/';
    }
    return placement;
}

// The board as a FEN; the clocks are left out of the evaluation and written as "0 1".
std::string toFen(const Board& b) {
    char letters[64];
    for (int s = 0; s < 64; ++s) letters[s] = PieceChars[b.squares[s]];
    std::string fen = placementOf(letters);
    fen += b.sideToMove == Color::White ? " w " : " b ";
    std::string rights;
    if (b.castleRights[Color::White] & CastleRight::KingSide) rights += 'K';
    if (b.castleRights[Color::White] & CastleRight::QueenSide) rights += 'Q';
    if (b.castleRights[Color::Black] & CastleRight::KingSide) rights += 'k';
    if (b.castleRights[Color::Black] & CastleRight::QueenSide) rights += 'q';
    fen += rights.empty() ? "-" : rights;
    fen += ' ';
    if (b.enPassant == NoSquare)
        fen += '-';
    else
        fen += SquareName[b.sideToMove == Color::White ? b.enPassant + 8 : b.enPassant - 8];
    return fen + " 0 1";
}

struct Coverage {
    int positions = 0;
    int lazyExits = 0;
    int misses = 0; // full evaluations that found another key in the pawn-hash slot
    int hits = 0;
    int inCheck = 0;
    int onlyKingsAndPawns = 0;
    int unstoppable = 0;
};

// Evaluates the board through the engine on several windows, the wide one twice so that the second
// call hits the pawn hash, and compares every result and the pawn-hash entry with the reference.
// Returns an empty string when all agree, else the first disagreement; origin says how the position
// was reached.
std::string compareWithEngine(const Board& board, const std::string& origin, Coverage& coverage) {
    const ReferenceEval ref = referenceEvaluate(board);
    const int lazy = ref.lazy;
    struct Window {
        int alpha;
        int beta;
    };
    // The lazy-exit windows come first: they must leave the pawn hash alone, so the first wide call
    // still misses whenever the slot held another key.
    const Window windows[] = {{lazy + 200, lazy + 300}, {lazy - 300, lazy - 200}, {-100000, 100000},
                              {-100000, 100000},        {lazy + 199, lazy + 300}, {lazy - 300, lazy - 199},
                              {lazy - 1, lazy + 1},     {lazy + 199, lazy + 200}};
    ++coverage.positions;
    if (board.inCheck) ++coverage.inCheck;
    bool kingsAndPawns = true;
    for (int s = 0; s < 64; ++s)
        if (board.squares[s] != NoPiece && typeOf(board.squares[s]) != PieceType::Pawn &&
            typeOf(board.squares[s]) != PieceType::King)
            kingsAndPawns = false;
    if (kingsAndPawns) ++coverage.onlyKingsAndPawns;
    if (ref.mg[0][Unstoppable] || ref.mg[1][Unstoppable]) ++coverage.unstoppable;

    for (const Window& w : windows) {
        const PawnHashEntry& slot = engine.pawnEntry(board.pawnKey);
        const Key slotKeyBefore = slot.key;
        const bool hit = slotKeyBefore == board.pawnKey;
        const int got = engine.evaluate(board, w.alpha, w.beta);
        const int expected = ref.score(w.alpha, w.beta);
        const bool lazyExit = ref.exitsLazily(w.alpha, w.beta);
        auto where = [&] {
            std::ostringstream out;
            out << "position " << toFen(board) << " (castled: white " << board.castled[0] << ", black "
                << board.castled[1] << "; reached as " << origin << ")\nwindow (" << w.alpha << ", " << w.beta
                << "), "
                << (lazyExit ? "lazy exit expected"
                    : hit    ? "pawn-hash hit"
                             : "pawn-hash miss")
                << "\n";
            return out.str();
        };
        if (got != expected)
            return where() + "engine " + std::to_string(got) + ", reference " + std::to_string(expected) +
                   "\n" + describe(ref);
        if (lazyExit) {
            ++coverage.lazyExits;
            if (slot.key != slotKeyBefore)
                return where() + "the lazy exit wrote the pawn-hash slot\n" + describe(ref);
            continue;
        }
        ++(hit ? coverage.hits : coverage.misses);
        const PawnHashEntry& entry = engine.pawnEntry(board.pawnKey);
        for (int c = 0; c < 2; ++c) {
            const PackedScore structure = packScore(ref.structureMg[c], ref.structureEg[c]);
            if (entry.key != board.pawnKey || entry.score[c] != structure ||
                entry.passed[c] != ref.passed[c]) {
                std::ostringstream out;
                out << where() << "pawn-hash entry after the evaluation: key " << entry.key << " (pawn key "
                    << board.pawnKey << "), " << (c == 0 ? "white" : "black") << " structure "
                    << pairText(middlegameOf(entry.score[c]), endgameOf(entry.score[c])) << " passed 0x"
                    << std::hex << entry.passed[c] << std::dec << ", reference structure "
                    << pairText(ref.structureMg[c], ref.structureEg[c]) << " passed 0x" << std::hex
                    << ref.passed[c] << std::dec << "\n"
                    << describe(ref);
                return out.str();
            }
        }
    }
    return std::string();
}

// A small seeded generator (xorshift64*), the same on every platform.
class Random {
public:
    explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ULL + 0x2545F4914F6CDD1DULL) {}
    uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    }
    int below(int n) { return static_cast<int>((next() >> 11) % static_cast<uint64_t>(n)); }

private:
    uint64_t state;
};

std::vector<Move> legalMoves(Board& b) {
    MoveIterator list;
    b.generateAllMoves(list, b.sideToMove);
    std::vector<Move> legal;
    for (uint64_t i = 0; i < list.size; ++i)
        if (b.isLegal(list.at(i))) legal.push_back(list.at(i));
    return legal;
}

// Plays up to `plies` random legal moves from the FEN, comparing the engine with the reference at every
// position on the way, the first one included.
std::string comparePlayout(const std::string& fen, uint64_t seed, int plies, Coverage& coverage) {
    Random rng(seed);
    Board b = fromFenWithCheck(fen);
    std::string moves;
    for (int ply = 0;; ++ply) {
        const std::string origin = "\"" + fen + "\" moves" + (moves.empty() ? std::string(" (none)") : moves);
        const std::string difference = compareWithEngine(b, origin, coverage);
        if (!difference.empty()) return difference;
        if (ply == plies) break;
        const std::vector<Move> legal = legalMoves(b);
        if (legal.empty()) break;
        const Move m = legal[rng.below(static_cast<int>(legal.size()))];
        moves += " " + m.toString();
        MoveBackup backup;
        b.doMove(m, backup);
        b.isCheck(b.sideToMove);
    }
    return std::string();
}

std::vector<std::string> standardFens() {
    std::vector<std::string> fens;
    for (const PerftPosition& p : readEpd(PERFT_EPD_FILE)) fens.push_back(p.fen);
    return fens;
}

// Random pawns on ranks 2 to 7 and two kings that do not touch; the side to move is left to the caller.
std::string randomPawnEnding(Random& rng) {
    char board[64];
    for (char& c : board) c = ' ';
    const bool few = rng.below(2) == 0;
    for (int c = 0; c < 2; ++c) {
        const int count = few ? rng.below(4) + (c == 0) : rng.below(9);
        for (int i = 0; i < count; ++i) {
            int s;
            do s = 8 + rng.below(48);
            while (board[s] != ' ');
            board[s] = c == 0 ? 'P' : 'p';
        }
    }
    int whiteKing, blackKing;
    do whiteKing = rng.below(64);
    while (board[whiteKing] != ' ');
    board[whiteKing] = 'K';
    do blackKing = rng.below(64);
    while (board[blackKing] != ' ' || kingDistance(whiteKing, blackKing) < 2);
    board[blackKing] = 'k';

    return placementOf(board);
}

#ifdef TOLVANER_SANITIZE
constexpr int GamesPerStart = 25;
constexpr int PawnEndings = 2000;
#else
constexpr int GamesPerStart = 60;
constexpr int PawnEndings = 5000;
#endif
constexpr int GamePlies = 150;
constexpr int PawnEndingPlies = 40;

void printCoverage(const char* name, const Coverage& c) {
    std::cout << "[ reference ] " << name << ": " << c.positions << " positions, " << c.lazyExits
              << " lazy exits, " << c.misses << " pawn-hash misses, " << c.hits << " hits, " << c.inCheck
              << " in check, " << c.onlyKingsAndPawns << " with only kings and pawns, " << c.unstoppable
              << " with an unstoppable pawn\n";
}

// The reference itself, term by term, on positions counted by hand; the engine must agree with it too.
TEST(ReferenceEvalTest, ReferenceTermsMatchHandCountedPositions) {
    struct Case {
        const char* fen;
        int colour;
        Term term;
        int mg;
        int eg;
    };
    const Case cases[] = {
        // A lone isolated passed pawn on e5 outruns the king on a7 only with white to move.
        {"8/k7/8/4P3/8/8/8/4K3 w - - 0 1", Color::White, Unstoppable, 700, 700},
        {"8/k7/8/4P3/8/8/8/4K3 b - - 0 1", Color::White, Unstoppable, 0, 0},
        {"8/k7/8/4P3/8/8/8/4K3 w - - 0 1", Color::White, PassedPawns, 35, 50},
        {"8/k7/8/4P3/8/8/8/4K3 w - - 0 1", Color::White, PawnStructure, -14, -16},
        {"8/k7/8/4P3/8/8/8/4K3 w - - 0 1", Color::Black, Castling, -20, -1},
        // The black pawn on d4 against the king on h2 outruns it only with black to move.
        {"k7/8/8/8/3p4/8/7K/8 w - - 0 1", Color::Black, Unstoppable, 0, 0},
        {"k7/8/8/8/3p4/8/7K/8 b - - 0 1", Color::Black, Unstoppable, 700, 700},
        {"k7/8/8/8/3p4/8/7K/8 b - - 0 1", Color::Black, PassedPawns, 35, 50},
        // Doubled isolated pawns: only the front one is passed; it counts five steps from a3.
        {"7k/8/8/8/8/P7/P7/7K w - - 0 1", Color::White, PawnStructure, -48, -56},
        {"7k/8/8/8/8/P7/P7/7K w - - 0 1", Color::White, PassedPawns, 25, 35},
        {"7k/8/8/8/8/P7/P7/7K b - - 0 1", Color::White, Unstoppable, 700, 700},
        // A knight boxed in by its own pawns; b3 is supported and free, c2 a plain passed pawn.
        {"7k/8/8/8/8/1P6/2P5/N6K w - - 0 1", Color::White, Mobility, -32, -16},
        {"7k/8/8/8/8/1P6/2P5/N6K w - - 0 1", Color::White, Tropism, 0, 0},
        {"7k/8/8/8/8/1P6/2P5/N6K w - - 0 1", Color::White, PawnStructure, 4, 6},
        {"7k/8/8/8/8/1P6/2P5/N6K w - - 0 1", Color::White, PassedPawns, 35, 50},
        {"7k/8/8/8/8/1P6/2P5/N6K w - - 0 1", Color::White, Unstoppable, 0, 0},
        // A knight forking two undefended rooks earns the rook threat once.
        {"7k/2r1r3/8/3N4/8/8/8/K7 w - - 0 1", Color::White, Threats, 5, 10},
        {"7k/2r1r3/8/3N4/8/8/8/K7 w - - 0 1", Color::White, Mobility, 48, 24},
        {"7k/2r1r3/8/3N4/8/8/8/K7 w - - 0 1", Color::White, Tropism, 6, 12},
        {"7k/2r1r3/8/3N4/8/8/8/K7 w - - 0 1", Color::Black, Mobility, 75, 45},
        {"7k/2r1r3/8/3N4/8/8/8/K7 w - - 0 1", Color::Black, Tropism, 8, 12},
        {"7k/2r1r3/8/3N4/8/8/8/K7 w - - 0 1", Color::Black, Threats, 0, 0},
        {"7k/2r1r3/8/3N4/8/8/8/K7 w - - 0 1", Color::Black, KingZone, 0, 0},
        // e3 is backward (f5 watches e4); d4 is supported by it, passed and free.
        {"7k/8/8/5p2/3P4/4P3/8/K7 w - - 0 1", Color::White, PawnStructure, -6, -6},
        {"7k/8/8/5p2/3P4/4P3/8/K7 w - - 0 1", Color::White, PassedPawns, 25, 35},
        {"7k/8/8/5p2/3P4/4P3/8/K7 w - - 0 1", Color::Black, PawnStructure, -14, -16},
        {"7k/8/8/5p2/3P4/4P3/8/K7 w - - 0 1", Color::Black, PassedPawns, 0, 0},
        {"7k/8/8/5p2/3P4/4P3/8/K7 w - - 0 1", Color::White, Unstoppable, 0, 0},
        // Knight, two bishops (counted once per square) and a rook around the king on e8.
        {"4k3/8/5N2/7B/B7/8/8/3R3K b - - 0 1", Color::Black, KingZone, -22, -37},
        {"4k3/8/5N2/7B/B7/8/8/3R3K b - - 0 1", Color::White, BishopPair, 0, 0},
        {"7k/8/8/8/8/8/8/B1B4K w - - 0 1", Color::White, BishopPair, 0, 0},
        {"7k/8/8/8/8/8/8/BB5K w - - 0 1", Color::White, BishopPair, 25, 25},
    };
    Coverage coverage;
    for (const Case& c : cases) {
        const Board b = fromFenWithCheck(c.fen);
        const Pair got = referenceEvaluate(b).term(c.colour, c.term);
        EXPECT_EQ(pairText(got.mg, got.eg), pairText(c.mg, c.eg))
            << c.fen << ", " << (c.colour == Color::White ? "white " : "black ") << TermNames[c.term];
        const std::string difference = compareWithEngine(b, "the FEN", coverage);
        EXPECT_TRUE(difference.empty()) << difference;
    }
}

TEST(ReferenceEvalTest, EngineAgreesOnStandardPositionsAndRandomGames) {
    const std::vector<std::string> fens = standardFens();
    ASSERT_GE(fens.size(), 7u);
    Coverage coverage;
    for (size_t i = 0; i < fens.size(); ++i)
        for (int game = 0; game < GamesPerStart; ++game) {
            const std::string difference = comparePlayout(fens[i], 1000 * i + game, GamePlies, coverage);
            ASSERT_TRUE(difference.empty()) << difference;
        }
    printCoverage("standard positions and random games", coverage);
    EXPECT_GT(coverage.lazyExits, 0);
    EXPECT_GT(coverage.misses, 0);
    EXPECT_GT(coverage.hits, 0);
    EXPECT_GT(coverage.inCheck, 0);
}

TEST(ReferenceEvalTest, EngineAgreesOnRandomPawnEndings) {
    Random rng(20240611);
    Coverage coverage;
    for (int i = 0; i < PawnEndings; ++i) {
        const std::string placement = randomPawnEnding(rng);
        for (const char* side : {" w - - 0 1", " b - - 0 1"}) {
            const std::string fen = placement + side;
            Board b = fromFenWithCheck(fen);
            std::string difference = compareWithEngine(b, "the FEN", coverage);
            ASSERT_TRUE(difference.empty()) << difference;
            // Some endings are played on, through promotions into positions with pieces; only those
            // where the side that has just moved is not in check are positions a game can reach.
            if (i % 10 == 0 && !b.isAttacked(b.sideToMove ^ 1, b.kingSquare[b.sideToMove ^ 1])) {
                difference = comparePlayout(fen, 7000000 + 2 * i + b.sideToMove, PawnEndingPlies, coverage);
                ASSERT_TRUE(difference.empty()) << difference;
            }
        }
    }
    printCoverage("random pawn endings", coverage);
    EXPECT_GT(coverage.onlyKingsAndPawns, 0);
    EXPECT_GT(coverage.unstoppable, 0);
    EXPECT_GT(coverage.misses, 0);
    EXPECT_GT(coverage.hits, 0);
}

// Without a king the terms that need it (tropism towards it, its king zone, the unstoppable test
// against it) are left out; the rest is evaluated as usual.
TEST(ReferenceEvalTest, EngineAgreesOnPositionsWithoutKings) {
    std::vector<std::string> fens = standardFens();
    Random rng(99);
    for (int i = 0; i < 40; ++i) fens.push_back(randomPawnEnding(rng) + " w - - 0 1");
    Coverage coverage;
    for (const std::string& fen : fens)
        for (const bool keepWhite : {false, true})
            for (const bool keepBlack : {false, true}) {
                if (keepWhite && keepBlack) continue;
                const Board full = fromFen(fen);
                char letters[64];
                for (int s = 0; s < 64; ++s) {
                    const int p = full.squares[s];
                    const bool dropped = (p == WhiteKing && !keepWhite) || (p == BlackKing && !keepBlack);
                    letters[s] = dropped ? ' ' : PieceChars[p];
                }
                for (const char* side : {" w - - 0 1", " b - - 0 1"}) {
                    const Board b = fromFenWithCheck(placementOf(letters) + side);
                    const std::string difference = compareWithEngine(b, "the FEN", coverage);
                    ASSERT_TRUE(difference.empty()) << difference;
                }
            }
}

} // namespace
