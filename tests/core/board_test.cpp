#include <gtest/gtest.h>

#include "core/board.h"

TEST(BoardStart, KeyOfTheStartPosition) {
    Board b;
    EXPECT_EQ(b.key, 11864704859785444037ULL);
    EXPECT_EQ(b.pawnKey, 0x3CE3035A62C821D9ULL);
    EXPECT_EQ(b.pstScore[0], -6225993);
}
