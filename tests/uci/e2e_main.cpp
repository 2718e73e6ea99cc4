// Entry point of the end-to-end tests. They check what the engine says against the core library's
// own board, so the start-up tables are built first, in the engine's order.
#include <gtest/gtest.h>

#include "core/startup_tables.h"

int main(int argc, char** argv) {
    initStartupTables();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
