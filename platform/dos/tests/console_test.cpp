#include "platform/dos/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/program.h"
#include "tests/support/pipe_child.h"
#include "tests/support/pty_child.h"

namespace {

std::string g_out, g_screen;
void Out(const std::string& s) {
    g_out += s;
}
void Screen(const std::string& s) {
    g_screen += s;
}
bool Line(std::string& l) {
    l = "typed";
    return true;
}
bool Key(uint8_t& k) {
    k = 'y';
    return true;
}

TEST(Console, CallsGoToTheInstalledRecord) {
    const dos::Console record = {Out, Screen, Line, Key};
    g_out.clear();
    g_screen.clear();
    dos::SetConsole(&record);
    dos::WriteStdout("to stdout");
    dos::WriteScreen("to screen");
    std::string line;
    uint8_t key = 0;
    EXPECT_TRUE(dos::ReadLine(line));
    EXPECT_TRUE(dos::ReadKey(key));
    dos::SetConsole(nullptr);
    EXPECT_EQ(g_out, "to stdout");
    EXPECT_EQ(g_screen, "to screen");
    EXPECT_EQ(line, "typed");
    EXPECT_EQ(key, 'y');
}

std::string ReadAll(int fd) {
    std::string s;
    char buf[256];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
    return s;
}

// The real console in a child with pipes for fd 0, 1 and 2 and no
// controlling terminal, so the screen falls back to standard error.
TEST(Console, RealConsoleOnPipes) {
    const std::string input = "first\r\nkey\n\rsecond\nlast without end";
    const test_support::PipeResult r = test_support::RunOnPipes(
        [] {
            dos::SetConsole(nullptr);
            std::string line, report;
            uint8_t key = 0;
            while (dos::ReadLine(line)) {
                report += "[" + line + "]";
                if (line == "key") {
                    if (dos::ReadKey(key)) report += "<" + std::to_string(key) + ">";
                }
            }
            report += dos::ReadKey(key) ? "more" : "end";
            dos::WriteStdout(report);
            dos::WriteScreen("banner\r\n");
            _exit(0);
        },
        input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "[first][key]<13>[second][last without end]end");
    EXPECT_EQ(r.err, "banner\r\n");
}

// A line longer than the caller keeps is cut and the rest of it dropped as
// it is read: megabytes of one line cost neither memory nor time, and the
// next line and key come out whole.
TEST(Console, LongLinesAreCutAndTheirRestDropped) {
    const std::string huge(3 << 20, 'x');
    const std::string input = "abcdefghijkl\n" + huge + "\nexactly8\r\nnine char\r\nab\r\nk";
    const test_support::PipeResult r = test_support::RunOnPipes(
        [] {
            dos::SetConsole(nullptr);
            std::string line, report;
            uint8_t key = 0;
            for (std::size_t limit : {8u, 8u, 8u, 8u, 3u}) {
                if (!dos::ReadLine(line, limit)) break;
                report += "[" + line + "]";
            }
            if (dos::ReadKey(key)) report += "<" + std::string(1, static_cast<char>(key)) + ">";
            dos::WriteStdout(report);
            _exit(0);
        },
        input);
    EXPECT_EQ(r.status, 0);
    // A cut line keeps no line end: "nine char" loses its ninth character.
    EXPECT_EQ(r.out, "[abcdefgh][xxxxxxxx][exactly8][nine cha][ab]<k>");
}

using test_support::PtyChild;
using test_support::StartOnPty;

// A signal while the console waits (a timer of the program's own, no
// SA_RESTART): the read and the write go on, nothing lost or repeated.
int g_line_pipe = -1;   // the handler puts the line there
int g_drain_pipe = -1;  // the handler makes room there
void PutLine(int) {
    if (write(g_line_pipe, "after\n", 6) != 6) _exit(5);
}
void MakeRoom(int) {
    char buf[4096];
    while (read(g_drain_pipe, buf, sizeof buf) > 0) {
    }
}
void AlarmSoon(void (*handler)(int)) {
    struct sigaction a = {};
    a.sa_handler = handler;  // no SA_RESTART: the waiting call fails with EINTR
    sigaction(SIGALRM, &a, nullptr);
    const itimerval soon = {{0, 0}, {0, 20000}};
    setitimer(ITIMER_REAL, &soon, nullptr);
}

TEST(Console, ASignalWhileWaitingLosesNothing) {
    const test_support::PipeResult r = test_support::RunOnPipes([] {
        dos::SetConsole(nullptr);
        // A line read while the signal comes.
        int in[2];
        if (pipe(in) != 0) _exit(2);
        dup2(in[0], 0);
        g_line_pipe = in[1];
        AlarmSoon(PutLine);
        std::string line;
        if (!dos::ReadLine(line) || line != "after") _exit(3);
        // A write to a full pipe while the signal comes.
        int out[2];
        if (pipe(out) != 0) _exit(2);
        fcntl(out[1], F_SETFL, O_NONBLOCK);
        const std::string chunk(4096, 'f');
        while (write(out[1], chunk.data(), chunk.size()) > 0) {
        }
        fcntl(out[1], F_SETFL, 0);
        fcntl(out[0], F_SETFL, O_NONBLOCK);
        const int saved = dup(1);
        dup2(out[1], 1);
        g_drain_pipe = out[0];
        AlarmSoon(MakeRoom);
        dos::WriteStdout("written");
        dup2(saved, 1);
        char back[16] = {};
        const ssize_t n = read(out[0], back, sizeof back);
        _exit(n == 7 && std::string(back, 7) == "written" ? 0 : 4);
    });
    EXPECT_EQ(r.status, 0) << "2: no pipe, 3: the line lost, 4: the write lost";
}

// With nothing read before, keys come from a pipe one by one, and its end
// is the end of keys.
TEST(Console, KeysFromAPipe) {
    const test_support::PipeResult r = test_support::RunOnPipes(
        [] {
            dos::SetConsole(nullptr);
            std::string report;
            uint8_t key = 0;
            while (dos::ReadKey(key)) report += static_cast<char>(key);
            dos::WriteStdout(report + "|end");
            _exit(0);
        },
        "yz");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "yz|end");
}

// The screen is the program's terminal even when its standard error goes
// elsewhere (a log file): what it writes there reaches the user.
TEST(Console, TheScreenIsTheTerminalWhateverStandardErrorIs) {
    PtyChild c;
    const bool started = StartOnPty(c, [] {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        dos::SetConsole(nullptr);
        dos::WriteScreen("on the screen\r\n");
    });
    if (!started) GTEST_SKIP() << "no pseudo-terminals here";
    std::string seen;
    EXPECT_TRUE(test_support::ReadUntil(c, "on the screen", seen)) << seen;
    test_support::Close(c);
}

// Types once the child has the terminal in its one-key mode, which must
// also have echo off.
void TypeWhenRaw(const PtyChild& c, const std::string& bytes) {
    ASSERT_TRUE(test_support::WaitForRawMode(c)) << "the child ended before reading a key";
    struct termios t;
    ASSERT_EQ(tcgetattr(c.master, &t), 0);
    EXPECT_FALSE(t.c_lflag & ECHO);
    ASSERT_TRUE(test_support::Type(c, bytes));
}

// On a terminal a key is read raw and without echo, Enter arrives as CR,
// and the terminal's modes are back as they were afterwards.
TEST(Console, ReadKeyOnATerminal) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    PtyChild c;
    const bool started = StartOnPty(c, [&] {
        close(report[0]);
        uint8_t key = 0;
        bool ok = dos::ReadKey(key);
        struct termios after;
        tcgetattr(0, &after);
        char msg[2] = {
            static_cast<char>(key),
            static_cast<char>((after.c_lflag & ECHO) && (after.c_lflag & ICANON) ? 'R' : 'x')};
        if (write(report[1], msg, ok ? 2 : 0) < 0) _exit(2);
    });
    if (!started) GTEST_SKIP() << "no pseudo-terminals here";
    close(report[1]);
    TypeWhenRaw(c, "\r");
    std::string msg = ReadAll(report[0]);
    ASSERT_NE(test_support::Reap(c), -1);
    ASSERT_EQ(msg.size(), 2u);
    EXPECT_EQ(msg[0], '\r');
    EXPECT_EQ(msg[1], 'R');
    // No echo reached the terminal.
    fcntl(c.master, F_SETFL, O_NONBLOCK);
    char buf[16];
    EXPECT_LE(read(c.master, buf, sizeof buf), 0);
    close(c.master);
    close(report[0]);
}

// Ctrl+C at a key read is a break: the program ends with 255 through its
// exit handlers, and the terminal is cooked again (echo, lines, signals).
TEST(Console, CtrlCAtAKeyReadIsABreakAndGivesTheTerminalBack) {
    PtyChild c;
    const bool started = StartOnPty(c, [] {
        int code = dos::RunProgram(
            [](const std::vector<std::string>&) {
                uint8_t key = 0;
                dos::ReadKey(key);
                return 0;
            },
            {});
        struct termios after;
        tcgetattr(0, &after);
        bool cooked = (after.c_lflag & ECHO) && (after.c_lflag & ICANON) && (after.c_lflag & ISIG);
        _exit(cooked ? code : 3);
    });
    if (!started) GTEST_SKIP() << "no pseudo-terminals here";
    TypeWhenRaw(c, "\x03");
    const int status = test_support::Reap(c);
    ASSERT_TRUE(status != -1 && WIFEXITED(status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 255);
    close(c.master);
}

}  // namespace
