// Wayland gives no program the keys of another, so a key bound in the
// compositor runs the front end again with --trigger, and that run hands
// the trigger to the running front end through a socket of the user's own
// (one per program and Wayland display, in $XDG_RUNTIME_DIR). The socket
// also tells a second front end that one is already running.
#pragma once

#include <string>

namespace wayland {

// $XDG_RUNTIME_DIR/<program>-<display>.socket for $WAYLAND_DISPLAY; empty
// with a reason when either is not set.
std::string TriggerSocketPath(const std::string& program, std::string& error);

enum class Listening { kListening, kInUse, kFailed };
// Binds the socket and listens (fd, non-blocking). A socket whose front end
// is gone (nobody answers) is taken over; one that answers is kInUse.
Listening ListenForTriggers(const std::string& path, int& fd, std::string& error);
// Takes the next connection: true when it asked for a capture and came from
// a process of this user. Never blocks.
bool TakeTrigger(int listen_fd);
// Closes the socket and removes its name.
void StopListening(const std::string& path, int fd);

// Asks the running front end for a capture; false with a reason when none
// is running.
bool SendTrigger(const std::string& path, std::string& error);

}  // namespace wayland
