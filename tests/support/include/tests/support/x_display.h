// An X server of its own for a test (Xvfb picks a free display and tells
// it on a pipe), and programs started on it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/wait.h"

namespace test_support {

class XDisplay {
   public:
    XDisplay() = default;
    ~XDisplay() { Stop(); }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Starts Xvfb with one screen of the given geometry ("1024x768x24") and
    // any further options. False when it did not start or did not tell its
    // display in time.
    bool Start(const std::string& geometry = "1024x768x24", int deadline_ms = kDeadlineMs,
               const std::vector<std::string>& options = {});
    void Stop();
    // ":N", empty until started.
    const std::string& display() const { return display_; }
    // `xdotool args` on this display; its output.
    std::string Xdotool(const std::string& args) const;

   private:
    pid_t pid_ = -1;
    std::string display_;
};

// Starts argv with the environment entries ("NAME=value") added, its
// standard streams on /dev/null. The child's pid, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
// Sends SIGTERM and waits for the end.
void End(pid_t& pid);

}  // namespace test_support
