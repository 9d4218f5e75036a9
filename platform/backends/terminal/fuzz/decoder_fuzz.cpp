// libFuzzer target: arbitrary terminal input, split into bursts with time
// between them, through the decoder and the held-key tracker. Checks that
// scan codes stay within set 1, that no break comes for a key not down, and
// that nothing stays pending or down once time has passed and focus is lost.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "held_keys.h"
#include "platform/backends/terminal/decoder.h"

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace terminal;
    Decoder d;
    HeldKeys k;
    k.releases_reported = size > 0 && (data[0] & 1);
    bool down[128] = {};
    uint64_t now = 0;
    KeySink sink = [&](const pc::KeyEvent& e) {
        if (!e.has_scan_byte) return Check(e.has_keystroke);
        uint8_t scan = e.scan_byte & 0x7F;
        Check(scan != 0);
        if (e.scan_byte & 0x80) {
            Check(down[scan]);
            Check(!e.has_keystroke);
        }
        down[scan] = !(e.scan_byte & 0x80);
    };
    InputSink apply = [&](const Input& in) {
        if (in.type == Input::kKey) {
            Check(in.scan < 0x80);
            Apply(k, in, now, sink);
        } else if (in.type == Input::kFocusOut) {
            ReleaseAll(k, sink);
        }
    };
    size_t i = 1;
    while (i < size) {
        uint8_t control = data[i++];
        size_t len = (control & 7) + 1;
        if (len > size - i) len = size - i;
        Feed(d, reinterpret_cast<const char*>(data + i), len, now, apply);
        i += len;
        now += control >> 3;
        Tick(d, now, apply);
        Tick(k, now, sink);
    }
    Tick(d, now + kEscTimeoutMs, apply);
    Check(d.pending.empty());
    ReleaseAll(k, sink);
    for (bool b : down) Check(!b);
    return 0;
}
