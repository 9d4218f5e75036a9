// Waiting for what a test can observe: a screen, a file, a process.
#pragma once

#include <functional>

namespace test_support {

// A generous bound for a loaded two-core machine; never a timing check.
constexpr int kDeadlineMs = 15000;

// Polls until `ready` holds or the deadline passes. True when it held.
bool WaitFor(const std::function<bool()>& ready, int deadline_ms = kDeadlineMs);

}  // namespace test_support
