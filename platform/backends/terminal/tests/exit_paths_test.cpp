// The real terminal backend on a pseudo-terminal: a small DOS program ends
// in each way a program can end, and every time the terminal comes back as
// it was (line settings, modes in reverse order), with what the program
// left for the normal screen after it.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "platform/backends/terminal/terminal.h"
#include "platform/dos/dos.h"
#include "platform/pc/pc.h"
#include "tests/support/pipe_child.h"
#include "tests/support/pty_child.h"

namespace {

using test_support::PtyChild;

// What the backend writes last: the modes back in reverse order (focus
// reports, pen and cursor, autowrap, the alternate screen).
const std::string kModesBack = "\x1b[?1004l\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";
// The device attributes answer every terminal gives (no kitty flags).
const std::string kAttributes = "\x1b[?62c";

void Show(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        pc::CellAt(1, static_cast<int>(i) + 1) = {static_cast<uint8_t>(text[i]), 0x1E};
}

// Not null, so that the sanitizers let the store reach the processor.
volatile uintptr_t g_nowhere = 16;

// The program: shows its mode, then does what the mode says.
int Program(const std::vector<std::string>& args) {
    const std::string mode = args.at(0);
    // In two pieces: a crash writes back each piece as it came.
    dos::WriteStdout("held: ");
    dos::WriteStdout(mode + "\n");
    // A crash still writes back what 64 KB hold.
    if (mode == "crash") dos::WriteStdout(std::string(40000, '.') + "\nend of held\n");
    Show("SHOWN " + mode);
    // A blank row between text rows; zero bytes on black (nothing to see)
    // after the text and on a row below it.
    pc::CellAt(3, 1) = {'X', 0x07};
    pc::CellAt(3, 2) = {0, 0x07};
    pc::CellAt(5, 1) = {0, 0x07};
    if (mode == "line" || mode == "piped") {
        // A line edited with Backspace, then an extended key in two halves;
        // from a pipe, a line and a key as they stand.
        std::string line, next;
        dos::ReadLine(line);
        if (mode == "line") dos::ReadLine(next);  // echoed from the start of the next row
        uint8_t first = 1, second = 0;
        dos::ReadKey(first);
        dos::ReadKey(second);
        dos::WriteStdout("line [" + line + next + "] key " + std::to_string(first) + " " +
                         std::to_string(second) + "\n");
        if (mode == "piped") pc::ReadKeystroke();  // the keyboard is the terminal still
        return 7;
    }
    if (mode == "none") return 0;  // for a start that is refused
    // Each end waits for a key first, so that the test sees the screen up.
    if (mode != "wait") pc::ReadKeystroke();
    if (mode == "exit") dos::Exit(3);
    if (mode == "crash" || mode == "closed") *reinterpret_cast<volatile int*>(g_nowhere) = 1;
    if (mode == "abort") std::abort();
    if (mode == "memory") throw std::bad_alloc();
    if (mode == "throw") throw 42;
    for (;;) pc::ReadKeystroke();  // "wait": until a break or a signal ends it
}

bool Start(PtyChild& c, const std::string& mode) {
    return test_support::StartOnPty(
        c,
        [&] {
            unsetenv("DISPLAY");
            unsetenv("TMUX");
            unsetenv("SPEAKER_WAV");
            setenv("TERM", "xterm", 1);
            // Started with standard input closed: the terminal opens as fd 0.
            if (mode == "closed") close(0);
            if (mode == "piped") {
                int fds[2];
                if (pipe(fds) != 0) _exit(126);
                const std::string input = "XY\r\nZ";
                if (write(fds[1], input.data(), input.size()) != 5) _exit(126);
                close(fds[1]);
                dup2(fds[0], 0);
                close(fds[0]);
            }
            std::string name = "probe", arg = mode;
            program_invocation_short_name = name.data();  // the name reports give
            char* argv[] = {name.data(), arg.data(), nullptr};
            _exit(terminal::RunDosProgram(Program, 2, argv));
        },
        true);
}

// Reads the child's output to its end (it closes its side as it ends) and
// gives its wait status; one that goes on after its output has stopped is
// killed, and the test fails.
int EndOf(PtyChild& c, std::string& out) {
    test_support::ReadUntil(c, "\x01 never written", out);
    for (int i = 0; i < 2000; ++i) {
        int status = 0;
        const pid_t got = waitpid(c.pid, &status, WNOHANG);
        if (got == c.pid) {
            c.pid = -1;
            return status;
        }
        usleep(1000);
    }
    ADD_FAILURE() << "the program did not end";
    return test_support::Reap(c, true);
}

struct Ending {
    int status = -1;
    std::string out;  // everything the program wrote to the terminal
    termios settings{};
};

// Starts the program, waits for its screen, does `act`, and reads to its end.
Ending RunToTheEnd(const std::string& mode, const std::function<void(PtyChild&)>& act) {
    Ending e;
    PtyChild c;
    if (!Start(c, mode)) {
        ADD_FAILURE() << "no pseudo-terminal";
        return e;
    }
    EXPECT_TRUE(test_support::WaitForRawMode(c)) << mode;
    EXPECT_TRUE(test_support::Type(c, kAttributes));
    EXPECT_TRUE(test_support::ReadUntil(c, "SHOWN " + mode, e.out)) << e.out;
    act(c);
    e.status = EndOf(c, e.out);
    tcgetattr(c.master, &e.settings);
    test_support::Close(c);
    return e;
}

std::string After(const std::string& out, const std::string& mark) {
    const std::size_t at = out.rfind(mark);
    return at == std::string::npos ? std::string() : out.substr(at + mark.size());
}

// The text without its colours and without the CR that the terminal's own
// output conversion (back after the end) puts before each line feed.
std::string PlainText(const std::string& out) {
    std::string plain;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
            i += 2;
            while (i < out.size() && !(out[i] >= '@' && out[i] <= '~')) ++i;
            continue;
        }
        if (out[i] != '\r') plain += out[i];
    }
    return plain;
}

TEST(ExitPaths, EveryEndGivesTheTerminalBack) {
    // The settings the terminal starts with, from a child that changes nothing.
    termios before{};
    {
        PtyChild c;
        ASSERT_TRUE(test_support::StartOnPty(
            c, [] { pause(); }, true));
        ASSERT_EQ(tcgetattr(c.master, &before), 0);
        test_support::Close(c);
    }
    struct Case {
        const char* mode;
        std::string keys;   // typed once the screen is up ("" none)
        int signal;         // sent once the screen is up (0 none)
        bool by_signal;     // the process dies of a signal rather than exits
        int code;           // exit code or signal
        std::string after;  // what follows the restored modes
    };
    const Case cases[] = {
        // The second line runs past the end of its row into the next one,
        // and stops at 127 characters.
        {"line",
         "AB\x7f"
         "C\r" +
             std::string(130, 'x') + "\r\x1b[A",
         0, false, 7,
         "ACOWN line\n" + std::string(80, 'x') + "\n" + std::string(47, 'x') +
             "\nheld: line\nline [AC" + std::string(127, 'x') + "] key 0 72\n"},
        {"piped", "q", 0, false, 7, "SHOWN piped\n\nX\nheld: piped\nline [XY] key 90 0\n"},
        {"exit", "g", 0, false, 3, "SHOWN exit\n\nX\nheld: exit\n"},
        {"wait", "\x03", 0, false, 255, "SHOWN wait\n\nX\nheld: wait\n"},
        {"wait", "", SIGINT, false, 255, "SHOWN wait\n\nX\nheld: wait\n"},
        {"wait", "", SIGTERM, true, SIGTERM, "SHOWN wait\n\nX\nheld: wait\n"},
        {"wait", "", SIGHUP, true, SIGHUP, "SHOWN wait\n\nX\nheld: wait\n"},
        {"memory", "g", 0, false, 203, "SHOWN memory\n\nX\nheld: memory\n"},
        {"throw", "g", 0, false, 217, "SHOWN throw\n\nX\nheld: throw\n"},
        {"crash", "g", 0, true, SIGSEGV,
         "SHOWN crash\n\nX\nheld: crash\n" + std::string(40000, '.') +
             "\nend of held\n\aprobe: run-time error 216 at "},
        {"closed", "g", 0, true, SIGSEGV,
         "SHOWN closed\n\nX\nheld: closed\n\aprobe: run-time error 216 at "},
        {"abort", "g", 0, true, SIGABRT, "SHOWN abort\n\nX\nheld: abort\n\aprobe: aborted\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.mode) + " keys " + std::to_string(k.keys.size()) + " signal " +
                     std::to_string(k.signal));
        const Ending e = RunToTheEnd(k.mode, [&](PtyChild& c) {
            if (!k.keys.empty()) {
                EXPECT_TRUE(test_support::Type(c, k.keys));
            }
            if (k.signal) kill(c.pid, k.signal);
        });
        if (k.by_signal) {
            ASSERT_TRUE(WIFSIGNALED(e.status)) << e.status;
            EXPECT_EQ(WTERMSIG(e.status), k.code);
        } else {
            ASSERT_TRUE(WIFEXITED(e.status)) << e.status;
            EXPECT_EQ(WEXITSTATUS(e.status), k.code);
        }
        // Modes back in reverse order, once, as the last of the screen.
        ASSERT_NE(e.out.find(kModesBack), std::string::npos) << e.out;
        EXPECT_EQ(e.out.find(kModesBack), e.out.rfind(kModesBack));
        const std::string after = After(e.out, kModesBack);
        EXPECT_EQ(PlainText(after).substr(0, k.after.size()), k.after) << after;
        EXPECT_EQ(e.settings.c_lflag, before.c_lflag);
        EXPECT_EQ(e.settings.c_iflag, before.c_iflag);
        EXPECT_EQ(e.settings.c_oflag, before.c_oflag);
        EXPECT_EQ(e.settings.c_cflag, before.c_cflag);
    }
}

bool Resize(const PtyChild& c, int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    return ioctl(c.master, TIOCSWINSZ, &ws) == 0;  // the child gets SIGWINCH
}

// A terminal one line short hides the screen behind a message and takes no
// keys (a beep instead); at exactly 80 by 25 the screen and the keys are back.
TEST(ExitPaths, KeysWaitForATerminalOfEightyByTwentyFive) {
    PtyChild c;
    struct CloseAtEnd {
        PtyChild& c;
        ~CloseAtEnd() { test_support::Close(c); }
    } close_at_end{c};
    ASSERT_TRUE(Start(c, "exit"));
    ASSERT_TRUE(test_support::WaitForRawMode(c));
    ASSERT_TRUE(test_support::Type(c, kAttributes));
    std::string out;
    ASSERT_TRUE(test_support::ReadUntil(c, "SHOWN exit", out)) << out;
    ASSERT_TRUE(Resize(c, 24, 80));
    ASSERT_TRUE(test_support::ReadUntil(c, "at least 80 columns and 25 lines", out)) << out;
    out.clear();
    ASSERT_TRUE(test_support::Type(c, "g"));  // dropped: the program would end on it
    EXPECT_TRUE(test_support::ReadUntil(c, "\a", out)) << out;
    out.clear();
    ASSERT_TRUE(Resize(c, 25, 80));
    ASSERT_TRUE(test_support::ReadUntil(c, "SHOWN exit", out)) << out;
    ASSERT_TRUE(test_support::Type(c, "g"));
    const int status = EndOf(c, out);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

// Without a controlling terminal the program refuses to start, even with a
// terminal on standard input: that one is not the user's to take.
TEST(ExitPaths, NoControllingTerminalIsRefused) {
    const test_support::PipeResult r = test_support::RunOnPipes([] {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(126);
        const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        if (slave < 0) _exit(126);
        dup2(slave, 0);
        std::string name = "probe", arg = "none";
        program_invocation_short_name = name.data();
        char* argv[] = {name.data(), arg.data(), nullptr};
        _exit(terminal::RunDosProgram(Program, 2, argv));
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "probe: this program needs a terminal, and none is attached.\n");
}

// With no descriptor left for its wake-up pipe the backend gives the
// terminal back at once and says why.
TEST(ExitPaths, NoDescriptorsLeftIsRefusedWithTheReason) {
    PtyChild c;
    ASSERT_TRUE(test_support::StartOnPty(
        c,
        [] {
            // Room for the terminal's own descriptor, not for the pipe's two.
            const int lowest = dup(0);
            close(lowest);
            const rlimit limit{static_cast<rlim_t>(lowest + 2), static_cast<rlim_t>(lowest + 2)};
            setrlimit(RLIMIT_NOFILE, &limit);
            unsetenv("DISPLAY");
            setenv("TERM", "xterm", 1);
            std::string name = "probe", arg = "none";
            program_invocation_short_name = name.data();
            char* argv[] = {name.data(), arg.data(), nullptr};
            _exit(terminal::RunDosProgram(Program, 2, argv));
        },
        true));
    std::string out;
    const int status = EndOf(c, out);
    test_support::Close(c);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(PlainText(out).find("probe: cannot start: "), std::string::npos) << out;
}

}  // namespace
