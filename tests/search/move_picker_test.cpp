// Move ordering: the scores the picker gives freshly generated moves, the stage order of the staged
// picker outside check and in check, the hash move and the killers it hands out or passes over, the
// quiescence picker, the killer and history updates; every legal move exactly once over the nodes of
// small trees, and perft through the picker against the published counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "search/search.h"
#include "tests/core/epd_file.h"
#include "tests/search/search_test_support.h"

namespace {

// A search of its own for the picker, in static storage like the engine's: no engine, no table.
Search picker;

struct Picked {
    std::string move;
    int type;
    int score;
};

// Every move the picker hands out for the node, in order, with its type and score as handed out.
std::vector<Picked> pickAll(Board& b, Move hashMove, int ply, bool quiescence = false) {
    std::vector<Picked> picked;
    MoveIterator list;
    for (int guard = 0; guard <= MaxMoves; ++guard) {
        const Move* m = quiescence ? picker.nextQuiescenceMove(b, list, hashMove, b.inCheck)
                                   : picker.nextMove(b, list, hashMove, b.inCheck, ply);
        if (m->isNone()) {
            EXPECT_TRUE(list.isDone());
            return picked;
        }
        picked.push_back({m->toString(), m->type, m->score});
    }
    ADD_FAILURE() << "the picker does not end";
    return picked;
}

std::vector<std::string> textsOf(const std::vector<Picked>& picked) {
    std::vector<std::string> texts;
    for (const Picked& p : picked) texts.push_back(p.move);
    return texts;
}

// The legal moves of the position, by make, test and unmake over the full generation.
std::vector<Move> legalMoves(Board& b) {
    MoveIterator list;
    b.generateAllMoves(list, b.sideToMove);
    std::vector<Move> legal;
    for (uint64_t i = 0; i < list.size; ++i) {
        MoveBackup backup;
        b.doMove(list.at(i), backup);
        if (!b.isCheck(b.sideToMove ^ 1)) legal.push_back(list.at(i));
        b.undoMove(backup);
    }
    b.isCheck(b.sideToMove);
    return legal;
}

std::multiset<std::string> textSet(const std::vector<Move>& moves) {
    std::multiset<std::string> texts;
    for (const Move& m : moves) texts.insert(m.toString());
    return texts;
}

Move move(const Board& b, const char* text) {
    return parseMove(b, text);
}

Move hashMoveOf(const Board& b, const char* text) {
    Move m = parseMove(b, text);
    m.type = MoveType::HashMove;
    return m;
}

void setKillers(int ply, const Move& first, const Move& second) {
    picker.killers[ply][0] = first;
    picker.killers[ply][0].type = MoveType::Killer1;
    picker.killers[ply][1] = second;
    picker.killers[ply][1].type = MoveType::Killer2;
}

class MovePicker : public testing::Test {
protected:
    void SetUp() override { picker.clearHistoryAndKillers(); }
};

// A position with every kind of move outside check: capture-promotions onto a8 and c8, a knight that
// takes a rook (good), a bishop that takes an undefended knight (doubtful, wins 415), a knight and a
// rook that take defended pawns (doubtful, lose 315 and 540), the quiet promotions on b8, castling and
// quiet piece moves.
const char* const EveryKind = "r1n3k1/1P4p1/5p1p/2r1p3/6n1/3N4/4B3/4K2R w K - 0 1";

const std::vector<std::string> CapturePromotions = {"b7a8q", "b7a8n", "b7a8r", "b7a8b",
                                                    "b7c8q", "b7c8n", "b7c8r", "b7c8b"};
const std::vector<std::string> QuietPromotions = {"b7b8q", "b7b8n", "b7b8r", "b7b8b"};

// ---------------------------------------------------------------------------------------------------
// Scores of fresh moves

TEST_F(MovePicker, ScoresFreshMovesByKind) {
    const struct {
        const char* fen;
        const char* move;
        int type;
        int score;
    } cases[] = {
        {EveryKind, "b7a8q", MoveType::CapturePromotion, 95000},
        {EveryKind, "b7c8b", MoveType::CapturePromotion, 95000},
        {EveryKind, "b7b8q", MoveType::Promotion, 90000},
        {EveryKind, "b7b8n", MoveType::Promotion, 90000},
        {EveryKind, "d3c5", MoveType::GoodCapture, 60000 + 640 - 415},
        {EveryKind, "e2g4", MoveType::DoubtfulCapture, 50000 + 415 - 420},
        {EveryKind, "d3e5", MoveType::DoubtfulCapture, 50000 + 100 - 415},
        {EveryKind, "h1h6", MoveType::DoubtfulCapture, 50000 + 100 - 640},
        {EveryKind, "e1g1", MoveType::Castling, 50050},
        // pawn takes pawn: victim equals mover, a good capture
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", MoveType::GoodCapture, 60000},
        // the king takes a pawn: the cheapest victim for the dearest mover
        {"4k3/8/8/8/8/8/4p3/4K3 w - - 0 1", "e1e2", MoveType::DoubtfulCapture, 50000 + 100 - 15000},
        // en passant lands on an empty square and is a good capture all the same
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6", MoveType::GoodCapture,
         60000},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5e6", MoveType::Quiet, 1000},
        // pawn pushes score 1000, one step or two
        {StartFen, "e2e4", MoveType::Quiet, 1000},
        {StartFen, "a2a3", MoveType::Quiet, 1000},
        {"4k3/8/8/8/8/8/3p4/4K3 b - - 0 1", "d2d1q", MoveType::Promotion, 90000},
        {"4k3/8/8/8/8/8/3p4/2R1K3 b - - 0 1", "d2c1r", MoveType::CapturePromotion, 95000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        const Board b = fromFenWithCheck(c.fen);
        MoveIterator list;
        b.generateAllMoves(list, b.sideToMove);
        picker.scoreMoves(b, list);
        EXPECT_EQ(list.cursor, 0u);
        const Move wanted = move(b, c.move);
        int found = 0;
        for (uint64_t i = 0; i < list.size; ++i) {
            const Move& m = list.at(i);
            if (m != wanted || m.promotion != wanted.promotion) continue;
            ++found;
            EXPECT_EQ(m.type, c.type);
            EXPECT_EQ(m.score, c.score);
        }
        EXPECT_EQ(found, 1);
    }
}

TEST_F(MovePicker, QuietMovesScoreHistoryAndTheMoversOwnPieceSquareGain) {
    // The start position for white and, mirrored, for black: the same gain for the same move.
    Board white = fromFenWithCheck(StartFen);
    Board black = fromFenWithCheck("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    auto scoreOf = [](const Board& b, const char* text) {
        MoveIterator list;
        b.generateAllMoves(list, b.sideToMove);
        picker.scoreMoves(b, list);
        for (uint64_t i = 0; i < list.size; ++i)
            if (list.at(i) == parseMove(b, text)) return list.at(i).score;
        ADD_FAILURE() << text << " not generated";
        return 0;
    };
    const int whiteGain = scoreOf(white, "g1f3");
    EXPECT_EQ(scoreOf(black, "g8f6"), whiteGain);
    EXPECT_EQ(scoreOf(black, "b8c6"), scoreOf(white, "b1c3"));
    EXPECT_NE(scoreOf(white, "g1f3"), scoreOf(white, "g1h3")) << "the target square counts";

    // History adds to a piece move as it stands, and only for that piece and target square.
    picker.history[WhiteKnight][sq("f3")] = 777;
    EXPECT_EQ(scoreOf(white, "g1f3"), whiteGain + 777);
    EXPECT_EQ(scoreOf(black, "g8f6"), whiteGain);
    picker.history[BlackKnight][sq("f6")] = 5;
    EXPECT_EQ(scoreOf(black, "g8f6"), whiteGain + 5);

    // A pawn push is typed by the generator and scores 1000, whatever its history.
    picker.history[WhitePawn][sq("e4")] = 5000;
    EXPECT_EQ(scoreOf(white, "e2e4"), 1000);
}

TEST_F(MovePicker, ScoringStartsAtTheCursorAndLeavesItThere) {
    const Board b = fromFenWithCheck(EveryKind);
    MoveIterator list;
    b.generateCaptures(list, b.sideToMove);
    list.cursor = 2;
    picker.scoreMoves(b, list);
    EXPECT_EQ(list.cursor, 2u);
    EXPECT_EQ(list.mark, 2u);
    for (uint64_t i = 0; i < 2; ++i) EXPECT_EQ(list.at(i).score, 0) << "slot " << i;
    EXPECT_EQ(list.at(2).score, 95000);

    // A move typed by an earlier pass gets its type's bonus once more.
    list.at(2).type = MoveType::LosingCapture;
    list.at(2).score = -12315;
    picker.scoreMoves(b, list);
    EXPECT_EQ(list.at(2).score, -24315);
}

// ---------------------------------------------------------------------------------------------------
// Stage order

TEST_F(MovePicker, OutsideCheckHashMoveCapturesKillersQuietsAndLosingCapturesLast) {
    Board b = fromFenWithCheck(EveryKind);
    const int ply = 3;
    setKillers(ply, move(b, "h1h5"), move(b, "d3b4"));
    // The hash move is the knight's losing capture: it comes first all the same, and only once.
    const std::vector<Picked> picked = pickAll(b, hashMoveOf(b, "d3e5"), ply);

    std::vector<std::string> expected = {"d3e5"};
    expected.insert(expected.end(), CapturePromotions.begin(), CapturePromotions.end());
    // The good capture first; the bishop's doubtful capture wins its knight and follows; the two
    // doubtful pawn captures lose and wait.
    expected.insert(expected.end(), {"d3c5", "e2g4", "h1h5", "d3b4"});
    expected.insert(expected.end(), QuietPromotions.begin(), QuietPromotions.end());
    expected.push_back("e1g1");
    const std::vector<std::string> texts = textsOf(picked);
    ASSERT_GE(texts.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + long(expected.size())), expected);
    EXPECT_EQ(texts.back(), "h1h6");

    EXPECT_EQ(picked[0].type, MoveType::HashMove);
    EXPECT_EQ(picked[9].type, MoveType::GoodCapture);
    EXPECT_EQ(picked[9].score, 60225);
    EXPECT_EQ(picked[10].type, MoveType::GoodCapture);
    EXPECT_EQ(picked[10].score, 60000 + 415) << "a doubtful capture that wins scores its exchange value";
    EXPECT_EQ(picked[11].type, MoveType::Killer1);
    EXPECT_EQ(picked[12].type, MoveType::Killer2);
    EXPECT_EQ(picked[17].type, MoveType::Castling);
    EXPECT_EQ(picked.back().type, MoveType::LosingCapture);
    EXPECT_EQ(picked.back().score, -540 - 12000 - 12000);

    // Between castling and the losing capture: the plain quiet moves, best first.
    for (size_t i = expected.size(); i + 1 < picked.size(); ++i) {
        EXPECT_EQ(picked[i].type, MoveType::Quiet) << picked[i].move;
        if (i > expected.size()) {
            EXPECT_LE(picked[i].score, picked[i - 1].score) << picked[i].move;
        }
    }
    std::multiset<std::string> all(texts.begin(), texts.end());
    EXPECT_EQ(all, textSet(legalMoves(b)));
}

TEST_F(MovePicker, ADoubtfulCaptureThatBreaksEvenIsAGoodCapture) {
    // The queen takes a rook that a rook defends, and the rook behind the queen takes back: 0.
    Board b = fromFenWithCheck("3rk3/8/8/3r4/8/8/3Q4/3RK3 w - - 0 1");
    for (const bool quiescence : {false, true}) {
        SCOPED_TRACE(quiescence ? "quiescence" : "main search");
        const std::vector<Picked> picked = pickAll(b, EmptyMove, 0, quiescence);
        ASSERT_FALSE(picked.empty());
        EXPECT_EQ(picked[0].move, "d2d5");
        EXPECT_EQ(picked[0].type, MoveType::GoodCapture);
        EXPECT_EQ(picked[0].score, 60000);
    }
}

TEST_F(MovePicker, LosingCapturesComeAfterEveryQuietMoveInOrderOfExchangeValue) {
    Board b = fromFenWithCheck(EveryKind);
    const std::vector<Picked> picked = pickAll(b, EmptyMove, 0);
    ASSERT_GE(picked.size(), 3u);
    EXPECT_EQ(picked[picked.size() - 2].move, "d3e5");
    EXPECT_EQ(picked[picked.size() - 2].score, -315 - 24000);
    EXPECT_EQ(picked.back().move, "h1h6");
    EXPECT_EQ(picked[picked.size() - 3].type, MoveType::Quiet);
    // Nothing was handed out as a killer: the cleared slots hold the all-zero move.
    for (const Picked& p : picked) {
        EXPECT_NE(p.type, MoveType::Killer1) << p.move;
        EXPECT_NE(p.type, MoveType::Killer2) << p.move;
    }
    EXPECT_EQ(picked.size(), legalMoves(b).size());
}

TEST_F(MovePicker, InCheckTheHashMoveThenTheEvasionsBestFirstAndNoKillers) {
    // The bishop on b4 checks: the pawn takes it, the knight blocks on c3 or d2, or the king steps.
    Board b = fromFenWithCheck("4k3/8/8/8/1b6/P7/8/RN2K1NR w KQ - 0 1");
    ASSERT_TRUE(b.inCheck);
    const int ply = 5;
    setKillers(ply, move(b, "b1d2"), move(b, "h1h2"));
    const std::vector<Picked> picked = pickAll(b, hashMoveOf(b, "e1f1"), ply);
    const std::vector<std::string> texts = textsOf(picked);
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[0], "e1f1");
    EXPECT_EQ(picked[0].type, MoveType::HashMove);
    EXPECT_EQ(texts[1], "a3b4");
    EXPECT_EQ(picked[1].score, 60000 + 420 - 100);
    for (size_t i = 1; i < picked.size(); ++i) {
        EXPECT_NE(picked[i].type, MoveType::Killer1) << picked[i].move;
        EXPECT_NE(picked[i].type, MoveType::Killer2) << picked[i].move;
        if (i > 1) {
            EXPECT_LE(picked[i].score, picked[i - 1].score) << picked[i].move;
        }
    }
    EXPECT_EQ(std::multiset<std::string>(texts.begin(), texts.end()),
              (std::multiset<std::string>{"e1f1", "a3b4", "b1c3", "b1d2", "e1d1", "e1e2", "e1f2"}));
}

// ---------------------------------------------------------------------------------------------------
// The hash move and the killers

TEST_F(MovePicker, MovesWithTheHashMovesSquaresAreNotHandedOutAgain) {
    const struct {
        const char* name;
        const char* hash;
        bool valid;
        std::vector<std::string> hidden; // never handed out
    } cases[] = {
        // Equality is by squares: a queen promotion hides the pawn's other promotions there.
        {"quiet queen promotion", "b7b8q", true, {"b7b8n", "b7b8r", "b7b8b"}},
        {"capture-promotion to a knight", "b7a8n", true, {"b7a8q", "b7a8r", "b7a8b"}},
        {"castling", "e1g1", true, {}},
        // Not valid here (a promotion that is no pawn move), yet its squares are skipped later on.
        {"the losing capture with a promotion piece", "d3e5q", false, {"d3e5"}},
        {"a move of no piece", "a1a2", false, {}},
        {"the all-zero move", "a1a1", false, {}},
        {"a move of the other side", "g8h8", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board b = fromFenWithCheck(EveryKind);
        const Move hash = hashMoveOf(b, c.hash);
        const std::vector<std::string> texts = textsOf(pickAll(b, hash, 0));
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0] == c.hash, c.valid) << texts[0];
        std::multiset<std::string> expected;
        for (const Move& m : legalMoves(b)) {
            const std::string text = m.toString();
            if (std::find(c.hidden.begin(), c.hidden.end(), text) == c.hidden.end()) expected.insert(text);
        }
        EXPECT_EQ(std::multiset<std::string>(texts.begin(), texts.end()), expected);
    }
}

TEST_F(MovePicker, KillersAreHandedOutOnlyWhenTheyAreQuietValidMovesOtherThanTheHashMove) {
    const Move zero = picker.killers[0][0];
    ASSERT_EQ(zero.from, 0);
    ASSERT_EQ(zero.to, 0);
    const Board b = fromFenWithCheck(EveryKind);
    const struct {
        const char* name;
        Move first, second;
        const char* hash;
        std::vector<std::string> killersHandedOut;
    } cases[] = {
        {"two quiet moves", move(b, "h1h5"), move(b, "e2d1"), "", {"h1h5", "e2d1"}},
        {"empty slots", EmptyMove, EmptyMove, "", {}},
        {"all-zero slots", zero, zero, "", {}},
        {"castling", move(b, "e1g1"), EmptyMove, "", {"e1g1"}},
        {"a capture here", move(b, "d3c5"), move(b, "h1h5"), "", {"h1h5"}},
        {"not valid here", move(b, "a2a4"), move(b, "e1e2"), "", {}},
        {"illegal here: the king onto an attacked square", move(b, "e1f2"), move(b, "e2f3"), "", {"e2f3"}},
        {"the hash move", move(b, "e2f3"), move(b, "d3f4"), "e2f3", {"d3f4"}},
    };
    const int ply = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board = b;
        setKillers(ply, c.first, c.second);
        const Move hash = *c.hash ? hashMoveOf(board, c.hash) : EmptyMove;
        const std::vector<Picked> picked = pickAll(board, hash, ply);
        std::vector<std::string> killers;
        for (const Picked& p : picked)
            if (p.type == MoveType::Killer1 || p.type == MoveType::Killer2) killers.push_back(p.move);
        EXPECT_EQ(killers, c.killersHandedOut);
        const std::vector<std::string> texts = textsOf(picked);
        EXPECT_EQ(std::multiset<std::string>(texts.begin(), texts.end()), textSet(legalMoves(board)));
    }
}

TEST_F(MovePicker, AKillerWithTheSquaresOfALosingCaptureHidesIt) {
    // The capture is no killer here, and the quiet stage skips every move equal to a killer.
    Board b = fromFenWithCheck(EveryKind);
    setKillers(2, move(b, "d3e5"), EmptyMove);
    const std::vector<std::string> texts = textsOf(pickAll(b, EmptyMove, 2));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "d3e5"), 0);
    EXPECT_EQ(texts.back(), "h1h6");
    EXPECT_EQ(texts.size(), legalMoves(b).size() - 1);

    // A good capture with a killer's squares is handed out in the capture stage as usual.
    setKillers(2, move(b, "d3c5"), EmptyMove);
    const std::vector<std::string> again = textsOf(pickAll(b, EmptyMove, 2));
    EXPECT_EQ(std::count(again.begin(), again.end(), "d3c5"), 1);
}

TEST_F(MovePicker, KillersOfOnePlyDoNotReachAnother) {
    Board b = fromFenWithCheck(EveryKind);
    setKillers(4, move(b, "h1h5"), move(b, "e2d1"));
    for (const Picked& p : pickAll(b, EmptyMove, 5)) {
        EXPECT_NE(p.type, MoveType::Killer1) << p.move;
        EXPECT_NE(p.type, MoveType::Killer2) << p.move;
    }
}

// ---------------------------------------------------------------------------------------------------
// The quiescence picker

TEST_F(MovePicker, QuiescenceHandsOutCapturesAndPromotionsWithTheLosingCapturesLast) {
    Board b = fromFenWithCheck(EveryKind);
    setKillers(0, move(b, "h1h5"), move(b, "e2d1"));
    std::vector<std::string> expected = CapturePromotions;
    expected.insert(expected.end(), QuietPromotions.begin(), QuietPromotions.end());
    expected.insert(expected.end(), {"d3c5", "e2g4", "d3e5", "h1h6"});
    const std::vector<Picked> picked = pickAll(b, EmptyMove, 0, true);
    EXPECT_EQ(textsOf(picked), expected);
    ASSERT_EQ(picked.size(), expected.size());
    EXPECT_EQ(picked[8].type, MoveType::Promotion);
    EXPECT_EQ(picked[8].score, 90000);
    EXPECT_EQ(picked[14].type, MoveType::LosingCapture);
    EXPECT_EQ(picked[14].score, -315 - 12000) << "scored once: there is no quiet stage";
    EXPECT_EQ(picked[15].score, -540 - 12000);

    // A valid hash move comes first, a quiet one included, and only once.
    const std::vector<std::string> withHash = textsOf(pickAll(b, hashMoveOf(b, "e2f3"), 0, true));
    ASSERT_EQ(withHash.size(), expected.size() + 1);
    EXPECT_EQ(withHash[0], "e2f3");
    EXPECT_EQ(std::vector<std::string>(withHash.begin() + 1, withHash.end()), expected);

    const std::vector<std::string> hashIsCapture = textsOf(pickAll(b, hashMoveOf(b, "h1h6"), 0, true));
    ASSERT_EQ(hashIsCapture.size(), expected.size());
    EXPECT_EQ(hashIsCapture[0], "h1h6");
    EXPECT_EQ(hashIsCapture.back(), "d3e5");
}

TEST_F(MovePicker, QuiescenceInCheckHandsOutEveryEvasion) {
    Board b = fromFenWithCheck("4k3/8/8/8/1b6/P7/8/RN2K1NR w KQ - 0 1");
    const std::vector<std::string> texts = textsOf(pickAll(b, EmptyMove, 0, true));
    EXPECT_EQ(std::multiset<std::string>(texts.begin(), texts.end()), textSet(legalMoves(b)));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "a3b4");
}

TEST_F(MovePicker, QuiescenceOfAQuietPositionHandsOutNothing) {
    Board b = fromFenWithCheck(StartFen);
    EXPECT_TRUE(pickAll(b, EmptyMove, 0, true).empty());
    // Mated: no evasion at all.
    Board mated = fromFenWithCheck("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    ASSERT_TRUE(mated.inCheck);
    EXPECT_TRUE(pickAll(mated, EmptyMove, 0, true).empty());
    EXPECT_TRUE(pickAll(mated, EmptyMove, 0).empty());
}

// ---------------------------------------------------------------------------------------------------
// Every legal move once, over the nodes of small trees

// Under the sanitizers every fourth node of the trees is checked, else every node.
#ifdef TOLVANER_SANITIZE
constexpr int TreeStride = 4;
#else
constexpr int TreeStride = 1;
#endif

struct TreeCheck {
    int visited = 0;
    int nodes = 0;
    int inCheck = 0;
};

// Stage of each kind of move handed out outside check, in the order the stages come.
int stageRank(int type) {
    switch (type) {
    case MoveType::HashMove:
        return 0;
    case MoveType::CapturePromotion:
    case MoveType::GoodCapture:
        return 1;
    case MoveType::Killer1:
        return 2;
    case MoveType::Killer2:
        return 3;
    case MoveType::Promotion:
    case MoveType::Castling:
    case MoveType::Quiet:
        return 4;
    case MoveType::LosingCapture:
        return 5;
    default:
        return -1;
    }
}

void checkNode(Board& b, const std::vector<Move>& legal, int variant, TreeCheck& tally) {
    const int ply = 1;
    picker.clearHistoryAndKillers();
    Move hash = EmptyMove;
    std::vector<Move> quiets;
    for (const Move& m : legal)
        if (!b.isCapture(m) && m.promotion == NoPiece) quiets.push_back(m);
    if (variant == 1 && !legal.empty()) {
        // Some legal move as hash move, two quiet moves as killers.
        hash = legal[(legal.size() * 7 + 3) % legal.size()];
        hash.type = MoveType::HashMove;
        if (quiets.size() >= 2) setKillers(ply, quiets[quiets.size() - 1], quiets[quiets.size() / 3]);
    }

    const std::vector<Picked> picked = pickAll(b, hash, ply);
    std::multiset<std::string> expected;
    for (const Move& m : legal)
        if (hash.isNone() || m != hash || m.promotion == hash.promotion) expected.insert(m.toString());
    const std::vector<std::string> texts = textsOf(picked);
    ASSERT_EQ(std::multiset<std::string>(texts.begin(), texts.end()), expected) << b.key;
    if (!hash.isNone()) {
        ASSERT_EQ(picked[0].type, MoveType::HashMove);
    }

    for (size_t i = 0; i < picked.size(); ++i) {
        const Picked& p = picked[i];
        if (!b.inCheck) {
            ASSERT_GE(stageRank(p.type), 0) << p.move << " of type " << p.type;
        }
        if (i == 0) continue;
        const Picked& before = picked[i - 1];
        if (b.inCheck) {
            ASSERT_NE(p.type, MoveType::Killer1);
            ASSERT_NE(p.type, MoveType::Killer2);
            if (before.type != MoveType::HashMove) {
                ASSERT_LE(p.score, before.score) << p.move;
            }
            continue;
        }
        ASSERT_GE(stageRank(p.type), stageRank(before.type)) << before.move << " then " << p.move;
        if (stageRank(p.type) >= 4 && stageRank(p.type) == stageRank(before.type)) {
            ASSERT_LE(p.score, before.score) << before.move << " then " << p.move;
        }
    }

    // The quiescence picker: the captures and the quiet promotions, or every evasion in check.
    std::multiset<std::string> tactical;
    for (const Move& m : legal)
        if (b.inCheck || b.isCapture(m) || m.promotion != NoPiece) tactical.insert(m.toString());
    const std::vector<std::string> quiescence = textsOf(pickAll(b, EmptyMove, 0, true));
    ASSERT_EQ(std::multiset<std::string>(quiescence.begin(), quiescence.end()), tactical) << b.key;

    ++tally.nodes;
    if (b.inCheck) ++tally.inCheck;
}

void walk(Board& b, int depth, TreeCheck& tally) {
    const std::vector<Move> legal = legalMoves(b);
    if (tally.visited++ % TreeStride == 0) {
        for (int variant = 0; variant < 2; ++variant) {
            checkNode(b, legal, variant, tally);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
    if (depth == 0) return;
    for (const Move& m : legal) {
        MoveBackup backup;
        b.doMove(m, backup);
        b.isCheck(b.sideToMove);
        walk(b, depth - 1, tally);
        b.undoMove(backup);
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST_F(MovePicker, HandsOutEveryLegalMoveOnceInStageOrderOverSmallTrees) {
    TreeCheck tally;
    for (const PerftPosition& p : readEpd(PERFT_EPD_FILE)) {
        SCOPED_TRACE(p.fen);
        Board b = fromFenWithCheck(p.fen);
        walk(b, 2, tally);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(tally.nodes, 10000 / TreeStride);
    EXPECT_GT(tally.inCheck, 200 / TreeStride);
}

// ---------------------------------------------------------------------------------------------------
// Killers and history

TEST_F(MovePicker, KillersTakeQuietMovesAndShiftTheFirstIntoTheSecondSlot) {
    const Board b = fromFenWithCheck(EveryKind);
    const int ply = 9;
    Move first = move(b, "h1h5");
    first.score = 1234;
    first.type = MoveType::Quiet;
    picker.updateKillers(b, first, ply);
    EXPECT_EQ(picker.killers[ply][0].toString(), "h1h5");
    EXPECT_EQ(picker.killers[ply][0].type, MoveType::Killer1);
    EXPECT_EQ(picker.killers[ply][0].score, 1234);
    EXPECT_EQ(picker.killers[ply][1].from, 0) << "the cleared slot moved down";
    EXPECT_EQ(picker.killers[ply][1].type, MoveType::Killer2);

    picker.updateKillers(b, move(b, "e2d1"), ply);
    EXPECT_EQ(picker.killers[ply][0].toString(), "e2d1");
    EXPECT_EQ(picker.killers[ply][1].toString(), "h1h5");
    EXPECT_EQ(picker.killers[ply][1].type, MoveType::Killer2);
    EXPECT_EQ(picker.killers[ply][1].score, 1234);

    // The first killer again: nothing changes, not even its score.
    Move again = move(b, "e2d1");
    again.score = 99;
    picker.updateKillers(b, again, ply);
    EXPECT_EQ(picker.killers[ply][0].toString(), "e2d1");
    EXPECT_EQ(picker.killers[ply][0].score, 0);
    EXPECT_EQ(picker.killers[ply][1].toString(), "h1h5");

    // The second killer: the two swap. Passing a killer slot itself works, as the move is a copy.
    picker.updateKillers(b, picker.killers[ply][1], ply);
    EXPECT_EQ(picker.killers[ply][0].toString(), "h1h5");
    EXPECT_EQ(picker.killers[ply][0].type, MoveType::Killer1);
    EXPECT_EQ(picker.killers[ply][1].toString(), "e2d1");
    EXPECT_EQ(picker.killers[ply][1].type, MoveType::Killer2);

    // Captures, en passant, promotions and no move teach nothing; nor does another ply change.
    const Board ep = fromFenWithCheck("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
    const struct {
        const Board* board;
        Move m;
    } ignored[] = {{&b, move(b, "d3c5")},
                   {&b, move(b, "b7b8q")},
                   {&b, move(b, "b7a8r")},
                   {&b, EmptyMove},
                   {&ep, move(ep, "e5f6")}};
    for (const auto& c : ignored) {
        SCOPED_TRACE(c.m.toString());
        picker.updateKillers(*c.board, c.m, ply);
        EXPECT_EQ(picker.killers[ply][0].toString(), "h1h5");
        EXPECT_EQ(picker.killers[ply][1].toString(), "e2d1");
    }
    EXPECT_EQ(picker.killers[ply + 1][0].from, 0);
    EXPECT_EQ(picker.killers[ply - 1][0].from, 0);
}

TEST_F(MovePicker, HistoryAddsTheSquareOfTheDepthForQuietMovesOnly) {
    const Board b = fromFenWithCheck(EveryKind);
    picker.updateHistory(b, move(b, "d3f4"), 7);
    EXPECT_EQ(picker.history[WhiteKnight][sq("f4")], 49);
    picker.updateHistory(b, move(b, "d3f4"), 3);
    EXPECT_EQ(picker.history[WhiteKnight][sq("f4")], 58);
    picker.updateHistory(b, move(b, "e1g1"), 2);
    EXPECT_EQ(picker.history[WhiteKing][sq("g1")], 4);
    picker.updateHistory(b, move(b, "d3b4"), 0);
    EXPECT_EQ(picker.history[WhiteKnight][sq("b4")], 0);

    const Board ep = fromFenWithCheck("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
    picker.updateHistory(b, move(b, "d3c5"), 9);
    picker.updateHistory(b, move(b, "b7b8q"), 9);
    picker.updateHistory(b, move(b, "b7c8n"), 9);
    picker.updateHistory(b, EmptyMove, 9);
    picker.updateHistory(ep, move(ep, "e5f6"), 9);
    int total = 0;
    for (const auto& row : picker.history)
        for (const int value : row) total += value;
    EXPECT_EQ(total, 58 + 4);

    // Deep and many cut-offs: the entry stops growing instead of overflowing.
    for (int i = 0; i < 100; ++i) picker.updateHistory(b, move(b, "h1h2"), 10000);
    EXPECT_EQ(picker.history[WhiteRook][sq("h2")], 1 << 30);
}

TEST_F(MovePicker, ClearingEmptiesHistoryAndKillersButTheLastPly) {
    const Board b = fromFenWithCheck(EveryKind);
    for (int ply = 0; ply < KillerPlies; ++ply) setKillers(ply, move(b, "h1h5"), move(b, "e2d1"));
    picker.history[WhitePawn][0] = 3;
    picker.history[NoPiece][63] = 3;
    picker.clearHistoryAndKillers();
    for (int ply = 0; ply < KillerPlies - 1; ++ply)
        for (const Move& k : picker.killers[ply]) {
            ASSERT_EQ(k.from, 0) << "ply " << ply;
            ASSERT_EQ(k.to, 0) << "ply " << ply;
            ASSERT_EQ(k.promotion, 0) << "ply " << ply;
            ASSERT_EQ(k.score, 0) << "ply " << ply;
            ASSERT_EQ(k.type, 0) << "ply " << ply;
        }
    EXPECT_EQ(picker.killers[KillerPlies - 1][0].toString(), "h1h5");
    EXPECT_EQ(picker.history[WhitePawn][0], 0);
    EXPECT_EQ(picker.history[NoPiece][63], 0);
}

// ---------------------------------------------------------------------------------------------------
// Perft through the picker

#ifdef TOLVANER_SANITIZE
constexpr uint64_t PickerPerftLeafLimit = 100000;
#else
constexpr uint64_t PickerPerftLeafLimit = 1000000;
#endif

TEST_F(MovePicker, PerftThroughThePickerGivesThePublishedCounts) {
    picker.uciOutput = false;
    int counted = 0;
    for (const PerftPosition& p : readEpd(PERFT_EPD_FILE)) {
        SCOPED_TRACE(p.fen);
        const Board start = fromFen(p.fen);
        for (const PerftCount& c : p.counts) {
            if (c.leaves > PickerPerftLeafLimit) continue;
            Board b = start;
            EXPECT_EQ(uint64_t(picker.perft(b, c.depth, 1)), c.leaves) << "depth " << c.depth;
            EXPECT_EQ(b.key, start.key);
            ++counted;
        }
    }
    picker.uciOutput = true;
    EXPECT_GE(counted, 14);
}

TEST_F(MovePicker, PerftWritesItsCountAndTimeAtTheTopOnly) {
    Board b = fromFen(StartFen);
    int64_t count = 0;
    const Lines lines = captureLines([&] { count = picker.perft(b, 2, 1); });
    EXPECT_EQ(count, 400);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Node count: 400");
    EXPECT_EQ(lines[1].rfind("Time: ", 0), 0u) << lines[1];

    // Depth 0 counts the position itself and writes nothing; so does a lower level.
    EXPECT_EQ(captureLines([&] { count = picker.perft(b, 0, 1); }), Lines{});
    EXPECT_EQ(count, 1);
    EXPECT_EQ(captureLines([&] { count = picker.perft(b, 1, 2); }), Lines{});
    EXPECT_EQ(count, 20);

    // A mated or stalemated side counts nothing.
    for (const char* fen : {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        Board end = fromFen(fen);
        const Lines out = captureLines([&] { count = picker.perft(end, 1, 1); });
        EXPECT_EQ(count, 0) << fen;
        ASSERT_EQ(out.size(), 2u) << fen;
        EXPECT_EQ(out[0], "Node count: 0");
    }
}

TEST(PerftCommand, CountsACopyOfTheEnginesPositionAndTouchesNoSearchState) {
    Engine& engine = engineForNewGame("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const Key key = engine.board.key;
    // Killers of the global search, were perft to read them: the first would hide the knight's losing
    // capture on f7 at the top of the tree.
    globalSearch.killers[1][0] = Move(sq("e5"), sq("f7"), NoPiece);
    globalSearch.killers[2][0] = Move(sq("e2"), sq("e4"), NoPiece);
    globalSearch.history[WhiteKnight][sq("f3")] = 9;
    globalSearch.nodes = 0;
    engine.storeHash(key, 11, 2, 0, HashFlag::Exact, EmptyMove);
    const uint64_t stores = engine.transpositionTable->storeCount;

    engine.depth = 3;
    const Lines lines = captureLines([&] { engine.runPerft(); });
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "info Executing perft...");
    EXPECT_EQ(lines[1], "Node count: 97862");
    EXPECT_EQ(lines[2].rfind("Time: ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "info Finished perft: 97862");

    EXPECT_EQ(engine.board.key, key);
    EXPECT_EQ(globalSearch.killers[1][0].toString(), "e5f7");
    EXPECT_EQ(globalSearch.killers[2][0].toString(), "e2e4");
    EXPECT_EQ(globalSearch.history[WhiteKnight][sq("f3")], 9);
    EXPECT_EQ(globalSearch.nodes, 0u);
    EXPECT_EQ(engine.transpositionTable->storeCount, stores);
    HashEntry entry;
    ASSERT_TRUE(engine.probeHashEntry(key, entry, 0));
    EXPECT_EQ(entry.score, 11);

    // Depth 0 counts the position itself, without the count and time lines.
    engine.depth = 0;
    EXPECT_EQ(captureLines([&] { engine.runPerft(); }),
              (Lines{"info Executing perft...", "info Finished perft: 1"}));
    engineForNewGame(StartFen);
}

} // namespace
