/*
 * Runs a private dbus-daemon for a test: writes its configuration into the given folder, starts it
 * and reads back the address and process id it prints. StopSessionBus takes the same struct and
 * ends that process.
 */
#include "session_bus.h"

#include <dbus/dbus.h>
#include <signal.h>

#include <cstdlib>

#include "tests/support/files.h"
#include "tests/support/shell.h"

namespace wayland_test {

SessionBus StartSessionBus(const std::string& dir) {
    SessionBus bus;
    const std::string config = dir + "/bus.conf";
    test_support::WriteText(
        config, "<busconfig><type>session</type><listen>unix:path=" + dir +
                    "/bus</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow "
                    "send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                    "<allow own=\"*\"/></policy></busconfig>\n");
    const std::string started =
        test_support::Shell("dbus-daemon --config-file=" + test_support::Quote(config) +
                            " --fork --nopidfile --print-address=1 --print-pid=1 2>&1");
    // The daemon prints its address on the first line and its pid on the second. An error message
    // in their place gives a pid of 0, since atoi finds no number, and the whole output becomes
    // the reason.
    const std::size_t cut = started.find('\n');
    const pid_t pid = cut == std::string::npos ? 0 : std::atoi(started.c_str() + cut + 1);
    if (pid <= 0) {
        bus.why = started;
        return bus;
    }
    bus.address = started.substr(0, cut);
    bus.pid = pid;
    return bus;
}

void StopSessionBus(SessionBus& bus) {
    if (bus.pid > 0) kill(bus.pid, SIGTERM);
    bus.pid = -1;
    bus.address.clear();
    dbus_shutdown();
}

}  // namespace wayland_test
