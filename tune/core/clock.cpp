#include "platform/pc/pc.h"
#include "tune/core/tone.h"

namespace tune {

// The PC's time of day: the machine keeps it (the host clock, or the
// virtual one in tests).
uint32_t ReadClock() {
    return pc::TimeOfDayHundredths();
}

}  // namespace tune
