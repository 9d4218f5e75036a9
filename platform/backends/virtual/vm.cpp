/*
 * Runs a program on a second thread in lockstep with the test: g_state.running says whose turn it
 * is, and g_turn passes it over. The test's calls append timed events to g_state.script; the hooks
 * in kMachine take them off the front, move the virtual clock to their time and deliver them to
 * the PC layer. When the script is empty, a program waiting for input parks in YieldToTest, and
 * Start or Run returns. Stop wakes it with a break and joins the thread.
 */
#include "platform/backends/virtual/vm.h"

#include <stdlib.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/dos/console.h"
#include "platform/dos/program.h"
#include "platform/pc/cp437.h"
#include "platform/pc/keymap.h"
#include "platform/pc/machine.h"

namespace vm {
namespace {

// The virtual clock starts at 10:00:00.00 so midnight is far away.
constexpr uint32_t kStartOfDayHundredths = 10u * 60 * 60 * 100;

struct Event {
    enum Kind { kKey, kTick, kBreak } kind = kTick;
    uint64_t at_ms = 0;
    pc::KeyEvent key;
};

// now_ms is the program's clock, script_ms the time the next scheduled event gets; either may be
// ahead of the other. Stop leaves output, tones and exit code in place to be read until the next
// Start.
struct State {
    std::deque<Event> script;
    uint64_t now_ms = 0;
    uint64_t script_ms = 0;
    bool running = false;  // the program's turn
    bool ended = true;
    int exit_code = 0;
    bool stopping = false;
    bool delays_yield = false;
    uint32_t tone_hz = 0;
    std::vector<Tone> tones;
    std::string stdout_text;
    std::string screen_text;
    std::string stdin_text;
    std::size_t stdin_pos = 0;
};

State g_state;
std::mutex g_mutex;
std::condition_variable g_turn;
std::thread g_thread;

// ---- the program's side ------------------------------------------------------------

void Deliver(const Event& e) {
    if (e.kind == Event::kKey) pc::DeliverKey(e.key);
    if (e.kind == Event::kBreak) pc::RequestBreak();
}

// Hands control to the test until it calls Run (or Stop).
void YieldToTest(std::unique_lock<std::mutex>& lock) {
    // The wait gives up the lock while parked and holds it again on return. Stop wakes it too,
    // without setting running, so callers have to look at stopping afterwards.
    g_state.running = false;
    g_turn.notify_all();
    g_turn.wait(lock, [] { return g_state.running || g_state.stopping; });
}

void Present() {}

// Plays events until the interrupt count differs from what the caller saw. A tick only moves the
// clock, so the loop goes on to the next event; a Run with nothing scheduled parks the program
// again at once.
void WaitForInterrupt(uint64_t seen) {
    std::unique_lock<std::mutex> lock(g_mutex);
    while (pc::InterruptCount() == seen) {
        if (g_state.stopping) {
            lock.unlock();
            pc::RequestBreak();
            return;
        }
        if (g_state.script.empty()) {
            YieldToTest(lock);
            continue;
        }
        Event e = g_state.script.front();
        g_state.script.pop_front();
        if (e.at_ms > g_state.now_ms) g_state.now_ms = e.at_ms;
        // Let go for the delivery: g_mutex is not recursive, and a hook such as ToneChange called
        // from there would lock it again.
        lock.unlock();
        Deliver(e);
        if (e.kind == Event::kBreak) return;
        lock.lock();
    }
}

// Events due within the delay are delivered at their own times, then the clock goes to the end.
// From 1000, a delay of 55 with a key at 1020 sets the clock to 1020, delivers the key and ends at
// 1055; a key at 1060 stays queued.
void DelayMs(uint32_t ms) {
    std::unique_lock<std::mutex> lock(g_mutex);
    uint64_t until = g_state.now_ms + ms;
    for (;;) {
        while (!g_state.script.empty() && g_state.script.front().at_ms <= until) {
            Event e = g_state.script.front();
            g_state.script.pop_front();
            if (e.at_ms > g_state.now_ms) g_state.now_ms = e.at_ms;
            lock.unlock();
            Deliver(e);
            lock.lock();
        }
        // What is still queued here is due after the delay, so the delay can end even with
        // yielding on.
        if (!g_state.delays_yield || !g_state.script.empty()) break;
        if (g_state.stopping) {
            lock.unlock();
            pc::RequestBreak();
            lock.lock();
            break;
        }
        // A program that polls between delays gets nothing more until the
        // test gives it more, so its turn ends here.
        YieldToTest(lock);
    }
    g_state.now_ms = until;
}

uint32_t TimeOfDay() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // 1234 ms give 3600000 + 123 hundredths, which is 10:00:01.23.
    return kStartOfDayHundredths + static_cast<uint32_t>(g_state.now_ms / 10);
}

void ToneChange(uint32_t hz) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // tone_hz starts at 0, so silence before the first tone leaves no entry.
    if (hz == g_state.tone_hz) return;
    g_state.tone_hz = hz;
    g_state.tones.push_back({g_state.now_ms, hz});
}

const pc::Machine kMachine = {Present, WaitForInterrupt, DelayMs, TimeOfDay, ToneChange};

void WriteStdout(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state.stdout_text += text;
}
void WriteScreen(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state.screen_text += text;
}
bool ReadLine(std::string& line) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_state.stdin_pos >= g_state.stdin_text.size()) return false;
    std::size_t end = g_state.stdin_text.find('\n', g_state.stdin_pos);
    if (end == std::string::npos) end = g_state.stdin_text.size();
    line = g_state.stdin_text.substr(g_state.stdin_pos, end - g_state.stdin_pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // One past the newline, or past the end for a last line without one: "ab\r\ncd" gives "ab" and
    // position 4, then "cd" and position 7, and the next call returns false.
    g_state.stdin_pos = end + 1;
    g_state.screen_text += line + "\n";  // DOS echoes the line
    return true;
}
bool ReadKey(uint8_t& key) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_state.stdin_pos >= g_state.stdin_text.size()) return false;
    key = static_cast<uint8_t>(g_state.stdin_text[g_state.stdin_pos++]);
    return true;
}
const dos::Console kConsole = {WriteStdout, WriteScreen, ReadLine, ReadKey};

// ---- the test's side ---------------------------------------------------------------

void Schedule(Event e) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // A delay may have taken the clock past the script time: with now at 500 and the script at
    // 200, the event gets 500. Script times do not go down, so push_back keeps the queue in order.
    if (g_state.script_ms < g_state.now_ms) g_state.script_ms = g_state.now_ms;
    e.at_ms = g_state.script_ms;
    g_state.script.push_back(e);
}

void ScheduleKey(uint8_t scan_byte, bool with_keystroke, pc::Modifiers mods = {}) {
    Event e;
    e.kind = Event::kKey;
    e.key.scan_byte = scan_byte;
    if (with_keystroke) e.key.has_keystroke = pc::KeystrokeFor(scan_byte, mods, e.key.keystroke);
    Schedule(e);
}

// The user's state folder the program sees (XDG_STATE_HOME): the test's,
// or a fresh empty one for each start, gone at the stop, so that no run
// finds what an earlier one left and nothing reaches the real home.
struct StateHome {
    std::string chosen;
    std::string fresh;
};
StateHome g_state_home;

void PickStateHome() {
    std::string folder = g_state_home.chosen;
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vm-state-XXXXXX";
        if (mkdtemp(pattern.data())) g_state_home.fresh = folder = pattern;
    }
    if (!folder.empty()) setenv("XDG_STATE_HOME", folder.c_str(), 1);
}

void DropStateHome() {
    // Only a folder made here is deleted; one given to SetStateHome stays.
    if (g_state_home.fresh.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(g_state_home.fresh, ignored);
    g_state_home.fresh.clear();
}

}  // namespace

void SetStateHome(const std::string& folder) {
    g_state_home.chosen = folder;
}

void Start(const Program& program, const std::vector<std::string>& args) {
    // Assigning to g_thread while it is joinable would end the process, so the last program is
    // joined first. This also clears its console input, so SetStdin for the new program has to
    // come after that program's Stop.
    Stop();
    PickStateHome();
    pc::Reset();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Console input given before the start is the program's from its first read.
        std::string input = std::move(g_state.stdin_text);
        // Drops events scheduled before the start and turns delays_yield off, so SetDelaysYield
        // has to follow Start.
        g_state = State{};
        g_state.stdin_text = std::move(input);
        g_state.ended = false;
        // Set before the thread exists, or the wait below could return before the program has had
        // its turn.
        g_state.running = true;
    }
    pc::SetMachine(&kMachine);
    dos::SetConsole(&kConsole);
    g_thread = std::thread([program, args] {
        int code = dos::RunProgram(program, args);
        std::lock_guard<std::mutex> lock(g_mutex);
        g_state.exit_code = code;
        g_state.ended = true;
        g_state.running = false;
        g_turn.notify_all();
    });
    std::unique_lock<std::mutex> lock(g_mutex);
    g_turn.wait(lock, [] { return !g_state.running; });
}

void Stop() {
    if (!g_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_state.stopping = true;
        g_turn.notify_all();
    }
    pc::RequestBreak();
    // Joined without the lock, which the thread needs to store its exit code, and before the
    // machine, console and state folder go, as the program may use them until it ends.
    g_thread.join();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_state.stdin_text.clear();
        g_state.stdin_pos = 0;
    }
    pc::SetMachine(nullptr);
    dos::SetConsole(nullptr);
    DropStateHome();
}

void Press(uint8_t scan) {
    ScheduleKey(scan, true);
}
void Release(uint8_t scan) {
    ScheduleKey(static_cast<uint8_t>(scan | 0x80), false);
}
void Tap(uint8_t scan) {
    Press(scan);
    Release(scan);
}

void Keystroke(uint8_t ch, uint8_t scan) {
    Event e;
    e.kind = Event::kKey;
    e.key.has_scan_byte = false;
    e.key.has_keystroke = true;
    e.key.keystroke = {ch, scan};
    Schedule(e);
}

// A character without a key is skipped. "A" makes four events at one script time: Shift down, key
// down with its keystroke, key up, Shift up.
void Type(const std::string& text) {
    for (char c : text) {
        uint8_t scan = 0;
        bool shift = false;
        if (!pc::ScanForChar(static_cast<uint8_t>(c), scan, shift)) continue;
        if (shift) ScheduleKey(pc::kScanLeftShift, false);
        ScheduleKey(scan, true, pc::Modifiers{shift, false, false});
        ScheduleKey(static_cast<uint8_t>(scan | 0x80), false);
        if (shift) ScheduleKey(pc::kScanLeftShift | 0x80, false);
    }
}

void Wait(uint32_t ms) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_state.script_ms < g_state.now_ms) g_state.script_ms = g_state.now_ms;
    g_state.script_ms += ms;
    Event e;
    // The tick lets the clock move even when no key follows the wait.
    e.kind = Event::kTick;
    e.at_ms = g_state.script_ms;
    g_state.script.push_back(e);
}

void SetDelaysYield(bool on) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state.delays_yield = on;
}

void Break() {
    Event e;
    e.kind = Event::kBreak;
    Schedule(e);
}

void Run() {
    std::unique_lock<std::mutex> lock(g_mutex);
    if (g_state.ended) return;
    g_state.running = true;
    g_turn.notify_all();
    g_turn.wait(lock, [] { return !g_state.running; });
    // Time the test waited for passes even when the program ignored it.
    while (!g_state.script.empty() && g_state.script.front().kind == Event::kTick) {
        // Ticks are left only when the program ended in this turn, as a parked one has emptied the
        // script.
        if (g_state.script.front().at_ms > g_state.now_ms)
            g_state.now_ms = g_state.script.front().at_ms;
        g_state.script.pop_front();
    }
}

bool Ended() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_state.ended;
}
int ExitCode() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_state.exit_code;
}
uint64_t NowMs() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_state.now_ms;
}

std::string RowText(int row1) {
    std::string out;
    for (int col = 1; col <= pc::kCols; ++col) out += pc::Cp437ToUtf8(pc::CellAt(row1, col).ch);
    return out;
}
std::string ScreenText() {
    std::string out;
    for (int row = 1; row <= pc::kRows; ++row) {
        if (row > 1) out += '\n';
        out += RowText(row);
    }
    return out;
}
uint8_t AttrAt(int row1, int col1) {
    return pc::CellAt(row1, col1).attr;
}
uint8_t CharAt(int row1, int col1) {
    return pc::CellAt(row1, col1).ch;
}

// The live list, not a copy: a later Run may add to it, and ClearTones or Start empties it.
const std::vector<Tone>& Tones() {
    return g_state.tones;
}
void ClearTones() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // tone_hz stays, so a tone still sounding is not recorded again.
    g_state.tones.clear();
}
std::string Stdout() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_state.stdout_text;
}
std::string Screen() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_state.screen_text;
}
void SetStdin(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state.stdin_text = text;
    g_state.stdin_pos = 0;
}

}  // namespace vm
