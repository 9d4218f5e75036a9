#include "platform/kit/kit.h"
#include "tune/core/note_memory.h"

namespace tune {

void WaitKey() {
    kit::ReadKey();
    // Keys typed ahead (and the second half of an extended key) go too.
    while (kit::KeyPressed()) kit::ReadKey();
}

}  // namespace tune
