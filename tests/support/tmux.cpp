/*
 * Drives a program inside a tmux server of its own by running tmux command lines through the
 * shell. Start makes a server under a fresh socket name, the other calls reach it by that name,
 * and Stop kills it. Nothing of the screen is kept between calls: ScreenHas and HistoryHas capture
 * again on each poll.
 */
#include "tests/support/tmux.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "tests/support/shell.h"

namespace test_support {

namespace {
// A server name no other test process or earlier run of this one uses: a
// dying server may still hold its socket for a moment.
std::string FreshSocketName() {
    static std::atomic<int> counter{0};
    return "zen-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}
}  // namespace

std::string Tmux::Command(const std::string& args) const {
    return "tmux -L " + socket_ + " " + args;
}

bool Tmux::Start(const std::string& command, int cols, int rows) {
    Stop();
    socket_ = FreshSocketName();
    int status = -1;
    // No user configuration: the window is exactly cols x rows. A short
    // escape-time, as the programs ask for inside tmux.
    Shell(Command("-f /dev/null start-server \\; set -sg escape-time 10 \\; new-session -d -x " +
                  std::to_string(cols) + " -y " + std::to_string(rows) + " " + Quote(command) +
                  " >/dev/null 2>&1"),
          &status);
    // new-session -d comes back without waiting for the command to draw, so a caller waits with
    // ScreenHas before it looks at the screen.
    return status == 0;
}

void Tmux::Stop() {
    // An empty name means no server, so Stop may run twice or before a first start.
    if (socket_.empty()) return;
    Shell(Command("kill-server >/dev/null 2>&1"));
    socket_.clear();
}

std::string Tmux::Screen() const {
    return ShellRaw(Command("capture-pane -p 2>/dev/null"));
}

std::string Tmux::History() const {
    return ShellRaw(Command("capture-pane -p -S - 2>/dev/null"));
}

std::string Tmux::ColouredScreen() const {
    return ShellRaw(Command("capture-pane -e -p 2>/dev/null"));
}

std::string Tmux::Query(const std::string& format) const {
    return Shell(Command("display-message -p " + Quote(format) + " 2>/dev/null"));
}

void Tmux::Keys(const std::string& keys) const {
    // The keys go in unquoted, so one string can hold several key names or an option, as in
    // "Escape Escape"; the caller quotes what the shell would change.
    Shell(Command("send-keys " + keys + " >/dev/null 2>&1"));
}

void Tmux::Resize(int cols, int rows) const {
    Shell(Command("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
                  " >/dev/null 2>&1"));
}

void Tmux::RecordBells(const std::string& file) const {
    // Quoted three deep: the file for the shell that run-shell starts, its command for tmux, and
    // the whole hook for the shell that runs tmux.
    Shell(Command("set-hook -g alert-bell " +
                  Quote("run-shell " + Quote("echo bell >> " + Quote(file))) + " >/dev/null 2>&1"));
}

bool Tmux::ScreenHas(const std::string& text, int deadline_ms) const {
    return WaitFor([&] { return Screen().find(text) != std::string::npos; }, deadline_ms);
}

bool Tmux::HistoryHas(const std::string& text, int deadline_ms) const {
    return WaitFor([&] { return History().find(text) != std::string::npos; }, deadline_ms);
}

std::string Tmux::Line(int row) const {
    const std::string screen = Screen();
    std::size_t pos = 0;
    for (int r = 1; r < row && pos != std::string::npos; ++r) {
        pos = screen.find('\n', pos);
        if (pos != std::string::npos) ++pos;
    }
    if (row < 1 || pos == std::string::npos || pos > screen.size()) return "";
    // On a last line without a newline find gives npos, and npos - pos is still large enough for
    // substr to run to the end.
    return screen.substr(pos, screen.find('\n', pos) - pos);
}

std::string Tmux::PaneTty() const {
    return Query("#{pane_tty}");
}

int Tmux::PanePid() const {
    return std::atoi(Query("#{pane_pid}").c_str());
}

}  // namespace test_support
