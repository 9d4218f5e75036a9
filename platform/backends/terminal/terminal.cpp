#include "platform/backends/terminal/terminal.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <ucontext.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "held_keys.h"
#include "platform/backends/audio/audio.h"
#include "platform/backends/terminal/decoder.h"
#include "platform/backends/terminal/renderer.h"
#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/program.h"
#include "platform/pc/machine.h"
#include "repeat_timing.h"
#include "timeline.h"
#include "tty.h"

namespace terminal {
namespace {

// The terminal modes we change, each with the sequence that undoes it.
constexpr char kAltScreenOn[] = "\x1b[?1049h";
constexpr char kAltScreenOff[] = "\x1b[?1049l";
constexpr char kAutowrapOff[] = "\x1b[?7l";  // a cell in the last column must not scroll the screen
constexpr char kAutowrapOn[] = "\x1b[?7h";
constexpr char kPenAndCursorBack[] = "\x1b[0m\x1b[0 q\x1b[?25h";
// Kitty flags 1|2|8: unambiguous keys, press/repeat/release, every key as a
// sequence. Pushed after entering the alternate screen, which keeps its own
// stack; then asked back (CSI ? u) and followed by device attributes
// (CSI c), which every terminal answers, so a missing flags answer is known.
constexpr char kKittyPush[] = "\x1b[>11u";
constexpr char kKittyQuery[] = "\x1b[?u\x1b[c";
constexpr char kKittyPop[] = "\x1b[<u";
constexpr char kFocusOn[] = "\x1b[?1004h";
constexpr char kFocusOff[] = "\x1b[?1004l";

constexpr int kKittyReportsEvents = 2;
constexpr int kDetectTimeoutMs = 1000;
// Replies and releases still on their way when we leave.
constexpr int kDrainQuietMs = 40;
constexpr int kDrainMaxMs = 400;
// A program that ignores the break after SIGTERM or SIGHUP is ended this
// much later, with the terminal restored.
constexpr uint64_t kEndGraceMs = 3000;
// A delay wakes this often to notice a break or a resize.

// Run-time error numbers of the DOS run time for the host's crash signals.
constexpr int kFaultDivision = 200;
constexpr int kFaultProtection = 216;
// And for an exception nothing caught: out of memory, anything else.
constexpr int kFaultHeapOverflow = 203;
constexpr int kFaultUnhandled = 217;

struct HeldText {
    int fd;  // 1 = standard output, -1 = the screen (the terminal)
    std::string text;
};

const int kAsyncSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH};
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct State {
    bool started = false;
    int tty = -1;
    termios saved{};
    std::vector<const char*> undo;  // in the order taken; run backwards
    // What a signal handler writes when it must restore the terminal itself.
    char emergency[256] = {};
    std::size_t emergency_len = 0;

    // Start-up query, answered on the reader thread.
    std::mutex detect_mutex;
    std::condition_variable detect_cv;
    bool detected = false;
    std::atomic<int> kitty_flags{-1};
    std::atomic<bool> releases_reported{false};

    // Reader thread.
    std::thread reader;
    int wake[2] = {-1, -1};
    std::atomic<bool> quit{false};
    Decoder decoder;
    HeldKeys held;
    std::string timing_from;  // where the repeat timing came from
    uint64_t now_ms = 0;
    std::atomic<bool> hung_up{false};
    // The too-small message hides the screen: keys would act unseen.
    std::atomic<bool> too_small{false};
    std::array<bool, 128> dropped_down{};  // presses dropped, to beep once per key
    std::atomic<int> end_signal{0};
    uint64_t end_signal_ms = 0;

    // Program thread.
    Renderer renderer;
    std::atomic<bool> resized{true};
    int rows = pc::kRows;
    int cols = pc::kCols;
    Timeline timeline;
    std::atomic<uint64_t> input_us{0};  // when the reader last delivered a key
    std::atomic<uint64_t> breaks{0};
    pthread_t program_thread{};
    uint8_t pending_scan = 0;  // second half of an extended key for read_key

    std::mutex out_mutex;
    bool holding = false;
    std::vector<HeldText> held_output;
    std::atomic<bool> beep{false};

    struct sigaction old_async[sizeof kAsyncSignals / sizeof kAsyncSignals[0]];
    struct sigaction old_crash[sizeof kCrashSignals / sizeof kCrashSignals[0]];
    std::vector<char> alt_stack;
    std::atomic<bool> crashing{false};
};

State g_state;

uint64_t SteadyMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// ---- restoring ---------------------------------------------------------------------

// Pop only what the terminal confirmed it took; a flags answer that came
// after the start-up wait counts too.
bool KittyPushed() {
    return g_state.kitty_flags.load() >= 0;
}

std::string ModesUndo() {
    std::string s;
    for (auto it = g_state.undo.rbegin(); it != g_state.undo.rend(); ++it) s += *it;
    return s;
}

std::string UndoSequence() {
    // The pop comes before the alternate screen goes: its stack is its own.
    return (KittyPushed() ? std::string(kKittyPop) : std::string()) + ModesUndo();
}

void UpdateEmergency() {
    std::string s = ModesUndo();
    std::size_t n = std::min(s.size(), sizeof g_state.emergency);
    std::memcpy(g_state.emergency, s.data(), n);
    g_state.emergency_len = n;
}

// From a signal handler: only async-signal-safe calls.
void EmergencyRestore() {
    if (g_state.tty < 0) return;
    if (KittyPushed()) WriteAll(g_state.tty, kKittyPop, sizeof kKittyPop - 1);
    WriteAll(g_state.tty, g_state.emergency, g_state.emergency_len);
    tcsetattr(g_state.tty, TCSAFLUSH, &g_state.saved);
}

void RestoreSignals() {
    for (std::size_t i = 0; i < std::size(kAsyncSignals); ++i)
        sigaction(kAsyncSignals[i], &g_state.old_async[i], nullptr);
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        sigaction(kCrashSignals[i], &g_state.old_crash[i], nullptr);
}

// Modes back in reverse order, input drained so no late reply or release
// reaches the shell, then the saved line settings.
void RestoreTerminal() {
    WriteAll(g_state.tty, UndoSequence());
    DrainInput(g_state.tty, kDrainQuietMs, kDrainMaxMs);
    tcsetattr(g_state.tty, TCSAFLUSH, &g_state.saved);
}

// What the program left for the normal screen: its last screen after a
// failure, then what it wrote to standard output.
void WriteLeftovers(int exit_code) {
    if (exit_code != 0) {
        Frame f;
        f.cells = pc::TextBuffer();
        f.blink = pc::BlinkEnabled();
        f.monochrome = pc::VideoMode() == 7;
        // Blank rows at the bottom show nothing, and would push the top of
        // the screen off the terminal once the report lines follow.
        std::string text = PlainText(f);
        while (text.size() >= 2 && text.ends_with("\n\n")) text.pop_back();
        if (text == "\n") text.clear();
        WriteAll(g_state.tty, text);
    }
    std::vector<HeldText> out;
    {
        std::lock_guard<std::mutex> lock(g_state.out_mutex);
        g_state.holding = false;
        out.swap(g_state.held_output);
    }
    for (const HeldText& t : out) WriteAll(t.fd == 1 ? 1 : g_state.tty, t.text);
}

void Uninstall() {
    pc::SetMachine(nullptr);
    dos::SetConsole(nullptr);
    dos::SetFinalizer(nullptr);
    dos::SetWarningSink(nullptr);
}

// ---- reader thread -----------------------------------------------------------------

void NoteSize() {
    int rows = pc::kRows, cols = pc::kCols;
    if (TtySize(g_state.tty, rows, cols)) g_state.too_small = rows < pc::kRows || cols < pc::kCols;
}

// While the screen is hidden, a press goes nowhere but a beep (one per key,
// not per repeat), rung by the program thread's next frame; releases pass,
// so a key held from before comes up.
bool DropWhileHidden(const pc::KeyEvent& e) {
    if (!g_state.too_small.load()) {
        g_state.dropped_down.fill(false);
        return false;
    }
    const uint8_t k = e.scan_byte & 0x7F;
    if (e.has_scan_byte && (e.scan_byte & 0x80)) {
        g_state.dropped_down[k] = false;
        return false;
    }
    if (!e.has_scan_byte || !g_state.dropped_down[k]) {
        g_state.beep = true;
        g_state.resized = true;  // the waiting program presents, and rings it
        pc::WakeWaiters();
    }
    if (e.has_scan_byte) g_state.dropped_down[k] = true;
    return true;
}

// The time first: a program that sees the new interrupt sees its time too.
void DeliverKey(const pc::KeyEvent& e) {
    if (DropWhileHidden(e)) return;
    g_state.input_us = audio::NowUs();
    // A keystroke the type-ahead could not hold: the beep of a full
    // keyboard buffer, rung at the next frame so it never splits one.
    if (!pc::DeliverKey(e)) g_state.beep = true;
}

void Break() {
    g_state.breaks.fetch_add(1);
    pc::RequestBreak();
}

void OnInput(const Input& in) {
    switch (in.type) {
        case Input::kKey: Apply(g_state.held, in, g_state.now_ms, DeliverKey); break;
        case Input::kFocusOut:
            ReleaseAll(g_state.held, DeliverKey);
            break;  // releases after this go elsewhere
        case Input::kFocusIn: break;
        case Input::kKittyFlags: g_state.kitty_flags = in.flags; break;
        case Input::kDeviceAttributes: {
            std::lock_guard<std::mutex> lock(g_state.detect_mutex);
            if (g_state.detected) break;
            g_state.detected = true;
            int flags = g_state.kitty_flags.load();
            if (flags >= 0 && (flags & kKittyReportsEvents)) g_state.held.releases_reported = true;
            g_state.releases_reported = g_state.held.releases_reported;
            g_state.detect_cv.notify_all();
            break;
        }
        case Input::kBreak: Break(); break;
    }
}

void EndBySignal(int sig) {
    if (g_state.end_signal.load() == 0) {
        g_state.end_signal = sig;
        g_state.end_signal_ms = SteadyMs();
    }
    Break();
}

void OnWakeByte(unsigned char b) {
    switch (b) {
        case 0: g_state.quit = true; break;
        case SIGINT: Break(); break;
        case SIGWINCH:
            NoteSize();
            g_state.resized = true;
            pc::WakeWaiters();
            break;
        default: EndBySignal(b); break;  // SIGTERM, SIGHUP, SIGQUIT
    }
}

void ReaderLoop() {
    char buf[4096];
    while (!g_state.quit) {
        uint64_t now = SteadyMs();
        uint64_t deadline = std::min(Deadline(g_state.decoder), Deadline(g_state.held));
        if (g_state.end_signal.load())
            deadline = std::min(deadline, g_state.end_signal_ms + kEndGraceMs);
        int timeout = deadline == UINT64_MAX ? -1
                      : deadline <= now
                          ? 0
                          : static_cast<int>(std::min<uint64_t>(deadline - now, 60000));
        pollfd fds[2] = {{g_state.hung_up ? -1 : g_state.tty, POLLIN, 0},
                         {g_state.wake[0], POLLIN, 0}};
        int r = poll(fds, 2, timeout);
        if (r < 0 && errno != EINTR) break;
        g_state.now_ms = SteadyMs();
        if (r > 0 && (fds[1].revents & POLLIN)) {
            unsigned char bytes[64];
            ssize_t n = read(g_state.wake[0], bytes, sizeof bytes);
            for (ssize_t i = 0; i < n; ++i) OnWakeByte(bytes[i]);
            if (g_state.quit) break;
        }
        if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t n = read(g_state.tty, buf, sizeof buf);
            if (n > 0) {
                Feed(g_state.decoder, buf, static_cast<std::size_t>(n), g_state.now_ms, OnInput);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                g_state.hung_up = true;  // the terminal is gone: end as on SIGHUP
                EndBySignal(SIGHUP);
            }
        }
        Tick(g_state.decoder, g_state.now_ms, OnInput);
        Tick(g_state.held, g_state.now_ms, DeliverKey);
        if (g_state.end_signal.load() && g_state.now_ms >= g_state.end_signal_ms + kEndGraceMs) {
            // The program did not stop for the break; end it ourselves.
            EmergencyRestore();
            _exit(128 + g_state.end_signal.load());
        }
    }
}

// ---- signals -------------------------------------------------------------------------

void OnAsyncSignal(int sig) {
    int saved = errno;
    unsigned char b = static_cast<unsigned char>(sig);
    if (write(g_state.wake[1], &b, 1) < 0) {
    }
    errno = saved;
}

uint32_t FaultAddressOf(void* context) {
    uintptr_t pc = 0;
#if defined(__x86_64__)
    pc = static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    pc = static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
    (void)context;
#endif
    // As an offset into the program file, so that it means the same every run.
    Dl_info info;
    if (pc && dladdr(reinterpret_cast<void*>(pc), &info) && info.dli_fbase)
        pc -= reinterpret_cast<uintptr_t>(info.dli_fbase);
    return static_cast<uint32_t>(pc);
}

void OnCrash(int sig, siginfo_t*, void* context) {
    bool again = g_state.crashing.exchange(true);
    bool program = pthread_equal(pthread_self(), g_state.program_thread);
    if (!again && program && g_state.started && sig != SIGABRT) {
        // Ends the program as the DOS run time does: exit handlers, report,
        // then our finalizer restores the terminal.
        dos::Fault(sig == SIGFPE ? kFaultDivision : kFaultProtection, FaultAddressOf(context));
    }
    // Anywhere else, or a fault while handling one: terminal back, then die
    // of the signal as the program would have.
    EmergencyRestore();
    signal(sig, SIG_DFL);
    if (sig == SIGABRT) raise(sig);
}

void InstallSignals() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnAsyncSignal;
    sa.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kAsyncSignals); ++i)
        sigaction(kAsyncSignals[i], &sa, &g_state.old_async[i]);

    // Crash handlers run on their own stack (a stack overflow leaves none)
    // and may nest, so that a fault while reporting one still restores.
    g_state.alt_stack.assign(1 << 16, 0);
    stack_t ss{};
    ss.ss_sp = g_state.alt_stack.data();
    ss.ss_size = g_state.alt_stack.size();
    sigaltstack(&ss, nullptr);
    struct sigaction crash {};
    sigemptyset(&crash.sa_mask);
    crash.sa_sigaction = OnCrash;
    crash.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        sigaction(kCrashSignals[i], &crash, &g_state.old_crash[i]);
}

// ---- the machine -------------------------------------------------------------------

void Present() {
    if (!g_state.started || g_state.hung_up) return;
    if (g_state.resized.exchange(false)) TtySize(g_state.tty, g_state.rows, g_state.cols);
    Frame f;
    f.cells = pc::TextBuffer();
    f.cursor = pc::GetCursor();
    f.blink = pc::BlinkEnabled();
    f.monochrome = pc::VideoMode() == 7;
    f.term_rows = g_state.rows;
    f.term_cols = g_state.cols;
    std::string s = Render(g_state.renderer, f);
    if (g_state.beep.exchange(false)) s += '\a';
    if (!s.empty()) WriteAll(g_state.tty, s);
}

Now TimelineNow() {
    Now n;
    n.interrupts = pc::InterruptCount();
    n.input_us = g_state.input_us.load();
    n.us = audio::NowUs();
    return n;
}

void WaitForInterrupt(uint64_t seen) {
    uint64_t breaks = g_state.breaks.load();
    for (;;) {
        pc::BlockUntilInterrupt(seen);
        // Woken for a resize only: redraw and wait on.
        if (g_state.resized.load() && pc::InterruptCount() == seen &&
            g_state.breaks.load() == breaks) {
            Present();
            continue;
        }
        break;
    }
    Restart(g_state.timeline, TimelineNow());  // input came: from now on
}

// Sleeps until the ideal time, the sum of the delays since the last input,
// so that the time spent between delays does not add up.
void DelayMs(uint32_t ms) {
    uint64_t breaks = g_state.breaks.load();
    uint64_t end_us = DelayEnd(g_state.timeline, TimelineNow(), ms);
    for (;;) {
        if (g_state.breaks.load() != breaks) return;  // the break ends the program now
        if (g_state.resized.load()) Present();
        uint64_t now = audio::NowUs();
        if (now >= end_us) return;
        // One sleep to the end: a break or a resize wakes it early.
        pc::BlockFor(end_us - now);
    }
}

uint32_t TimeOfDay() {
    return dos::TimeOfDayHundredths();
}

void Tone(uint32_t hz) {
    audio::SetTone(hz, ToneStamp(g_state.timeline, TimelineNow()));
}

const pc::Machine kMachine = {Present, WaitForInterrupt, DelayMs, TimeOfDay, Tone};

// ---- the console while the alternate screen is up ------------------------------------

void Hold(int fd, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(g_state.out_mutex);
        if (g_state.holding) {
            if (!g_state.held_output.empty() && g_state.held_output.back().fd == fd)
                g_state.held_output.back().text += text;
            else
                g_state.held_output.push_back({fd, text});
            return;
        }
    }
    WriteAll(fd == 1 ? 1 : g_state.tty, text);
}

void HoldWarning(const std::string& text) {
    Hold(2, text);
}

void ConsoleStdout(const std::string& text) {
    Hold(1, text);
}
void ConsoleScreen(const std::string& text) {
    Hold(-1, text);
}

bool ReadStdinByte(uint8_t& b) {
    for (;;) {
        ssize_t n = read(0, &b, 1);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

// With the keyboard on the terminal, console keys are BIOS keystrokes (an
// extended key gives 0 and then its scan code, as DOS function 08h does);
// redirected input is read as it stands.
bool ConsoleKey(uint8_t& key) {
    if (!isatty(0)) return ReadStdinByte(key);
    if (g_state.pending_scan) {
        key = g_state.pending_scan;
        g_state.pending_scan = 0;
        return true;
    }
    pc::Keystroke k = pc::ReadKeystroke();
    key = k.ch;
    if (k.ch == 0) g_state.pending_scan = k.scan;
    return true;
}

// Echo at the cursor, as DOS's buffered input does through the BIOS.
void Echo(uint8_t ch) {
    pc::CursorState c = pc::GetCursor();
    if (ch == '\r') {
        pc::MoveCursor(std::min(c.row + 1, pc::kRows), 1);
        return;
    }
    if (ch == 8) {
        if (c.col > 1) {
            pc::CellAt(c.row, c.col - 1).ch = ' ';
            pc::MoveCursor(c.row, c.col - 1);
        }
        return;
    }
    pc::CellAt(c.row, c.col).ch = ch;
    if (c.col < pc::kCols)
        pc::MoveCursor(c.row, c.col + 1);
    else
        pc::MoveCursor(std::min(c.row + 1, pc::kRows), 1);
}

bool ConsoleLine(std::string& line) {
    line.clear();
    if (!isatty(0)) {
        uint8_t b = 0;
        bool any = false;
        while (ReadStdinByte(b)) {
            any = true;
            if (b == '\n') break;
            line += static_cast<char>(b);
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return any;
    }
    for (;;) {
        pc::Keystroke k = pc::ReadKeystroke();
        if (k.ch == '\r') {
            Echo('\r');
            return true;
        }
        if (k.ch == 8) {
            if (!line.empty()) {
                line.pop_back();
                Echo(8);
            }
            continue;
        }
        if (k.ch == 0 || line.size() >= 127) continue;  // DOS takes at most 127 characters
        line += static_cast<char>(k.ch);
        Echo(k.ch);
    }
}

const dos::Console kConsole = {ConsoleStdout, ConsoleScreen, ConsoleLine, ConsoleKey};

// dos::Fault's last step, in the crash handler: no thread is joined here,
// the process ends right after.
void Finalize(int exit_code) {
    if (!g_state.started) return;
    g_state.started = false;
    // No audio call here: it may lock or allocate, and the sound stops with
    // the process anyway.
    RestoreTerminal();
    WriteLeftovers(exit_code);
}

void Step(const char* on, const char* off) {
    WriteAll(g_state.tty, on, std::strlen(on));
    g_state.undo.push_back(off);
    UpdateEmergency();
}

}  // namespace

bool Start() {
    if (g_state.started) return true;
    // A terminal that cannot move the cursor would show the escape
    // sequences as text.
    if (const char* term = std::getenv("TERM"); term && std::strcmp(term, "dumb") == 0) {
        std::fprintf(stderr,
                     "%s: needs a VT terminal such as xterm, kitty or tmux; TERM is \"dumb\".\n",
                     program_invocation_short_name);
        return false;
    }
    g_state.tty = OpenTty();
    if (g_state.tty < 0 || tcgetattr(g_state.tty, &g_state.saved) != 0) {
        std::fprintf(stderr, "%s: this program needs a terminal, and none is attached.\n",
                     program_invocation_short_name);
        if (g_state.tty >= 0) close(g_state.tty);
        g_state.tty = -1;
        return false;
    }
    if (pipe2(g_state.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "%s: cannot start: %s\n", program_invocation_short_name,
                     std::strerror(errno));
        close(g_state.tty);
        g_state.tty = -1;
        return false;
    }
    g_state.program_thread = pthread_self();
    g_state.undo.clear();
    g_state.kitty_flags = -1;
    g_state.detected = false;
    g_state.quit = false;
    g_state.hung_up = false;
    g_state.end_signal = 0;
    g_state.crashing = false;
    g_state.input_us = 0;
    g_state.decoder = Decoder{};
    g_state.held = HeldKeys{};
    FoundTiming timing = FindRepeatTiming(g_state.tty);
    g_state.held.timing = timing.timing;
    g_state.timing_from = timing.from;
    g_state.renderer = Renderer{};
    g_state.resized = true;
    UpdateEmergency();
    InstallSignals();

    termios raw = RawMode(g_state.saved);
    tcsetattr(g_state.tty, TCSAFLUSH, &raw);
    Step(kAltScreenOn, kAltScreenOff);
    Step(kAutowrapOff, kAutowrapOn);
    Step("", kPenAndCursorBack);
    WriteAll(g_state.tty, std::string(kKittyPush) + kKittyQuery);
    Step(kFocusOn, kFocusOff);
    // The alternate screen blanked as the PC's is at power-on: the first
    // frame then carries only what the program drew.
    TtySize(g_state.tty, g_state.rows, g_state.cols);
    g_state.too_small = g_state.rows < pc::kRows || g_state.cols < pc::kCols;
    g_state.dropped_down.fill(false);
    g_state.resized = false;
    WriteAll(g_state.tty, StartOnBlank(g_state.renderer, g_state.rows, g_state.cols));
    {
        std::lock_guard<std::mutex> lock(g_state.out_mutex);
        g_state.holding = true;
    }
    // Warnings come out after the alternate screen, where they can be read.
    dos::SetWarningSink(HoldWarning);
    if (!timing.warning.empty()) HoldWarning(timing.warning);
    g_state.reader = std::thread(ReaderLoop);
    {
        std::unique_lock<std::mutex> lock(g_state.detect_mutex);
        g_state.detect_cv.wait_for(lock, std::chrono::milliseconds(kDetectTimeoutMs),
                                   [] { return g_state.detected; });
    }

    audio::Start();
    Restart(g_state.timeline, TimelineNow());
    pc::SetMachine(&kMachine);
    dos::SetConsole(&kConsole);
    dos::SetFinalizer(Finalize);
    g_state.started = true;
    return true;
}

void Stop(int exit_code) {
    if (!g_state.started) return;
    g_state.started = false;
    audio::SetTone(0, audio::NowUs());
    audio::Stop();
    unsigned char quit = 0;
    if (write(g_state.wake[1], &quit, 1) < 0) g_state.quit = true;
    if (g_state.reader.joinable()) g_state.reader.join();
    Uninstall();
    RestoreTerminal();
    RestoreSignals();
    stack_t ss{};
    ss.ss_flags = SS_DISABLE;
    sigaltstack(&ss, nullptr);
    WriteLeftovers(exit_code);
    // A WAV copy that failed said so on the alternate screen; say it again here.
    std::string wav = audio::WavProblem();
    if (!wav.empty()) WriteAll(g_state.tty, wav.back() == '\n' ? wav : wav + "\n");
    close(g_state.wake[0]);
    close(g_state.wake[1]);
    g_state.wake[0] = g_state.wake[1] = -1;
    close(g_state.tty);
    g_state.tty = -1;
}

bool ReleasesReported() {
    return g_state.releases_reported.load();
}

std::string RepeatTimingText() {
    const RepeatTiming& t = g_state.held.timing;
    return "delay " + std::to_string(t.delay_ms) + " ms, rate " +
           std::to_string(1000 / t.interval_ms) + "/s, from " + g_state.timing_from;
}

int RunDosProgram(const std::function<int(const std::vector<std::string>&)>& main, int argc,
                  char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    if (!Start()) return 1;
    int code = 0;
    try {
        code = dos::RunProgram(main, args);
    } catch (const std::bad_alloc&) {
        // What nothing caught ends the program as a run-time error does:
        // exit handlers, their report, the terminal back.
        dos::Fault(kFaultHeapOverflow, 0);
    } catch (...) {
        dos::Fault(kFaultUnhandled, 0);
    }
    Stop(code);
    if (int sig = g_state.end_signal.load()) {
        signal(sig, SIG_DFL);
        raise(sig);
    }
    return code;
}

}  // namespace terminal
