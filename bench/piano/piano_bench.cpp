// The keyboard piano on a real-time machine: the program runs MelodeckMain
// on its own thread, blocked on input as in the terminal; the bench plays
// the keyboard interrupt. Figures:
//  - KeyToTone: from delivering a make code to the speaker's tone change
//    reaching the audio timeline (hook, queue, wake-up, ChangeNote, PlayEntry).
//  - TerminalKeyToTone: the same from the bytes a terminal sends, through
//    the terminal backend's decoder and held keys: kitty's press on the US
//    layout (0), on the French one with its place key (1), and a legacy
//    terminal's byte with the release inferred (2).
//  - RecordedLength: |recorded duration - time between press and release|.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "platform/backends/audio/audio.h"
#include "platform/backends/terminal/decoder.h"
#include "platform/backends/terminal/held_keys.h"
#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/program.h"
#include "platform/pc/keymap.h"
#include "platform/pc/machine.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/program/melodeck_program.h"

namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_mutex;
std::condition_variable g_changed;
uint64_t g_changes = 0;
uint32_t g_hz = 0;
Clock::time_point g_at;

void Present() {}
void WaitForInterrupt(uint64_t seen) {
    pc::BlockUntilInterrupt(seen);
}
void DelayMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
uint32_t TimeOfDay() {
    return dos::TimeOfDayHundredths();
}
void Tone(uint32_t hz) {
    audio::SetTone(hz, audio::NowUs());
    auto now = Clock::now();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_hz = hz;
    g_at = now;
    ++g_changes;
    g_changed.notify_all();
}
const pc::Machine kMachine = {Present, WaitForInterrupt, DelayMs, TimeOfDay, Tone};

void Quiet(const std::string&) {}
bool NoLine(std::string&) {
    return false;
}
bool NoKey(uint8_t&) {
    return false;
}
const dos::Console kConsole = {Quiet, Quiet, NoLine, NoKey};

void Key(uint8_t scan_byte, bool with_keystroke) {
    pc::KeyEvent e;
    e.scan_byte = scan_byte;
    if (with_keystroke) e.has_keystroke = pc::KeystrokeFor(scan_byte & 0x7F, {}, e.keystroke);
    pc::DeliverKey(e);
}

// Waits until the speaker changed more than `seen` times; the time it did.
Clock::time_point WaitForChange(uint64_t seen) {
    std::unique_lock<std::mutex> lock(g_mutex);
    g_changed.wait(lock, [&] { return g_changes > seen; });
    return g_at;
}
uint64_t Changes() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_changes;
}

// The program on its thread, past the title screen.
struct Running {
    std::thread program;
    Running() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        audio::Start();
        pc::Reset();
        pc::SetMachine(&kMachine);
        dos::SetConsole(&kConsole);
        program = std::thread([] { dos::RunProgram(melodeck::MelodeckProgram, {}); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Key(pc::kScanSpace, true);
        Key(pc::kScanSpace | pc::kScanRelease, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Running() {
        pc::RequestBreak();
        program.join();
        tune::FreeNoteMemory();
        pc::SetMachine(nullptr);
        dos::SetConsole(nullptr);
        audio::Stop();
    }
};

constexpr uint8_t kQ = pc::kScanQ;
constexpr uint8_t kHome = pc::kScanHome;

void KeyToTone(benchmark::State& state) {
    Running run;
    for (auto _ : state) {
        uint64_t seen = Changes();
        auto pressed = Clock::now();
        Key(kQ, true);
        auto sounded = WaitForChange(seen);
        state.SetIterationTime(std::chrono::duration<double>(sounded - pressed).count());
        seen = Changes();
        Key(kQ | pc::kScanRelease, false);
        WaitForChange(seen);
    }
}
BENCHMARK(KeyToTone)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

void TerminalKeyToTone(benchmark::State& state) {
    Running run;
    const int form = static_cast<int>(state.range(0));
    terminal::Decoder decoder;
    terminal::HeldKeys held;
    held.releases_reported = form != 2;
    const terminal::KeySink deliver = [](const pc::KeyEvent& e) { pc::DeliverKey(e); };
    const char* press = form == 0 ? "\x1b[113u" : form == 1 ? "\x1b[97::113u" : "q";
    const char* release = form == 0 ? "\x1b[113;1:3u" : "\x1b[97::113;1:3u";
    uint64_t now_ms = 0;
    auto feed = [&](const char* bytes) {
        terminal::Feed(decoder, bytes, std::strlen(bytes), now_ms, [&](const terminal::Input& in) {
            terminal::Apply(held, in, now_ms, deliver);
        });
    };
    for (auto _ : state) {
        uint64_t seen = Changes();
        auto pressed = Clock::now();
        feed(press);
        auto sounded = WaitForChange(seen);
        state.SetIterationTime(std::chrono::duration<double>(sounded - pressed).count());
        seen = Changes();
        if (form == 2) {
            now_ms = terminal::Deadline(held);  // no repeat came: the inferred release
            terminal::Tick(held, now_ms, deliver);
        } else {
            feed(release);
        }
        WaitForChange(seen);
        now_ms += 1000;
    }
}
BENCHMARK(TerminalKeyToTone)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

void RecordedLength(benchmark::State& state) {
    Running run;
    Key(kHome, true);
    Key(kHome | pc::kScanRelease, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::mt19937 random(7);
    std::uniform_int_distribution<int> hold_ms(20, 120);
    double worst_ms = 0, sum_ms = 0;
    int notes = 0;
    for (auto _ : state) {
        uint16_t before = tune::Tune().NoteCount;
        auto down = Clock::now();
        Key(kQ, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms(random)));
        auto up = Clock::now();
        Key(kQ | pc::kScanRelease, false);
        // The release ends the note; wait for its entry (a rest comes first
        // after the first note).
        uint16_t want = static_cast<uint16_t>(before + (before == 0 ? 1 : 2));
        while (tune::Tune().NoteCount < want) std::this_thread::yield();
        const tune::MuzNote& n = tune::EntryAt(static_cast<uint16_t>(want - 1));
        double held_ms = std::chrono::duration<double, std::milli>(up - down).count();
        double error = std::fabs(n.duration - held_ms);
        worst_ms = std::max(worst_ms, error);
        sum_ms += error;
        ++notes;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    state.counters["worst_error_ms"] = worst_ms;
    state.counters["mean_error_ms"] = notes ? sum_ms / notes : 0;
}
BENCHMARK(RecordedLength)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
