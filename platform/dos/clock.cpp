#include <ctime>

#include "platform/dos/dos.h"

namespace dos {

uint32_t TimeOfDayHundredths() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    if (!localtime_r(&now.tv_sec, &local)) return 0;
    uint32_t seconds =
        static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    // A leap second must not reach the next day.
    uint32_t value = seconds * 100 + static_cast<uint32_t>(now.tv_nsec / 10000000);
    return value < 8640000 ? value : 8639999;
}

}  // namespace dos
