#include "tune/dialogs/tune_link.h"

#include <cmath>

#include "platform/kit/kit.h"
#include "platform/kit/line_edit.h"

namespace tune::link {

void MarkTuneChanged() {
    // Points at the tune core's saved flag once that module is in the build.
}

void WaitKeyDroppingTypeAhead() {
    kit::ReadWholeKey();
    while (kit::KeyPressed()) kit::ReadWholeKey();
}

uint32_t ErrorToneHz() {
    // A = 440 Hz in octave 3; F# is three semitones below it.
    return static_cast<uint32_t>(std::lround(440.0 * std::pow(2.0, -3.0 / 12.0)));
}

}  // namespace tune::link
