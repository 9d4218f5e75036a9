// A headless sway of its own for a test: software rendering, no input
// devices, one output. sway refuses to run as root, so a test run as root
// starts it as the unprivileged user the test set-up makes
// (scripts/deps.sh); the test itself reaches it through the socket's path.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace test_support {

// The user headless compositors run as when the tests run as root.
constexpr char kWaylandUser[] = "zen-wayland";

class WaylandSession {
   public:
    WaylandSession() = default;
    ~WaylandSession() { Stop(); }
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // Why no compositor can run here (no sway, no user to run it as), or
    // empty when one can.
    static std::string CannotRun();

    // Starts sway with `config` (its whole configuration) and waits for its
    // socket. False with the reason in why() when it cannot run here (no
    // sway, no user to run it as) or did not start in time.
    bool Start(const std::string& config, int deadline_ms = kDeadlineMs);
    // Before Start: sway in a session bus of its own (dbus-run-session), as
    // the desktop named, so that the desktop portal can serve it.
    void WithSessionBus(const std::string& desktop) { bus_desktop_ = desktop; }
    void Stop();
    const std::string& why() const { return why_; }

    // The runtime folder (XDG_RUNTIME_DIR) and the socket's whole path,
    // which WAYLAND_DISPLAY may name as it is.
    const std::string& runtime_dir() const { return runtime_; }
    const std::string& display() const { return display_; }
    // "XDG_RUNTIME_DIR=... WAYLAND_DISPLAY=..." for a shell command line.
    std::string Env() const;
    // A file in the runtime folder that the compositor's user may read.
    std::string Path(const std::string& name) const { return runtime_ + "/" + name; }
    // Hands a file made by the test to the compositor's user.
    void GiveAway(const std::string& path) const;

   private:
    std::unique_ptr<TempDir> dir_;
    std::string runtime_;
    std::string display_;
    std::string why_;
    std::string bus_desktop_;
    pid_t pid_ = -1;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

}  // namespace test_support
