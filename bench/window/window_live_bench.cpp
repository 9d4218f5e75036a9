// The window on a live display: key event to tone, a full-frame present and
// an idle program's wake-ups. A small DOS program runs in the window as the
// piano does: a keyboard hook queues make and break codes, the main loop
// waits for them and sounds a tone on a press. Keys are put into the
// window's SDL event queue, as the display server's would arrive.
//   DISPLAY=:0 build/bench/window_live_bench        (or under xvfb-run)
#include <SDL2/SDL.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/audio/audio.h"
#include "platform/backends/window/window.h"
#include "platform/pc/pc.h"

namespace {

constexpr int kKeys = 200;
constexpr int kFrames = 200;
constexpr int kIdleSeconds = 10;

struct Bench {
    std::atomic<int> phase{0};  // 0 keys, 1 frames, 2 idle, 3 done
    std::atomic<uint64_t> tone_us{0};
    std::atomic<int> tones{0};
    uint8_t queue[64] = {};
    int head = 0, tail = 0;
};
Bench g_bench;

void Hook() {
    const int next = (g_bench.tail + 1) % 64;
    if (next != g_bench.head) {
        g_bench.queue[g_bench.tail] = pc::ReadKeyboardPort();
        g_bench.tail = next;
    }
}

uint64_t SteadyUs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// The DOS program: answers keys with tones, then draws frames when told.
int Program(const std::vector<std::string>&) {
    pc::ShowCursor(false);
    pc::InstallKeyboardHook(Hook);
    while (g_bench.phase.load() == 0) {
        pc::WaitForInterrupt();
        for (;;) {
            pc::DisableInterrupts();
            if (g_bench.head == g_bench.tail) {
                pc::EnableInterrupts();
                break;
            }
            const uint8_t b = g_bench.queue[g_bench.head];
            g_bench.head = (g_bench.head + 1) % 64;
            pc::EnableInterrupts();
            if (b & 0x80) {
                pc::NoSound();
            } else {
                pc::Sound(440);
                g_bench.tone_us = SteadyUs();
                g_bench.tones.fetch_add(1);
            }
        }
    }
    while (pc::KeyWaiting()) pc::ReadKeystroke();
    // Whole new pages, each shown before the next: a delay of 0 presents.
    for (int i = 0; i < kFrames; ++i) {
        const uint64_t want = window::CurrentStats().presents + 1;
        pc::Cell* cells = pc::TextBuffer();
        for (int c = 0; c < pc::kRows * pc::kCols; ++c)
            cells[c] = {static_cast<uint8_t>('A' + (c + i) % 26),
                        static_cast<uint8_t>(i % 2 ? 0x1E : 0x71)};
        pc::Delay(0);
        while (window::CurrentStats().presents < want) pc::KeyWaiting();  // polls, as a program may
    }
    g_bench.phase = 2;
    pc::ReadKeystroke();  // idle until the end
    return 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void Push(SDL_EventType type) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_Q;
    e.key.keysym.sym = SDLK_q;
    SDL_PushEvent(&e);
}

// Every thread's but the caller's (which sleeps through the measurement).
uint64_t ContextSwitches() {
    const std::string self = std::to_string(gettid());
    uint64_t total = 0;
    DIR* d = opendir("/proc/self/task");
    if (!d) return 0;
    while (dirent* t = readdir(d)) {
        if (t->d_name[0] == '.' || self == t->d_name) continue;
        std::ifstream status(std::string("/proc/self/task/") + t->d_name + "/status");
        std::string word;
        while (status >> word)
            if (word == "voluntary_ctxt_switches:" || word == "nonvoluntary_ctxt_switches:") {
                uint64_t n = 0;
                status >> n;
                total += n;
            }
    }
    closedir(d);
    return total;
}

void Drive() {
    while (window::CurrentStats().presents == 0)  // the window opens
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<double> push_to_tone, deliver_to_tone;
    for (int i = 0; i < kKeys; ++i) {
        const int before = g_bench.tones.load();
        const uint64_t t0 = SteadyUs();
        Push(SDL_KEYDOWN);
        while (g_bench.tones.load() == before) std::this_thread::yield();
        const uint64_t t1 = g_bench.tone_us.load();
        push_to_tone.push_back((t1 - t0) / 1000.0);
        // The key's arrival on the audio clock, the tone on the steady one:
        // both clocks tick alike, so the difference of differences holds.
        const uint64_t arrived = window::LastKeyUs();
        const uint64_t audio_now = audio::NowUs(), steady_now = SteadyUs();
        deliver_to_tone.push_back(
            (static_cast<double>(t1) - (static_cast<double>(arrived) + steady_now - audio_now)) /
            1000.0);
        Push(SDL_KEYUP);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf(
        "key event to tone: median %.3f ms from the SDL event (%d keys), %.3f ms from "
        "the key's delivery to the PC\n",
        Median(push_to_tone), kKeys, Median(deliver_to_tone));

    const window::Stats before = window::CurrentStats();
    const uint64_t t0 = SteadyUs();
    g_bench.phase = 1;
    Push(SDL_KEYDOWN);
    Push(SDL_KEYUP);
    while (g_bench.phase.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const window::Stats after = window::CurrentStats();
    std::printf(
        "full-frame present: %.2f ms a frame (%d frames at scale %d, %llu texture "
        "updates, %llu presents)\n",
        (SteadyUs() - t0) / 1000.0 / kFrames, kFrames, after.scale,
        static_cast<unsigned long long>(after.uploads - before.uploads),
        static_cast<unsigned long long>(after.presents - before.presents));

    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const window::Stats idle0 = window::CurrentStats();
    const uint64_t switches0 = ContextSwitches();
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    const window::Stats idle1 = window::CurrentStats();
    const uint64_t switches1 = ContextSwitches();
    std::printf(
        "idle %d s: %llu wake-ups of the window's thread, %llu context switches in the "
        "whole process\n",
        kIdleSeconds, static_cast<unsigned long long>(idle1.wakeups - idle0.wakeups),
        static_cast<unsigned long long>(switches1 - switches0));
    g_bench.phase = 3;
    Push(SDL_KEYDOWN);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "window_live_bench: needs a display (DISPLAY, or run it under "
                     "xvfb-run)\n");
        return 1;
    }
    std::thread driver(Drive);
    const int code = window::RunDosProgram(Program, argc, argv, "window bench");
    driver.join();
    return code;
}
