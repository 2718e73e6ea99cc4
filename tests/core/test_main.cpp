// Test entry point: builds the start-up tables in the engine's order before any test runs.
#include <gtest/gtest.h>

#include "core/startup_tables.h"

int main(int argc, char** argv) {
    initStartupTables();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
