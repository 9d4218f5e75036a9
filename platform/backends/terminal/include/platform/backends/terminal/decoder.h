// Terminal input to PC keys: takes the bytes a terminal sends, with the time
// they came, and gives key events (scan code set 1, US layout, and the BIOS
// keystroke), focus changes and the answers to our start-up queries. It does
// no I/O and reads no clock, so tests feed it recorded sequences.
//
// Understood: the kitty keyboard protocol (CSI code;mods:type u, the ~ and
// letter forms, press/repeat/release), the legacy sequences of xterm, tmux,
// VTE and the Linux console, Alt as an Esc prefix, UTF-8 text, and a lone Esc
// once no further byte follows within the timeout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/pc/keymap.h"
#include "platform/pc/pc.h"

namespace terminal {

enum class KeyAction : uint8_t { kPress, kRepeat, kRelease };

struct Input {
    enum Type : uint8_t {
        kKey,
        kFocusIn,
        kFocusOut,
        kKittyFlags,        // answer to CSI ? u: the flags now in force
        kDeviceAttributes,  // answer to CSI c (always comes after the flags answer)
        kBreak,             // Ctrl+Break (kitty: Pause with Ctrl)
    } type = kKey;
    // kKey: scan is 0 for text that no US key types (then only the keystroke).
    uint8_t scan = 0;
    KeyAction action = KeyAction::kPress;
    pc::Modifiers mods;
    // Raw bytes, Alt prefix or SS3: a form that never has a release. In a
    // terminal that reports releases this is pasted text.
    bool legacy = false;
    bool has_keystroke = false;  // press and repeat only
    pc::Keystroke keystroke;
    int flags = 0;  // kKittyFlags
};

using InputSink = std::function<void(const Input&)>;

struct Decoder {
    std::string pending;  // an unfinished sequence
    uint64_t pending_since_ms = 0;
    bool discarding = false;  // inside an overlong sequence, up to its final byte
};

// Lone Esc: a terminal sends a sequence in one burst, so a gap this long after
// Esc means the user pressed Esc itself.
constexpr uint64_t kEscTimeoutMs = 50;

// Feeds bytes that arrived at now_ms (any steady origin).
void Feed(Decoder& d, const char* bytes, std::size_t n, uint64_t now_ms, const InputSink& out);
inline void Feed(Decoder& d, const std::string& bytes, uint64_t now_ms, const InputSink& out) {
    Feed(d, bytes.data(), bytes.size(), now_ms, out);
}
// Lets time pass: an unfinished sequence older than the timeout is taken as
// what it is so far (Esc alone, Alt+[ ...).
void Tick(Decoder& d, uint64_t now_ms, const InputSink& out);
// When Tick has something to do; UINT64_MAX for never.
uint64_t Deadline(const Decoder& d);

}  // namespace terminal
