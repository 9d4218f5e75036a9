/*
 * Runs a DOS-style program with an SDL window as its screen: RunDosProgram calls Start, hands the
 * program to RunCaught, then calls Stop. Start plugs kMachine and kConsole into the pc and dos
 * layers, so console output goes through Type into the text buffer, and Present copies that into a
 * snapshot under a mutex and posts a frame. Signals pass through a pipe to the Watch thread, which
 * turns them into breaks. All of this shares g_window, whose started flag makes Present, Finalize
 * and Stop do nothing outside a run.
 */
#include "platform/backends/window/window.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/backends/audio/audio.h"
#include "platform/backends/dos_screen/console_input.h"
#include "platform/backends/dos_screen/program_time.h"
#include "platform/backends/dos_screen/run_program.h"
#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/program.h"
#include "platform/pc/machine.h"
#include "private/state.h"
#include "teletype.h"

namespace window {

State g_window;

namespace {

// A program that ignores the break after SIGTERM or SIGHUP is ended this
// much later.
constexpr int kEndGraceMs = 3000;

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// What was in force before InstallSignals, in the order of kSignals.
struct sigaction g_old_signals[3];

// True for pipes and regular files only; a terminal, a device such as /dev/null or a closed
// descriptor counts as not redirected.
bool Redirected(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode));
}

// Goes on after a short write or an interrupted one; at another error the rest is dropped without
// a report.
void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// ---- signals ------------------------------------------------------------------------

void* Watch(void*) {
    // -1 lets poll wait without end until a signal to end the program sets a limit.
    int grace_ms = -1;
    for (;;) {
        pollfd p{g_window.wake[0], POLLIN, 0};
        const int r = poll(&p, 1, grace_ms);
        // Poll can only time out once the limit is set, so end_signal is known here: SIGTERM, 15,
        // gives status 143. _exit runs no exit handlers or destructors while the program is still
        // busy on its own thread.
        if (r == 0) _exit(128 + g_window.end_signal.load());  // the program ignored the break
        if (r < 0) {
            if (errno == EINTR) continue;
            return nullptr;
        }
        unsigned char sig = 0;
        if (read(g_window.wake[0], &sig, 1) != 1) continue;
        // Signal numbers start at 1, which leaves 0 free for this.
        if (sig == 0) return nullptr;  // Stop
        // SIGINT is a break and nothing more. The first SIGTERM or SIGHUP is remembered for the
        // exit status, and a later one does not replace it.
        if (sig != SIGINT && !g_window.end_signal.load()) {
            g_window.end_signal = sig;
            grace_ms = kEndGraceMs;
        }
        Break();
    }
}

void InstallSignals() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnSignal;
    // Lets many interrupted system calls carry on by themselves; poll is not among them, hence the
    // EINTR check in Watch.
    sa.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &sa, &g_old_signals[i]);
}

void RestoreSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &g_old_signals[i], nullptr);
}

// ---- the machine ----------------------------------------------------------------------

void Present() {
    if (!g_window.started) return;
    const pc::Cell* cells = pc::TextBuffer();
    const pc::CursorState cursor = pc::GetCursor();
    const bool blink = pc::BlinkEnabled(), mono = pc::VideoMode() == 7;
    {
        std::lock_guard<std::mutex> lock(g_window.snapshot_mutex);
        Snapshot& s = g_window.snapshot;
        const bool same_cursor = s.cursor.row == cursor.row && s.cursor.col == cursor.col &&
                                 s.cursor.start_line == cursor.start_line &&
                                 s.cursor.end_line == cursor.end_line &&
                                 s.cursor.visible == cursor.visible;
        // An unchanged screen posts no frame and keeps its serial, so calling Present often costs
        // little more than this comparison.
        if (same_cursor && s.blink == blink && s.monochrome == mono &&
            std::memcmp(s.cells.data(), cells, sizeof s.cells) == 0)
            return;
        std::memcpy(s.cells.data(), cells, sizeof s.cells);
        s.cursor = cursor;
        s.blink = blink;
        s.monochrome = mono;
        ++s.serial;
    }
    PostFrame();
}

uint64_t Breaks() {
    return g_window.breaks.load();
}

uint64_t InputUs() {
    return g_window.input_us.load();
}

void WaitForInterrupt(uint64_t seen) {
    pc::BlockUntilInterrupt(seen);
    dos_screen::RestartTime();  // input came: from now on
}

void DelayMs(uint32_t ms) {
    dos_screen::Delay(ms, Breaks, nullptr);
}

const pc::Machine kMachine = {Present, WaitForInterrupt, DelayMs, dos::TimeOfDayHundredths,
                              dos_screen::Tone};

// ---- the console: DOS output on the screen, keys from the window ---------------------

void TypeOnScreen(const std::string& text) {
    // Type moves a copy of the cursor. It is set back before Present, so the snapshot gets the new
    // text and the new position together.
    pc::CursorState c = pc::GetCursor();
    Type(pc::TextBuffer(), c, text);
    pc::SetCursor(c);
    Present();
}

void ConsoleStdout(const std::string& text) {
    if (g_window.stdout_redirected) {
        WriteAll(1, text);
        return;
    }
    // Standard output is a text stream: a line feed ends the line, as the
    // C run time's text mode writes it for DOS.
    std::string lines;
    for (char c : text) {
        if (c == '\n') lines += '\r';
        lines += c;
    }
    TypeOnScreen(lines);
    // Kept without the added carriage returns, as the terminal that gets it later expects plain
    // line feeds.
    g_window.stdout_copy += text;
}

void ConsoleScreen(const std::string& text) {
    TypeOnScreen(text);
}

bool ConsoleKey(uint8_t& key) {
    return dos_screen::ReadKey(key, g_window.stdin_redirected);
}

// Backspace steps back, blanks the cell and steps back again: from column 5 the cursor goes to 4,
// 5 and 4.
void Echo(uint8_t ch) {
    if (ch == '\r')
        TypeOnScreen("\r\n");
    else if (ch == 8)
        TypeOnScreen("\b \b");
    else
        TypeOnScreen(std::string(1, static_cast<char>(ch)));
}

bool ConsoleLine(std::string& line) {
    return dos_screen::ReadLine(line, g_window.stdin_redirected, Echo);
}

const dos::Console kConsole = {ConsoleStdout, ConsoleScreen, ConsoleLine, ConsoleKey};

// What the program wrote to standard output, for the terminal the window
// was started from (if any), once the window is gone.
void WriteStdoutCopy() {
    if (!g_window.stdout_copy.empty() && isatty(1)) WriteAll(1, g_window.stdout_copy);
    g_window.stdout_copy.clear();
}

// dos::Fault's last step: the process ends right after.
void Finalize(int) {
    if (!g_window.started) return;
    // A later Stop then returns at once, so the copy is not written twice.
    g_window.started = false;
    WriteStdoutCopy();
}

void Uninstall() {
    pc::SetMachine(nullptr);
    dos::SetConsole(nullptr);
    dos::SetFinalizer(nullptr);
}

}  // namespace

// Runs inside a signal handler, so it does no more than a write, which is allowed there. The
// writing end does not block: with a full pipe the byte is lost instead of the program hanging.
// errno is put back for the code that was interrupted.
void OnSignal(int sig) {
    const int saved = errno;
    const auto b = static_cast<unsigned char>(sig);
    if (write(g_window.wake[1], &b, 1) < 0) {
    }
    errno = saved;
}

void Break() {
    // Counted first, so code that reacts to the request already finds the new number through
    // Breaks.
    g_window.breaks.fetch_add(1);
    pc::RequestBreak();
}

// Each step that can return false comes before the signal handlers, machine and console are
// installed, so a failed start leaves those as they were.
bool Start(const std::string& title) {
    if (g_window.started) return true;
    std::string error;
    if (!LoadPsf(kVgaFontPath, g_window.font, error)) {
        std::fprintf(stderr, "%s: the window needs the PC's VGA font (Debian's console-data): %s\n",
                     program_invocation_short_name, error.c_str());
        return false;
    }
    if (!LoadSdlVideo(error)) {
        std::fprintf(stderr, "%s: the window needs SDL2 (Debian's libsdl2-2.0-0): %s\n",
                     program_invocation_short_name, error.c_str());
        return false;
    }
    if (pipe2(g_window.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "%s: cannot start: %s\n", program_invocation_short_name,
                     std::strerror(errno));
        return false;
    }
    // The watcher blocks; only the signal handler's end of the pipe must not.
    fcntl(g_window.wake[0], F_SETFL, 0);
    g_window.title = title;
    // No lock is needed for these resets, since the screen thread does not exist yet.
    g_window.ready = false;
    g_window.error.clear();
    g_window.end_signal = 0;
    g_window.keyboard = Keyboard{};
    g_window.snapshot = Snapshot{};
    g_window.stdout_copy.clear();
    g_window.stdout_redirected = Redirected(1);
    g_window.stdin_redirected = Redirected(0);
    dos_screen::ResetInput();
    Prepare(g_window.raster, g_window.font);

    g_window.thread = Sdl().CreateThread(ScreenThread, "window", nullptr);
    if (!g_window.thread) {
        std::lock_guard<std::mutex> lock(g_window.ready_mutex);
        // Takes the same path as an error set by the screen thread, so the wait below ends at
        // once.
        g_window.error = std::string("cannot start the window: ") + Sdl().GetError();
        g_window.ready = true;
    }
    {
        std::unique_lock<std::mutex> lock(g_window.ready_mutex);
        g_window.ready_cv.wait(lock, [] { return g_window.ready; });
    }
    if (!g_window.error.empty()) {
        Sdl().WaitThread(g_window.thread, nullptr);
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, g_window.error.c_str());
        close(g_window.wake[0]);
        close(g_window.wake[1]);
        return false;
    }
    InstallSignals();
    // A signal that comes before the watcher runs waits in the pipe. Without a watcher Stop skips
    // the join.
    g_window.watching = pthread_create(&g_window.watcher, nullptr, Watch, nullptr) == 0;

    audio::Start();
    dos_screen::StartTime(InputUs);
    pc::SetMachine(&kMachine);
    dos::SetConsole(&kConsole);
    dos::SetFinalizer(Finalize);
    // Set before Present, which would otherwise return without sending the first screen.
    g_window.started = true;
    Present();
    return true;
}

void Stop(int) {
    if (!g_window.started) return;
    g_window.started = false;
    audio::SetTone(0, audio::NowUs());
    audio::Stop();
    SDL_Event quit{};
    quit.type = g_window.quit_event;
    Sdl().PushEvent(&quit);
    Sdl().WaitThread(g_window.thread, nullptr);
    g_window.thread = nullptr;
    const unsigned char end = 0;
    if (g_window.watching) {
        // If the byte cannot be written the watcher may never wake, and a join could hang, so it
        // is let go instead.
        if (write(g_window.wake[1], &end, 1) == 1)
            pthread_join(g_window.watcher, nullptr);
        else
            pthread_detach(g_window.watcher);
        g_window.watching = false;
    }
    // Must come before the pipe is closed, or a late signal would have OnSignal write to a closed
    // descriptor.
    RestoreSignals();
    Uninstall();
    close(g_window.wake[0]);
    close(g_window.wake[1]);
    g_window.wake[0] = g_window.wake[1] = -1;
    WriteStdoutCopy();
    const std::string wav = audio::WavProblem();
    if (!wav.empty()) WriteAll(2, wav.back() == '\n' ? wav : wav + "\n");
}

int RunDosProgram(const std::function<int(const std::vector<std::string>&)>& main, int argc,
                  char** argv, const std::string& title) {
    std::vector<std::string> args;
    // Starts at 1: the program gets its arguments without its own name.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    if (!Start(title)) return 1;
    const int code = dos_screen::RunCaught(main, args);
    Stop(code);
    // Comes after Stop, when the old signal handlers are back and the output copy has been
    // written.
    dos_screen::EndBySignal(g_window.end_signal.load());
    return code;
}

Stats CurrentStats() {
    // Each counter is read by itself, so together they need not show one single moment.
    Stats s;
    s.presents = g_window.presents.load();
    s.uploads = g_window.uploads.load();
    s.wakeups = g_window.wakeups.load();
    s.scale = g_window.scale.load();
    return s;
}

uint64_t LastKeyUs() {
    return g_window.input_us.load();
}

}  // namespace window
