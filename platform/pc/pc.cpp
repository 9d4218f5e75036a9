/*
 * Keeps the PC's state in g_state, between a program that calls in and a backend reached through
 * the Machine pointers. A backend thread brings keys in with DeliverKey, which runs the hook and
 * fills the queue under g_irq, then raises g_interrupts and wakes the waiters. The program's waits
 * show the screen first and then block in the machine. A break is only a flag until the program's
 * own thread meets it in CheckBreak.
 */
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

// The BIOS keyboard buffer holds 15 keystrokes. A terminal delivers a paste
// all at once, faster than any typist, so keystrokes beyond it wait in a
// type-ahead backlog and move up as the program takes keys; only past that
// are they dropped, with the beep of a full PC keyboard buffer.
constexpr std::size_t kBiosQueueSize = 15;
constexpr std::size_t kTypeAheadLimit = 8192;

// Mode control at power-on: 80x25 text, video on, blinking.
constexpr uint8_t kModeControlAtStart = 0x29;

void NoPresent() {}
// With no input a wait could never end, so it asks for a break, and the caller's next CheckBreak
// exits.
void NoInputMeansBreak(uint64_t) {
    RequestBreak();
}
void NoDelay(uint32_t) {}
// Must call the dos function: the one in pc asks the machine, which would lead straight back here.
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
    std::deque<Keystroke> backlog;  // only while bios is full
    uint64_t seen_interrupts = 0;   // the program's view, for WaitForInterrupt
    void (*idle)() = nullptr;       // run before each wait for input

    const Machine* machine = &kNullMachine;
};

State g_state;
// "Interrupts off": the hook runs under this lock, and the program takes it
// around what it shares with the hook.
std::recursive_mutex g_irq;
// Only ever counts up, and Reset leaves it alone, so a `seen` value taken earlier stays
// comparable.
std::atomic<uint64_t> g_interrupts{0};
std::atomic<bool> g_break{false};
std::mutex g_wait_mutex;
std::condition_variable g_wait;
// Guarded by g_wait_mutex. Waiters compare it with the value they started with, so a wake-up frees
// those already waiting, not later ones.
uint64_t g_wakeups = 0;

// A break requested from outside ends the program at its next wait or poll.
void CheckBreak() {
    // Reads and clears in one step, so one request is acted on once.
    if (g_break.exchange(false)) dos::Exit(255);
}

}  // namespace

Cell* TextBuffer() {
    return g_state.cells;
}
int VideoMode() {
    return g_state.video_mode;
}
void SetVideoMode(int mode) {
    g_state.video_mode = mode;
}
bool IsCgaDisplay() {
    return false;
}  // the terminal stands in for a VGA colour display

void WriteModeControl(uint8_t value) {
    g_state.mode_control = value;
}
uint8_t ModeControl() {
    return g_state.mode_control;
}

Cell* MultitaskerShadowBuffer(Cell* buffer) {
    return buffer;
}
void MultitaskerUpdate(Cell*, int) {}

CursorState GetCursor() {
    return g_state.cursor;
}
void SetCursor(const CursorState& cursor) {
    g_state.cursor = cursor;
}
void MoveCursor(int row1, int col1) {
    g_state.cursor.row = row1;
    g_state.cursor.col = col1;
}
void ShowCursor(bool visible) {
    g_state.cursor.visible = visible;
}

// DeliverKey holds the same lock while the hook runs, so once this returns the old hook is not
// running on another thread. The lock is recursive, so a hook may also replace itself.
void InstallKeyboardHook(KeyboardHook hook) {
    std::lock_guard<std::recursive_mutex> lock(g_irq);
    g_state.hook = hook;
}
void RemoveKeyboardHook() {
    InstallKeyboardHook(nullptr);
}
uint8_t ReadKeyboardPort() {
    return g_state.port;
}

// Calls nest: two calls need two EnableInterrupts, on the same thread. DeliverKey on other threads
// blocks meanwhile.
void DisableInterrupts() {
    g_irq.lock();
}
void EnableInterrupts() {
    g_irq.unlock();
}

bool KeyWaiting() {
    CheckBreak();
    g_state.machine->present();
    std::lock_guard<std::recursive_mutex> lock(g_irq);
    return !g_state.bios.empty();
}

Keystroke ReadKeystroke() {
    for (;;) {
        CheckBreak();
        // The count is read before the queue is checked. A key arriving between the check and the
        // wait then makes the count differ from `seen`, and the wait does not miss it.
        uint64_t seen = g_interrupts.load();
        {
            std::lock_guard<std::recursive_mutex> lock(g_irq);
            if (!g_state.bios.empty()) {
                Keystroke k = g_state.bios.front();
                g_state.bios.pop_front();
                // Moves one keystroke up for each one taken, keeping the order: of 20 pasted, 15
                // and 5 become 15 and 4.
                if (!g_state.backlog.empty()) {
                    g_state.bios.push_back(g_state.backlog.front());
                    g_state.backlog.pop_front();
                }
                return k;
            }
        }
        if (g_state.idle) g_state.idle();
        g_state.machine->present();
        // May return without a keystroke, for example after a key release, hence the loop.
        g_state.machine->wait_for_interrupt(seen);
    }
}

void SetIdleHook(void (*hook)()) {
    g_state.idle = hook;
}

void WaitForInterrupt() {
    CheckBreak();
    uint64_t now = g_interrupts.load();
    // An interrupt since the last wait returns at once, without the idle hook or a redraw.
    if (now == g_state.seen_interrupts) {
        {
            std::lock_guard<std::recursive_mutex> lock(g_irq);
            if (!g_state.bios.empty()) return;
        }
        if (g_state.idle) g_state.idle();
        g_state.machine->present();
        g_state.machine->wait_for_interrupt(now);
        CheckBreak();
    }
    // Several interrupts may be taken in by one wait, so the program should empty its own queue
    // each time.
    g_state.seen_interrupts = g_interrupts.load();
}

void Sound(uint32_t hz) {
    g_state.machine->tone(hz);
}
void NoSound() {
    g_state.machine->tone(0);
}
void Delay(uint32_t ms) {
    CheckBreak();
    g_state.machine->present();
    g_state.machine->delay(ms);
    CheckBreak();
}

uint32_t TimeOfDayHundredths() {
    return g_state.machine->time_of_day_hundredths();
}

// ---- backends -------------------------------------------------------------------

void SetMachine(const Machine* machine) {
    // Keeps the pointer, so the machine must outlive its use here.
    g_state.machine = machine ? machine : &kNullMachine;
}
const Machine* CurrentMachine() {
    return g_state.machine;
}

bool DeliverKey(const KeyEvent& event) {
    bool kept = true;
    {
        std::lock_guard<std::recursive_mutex> lock(g_irq);
        if (event.has_scan_byte) {
            g_state.port = event.scan_byte;
            if (g_state.hook) g_state.hook();
        }
        if (event.has_keystroke) {
            if (g_state.bios.size() < kBiosQueueSize)
                g_state.bios.push_back(event.keystroke);
            else if (g_state.backlog.size() < kTypeAheadLimit)
                g_state.backlog.push_back(event.keystroke);
            else
                kept = false;
        }
    }
    {
        // Raised after the keystroke is queued, so a woken reader finds it. The mutex is needed
        // although the count is atomic: without it a waiter could test the old count and fall
        // asleep after the notify.
        std::lock_guard<std::mutex> lock(g_wait_mutex);
        g_interrupts.fetch_add(1);
    }
    g_wait.notify_all();
    return kept;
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

// Also returns on a break or WakeWaiters, so the caller must check again what it was waiting for.
void BlockUntilInterrupt(uint64_t seen) {
    std::unique_lock<std::mutex> lock(g_wait_mutex);
    uint64_t wakeups = g_wakeups;
    g_wait.wait(lock, [&] {
        return g_interrupts.load() != seen || g_break.load() || g_wakeups != wakeups;
    });
}

void BlockFor(uint64_t us) {
    std::unique_lock<std::mutex> lock(g_wait_mutex);
    uint64_t wakeups = g_wakeups;
    // A key's notify wakes this thread too, but the condition is still false and it sleeps on
    // until the same deadline.
    g_wait.wait_for(lock, std::chrono::microseconds(us),
                    [&] { return g_break.load() || g_wakeups != wakeups; });
}

void WakeWaiters() {
    {
        std::lock_guard<std::mutex> lock(g_wait_mutex);
        ++g_wakeups;
    }
    g_wait.notify_all();
}

// The backend stays installed. The count is not zeroed, so seen_interrupts catches up with it; at
// 0 the first WaitForInterrupt could return at once.
void Reset() {
    std::lock_guard<std::recursive_mutex> lock(g_irq);
    const Machine* machine = g_state.machine;
    g_state = State{};
    g_state.machine = machine;
    g_state.seen_interrupts = g_interrupts.load();
    g_break = false;
}

}  // namespace pc
