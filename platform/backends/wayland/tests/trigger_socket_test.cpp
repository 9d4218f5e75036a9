/*
 * Exercises the trigger socket from both ends within one process: the path built from the
 * environment, then listening, sending, taking and stopping on real sockets in temporary folders.
 * A trigger sent before it is taken waits in the listening socket's queue, so sender and listener
 * can run one after the other without threads. Child processes are used where a case changes
 * something the test process must keep, such as its descriptor limit or its user.
 */
#include "platform/backends/wayland/trigger_socket.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/files.h"
#include "tests/support/pipe_child.h"
#include "tests/support/temp_dir.h"

namespace {

using wayland::Listening;

struct Environment {
    const char* runtime;
    const char* display;
};

// A null value removes the variable, so a case can tell an unset variable from one with a value.
void Set(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

TEST(TriggerSocket, OneSocketPerProgramAndDisplayInTheRuntimeFolder) {
    const struct {
        Environment env;
        std::string path;
        std::string error;
    } cases[] = {
        {{"/run/user/1000", "wayland-1"}, "/run/user/1000/snapit3-wayland-1.socket", ""},
        {{"/run/user/1000", "/run/user/1000/wayland-0"},
         "/run/user/1000/snapit3-wayland-0.socket",
         ""},
        {{"/run/user/1000", "../x y"}, "/run/user/1000/snapit3-x_y.socket", ""},
        {{"/run/user/1000", "wayland-1/.."}, "/run/user/1000/snapit3-_.socket", ""},
        {{nullptr, "wayland-1"}, "", "XDG_RUNTIME_DIR is not set"},
        {{"/run/user/1000", nullptr}, "", "WAYLAND_DISPLAY is not set"},
    };
    // The display "../x y" keeps only what follows its last slash, "x y", and the blank becomes an
    // underscore. "wayland-1/.." leaves "..", which is replaced as a whole by "_".
    for (const auto& c : cases) {
        Set("XDG_RUNTIME_DIR", c.env.runtime);
        Set("WAYLAND_DISPLAY", c.env.display);
        std::string error;
        EXPECT_EQ(wayland::TriggerSocketPath("snapit3", error), c.path);
        EXPECT_EQ(error, c.error);
    }
}

// Counted before and after a run of calls, so the count itself costs the same both times and a
// difference means a descriptor left open.
std::size_t OpenDescriptors() {
    return test_support::ListFolder("/proc/self/fd").size();
}

TEST(TriggerSocket, ATriggerReachesTheOneFrontEndListening) {
    test_support::TempDir dir("zen-trigger");
    const std::string path = dir / "snapit3-wayland-1.socket";
    const std::size_t open = OpenDescriptors();
    std::string error;
    EXPECT_FALSE(wayland::SendTrigger(path, error));
    EXPECT_EQ(error, "no front end is running on this display");

    int fd = -1;
    ASSERT_EQ(wayland::ListenForTriggers(path, fd, error), Listening::kListening) << error;
    EXPECT_FALSE(wayland::TakeTrigger(fd));  // nothing asked yet, and it does not wait
    int second = -1;
    EXPECT_EQ(wayland::ListenForTriggers(path, second, error), Listening::kInUse);
    EXPECT_EQ(second, -1);
    // The second ListenForTriggers connected to see whether anybody answers and closed again. That
    // connection is still queued here; TakeTrigger accepts it, reads the end of the stream and
    // reports no trigger.
    EXPECT_FALSE(wayland::TakeTrigger(fd));  // that question asked for no capture

    // Both are sent before either is taken: each waits as a connection of its own, so two triggers
    // are not merged into one.
    ASSERT_TRUE(wayland::SendTrigger(path, error)) << error;
    ASSERT_TRUE(wayland::SendTrigger(path, error)) << error;
    EXPECT_TRUE(wayland::TakeTrigger(fd));
    EXPECT_TRUE(wayland::TakeTrigger(fd));
    EXPECT_FALSE(wayland::TakeTrigger(fd));
    wayland::StopListening(path, fd);
    EXPECT_FALSE(wayland::SendTrigger(path, error));
    // Every question, trigger and refusal closed what it opened.
    EXPECT_EQ(OpenDescriptors(), open);
    EXPECT_FALSE(test_support::Exists(path));
}

// A socket's name has room for 107 bytes and its end.
TEST(TriggerSocket, TheLongestNameASocketCanHave) {
    test_support::TempDir dir("zen-trigger");
    if (dir.path().size() > 100) GTEST_SKIP() << "the temporary folder's name is too long";
    // The 1 is for the slash between folder and name. With a folder name of 20 bytes, fill is 86
    // and the path 20 + 1 + 86 = 107 bytes; the second round makes it 108, one too many.
    const std::size_t fill = 107 - dir.path().size() - 1;
    for (std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(extra);
        const std::string path = dir / std::string(fill + extra, 's');
        int fd = -1;
        std::string error;
        const auto listening = wayland::ListenForTriggers(path, fd, error);
        if (extra == 0) {
            ASSERT_EQ(listening, Listening::kListening) << error;
            EXPECT_TRUE(wayland::SendTrigger(path, error)) << error;
            EXPECT_TRUE(wayland::TakeTrigger(fd));
            wayland::StopListening(path, fd);
        } else {
            EXPECT_EQ(listening, Listening::kFailed);
            EXPECT_EQ(error, path + ": name too long for a socket");
            // SendTrigger meets the same limit in Dial, which sets ENAMETOOLONG itself, so the
            // message here is the system's text for that error.
            EXPECT_FALSE(wayland::SendTrigger(path, error));
            EXPECT_NE(error.find("File name too long"), std::string::npos) << error;
        }
    }
}

// A front end that has used up its descriptors says so, instead of
// listening on nothing.
TEST(TriggerSocket, NoSocketToBeHadIsSaid) {
    test_support::TempDir dir("zen-trigger");
    const std::string path = dir / "snapit3-wayland-1.socket";
    const auto child = test_support::RunOnPipes([&] {
        // The limit and the used-up descriptors stay in the child. Duplicating descriptor 0 until
        // it fails leaves no free number for socket().
        rlimit few{64, 64};
        if (setrlimit(RLIMIT_NOFILE, &few) != 0) _exit(2);
        while (dup(0) >= 0) {
        }
        int fd = -1;
        std::string error;
        const bool said = wayland::ListenForTriggers(path, fd, error) == Listening::kFailed &&
                          fd == -1 && error == "no socket: Too many open files";
        _exit(said ? 0 : 1);
    });
    // 0 means the expected refusal, 1 another result, 2 that the limit could not be set.
    EXPECT_EQ(child.status, 0);
    // socket() fails before bind, so no name was made in the folder.
    EXPECT_FALSE(test_support::Exists(path));
}

TEST(TriggerSocket, TheSocketOfAFrontEndThatIsGoneIsTakenOver) {
    test_support::TempDir dir("zen-trigger");
    const std::string path = dir / "snapit2-wayland-1.socket";
    // A front end that was killed: its socket's name stays, nobody listens.
    const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing a bound socket does not remove its name. Connecting to it is now refused, which is
    // how ListenForTriggers tells a dead front end from a live one.
    close(dead);
    std::string error;
    EXPECT_FALSE(wayland::SendTrigger(path, error));
    int fd = -1;
    ASSERT_EQ(wayland::ListenForTriggers(path, fd, error), Listening::kListening) << error;
    ASSERT_TRUE(wayland::SendTrigger(path, error)) << error;
    EXPECT_TRUE(wayland::TakeTrigger(fd));
    wayland::StopListening(path, fd);
}

TEST(TriggerSocket, OnlyATriggerFromThisUserCounts) {
    test_support::TempDir dir("zen-trigger");
    const std::string path = dir / "snapit3-wayland-1.socket";
    int fd = -1;
    std::string error;
    ASSERT_EQ(wayland::ListenForTriggers(path, fd, error), Listening::kListening) << error;
    // Writes raw bytes without SendTrigger, so that messages it would not send can be tried.
    auto send = [&](const std::string& bytes) {
        const int c = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        if (connect(c, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            EXPECT_EQ(write(c, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        }
        close(c);
    };
    // As long as the real message, 8 bytes with the newline, so it is the comparison that turns it
    // down and not the length.
    send("capture\n");
    EXPECT_FALSE(wayland::TakeTrigger(fd));
    send("");
    EXPECT_FALSE(wayland::TakeTrigger(fd));
    // Only root can change to another user, so this part runs only then. Folder and socket are
    // opened to everybody first, or the connection itself would fail and the user check would not
    // be reached.
    if (getuid() == 0) {
        // Another user who can reach the socket still cannot trigger.
        chmod(dir.path().c_str(), 0777);
        chmod(path.c_str(), 0777);
        const auto other = test_support::RunOnPipes([&] {
            if (setuid(65534) != 0) _exit(2);
            std::string e;
            _exit(wayland::SendTrigger(path, e) ? 0 : 1);
        });
        // Connecting and writing succeed for the other user; the refusal comes later, when
        // TakeTrigger compares the peer's uid with its own.
        ASSERT_EQ(other.status, 0) << "the other user could not send";
        EXPECT_FALSE(wayland::TakeTrigger(fd));
    }
    wayland::StopListening(path, fd);
}

}  // namespace
