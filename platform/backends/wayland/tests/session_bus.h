// A session bus of a test's own (dbus-daemon), listening at DIR/bus, where
// a session's bus is found in its runtime folder.
#pragma once

#include <sys/types.h>

#include <string>

namespace wayland_test {

struct SessionBus {
    std::string address;  // empty when it did not start
    pid_t pid = -1;
    std::string why;  // what dbus-daemon said when it did not
};

SessionBus StartSessionBus(const std::string& dir);
// Ends it, and lets libdbus forget the address it found once, so that the
// next bus is another.
void StopSessionBus(SessionBus& bus);

}  // namespace wayland_test
