#ifndef TESTS_SUPPORT_HANG_LIMIT_H
#define TESTS_SUPPORT_HANG_LIMIT_H

// How long a test waits for the evidence it needs before it takes the wait
// for a hang. The limit only ends a hang: a loaded two-core machine runs the
// suite several times slower than an idle one, and no test may fail for
// that. What a test waits for is evidence (a journal line, a poll count, a
// stored trace), never time.

#include <chrono>
#include <functional>
#include <thread>

constexpr std::chrono::seconds HANG_LIMIT(120);
// The same for the program's waits, which take milliseconds.
constexpr unsigned HANG_LIMIT_MS =
    static_cast<unsigned>(std::chrono::milliseconds(HANG_LIMIT).count());

inline std::chrono::steady_clock::time_point HangDeadline()
{
    return std::chrono::steady_clock::now() + HANG_LIMIT;
}

// Whether the condition comes true before the hang limit; it is looked at
// every 2 ms.
inline bool Eventually(const std::function<bool()>& Holds)
{
    const auto End = HangDeadline();
    while (!Holds())
    {
        if (std::chrono::steady_clock::now() > End)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

#endif
