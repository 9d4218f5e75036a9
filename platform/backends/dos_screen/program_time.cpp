/*
 * Paces a program against the audio clock: one timeline, shared by delays and tone changes, is
 * restarted at the start or after input, then supplies each delay's end and each tone's time
 * stamp.
 */
#include "platform/backends/dos_screen/program_time.h"

#include "platform/backends/audio/audio.h"
#include "platform/backends/audio/timeline.h"
#include "platform/pc/machine.h"

namespace dos_screen {
namespace {

struct ProgramTime {
    audio::Timeline timeline;
    uint64_t (*last_input_us)() = nullptr;
};

ProgramTime g_time;

audio::Now TimelineNow() {
    audio::Now n;
    n.interrupts = pc::InterruptCount();
    n.input_us = g_time.last_input_us ? g_time.last_input_us() : 0;
    n.us = audio::NowUs();
    return n;
}

}  // namespace

void StartTime(uint64_t (*last_input_us)()) {
    g_time.last_input_us = last_input_us;
    audio::Restart(g_time.timeline, TimelineNow());
}

void RestartTime() {
    audio::Restart(g_time.timeline, TimelineNow());
}

void Delay(uint32_t ms, uint64_t (*breaks)(), void (*woken)()) {
    // Taken before the end is computed, so a break arriving in between still ends the delay.
    const uint64_t breaks_before = breaks();
    const uint64_t end_us = audio::DelayEnd(g_time.timeline, TimelineNow(), ms);
    for (;;) {
        if (breaks() != breaks_before) return;  // the break ends the program now
        if (woken) woken();
        const uint64_t now = audio::NowUs();
        // Checked again after every sleep, which may end early; it also keeps the unsigned end_us
        // - now from wrapping.
        if (now >= end_us) return;
        // One sleep to the end: a break or a wake-up ends it early.
        pc::BlockFor(end_us - now);
    }
}

void Tone(uint32_t hz) {
    audio::SetTone(hz, audio::ToneStamp(g_time.timeline, TimelineNow()));
}

}  // namespace dos_screen
