/*
 * Polls a condition about every 20 ms until it holds or the deadline passes, then checks one last
 * time.
 */
#include "tests/support/wait.h"

#include <chrono>
#include <thread>

namespace test_support {

bool WaitFor(const std::function<bool()>& ready, int deadline_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ready();
}

}  // namespace test_support
