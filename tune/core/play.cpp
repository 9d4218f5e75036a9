#include "platform/kit/kit.h"
#include "tune/core/note_memory.h"
#include "tune/core/tone.h"

namespace tune {

namespace {

// s tenths of d ms to the nearest millisecond, halves up, in whole
// numbers: a tenth in binary floating point is a little off, and 0.3 x 45
// came out just under 13.5, so exact halves lost their millisecond.
uint32_t Part(int s, int16_t d) {
    return d > 0 ? static_cast<uint32_t>((s * d + 5) / 10) : 0;
}

}  // namespace

// The staccato counts silent tenths: 3 on a 400 ms note gives 280 ms of sound and 120 ms of
// silence.
StaccatoParts StaccatoSplit(int s, int16_t d) {
    if (s < 0) s = 0;
    if (s > 10) s = 10;
    return StaccatoParts{Part(10 - s, d), Part(s, d)};
}

void PlayEntry(uint8_t octave, uint8_t b, int16_t d) {
    const int pitch = b >> 4;
    int o = octave < 1 ? 1 : octave > 8 ? 8 : octave;
    if (pitch >= 1 && pitch <= 12) {
        const StaccatoParts parts = StaccatoSplit(b & 0x0F, d);
        kit::Sound(ToneFrequency(pitch, o));
        if (parts.sound_ms > 0) kit::Delay(parts.sound_ms);
        // Without a duration the tone is left on for whatever comes next.
        if (d > 0) kit::NoSound();
        if (parts.silent_ms > 0) kit::Delay(parts.silent_ms);
    } else if (pitch == kRestPitch) {
        kit::NoSound();
        if (d > 0) kit::Delay(static_cast<uint32_t>(d));
    }
    // 0, 14 and 15 (empty slots and marker entries): no sound, no time.
}

void PlayRange(uint16_t& position, uint16_t last) {
    // Never past the note memory: slots beyond the pages do not exist.
    const uint32_t slots = static_cast<uint32_t>(PageCount()) * kPageEntries;
    if (slots == 0) {
        kit::NoSound();
        return;
    }
    if (last >= slots) last = static_cast<uint16_t>(slots - 1);
    if (position > last) {
        kit::NoSound();
        return;
    }
    for (uint32_t i = position; i <= last; ++i) {
        const MuzNote& e = EntryAt(static_cast<uint16_t>(i));
        PlayEntry(e.octave, e.pitch_staccato, static_cast<int16_t>(e.duration));
        if (kit::KeyPressed()) {
            WaitKey();
            // The key is looked for after an entry has played out, so position names the last
            // entry heard.
            position = static_cast<uint16_t>(i);
            kit::NoSound();
            return;
        }
    }
    position = last;
    kit::NoSound();
}

void AlertSweep() {
    // Pairs a rising tone with a falling one, 100 and 2000 Hz up to 1000 and 1100, in 400 ms.
    for (uint32_t i = 1; i <= 10; ++i) {
        kit::Sound(100 * i);
        kit::Delay(20);
        kit::Sound(100 * (21 - i));
        kit::Delay(20);
    }
    kit::NoSound();
}

}  // namespace tune
