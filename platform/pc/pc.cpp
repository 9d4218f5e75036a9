#include "platform/pc/pc.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>

#include "platform/dos/dos.h"
#include "platform/pc/machine.h"

namespace pc {
namespace {

// The BIOS keyboard buffer holds 15 keystrokes; more are dropped (the PC beeps).
constexpr std::size_t kBiosQueueSize = 15;

// Mode control at power-on: 80x25 text, video on, blinking.
constexpr uint8_t kModeControlAtStart = 0x29;

void NoPresent() {}
void NoInputMeansBreak(uint64_t) {
    RequestBreak();
}
void NoDelay(uint32_t) {}
uint32_t HostTimeOfDay() {
    return dos::TimeOfDayHundredths();
}
void NoTone(uint32_t) {}
const Machine kNullMachine = {NoPresent, NoInputMeansBreak, NoDelay, HostTimeOfDay, NoTone};

struct State {
    Cell cells[kRows * kCols];
    int video_mode = 3;
    uint8_t mode_control = kModeControlAtStart;
    CursorState cursor;

    KeyboardHook hook = nullptr;
    uint8_t port = 0;
    std::deque<Keystroke> bios;
    uint64_t seen_interrupts = 0;  // the program's view, for WaitForInterrupt

    const Machine* machine = &kNullMachine;
};

State g;
// "Interrupts off": the hook runs under this lock, and the program takes it
// around what it shares with the hook.
std::recursive_mutex g_irq;
std::atomic<uint64_t> g_interrupts{0};
std::atomic<bool> g_break{false};
std::mutex g_wait_mutex;
std::condition_variable g_wait;
uint64_t g_wakeups = 0;

// A break requested from outside ends the program at its next wait or poll.
void CheckBreak() {
    if (g_break.exchange(false)) dos::Exit(255);
}

}  // namespace

Cell* TextBuffer() {
    return g.cells;
}
int VideoMode() {
    return g.video_mode;
}
void SetVideoMode(int mode) {
    g.video_mode = mode;
}
bool IsCgaDisplay() {
    return false;
}  // the terminal stands in for a VGA colour display

void WriteModeControl(uint8_t value) {
    g.mode_control = value;
}
uint8_t ModeControl() {
    return g.mode_control;
}

Cell* MultitaskerShadowBuffer(Cell* buffer) {
    return buffer;
}
void MultitaskerUpdate(Cell*, int) {}

CursorState GetCursor() {
    return g.cursor;
}
void SetCursor(const CursorState& cursor) {
    g.cursor = cursor;
}
void MoveCursor(int row1, int col1) {
    g.cursor.row = row1;
    g.cursor.col = col1;
}
void ShowCursor(bool visible) {
    g.cursor.visible = visible;
}

void InstallKeyboardHook(KeyboardHook hook) {
    std::lock_guard<std::recursive_mutex> lock(g_irq);
    g.hook = hook;
}
void RemoveKeyboardHook() {
    InstallKeyboardHook(nullptr);
}
uint8_t ReadKeyboardPort() {
    return g.port;
}

void DisableInterrupts() {
    g_irq.lock();
}
void EnableInterrupts() {
    g_irq.unlock();
}

bool KeyWaiting() {
    CheckBreak();
    g.machine->present();
    std::lock_guard<std::recursive_mutex> lock(g_irq);
    return !g.bios.empty();
}

Keystroke ReadKeystroke() {
    for (;;) {
        CheckBreak();
        uint64_t seen = g_interrupts.load();
        {
            std::lock_guard<std::recursive_mutex> lock(g_irq);
            if (!g.bios.empty()) {
                Keystroke k = g.bios.front();
                g.bios.pop_front();
                return k;
            }
        }
        g.machine->present();
        g.machine->wait_for_interrupt(seen);
    }
}

void WaitForInterrupt() {
    CheckBreak();
    uint64_t now = g_interrupts.load();
    if (now == g.seen_interrupts) {
        {
            std::lock_guard<std::recursive_mutex> lock(g_irq);
            if (!g.bios.empty()) return;
        }
        g.machine->present();
        g.machine->wait_for_interrupt(now);
        CheckBreak();
    }
    g.seen_interrupts = g_interrupts.load();
}

void Sound(uint32_t hz) {
    g.machine->tone(hz);
}
void NoSound() {
    g.machine->tone(0);
}
void Delay(uint32_t ms) {
    CheckBreak();
    g.machine->present();
    g.machine->delay(ms);
    CheckBreak();
}

uint32_t TimeOfDayHundredths() {
    return g.machine->time_of_day_hundredths();
}

// ---- backends -------------------------------------------------------------------

void SetMachine(const Machine* machine) {
    g.machine = machine ? machine : &kNullMachine;
}
const Machine* CurrentMachine() {
    return g.machine;
}

void DeliverKey(const KeyEvent& event) {
    {
        std::lock_guard<std::recursive_mutex> lock(g_irq);
        if (event.has_scan_byte) {
            g.port = event.scan_byte;
            if (g.hook) g.hook();
        }
        if (event.has_keystroke && g.bios.size() < kBiosQueueSize)
            g.bios.push_back(event.keystroke);
    }
    {
        std::lock_guard<std::mutex> lock(g_wait_mutex);
        g_interrupts.fetch_add(1);
    }
    g_wait.notify_all();
}

void RequestBreak() {
    {
        std::lock_guard<std::mutex> lock(g_wait_mutex);
        g_break = true;
    }
    g_wait.notify_all();
}

uint64_t InterruptCount() {
    return g_interrupts.load();
}

void BlockUntilInterrupt(uint64_t seen) {
    std::unique_lock<std::mutex> lock(g_wait_mutex);
    uint64_t wakeups = g_wakeups;
    g_wait.wait(lock, [&] {
        return g_interrupts.load() != seen || g_break.load() || g_wakeups != wakeups;
    });
}

void WakeWaiters() {
    {
        std::lock_guard<std::mutex> lock(g_wait_mutex);
        ++g_wakeups;
    }
    g_wait.notify_all();
}

void Reset() {
    std::lock_guard<std::recursive_mutex> lock(g_irq);
    const Machine* machine = g.machine;
    g = State{};
    g.machine = machine;
    g.seen_interrupts = g_interrupts.load();
    g_break = false;
}

}  // namespace pc
