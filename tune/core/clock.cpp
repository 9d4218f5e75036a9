#include "platform/dos/dos.h"
#include "tune/core/tone.h"

namespace tune {

uint32_t ReadClock() { return dos::TimeOfDayHundredths(); }

}  // namespace tune
