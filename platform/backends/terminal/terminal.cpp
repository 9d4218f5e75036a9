#include "platform/backends/terminal/terminal.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "platform/backends/audio/audio.h"
#include "platform/backends/dos_screen/program_time.h"
#include "platform/backends/dos_screen/run_program.h"
#include "platform/backends/terminal/renderer.h"
#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/program.h"
#include "platform/pc/machine.h"
#include "reader.h"
#include "repeat_timing.h"
#include "restore.h"
#include "signals.h"
#include "tmux_check.h"
#include "tty.h"

namespace terminal {
namespace {

// The terminal modes we change, each with the sequence that undoes it.
constexpr char kAltScreenOn[] = "\x1b[?1049h";
constexpr char kAltScreenOff[] = "\x1b[?1049l";
constexpr char kAutowrapOff[] = "\x1b[?7l";  // a cell in the last column must not scroll the screen
constexpr char kAutowrapOn[] = "\x1b[?7h";
constexpr char kPenAndCursorBack[] = "\x1b[0m\x1b[0 q\x1b[?25h";
// Kitty flags 1|2|4|8: unambiguous keys, press/repeat/release, the key the
// US layout has in the same place (a PC's scan codes follow the key's place),
// every key as a sequence. Pushed after entering the alternate screen, which
// keeps its own stack; then asked back (CSI ? u) and followed by device
// attributes (CSI c), which every terminal answers, so a missing flags answer
// is known.
constexpr char kKittyPush[] = "\x1b[>15u";
constexpr char kKittyQuery[] = "\x1b[?u\x1b[c";
constexpr char kFocusOn[] = "\x1b[?1004h";
constexpr char kFocusOff[] = "\x1b[?1004l";

// The program thread's side: the screen and the time.
struct Machine {
    std::atomic<bool> started{false};
    Renderer renderer;
    int rows = pc::kRows;
    int cols = pc::kCols;
    std::string timing_from;  // where the repeat timing came from
};

Machine g_machine;

void Present() {
    if (!g_machine.started || HungUp()) return;
    if (TakeResized()) TtySize(Tty(), g_machine.rows, g_machine.cols);
    Frame f;
    f.cells = pc::TextBuffer();
    f.cursor = pc::GetCursor();
    f.blink = pc::BlinkEnabled();
    f.monochrome = pc::VideoMode() == 7;
    f.term_rows = g_machine.rows;
    f.term_cols = g_machine.cols;
    std::string s = Render(g_machine.renderer, f);
    if (TakeBeep()) s += '\a';
    if (!s.empty()) WriteAll(Tty(), s);
    audio::LookForDevice();
}

void WaitForInterrupt(uint64_t seen) {
    uint64_t breaks = Breaks();
    for (;;) {
        pc::BlockUntilInterrupt(seen);
        // Woken for a resize only: redraw and wait on.
        if (Resized() && pc::InterruptCount() == seen && Breaks() == breaks) {
            Present();
            continue;
        }
        break;
    }
    dos_screen::RestartTime();  // input came: from now on
}

// A resize during a delay is drawn at once.
void DelayMs(uint32_t ms) {
    dos_screen::Delay(ms, Breaks, [] {
        if (Resized()) Present();
    });
}

const pc::Machine kMachine = {Present, WaitForInterrupt, DelayMs, dos::TimeOfDayHundredths,
                              dos_screen::Tone};

void Uninstall() {
    pc::SetMachine(nullptr);
    dos::SetConsole(nullptr);
    dos::SetFinalizer(nullptr);
    dos::SetWarningSink(nullptr);
}

// dos::Fault's last step, after an exception nothing caught (normal
// context): the process ends right after, so no thread is joined and no
// audio call made (the sound stops with the process).
void Finalize(int exit_code) {
    if (!g_machine.started) return;
    g_machine.started = false;
    RestoreTerminal();
    WriteLeftovers(exit_code);
}

bool Refuse(const char* why) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why);
    return false;
}

}  // namespace

bool Start() {
    if (g_machine.started) return true;
    // A terminal that cannot move the cursor would show the escape
    // sequences as text.
    if (const char* term = std::getenv("TERM"); term && std::strcmp(term, "dumb") == 0)
        return Refuse("needs a VT terminal such as xterm, kitty or tmux; TERM is \"dumb\".");
    int tty = OpenTty();
    if (tty < 0 || !SaveTerminal(tty)) {
        if (tty >= 0) close(tty);
        return Refuse("this program needs a terminal, and none is attached.");
    }
    std::string error;
    if (!OpenWakePipe(error)) {
        ReleaseTerminal();
        return Refuse(("cannot start: " + error).c_str());
    }
    FoundTiming timing = FindRepeatTiming(tty);
    const std::string tmux_warning = TmuxWarning();
    g_machine.timing_from = timing.from;
    g_machine.renderer = Renderer{};
    InstallSignals();

    RawModeOn();
    Step(kAltScreenOn, kAltScreenOff);
    Step(kAutowrapOff, kAutowrapOn);
    Step("", kPenAndCursorBack);
    WriteAll(tty, std::string(kKittyPush) + kKittyQuery);
    Step(kFocusOn, kFocusOff);
    // The alternate screen blanked as the PC's is at power-on: the first
    // frame then carries only what the program drew.
    TtySize(tty, g_machine.rows, g_machine.cols);
    WriteAll(tty, StartOnBlank(g_machine.renderer, g_machine.rows, g_machine.cols));
    HoldOutput();
    // Warnings come out after the alternate screen, where they can be read.
    dos::SetWarningSink(HoldWarning);
    if (!timing.warning.empty()) HoldWarning(timing.warning);
    if (!tmux_warning.empty()) HoldWarning(tmux_warning);
    StartReader(timing.timing, g_machine.rows < pc::kRows || g_machine.cols < pc::kCols);
    // The answer to the start-up query is not waited for here: the first
    // screen does not depend on it, and the reader takes it before any key
    // typed after it. What needs it (the restore, ReleasesReported) waits.

    audio::Start();
    dos_screen::StartTime(LastInputUs);
    pc::SetMachine(&kMachine);
    dos::SetConsole(&TerminalConsole());
    dos::SetFinalizer(Finalize);
    g_machine.started = true;
    return true;
}

void Stop(int exit_code) {
    if (!g_machine.started) return;
    g_machine.started = false;
    audio::SetTone(0, audio::NowUs());
    audio::Stop();
    // The kitty flags are popped only when the terminal said it took them.
    WaitForDetection(kDetectTimeoutMs);
    StopReader();
    Uninstall();
    RestoreTerminal();
    RestoreSignals();
    WriteLeftovers(exit_code);
    // A WAV copy that failed said so on the alternate screen; say it again here.
    std::string wav = audio::WavProblem();
    if (!wav.empty()) WriteAll(Tty(), wav.back() == '\n' ? wav : wav + "\n");
    ReleaseTerminal();
}

std::string RepeatTimingText() {
    const RepeatTiming& t = Timing();
    return "delay " + std::to_string(t.delay_ms) + " ms, rate " +
           std::to_string(1000 / t.interval_ms) + "/s, from " + g_machine.timing_from;
}

int RunDosProgram(const std::function<int(const std::vector<std::string>&)>& main, int argc,
                  char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    if (!Start()) return 1;
    const int code = dos_screen::RunCaught(main, args);
    Stop(code);
    dos_screen::EndBySignal(EndSignal());
    return code;
}

}  // namespace terminal
