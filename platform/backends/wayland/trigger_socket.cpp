/*
 * Lets one program ask a running front end on the same display for a capture, over a Unix socket
 * in the runtime folder. The front end listens and calls TakeTrigger to accept one waiting
 * connection and check who sent it and what it says; the other side connects, writes one fixed
 * line and closes. The socket's name doubles as the lock that keeps a second front end out, so a
 * name left by a dead one has to be recognised and removed.
 */
#include "platform/backends/wayland/trigger_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace wayland {

namespace {

constexpr char kTrigger[] = "trigger\n";

bool Address(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The name needs its closing zero as well: with 108 bytes in sun_path, 107 fit and 108 are
    // refused.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A connection to the socket, or -1 (errno says why).
int Dial(const std::string& path) {
    sockaddr_un address;
    if (!Address(path, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // close may change errno, and callers decide by the reason connect failed.
        const int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

}  // namespace

std::string TriggerSocketPath(const std::string& program, std::string& error) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!runtime || !*runtime) {
        error = "XDG_RUNTIME_DIR is not set";
        return "";
    }
    if (!display || !*display) {
        error = "WAYLAND_DISPLAY is not set";
        return "";
    }
    // The display may be a path of its own; its last part names it, and
    // nothing in it may lead out of the runtime folder.
    std::string name = display;
    if (const auto slash = name.rfind('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    for (char& ch : name) {
        const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                           (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' || ch == '.';
        if (!plain) ch = '_';
    }
    if (name.empty() || name == "." || name == "..") name = "_";
    return std::string(runtime) + "/" + program + "-" + name + ".socket";
}

Listening ListenForTriggers(const std::string& path, int& fd, std::string& error) {
    fd = -1;
    sockaddr_un address;
    if (!Address(path, address)) {
        error = path + ": name too long for a socket";
        return Listening::kFailed;
    }
    // The second round is for a name just removed as stale. If it is taken again by then, another
    // process was quicker, and that is reported as a failure.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Non-blocking, so that TakeTrigger returns at once when nobody has connected.
        const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (s < 0) {
            error = std::string("no socket: ") + std::strerror(errno);
            return Listening::kFailed;
        }
        if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(s, 8) == 0) {
            fd = s;
            return Listening::kListening;
        }
        const int err = errno;
        close(s);
        if (err != EADDRINUSE || attempt > 0) {
            error = path + ": " + std::strerror(err);
            return Listening::kFailed;
        }
        // Taken: by a front end that answers, or left by one that is gone.
        const int live = Dial(path);
        if (live >= 0) {
            close(live);
            return Listening::kInUse;
        }
        // Only a refused connection shows that nobody listens behind the name. On any other error
        // the file is left alone, as its owner may be alive.
        if (errno != ECONNREFUSED || unlink(path.c_str()) != 0) {
            error = path + ": " + std::strerror(errno);
            return Listening::kFailed;
        }
    }
    return Listening::kFailed;
}

bool TakeTrigger(int listen_fd) {
    // The accepted socket does not inherit the listener's non-blocking mode on Linux, which is why
    // each read below waits in poll first.
    const int c = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return false;
    // Only this user's own programs may make the front end capture.
    ucred peer{};
    socklen_t length = sizeof peer;
    bool ok = getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
    char message[sizeof kTrigger] = {};
    std::size_t got = 0;
    pollfd p{c, POLLIN, 0};
    // The sender writes its one line at once; a silent peer is not waited for long.
    while (ok && got < sizeof kTrigger - 1 && poll(&p, 1, 200) == 1) {
        // A stream may deliver the line in pieces, so reading goes on until 8 bytes are there, the
        // peer closes, or 200 ms pass without data.
        const ssize_t n = read(c, message + got, sizeof kTrigger - 1 - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ok = ok && got == sizeof kTrigger - 1 && std::memcmp(message, kTrigger, got) == 0;
    close(c);
    return ok;
}

void StopListening(const std::string& path, int fd) {
    if (fd >= 0) close(fd);
    // Removing the name makes later senders fail with ENOENT instead of meeting a stale socket.
    unlink(path.c_str());
}

bool SendTrigger(const std::string& path, std::string& error) {
    const int fd = Dial(path);
    if (fd < 0) {
        error = errno == ENOENT || errno == ECONNREFUSED ? "no front end is running on this display"
                                                         : path + ": " + std::strerror(errno);
        return false;
    }
    const std::size_t length = sizeof kTrigger - 1;
    // Success means the line was handed to the socket. Whether it counts is decided in
    // TakeTrigger, and the sender is not told.
    const bool sent = write(fd, kTrigger, length) == static_cast<ssize_t>(length);
    if (!sent) error = path + ": " + std::strerror(errno);
    close(fd);
    return sent;
}

}  // namespace wayland
