/*
 * Plays a range of a tune's entries in real time through the audio backend, with an optional
 * progress line. PlayTune installs its own pc::Machine, whose Wait and Tone share one ideal clock
 * in g_player: waits move it forward and tone changes are stamped with it. SIGINT and SIGTERM only
 * set g_stop, which the waits and loops poll, so an interrupted run still passes through the
 * cleanup. Player, flag and machine are global, so only one tune can play at a time.
 */
#include "tools/muz/play.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "platform/backends/audio/audio.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc.h"
#include "tools/muz/timeline.h"
#include "tools/muz/tune_info.h"
#include "tune/core/tone.h"

namespace muz {

namespace {

std::atomic<bool> g_stop{false};

struct Player {
    uint64_t start_us = 0;
    uint64_t ideal_us = 0;  // on the audio backend's clock
};
Player g_player;

void OnInterrupt(int) {
    g_stop.store(true);
}

void NoPresent() {}
void NoWait(uint64_t) {}
uint32_t NoClock() {
    return 0;
}
void Wait(uint32_t ms) {
    // The clock moves by the length asked for, not by the time slept, so a late wake-up shortens
    // the next wait instead of adding up. Sleeps last at most 20 ms each, to notice a stop soon.
    g_player.ideal_us += uint64_t{ms} * 1000;
    for (;;) {
        if (g_stop.load()) return;
        const uint64_t now = audio::NowUs();
        if (now >= g_player.ideal_us) return;
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::min<uint64_t>(g_player.ideal_us - now, 20000)));
    }
}
void Tone(uint32_t hz) {
    audio::SetTone(hz, g_player.ideal_us);
}
const pc::Machine kPlayer = {NoPresent, NoWait, Wait, NoClock, Tone};

// Tenths are cut, not rounded: 83456 ms gives "1:23.4".
std::string Clock(uint64_t ms) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llu:%02llu.%01llu",
                  static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned long long>(ms / 1000 % 60),
                  static_cast<unsigned long long>(ms / 100 % 10));
    return buf;
}

std::string What(const tune::MuzNote& e) {
    if (tune::IsMarkerEntry(e)) return std::string("marker ") + static_cast<char>(e.octave);
    if (tune::IsRest(e)) return "rest";
    const int pitch = tune::Pitch(e);
    if (pitch < 1 || pitch > 12) return "-";
    return NoteName(pitch, std::clamp<int>(e.octave, 1, 8));
}

}  // namespace

PlayOutcome PlayTune(const Tune& t, uint32_t first, uint32_t last, std::FILE* progress) {
    PlayOutcome out;
    // Returning here also keeps size() - 1 below from wrapping on an empty tune.
    if (t.entries.empty() || first >= t.entries.size()) return out;
    last = std::min<uint32_t>(last, static_cast<uint32_t>(t.entries.size() - 1));
    const Timeline whole = BuildTimeline(t, first, last);  // for the total time shown
    g_stop.store(false);
    struct sigaction sa {
    }, old_int{}, old_term{};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old_int);
    sigaction(SIGTERM, &sa, &old_term);

    audio::Start();
    const pc::Machine* before = pc::CurrentMachine();
    pc::SetMachine(&kPlayer);
    g_player.start_us = g_player.ideal_us = audio::NowUs();
    uint64_t shown_at = 0;
    std::string shown;
    const std::string total = Clock(whole.end_ms);
    for (uint32_t i = first; i <= last && !g_stop.load(); ++i) {
        const tune::MuzNote& e = t.entries[i];
        out.last = i;
        if (progress != nullptr) {
            const uint64_t now_ms = (g_player.ideal_us - g_player.start_us) / 1000;
            // At most about twenty lines a second, and always the last entry.
            if (i == first || now_ms - shown_at >= 50 || i == last) {
                const std::string line = "entry " + std::to_string(i) + "/" +
                                         std::to_string(t.entries.size() - 1) + "  " +
                                         Clock(now_ms) + " / " + total + "  " + What(e);
                // The carriage return rewrites the same line, and padding to the longer of the two
                // texts wipes what a longer old one left.
                std::fprintf(progress, "\r%-*s",
                             static_cast<int>(std::max(shown.size(), line.size())), line.c_str());
                std::fflush(progress);
                shown = line;
                shown_at = now_ms;
            }
        }
        tune::PlayEntry(e.octave, e.pitch_staccato, static_cast<int16_t>(e.duration));
    }
    // This must come while kPlayer is still the current machine.
    pc::NoSound();
    out.stopped = g_stop.load();
    out.played_ms = (g_player.ideal_us - g_player.start_us) / 1000;
    if (!out.stopped) {
        // The device sounds each change a little after its stamp: let the
        // last note finish before the device closes.
        const uint64_t until = g_player.ideal_us + 100000;
        while (audio::NowUs() < until && !g_stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else {
        // After a stop the ideal clock may already stand at the end of the interrupted note, so
        // the silence is stamped with the present time.
        audio::SetTone(0, audio::NowUs());
    }
    pc::SetMachine(before);
    audio::Stop();
    if (progress != nullptr && !shown.empty()) std::fputc('\n', progress);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
    return out;
}

}  // namespace muz
