#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Death tests re-run the test binary, so they stay correct when the
    // library has started threads of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
