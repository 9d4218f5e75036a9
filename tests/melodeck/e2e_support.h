// Running the built melodeck in real terminals: shell commands, a tmux
// session, and the WAV file the speaker writes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace melodeck_e2e {

std::string BuildDir();
std::string Melodeck();  // path of the built program
// A fresh folder under /tmp, removed by the caller with RemoveTree.
std::string MakeScratchDir();
void RemoveTree(const std::string& dir);

// Runs a shell command; its standard output (trailing newline removed).
std::string Shell(const std::string& command, int* status = nullptr);
std::string Quote(const std::string& text);
std::string ReadText(const std::string& path);

// Polls until `ready` holds or the deadline passes (a generous bound for a
// slow machine, never a timing assertion). True when it held.
bool WaitFor(const std::function<bool()>& ready, int deadline_ms = 15000);

// One tmux session on its own server socket, 80x25.
struct Tmux {
    std::string socket;
    std::string session = "melodeck";
};
bool StartTmux(Tmux& t, const std::string& command);
std::string Capture(const Tmux& t);  // the visible pane, one line per row
std::string TmuxQuery(const Tmux& t, const std::string& format);
void SendKeys(const Tmux& t, const std::string& keys);  // tmux key names
void StopTmux(const Tmux& t);

// A 16-bit PCM mono WAV: its samples and rate.
struct Wav {
    uint32_t rate_hz = 0;
    std::vector<int16_t> samples;
};
bool ReadWav(const std::string& path, Wav& wav);

// A stretch of sound between two silences.
struct Segment {
    std::size_t first = 0;  // sample index
    std::size_t length = 0;
    double hz = 0;  // from the sign changes
};
std::vector<Segment> Segments(const Wav& wav);
// Stretches of one steady pitch: a change of pitch with no silence between
// (a chord handing over, a held-over legato tone) starts a new one. The
// half-waves where the pitch changes are left out.
std::vector<Segment> ToneRuns(const Wav& wav);

}  // namespace melodeck_e2e
