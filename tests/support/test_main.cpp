#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Sanitizer settings live in the test programs themselves, so they hold
// however a test is started (ctest, by hand, under a debugger).
extern "C" const char* __asan_default_options()
{
    // An oversized allocation returns null, as it does without the sanitizer,
    // so that the library's own out-of-memory handling can be tested.
    return "detect_leaks=1:allocator_may_return_null=1";
}

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

extern "C" const char* __tsan_default_options()
{
    // The CU simulator is started by fork and exec from a process that
    // already runs threads; out-of-memory handling is tested as under ASan.
    return "halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:"
           "allocator_may_return_null=1";
}

int main(int argc, char** argv)
{
    // Toolkit tests draw on SDL's dummy video driver, whose surface can be
    // read back; nothing opens a window or a sound device.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    PlaceTestFolders();
    // Death tests re-run the test binary, so they stay correct when the
    // library has started threads of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
