/*
 * Turns key events from SDL into what a PC keyboard delivers: scan bytes for press and release,
 * and keystrokes with a character. Press and Release keep two records in Keyboard, which host keys
 * are down and how many of them hold each PC scan code, and the modifiers are read from the
 * second. Press also arms the typematic repeat, which Tick sends once its time has come; Deadline
 * tells the caller when that is. Everything goes out through the KeySink the caller passes, in the
 * order it happens.
 */
#include "keyboard.h"

#include <SDL2/SDL_scancode.h>

#include <cstring>

#include "platform/pc/cp437.h"
#include "platform/pc/scan_codes.h"

namespace window {
namespace {

// The Windows and menu keys of 104-key keyboards (after their E0 prefix),
// which the PC's own table does not have.
constexpr uint8_t kScanLeftWindows = 0x5B, kScanRightWindows = 0x5C, kScanMenu = 0x5D;

struct ScanPair {
    int sdl;
    uint8_t scan;
};

// SDL scancodes (USB usage ids) by PC key position.
constexpr ScanPair kScans[] = {
    {SDL_SCANCODE_ESCAPE, pc::kScanEsc},
    {SDL_SCANCODE_1, pc::kScan1},
    {SDL_SCANCODE_2, pc::kScan2},
    {SDL_SCANCODE_3, pc::kScan3},
    {SDL_SCANCODE_4, pc::kScan4},
    {SDL_SCANCODE_5, pc::kScan5},
    {SDL_SCANCODE_6, pc::kScan6},
    {SDL_SCANCODE_7, pc::kScan7},
    {SDL_SCANCODE_8, pc::kScan8},
    {SDL_SCANCODE_9, pc::kScan9},
    {SDL_SCANCODE_0, pc::kScan0},
    {SDL_SCANCODE_MINUS, pc::kScanMinus},
    {SDL_SCANCODE_EQUALS, pc::kScanEquals},
    {SDL_SCANCODE_BACKSPACE, pc::kScanBackspace},
    {SDL_SCANCODE_TAB, pc::kScanTab},
    {SDL_SCANCODE_Q, pc::kScanQ},
    {SDL_SCANCODE_W, pc::kScanW},
    {SDL_SCANCODE_E, pc::kScanE},
    {SDL_SCANCODE_R, pc::kScanR},
    {SDL_SCANCODE_T, pc::kScanT},
    {SDL_SCANCODE_Y, pc::kScanY},
    {SDL_SCANCODE_U, pc::kScanU},
    {SDL_SCANCODE_I, pc::kScanI},
    {SDL_SCANCODE_O, pc::kScanO},
    {SDL_SCANCODE_P, pc::kScanP},
    {SDL_SCANCODE_LEFTBRACKET, pc::kScanLeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, pc::kScanRightBracket},
    {SDL_SCANCODE_RETURN, pc::kScanEnter},
    {SDL_SCANCODE_LCTRL, pc::kScanCtrl},
    {SDL_SCANCODE_A, pc::kScanA},
    {SDL_SCANCODE_S, pc::kScanS},
    {SDL_SCANCODE_D, pc::kScanD},
    {SDL_SCANCODE_F, pc::kScanF},
    {SDL_SCANCODE_G, pc::kScanG},
    {SDL_SCANCODE_H, pc::kScanH},
    {SDL_SCANCODE_J, pc::kScanJ},
    {SDL_SCANCODE_K, pc::kScanK},
    {SDL_SCANCODE_L, pc::kScanL},
    {SDL_SCANCODE_SEMICOLON, pc::kScanSemicolon},
    {SDL_SCANCODE_APOSTROPHE, pc::kScanQuote},
    {SDL_SCANCODE_GRAVE, pc::kScanBackquote},
    {SDL_SCANCODE_LSHIFT, pc::kScanLeftShift},
    {SDL_SCANCODE_BACKSLASH, pc::kScanBackslash},
    {SDL_SCANCODE_NONUSHASH, pc::kScanBackslash},
    {SDL_SCANCODE_Z, pc::kScanZ},
    {SDL_SCANCODE_X, pc::kScanX},
    {SDL_SCANCODE_C, pc::kScanC},
    {SDL_SCANCODE_V, pc::kScanV},
    {SDL_SCANCODE_B, pc::kScanB},
    {SDL_SCANCODE_N, pc::kScanN},
    {SDL_SCANCODE_M, pc::kScanM},
    {SDL_SCANCODE_COMMA, pc::kScanComma},
    {SDL_SCANCODE_PERIOD, pc::kScanPeriod},
    {SDL_SCANCODE_SLASH, pc::kScanSlash},
    {SDL_SCANCODE_RSHIFT, pc::kScanRightShift},
    {SDL_SCANCODE_KP_MULTIPLY, pc::kScanPadStar},
    {SDL_SCANCODE_LALT, pc::kScanAlt},
    {SDL_SCANCODE_SPACE, pc::kScanSpace},
    {SDL_SCANCODE_CAPSLOCK, pc::kScanCapsLock},
    {SDL_SCANCODE_F1, pc::kScanF1},
    {SDL_SCANCODE_F2, pc::kScanF2},
    {SDL_SCANCODE_F3, pc::kScanF3},
    {SDL_SCANCODE_F4, pc::kScanF4},
    {SDL_SCANCODE_F5, pc::kScanF5},
    {SDL_SCANCODE_F6, pc::kScanF6},
    {SDL_SCANCODE_F7, pc::kScanF7},
    {SDL_SCANCODE_F8, pc::kScanF8},
    {SDL_SCANCODE_F9, pc::kScanF9},
    {SDL_SCANCODE_F10, pc::kScanF10},
    {SDL_SCANCODE_NUMLOCKCLEAR, pc::kScanNumLock},
    {SDL_SCANCODE_SCROLLLOCK, pc::kScanScrollLock},
    {SDL_SCANCODE_KP_7, pc::kScanHome},
    {SDL_SCANCODE_KP_8, pc::kScanUp},
    {SDL_SCANCODE_KP_9, pc::kScanPgUp},
    {SDL_SCANCODE_KP_MINUS, pc::kScanPadMinus},
    {SDL_SCANCODE_KP_4, pc::kScanLeft},
    {SDL_SCANCODE_KP_5, pc::kScanPad5},
    {SDL_SCANCODE_KP_6, pc::kScanRight},
    {SDL_SCANCODE_KP_PLUS, pc::kScanPadPlus},
    {SDL_SCANCODE_KP_1, pc::kScanEnd},
    {SDL_SCANCODE_KP_2, pc::kScanDown},
    {SDL_SCANCODE_KP_3, pc::kScanPgDn},
    {SDL_SCANCODE_KP_0, pc::kScanIns},
    {SDL_SCANCODE_KP_PERIOD, pc::kScanDel},
    {SDL_SCANCODE_NONUSBACKSLASH, pc::kScanLessThan},
    {SDL_SCANCODE_F11, pc::kScanF11},
    {SDL_SCANCODE_F12, pc::kScanF12},
    // The keys with an E0 prefix, by the code that follows it.
    {SDL_SCANCODE_KP_ENTER, pc::kScanEnter},
    {SDL_SCANCODE_RCTRL, pc::kScanCtrl},
    {SDL_SCANCODE_KP_DIVIDE, pc::kScanSlash},
    {SDL_SCANCODE_PRINTSCREEN, pc::kScanPadStar},
    {SDL_SCANCODE_RALT, pc::kScanAlt},
    {SDL_SCANCODE_HOME, pc::kScanHome},
    {SDL_SCANCODE_UP, pc::kScanUp},
    {SDL_SCANCODE_PAGEUP, pc::kScanPgUp},
    {SDL_SCANCODE_LEFT, pc::kScanLeft},
    {SDL_SCANCODE_RIGHT, pc::kScanRight},
    {SDL_SCANCODE_END, pc::kScanEnd},
    {SDL_SCANCODE_DOWN, pc::kScanDown},
    {SDL_SCANCODE_PAGEDOWN, pc::kScanPgDn},
    {SDL_SCANCODE_INSERT, pc::kScanIns},
    {SDL_SCANCODE_DELETE, pc::kScanDel},
    {SDL_SCANCODE_LGUI, kScanLeftWindows},
    {SDL_SCANCODE_RGUI, kScanRightWindows},
    {SDL_SCANCODE_APPLICATION, kScanMenu},
};

// Lets ReleaseAll tell the modifiers from the other keys.
bool IsModifier(uint8_t scan) {
    return scan == pc::kScanLeftShift || scan == pc::kScanRightShift || scan == pc::kScanCtrl ||
           scan == pc::kScanAlt;
}

// Guards the indexing of host_down. 0 is left out because `repeating` uses it for "no key".
bool InRange(int sdl) {
    return sdl > 0 && sdl < Keyboard::kHostKeys;
}

// The character the key types on a US keyboard, shifted or not.
bool UsCharacter(uint8_t scan, uint8_t ch) {
    pc::Keystroke plain, shifted;
    pc::Modifiers shift;
    shift.shift = true;
    return (pc::KeystrokeFor(scan, {}, plain) && plain.ch == ch) ||
           (pc::KeystrokeFor(scan, shift, shifted) && shifted.ch == ch);
}

}  // namespace

// Gives 0 for a key the PC does not have. Keys with an E0 prefix get the bare code, so the Up
// arrow and 8 on the number pad give the same one.
uint8_t Set1Scan(int sdl_scancode) {
    for (const ScanPair& p : kScans)
        if (p.sdl == sdl_scancode) return p.scan;
    return 0;
}

// Moves `at` past one character whether or not code page 437 has it, so a caller's loop gets on
// after a false. `at` must be inside the text.
bool Utf8ToCp437(const std::string& text, std::size_t& at, uint8_t& ch) {
    // The length of the UTF-8 sequence at `at` from its first byte.
    const auto lead = static_cast<uint8_t>(text[at]);
    std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
    // A sequence cut off at the end of the text is taken as far as it goes, and `at` never passes
    // the end.
    n = std::min(n, text.size() - at);
    const std::string one = text.substr(at, n);
    at += n;
    if (one == " ") {
        ch = ' ';
        return true;
    }
    // The blanks at 0x00 and 0xFF show as spaces; a typed space is 0x20.
    for (int c = 1; c < 255; ++c) {
        if (one == pc::Cp437ToUtf8(static_cast<uint8_t>(c))) {
            ch = static_cast<uint8_t>(c);
            return true;
        }
    }
    return false;
}

pc::Modifiers ModifiersOf(const Keyboard& k) {
    pc::Modifiers m;
    // Read from the counts by scan code, so left and right Ctrl count alike, and so do both Alt
    // keys.
    m.shift = k.held[pc::kScanLeftShift] || k.held[pc::kScanRightShift];
    m.ctrl = k.held[pc::kScanCtrl] != 0;
    m.alt = k.held[pc::kScanAlt] != 0;
    return m;
}

PressResult Press(Keyboard& k, int sdl, const std::string& text, uint64_t now_us,
                  const KeySink& out) {
    // A key out of range gets scan 0 and so never reaches host_down below.
    const uint8_t scan = InRange(sdl) ? Set1Scan(sdl) : 0;
    // Taken before this key is counted: a modifier's own press does not yet see itself as held.
    const pc::Modifiers mods = ModifiersOf(k);
    // Must come before the test for scan 0, as Pause has no entry in the table and would end there
    // as an ordinary key.
    if (sdl == SDL_SCANCODE_PAUSE && mods.ctrl) return PressResult::kBreak;
    if ((sdl == SDL_SCANCODE_RETURN || sdl == SDL_SCANCODE_KP_ENTER) && mods.alt && !mods.ctrl)
        return PressResult::kFullScreen;  // neither its press nor its release reaches the PC
    // A key already down is the host's own repeat and is dropped, since Tick makes the repeats. A
    // key without a scan code can still bring text, which is typed on its own.
    if (scan == 0 || k.host_down[sdl]) {
        if (scan == 0) TextAlone(text, out);
        return PressResult::kKey;
    }
    k.host_down[sdl] = true;
    pc::KeyEvent e;
    e.scan_byte = scan;
    // Two host keys can share a scan code. With the Up arrow held, pressing 8 on the pad raises
    // the count from 1 to 2 and sends no second scan byte.
    e.has_scan_byte = k.held[scan]++ == 0;

    // With Ctrl or left Alt the keystroke follows the key's position and the layout's text is
    // ignored. Right Alt alone is let through, to be judged by what it types.
    const bool by_position = mods.ctrl || k.host_down[SDL_SCANCODE_LALT];
    std::size_t at = 0;
    uint8_t ch = 0;
    // On a German layout right Alt with Q types @, which is neither q nor Q, so the character
    // stands. Had the text been q, the key would count as Alt+Q.
    bool typed = !by_position && !text.empty() && Utf8ToCp437(text, at, ch);
    // Right Alt is the layout's third level only where it types something
    // other than the key's own US character; else it is the PC's Alt.
    if (typed && mods.alt && UsCharacter(scan, ch)) typed = false;
    if (typed) {
        e.has_keystroke = true;
        e.keystroke = pc::Keystroke{ch, scan};
    } else {
        // The text is dropped as a whole; otherwise the part after its first character would still
        // be typed below.
        at = text.size();
        e.has_keystroke = pc::KeystrokeFor(scan, mods, e.keystroke);
    }
    if (e.has_scan_byte || e.has_keystroke) out(e);
    // A key can bring more than one character, as after a dead key that does not combine. The
    // first goes with the key, the others follow as keystrokes alone.
    if (at < text.size()) TextAlone(text.substr(at), out);

    // The latest key takes over the repeat from the one before. It repeats the keystroke found at
    // the press, even if the modifiers change meanwhile, and with its scan byte, even if the press
    // sent none.
    k.repeating = sdl;
    k.repeat = e;
    k.repeat.has_scan_byte = true;
    k.next_repeat_us = now_us + kTypematicDelayUs;
    return PressResult::kKey;
}

void Release(Keyboard& k, int sdl, const KeySink& out) {
    // Also passes over a release whose press was not recorded, such as Enter after Alt+Enter, and
    // keeps the count below from dropping under zero.
    if (!InRange(sdl) || !k.host_down[sdl]) return;
    k.host_down[sdl] = false;
    // An older key that is still held does not start repeating again.
    if (k.repeating == sdl) k.repeating = 0;
    const uint8_t scan = Set1Scan(sdl);
    // The release byte waits until the last host key with this scan code is up.
    if (--k.held[scan] != 0) return;
    pc::KeyEvent e;
    e.scan_byte = static_cast<uint8_t>(scan | pc::kScanRelease);
    out(e);
}

void TextAlone(const std::string& text, const KeySink& out) {
    std::size_t at = 0;
    while (at < text.size()) {
        uint8_t ch = 0;
        // The position has already moved on, so a character the PC lacks is skipped and the loop
        // still ends.
        if (!Utf8ToCp437(text, at, ch)) continue;
        pc::KeyEvent e;
        e.has_scan_byte = false;
        e.has_keystroke = true;
        bool shift = false;
        uint8_t scan = 0;
        // A character for which no key is found is sent with scan code 0.
        e.keystroke = pc::Keystroke{ch, pc::ScanForChar(ch, scan, shift) ? scan : uint8_t{0}};
        out(e);
    }
}

void Tick(Keyboard& k, uint64_t now_us, const KeySink& out) {
    if (!k.repeating || now_us < k.next_repeat_us) return;
    out(k.repeat);
    // One repeat per interval; after a stall the rhythm starts again from now.
    k.next_repeat_us += kTypematicIntervalUs;
    // With an interval of I, a repeat due at T but called for at T + 5I sends one event, and the
    // next is due at T + 6I. The missed ones are not made up in a burst.
    if (k.next_repeat_us <= now_us) k.next_repeat_us = now_us + kTypematicIntervalUs;
}

uint64_t Deadline(const Keyboard& k) {
    // The largest value stands for no repeat pending, so it can be compared with other deadlines
    // as it is.
    return k.repeating ? k.next_repeat_us : UINT64_MAX;
}

void ReleaseAll(Keyboard& k, const KeySink& out) {
    // Ordinary keys go up in the first pass and the modifiers in the second, so no key is released
    // after the Shift or Ctrl it was pressed with.
    for (int pass = 0; pass < 2; ++pass) {
        for (int sdl = 1; sdl < Keyboard::kHostKeys; ++sdl) {
            if (!k.host_down[sdl] || IsModifier(Set1Scan(sdl)) != (pass == 1)) continue;
            Release(k, sdl, out);
        }
    }
    k.repeating = 0;
}

}  // namespace window
