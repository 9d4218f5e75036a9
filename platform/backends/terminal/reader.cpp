#include "reader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/backends/audio/audio.h"
#include "platform/backends/terminal/decoder.h"
#include "platform/pc/keymap.h"
#include "platform/pc/machine.h"
#include "restore.h"
#include "tty.h"

namespace terminal {
namespace {

constexpr int kKittyReportsEvents = 2;
// A program that ignores the break after SIGTERM or SIGHUP is ended this
// much later, with the terminal restored.
constexpr uint64_t kEndGraceMs = 3000;

struct Reader {
    std::thread thread;
    int wake[2] = {-1, -1};
    std::atomic<bool> quit{false};
    Decoder decoder;
    HeldKeys held;
    uint64_t now_ms = 0;

    // Start-up query, answered here.
    std::mutex detect_mutex;
    std::condition_variable detect_cv;
    bool detected = false;
    std::atomic<int> kitty_flags{-1};
    std::atomic<bool> releases_reported{false};

    std::atomic<bool> hung_up{false};
    // The too-small message hides the screen: keys would act unseen.
    std::atomic<bool> too_small{false};
    std::array<bool, 128> dropped_down{};  // presses dropped, to beep once per key
    std::atomic<int> end_signal{0};
    uint64_t end_signal_ms = 0;

    std::atomic<uint64_t> input_us{0};
    std::atomic<uint64_t> breaks{0};
    std::atomic<bool> resized{true};
    std::atomic<bool> beep{false};
};

Reader g_reader;

uint64_t SteadyMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void NoteSize() {
    int rows = pc::kRows, cols = pc::kCols;
    if (TtySize(Tty(), rows, cols)) g_reader.too_small = rows < pc::kRows || cols < pc::kCols;
}

// While the screen is hidden, a press goes nowhere but a beep (one per key,
// not per repeat), rung by the program thread's next frame; releases pass,
// so a key held from before comes up.
bool DropWhileHidden(const pc::KeyEvent& e) {
    if (!g_reader.too_small.load()) {
        g_reader.dropped_down.fill(false);
        return false;
    }
    const uint8_t k = e.scan_byte & 0x7F;
    if (e.has_scan_byte && (e.scan_byte & 0x80)) {
        g_reader.dropped_down[k] = false;
        return false;
    }
    if (!e.has_scan_byte || !g_reader.dropped_down[k]) {
        g_reader.beep = true;
        g_reader.resized = true;  // the waiting program presents, and rings it
        pc::WakeWaiters();
    }
    if (e.has_scan_byte) g_reader.dropped_down[k] = true;
    return true;
}

// The time first: a program that sees the new interrupt sees its time too.
void DeliverKey(const pc::KeyEvent& e) {
    if (DropWhileHidden(e)) return;
    g_reader.input_us = audio::NowUs();
    // A keystroke the type-ahead could not hold: the beep of a full
    // keyboard buffer, rung at the next frame so it never splits one.
    if (!pc::DeliverKey(e)) g_reader.beep = true;
}

void Break() {
    g_reader.breaks.fetch_add(1);
    pc::RequestBreak();
}

void OnInput(const Input& in) {
    switch (in.type) {
        case Input::kKey:
            Apply(g_reader.held, in, g_reader.now_ms, DeliverKey);
            // Ctrl+C is a break as well: tmux and most terminals keep Pause
            // (and so Ctrl+Break) for themselves or send nothing for it.
            if (in.action == KeyAction::kPress && in.scan == pc::kScanC && in.mods.ctrl &&
                !in.mods.alt)
                Break();
            break;
        case Input::kFocusOut:
            ReleaseAll(g_reader.held, DeliverKey);
            break;  // releases after this go elsewhere
        case Input::kFocusIn: break;
        case Input::kKittyFlags:
            g_reader.kitty_flags = in.flags;
            KittyFlagsConfirmed(in.flags);
            break;
        case Input::kDeviceAttributes: {
            std::lock_guard<std::mutex> lock(g_reader.detect_mutex);
            if (g_reader.detected) break;
            g_reader.detected = true;
            int flags = g_reader.kitty_flags.load();
            if (flags >= 0 && (flags & kKittyReportsEvents)) g_reader.held.releases_reported = true;
            g_reader.releases_reported = g_reader.held.releases_reported;
            g_reader.detect_cv.notify_all();
            break;
        }
        case Input::kBreak: Break(); break;
    }
}

void EndBySignal(int sig) {
    if (g_reader.end_signal.load() == 0) {
        g_reader.end_signal = sig;
        g_reader.end_signal_ms = SteadyMs();
    }
    Break();
}

void OnWakeByte(unsigned char b) {
    switch (b) {
        case 0: g_reader.quit = true; break;
        case SIGINT: Break(); break;
        case SIGWINCH:
            NoteSize();
            g_reader.resized = true;
            pc::WakeWaiters();
            break;
        default: EndBySignal(b); break;  // SIGTERM, SIGHUP, SIGQUIT
    }
}

void ReaderLoop() {
    const int tty = Tty();
    char buf[4096];
    while (!g_reader.quit) {
        uint64_t now = SteadyMs();
        uint64_t deadline = std::min(Deadline(g_reader.decoder), Deadline(g_reader.held));
        if (g_reader.end_signal.load())
            deadline = std::min(deadline, g_reader.end_signal_ms + kEndGraceMs);
        int timeout = deadline == UINT64_MAX ? -1
                      : deadline <= now
                          ? 0
                          : static_cast<int>(std::min<uint64_t>(deadline - now, 60000));
        pollfd fds[2] = {{g_reader.hung_up ? -1 : tty, POLLIN, 0}, {g_reader.wake[0], POLLIN, 0}};
        int r = poll(fds, 2, timeout);
        if (r < 0 && errno != EINTR) break;
        g_reader.now_ms = SteadyMs();
        if (r > 0 && (fds[1].revents & POLLIN)) {
            unsigned char bytes[64];
            ssize_t n = read(g_reader.wake[0], bytes, sizeof bytes);
            for (ssize_t i = 0; i < n; ++i) OnWakeByte(bytes[i]);
            if (g_reader.quit) break;
        }
        if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t n = read(tty, buf, sizeof buf);
            if (n > 0) {
                Feed(g_reader.decoder, buf, static_cast<std::size_t>(n), g_reader.now_ms, OnInput);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                g_reader.hung_up = true;  // the terminal is gone: end as on SIGHUP
                EndBySignal(SIGHUP);
            }
        }
        Tick(g_reader.decoder, g_reader.now_ms, OnInput);
        Tick(g_reader.held, g_reader.now_ms, DeliverKey);
        if (g_reader.end_signal.load() && g_reader.now_ms >= g_reader.end_signal_ms + kEndGraceMs) {
            // The program did not stop for the break; end it ourselves.
            EmergencyRestore();
            _exit(128 + g_reader.end_signal.load());
        }
    }
}

}  // namespace

bool OpenWakePipe(std::string& error) {
    if (pipe2(g_reader.wake, O_CLOEXEC | O_NONBLOCK) == 0) return true;
    error = std::strerror(errno);
    return false;
}

void StartReader(const RepeatTiming& timing, bool too_small) {
    g_reader.too_small = too_small;
    g_reader.dropped_down.fill(false);
    g_reader.detected = false;
    g_reader.kitty_flags = -1;
    g_reader.releases_reported = false;
    g_reader.quit = false;
    g_reader.hung_up = false;
    g_reader.end_signal = 0;
    g_reader.input_us = 0;
    g_reader.resized = false;
    g_reader.beep = false;
    g_reader.decoder = Decoder{};
    g_reader.held = HeldKeys{};
    g_reader.held.timing = timing;
    g_reader.thread = std::thread(ReaderLoop);
}

bool WaitForDetection(int ms) {
    std::unique_lock<std::mutex> lock(g_reader.detect_mutex);
    return g_reader.detect_cv.wait_for(lock, std::chrono::milliseconds(ms),
                                       [] { return g_reader.detected; });
}

void StopReader() {
    unsigned char quit = 0;
    if (write(g_reader.wake[1], &quit, 1) < 0) g_reader.quit = true;
    if (g_reader.thread.joinable()) g_reader.thread.join();
    close(g_reader.wake[0]);
    close(g_reader.wake[1]);
    g_reader.wake[0] = g_reader.wake[1] = -1;
}

void WakeFromSignal(int sig) {
    int saved = errno;
    unsigned char b = static_cast<unsigned char>(sig);
    if (write(g_reader.wake[1], &b, 1) < 0) {
    }
    errno = saved;
}

bool ReleasesReported() {
    WaitForDetection(kDetectTimeoutMs);
    return g_reader.releases_reported.load();
}
const RepeatTiming& Timing() {
    return g_reader.held.timing;
}
uint64_t LastInputUs() {
    return g_reader.input_us.load();
}
uint64_t Breaks() {
    return g_reader.breaks.load();
}
bool Resized() {
    return g_reader.resized.load();
}
bool TakeResized() {
    return g_reader.resized.exchange(false);
}
bool TakeBeep() {
    return g_reader.beep.exchange(false);
}
bool HungUp() {
    return g_reader.hung_up.load();
}
int EndSignal() {
    return g_reader.end_signal.load();
}

}  // namespace terminal
