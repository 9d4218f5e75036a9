/*
 * Runs a headless sway for a test and gives out the environment its clients need. Start checks
 * that sway can run, settles the user, prepares a runtime folder with the config in it, forks the
 * compositor and waits for its socket to appear there. Stop ends the process before it gives up
 * the folder. With bus_desktop_ set, sway runs under dbus-run-session in a process group that is
 * signalled as a whole.
 */
#include "tests/support/wayland_session.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/files.h"
#include "tests/support/shell.h"

namespace test_support {

std::string WaylandSession::CannotRun() {
    if (!Have("sway")) return "sway is not installed";
    // Start relies on this check: as root it uses the entry from getpwnam without testing it
    // again.
    if (getuid() == 0 && !getpwnam(kWaylandUser))
        return std::string("no user ") + kWaylandUser +
               " to run sway as (scripts/deps.sh test makes it)";
    return "";
}

bool WaylandSession::Start(const std::string& config, int deadline_ms) {
    Stop();
    why_ = CannotRun();
    if (!why_.empty()) return false;
    uid_ = getuid();
    gid_ = getgid();
    if (uid_ == 0) {
        const passwd* user = getpwnam(kWaylandUser);
        uid_ = user->pw_uid;
        gid_ = user->pw_gid;
    }
    dir_ = std::make_unique<TempDir>("zen-wayland");
    runtime_ = dir_->path();
    // The runtime folder belongs to the compositor's user alone, as
    // /run/user/UID does.
    if (chown(runtime_.c_str(), uid_, gid_) != 0 || chmod(runtime_.c_str(), 0700) != 0) {
        why_ = "cannot hand the runtime folder to the compositor's user";
        return false;
    }
    const std::string config_path = Path("sway.config");
    WriteText(config_path, config);
    // Written by the test's user, the config must be readable for the one sway runs as.
    GiveAway(config_path);
    pid_ = fork();
    if (pid_ == 0) {
        // The groups and the gid go first: after setuid the child no longer has the right to
        // change them.
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0))
            _exit(126);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        setenv("HOME", runtime_.c_str(), 1);
        setenv("WLR_BACKENDS", "headless", 1);
        setenv("WLR_RENDERER", "pixman", 1);
        setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
        // Programs under sway must not find the display the test itself was started on.
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("DISPLAY");
        const int log = open(Path("sway.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(log, 1);
        dup2(log, 2);
        if (!bus_desktop_.empty()) {
            // One group: the bus, sway and the portals end together.
            setpgid(0, 0);
            setenv("XDG_CURRENT_DESKTOP", bus_desktop_.c_str(), 1);
            execlp("dbus-run-session", "dbus-run-session", "--", "sway", "-c", config_path.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        execlp("sway", "sway", "-c", config_path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // sway names its socket wayland-1 when wayland-0 is taken, so take the
    // first one that appears in the folder.
    const bool up = WaitFor(
        [&] {
            for (const std::string& name : ListFolder(runtime_)) {
                // The socket's lock file begins with the same name and may appear first, so it is
                // passed over.
                if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) {
                    display_ = Path(name);
                    return true;
                }
            }
            return false;
        },
        deadline_ms);
    if (!up) {
        // The log lies in the runtime folder, so it is read before Stop lets go of that folder;
        // Stop leaves why_ as it is.
        why_ = "sway did not start: " + ReadText(Path("sway.log"));
        Stop();
        return false;
    }
    return true;
}

void WaylandSession::Stop() {
    if (pid_ > 0) {
        // A negative pid signals the whole group made in the child. Without a bus the child stays
        // in the test's own group, so only its pid is signalled; bus_desktop_ must therefore not
        // change between Start and Stop.
        kill(bus_desktop_.empty() ? pid_ : -pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    display_.clear();
    dir_.reset();
}

std::string WaylandSession::Env() const {
    return "XDG_RUNTIME_DIR=" + Quote(runtime_) + " WAYLAND_DISPLAY=" + Quote(display_);
}

void WaylandSession::GiveAway(const std::string& path) const {
    // A failed chown is passed over, and the file keeps its owner.
    if (chown(path.c_str(), uid_, gid_) != 0) return;
}

}  // namespace test_support
