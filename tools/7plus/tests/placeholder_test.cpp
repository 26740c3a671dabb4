/*
 * A test that always passes, so the test target builds and runs.
 */
#include <gtest/gtest.h>
TEST(SevenPlusPlaceholder, Builds) { SUCCEED(); }
