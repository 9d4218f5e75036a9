// A program in a real terminal: a tmux server of its own with one window
// of a given size, keys sent by tmux name, the pane read back as text.
#pragma once

#include <string>

#include "tests/support/wait.h"

namespace test_support {

class Tmux {
   public:
    Tmux() = default;
    ~Tmux() { Stop(); }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // Starts `command` (run by sh) in a fresh server; a running one is
    // ended first. False when tmux refused.
    bool Start(const std::string& command, int cols = 80, int rows = 25);
    // Ends the server and what runs in it.
    void Stop();
    bool Running() const { return !socket_.empty(); }

    // The visible pane, each row ending in a newline, blanks at line ends
    // dropped.
    std::string Screen() const;
    // The same with the lines scrolled off the top.
    std::string History() const;
    // The visible pane with its colours and attributes as escape sequences.
    std::string ColouredScreen() const;
    // A tmux format (such as "#{alternate_on}") for the pane.
    std::string Query(const std::string& format) const;
    // Keys as tmux names them ("Enter", "C-a", "-l text"), as shell words:
    // text with blanks or quotes goes through Quote.
    void Keys(const std::string& keys) const;
    void Resize(int cols, int rows) const;
    // From now on each bell the program rings adds a line to the file.
    void RecordBells(const std::string& file) const;

    // Waits for the text to appear on the visible pane / in the history.
    bool ScreenHas(const std::string& text, int deadline_ms = kDeadlineMs) const;
    bool HistoryHas(const std::string& text, int deadline_ms = kDeadlineMs) const;
    // Row 1 to rows of the visible pane; empty past the last.
    std::string Line(int row) const;
    // The terminal device of the pane, and the process the pane started.
    std::string PaneTty() const;
    int PanePid() const;

   private:
    std::string Command(const std::string& args) const;
    std::string socket_;
};

}  // namespace test_support
