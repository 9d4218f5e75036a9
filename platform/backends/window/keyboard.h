// The PC keyboard behind the window. Host keys come by position (SDL
// scancodes) with their presses and releases; this turns them into the
// PC's make and break codes (set 1), the BIOS keystroke of each press, and
// the typematic repeat of the last key pressed while it is held, as the
// PC's keyboard makes it: from the held state, never from the host's own
// repeat. Pure: the caller gives the time and runs Tick at Deadline.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/pc/keymap.h"
#include "platform/pc/machine.h"

namespace window {

// The PC's typematic defaults: 500 ms before the first repeat, then 10.9 a second.
constexpr uint64_t kTypematicDelayUs = 500000;
constexpr uint64_t kTypematicIntervalUs = 91743;

// The set-1 code of an SDL scancode; 0 for a key the PC does not have. Keys
// the PC sends with an E0 prefix (the grey cursor keys, right Ctrl and Alt,
// keypad Enter and /) give the code after the prefix, which is what the
// keyboard interrupt's port shows the programs.
uint8_t Set1Scan(int sdl_scancode);

// A CP437 character for one UTF-8 character at `at` (moved past it); false
// when the PC has no such character.
bool Utf8ToCp437(const std::string& text, std::size_t& at, uint8_t& ch);

struct Keyboard {
    static constexpr int kHostKeys = 512;  // SDL_NUM_SCANCODES
    std::array<bool, kHostKeys> host_down{};
    std::array<uint8_t, 128> held{};  // host keys down for each PC code (two Ctrls share one)
    int repeating = 0;                // host key that repeats; 0 none
    pc::KeyEvent repeat;              // what each repeat delivers
    uint64_t next_repeat_us = 0;
};

using KeySink = std::function<void(const pc::KeyEvent&)>;

enum class PressResult : uint8_t {
    kKey,         // delivered (or a key the PC does not have)
    kBreak,       // Ctrl+Break
    kFullScreen,  // Alt+Enter: the window's own, not the program's
};

pc::Modifiers ModifiersOf(const Keyboard& k);

// A host key went down at now_us. `text`: what the layout typed with it
// (UTF-8, empty for none); its first character becomes the keystroke unless
// Ctrl or the left Alt is held, when the key gives its PC keystroke by
// position (Alt-V is the key where V is on a US keyboard). The right Alt
// types the layout's third-level characters where it has them.
PressResult Press(Keyboard& k, int sdl_scancode, const std::string& text, uint64_t now_us,
                  const KeySink& out);
void Release(Keyboard& k, int sdl_scancode, const KeySink& out);
// Text that came without a key (a dead key's result, an input method):
// keystrokes alone, no interrupt.
void TextAlone(const std::string& text, const KeySink& out);
// Delivers the repeats that are due.
void Tick(Keyboard& k, uint64_t now_us, const KeySink& out);
// When Tick has something to do; UINT64_MAX for never.
uint64_t Deadline(const Keyboard& k);
// Breaks for every key down, modifiers last (the window lost the keyboard).
void ReleaseAll(Keyboard& k, const KeySink& out);

}  // namespace window
