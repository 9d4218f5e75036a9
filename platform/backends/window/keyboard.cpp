#include "keyboard.h"

#include <SDL2/SDL_scancode.h>

#include <cstring>

#include "platform/pc/cp437.h"

namespace window {
namespace {

struct ScanPair {
    int sdl;
    uint8_t scan;
};

// SDL scancodes (USB usage ids) by PC key position.
constexpr ScanPair kScans[] = {
    {SDL_SCANCODE_ESCAPE, pc::kScanEsc},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, pc::kScanBackspace},
    {SDL_SCANCODE_TAB, pc::kScanTab},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, pc::kScanEnter},
    {SDL_SCANCODE_LCTRL, pc::kScanCtrl},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, pc::kScanLeftShift},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, pc::kScanRightShift},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, pc::kScanAlt},
    {SDL_SCANCODE_SPACE, pc::kScanSpace},
    {SDL_SCANCODE_CAPSLOCK, pc::kScanCapsLock},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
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
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, pc::kScanF11},
    {SDL_SCANCODE_F12, pc::kScanF12},
    // The keys with an E0 prefix, by the code that follows it.
    {SDL_SCANCODE_KP_ENTER, pc::kScanEnter},
    {SDL_SCANCODE_RCTRL, pc::kScanCtrl},
    {SDL_SCANCODE_KP_DIVIDE, 0x35},
    {SDL_SCANCODE_PRINTSCREEN, 0x37},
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
    {SDL_SCANCODE_LGUI, 0x5B},
    {SDL_SCANCODE_RGUI, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0x5D},
};

bool IsModifier(uint8_t scan) {
    return scan == pc::kScanLeftShift || scan == pc::kScanRightShift || scan == pc::kScanCtrl ||
           scan == pc::kScanAlt;
}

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

uint8_t Set1Scan(int sdl_scancode) {
    for (const ScanPair& p : kScans)
        if (p.sdl == sdl_scancode) return p.scan;
    return 0;
}

bool Utf8ToCp437(const std::string& text, std::size_t& at, uint8_t& ch) {
    // The length of the UTF-8 sequence at `at` from its first byte.
    const auto lead = static_cast<uint8_t>(text[at]);
    std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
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
    m.shift = k.held[pc::kScanLeftShift] || k.held[pc::kScanRightShift];
    m.ctrl = k.held[pc::kScanCtrl] != 0;
    m.alt = k.held[pc::kScanAlt] != 0;
    return m;
}

PressResult Press(Keyboard& k, int sdl, const std::string& text, uint64_t now_us,
                  const KeySink& out) {
    const uint8_t scan = InRange(sdl) ? Set1Scan(sdl) : 0;
    const pc::Modifiers mods = ModifiersOf(k);
    if (sdl == SDL_SCANCODE_PAUSE && mods.ctrl) return PressResult::kBreak;
    if ((sdl == SDL_SCANCODE_RETURN || sdl == SDL_SCANCODE_KP_ENTER) && mods.alt && !mods.ctrl)
        return PressResult::kFullScreen;  // neither its press nor its release reaches the PC
    if (scan == 0 || k.host_down[sdl]) {
        if (scan == 0) TextAlone(text, out);
        return PressResult::kKey;
    }
    k.host_down[sdl] = true;
    pc::KeyEvent e;
    e.scan_byte = scan;
    e.has_scan_byte = k.held[scan]++ == 0;

    const bool by_position = mods.ctrl || k.host_down[SDL_SCANCODE_LALT];
    std::size_t at = 0;
    uint8_t ch = 0;
    bool typed = !by_position && !text.empty() && Utf8ToCp437(text, at, ch);
    // Right Alt is the layout's third level only where it types something
    // other than the key's own US character; else it is the PC's Alt.
    if (typed && mods.alt && UsCharacter(scan, ch)) typed = false;
    if (typed) {
        e.has_keystroke = true;
        e.keystroke = pc::Keystroke{ch, scan};
    } else {
        at = text.size();
        e.has_keystroke = pc::KeystrokeFor(scan, mods, e.keystroke);
    }
    if (e.has_scan_byte || e.has_keystroke) out(e);
    if (at < text.size()) TextAlone(text.substr(at), out);

    k.repeating = sdl;
    k.repeat = e;
    k.repeat.has_scan_byte = true;
    k.next_repeat_us = now_us + kTypematicDelayUs;
    return PressResult::kKey;
}

void Release(Keyboard& k, int sdl, const KeySink& out) {
    if (!InRange(sdl) || !k.host_down[sdl]) return;
    k.host_down[sdl] = false;
    if (k.repeating == sdl) k.repeating = 0;
    const uint8_t scan = Set1Scan(sdl);
    if (--k.held[scan] != 0) return;
    pc::KeyEvent e;
    e.scan_byte = static_cast<uint8_t>(scan | 0x80);
    out(e);
}

void TextAlone(const std::string& text, const KeySink& out) {
    std::size_t at = 0;
    while (at < text.size()) {
        uint8_t ch = 0;
        if (!Utf8ToCp437(text, at, ch)) continue;
        pc::KeyEvent e;
        e.has_scan_byte = false;
        e.has_keystroke = true;
        bool shift = false;
        uint8_t scan = 0;
        e.keystroke = pc::Keystroke{ch, pc::ScanForChar(ch, scan, shift) ? scan : uint8_t{0}};
        out(e);
    }
}

void Tick(Keyboard& k, uint64_t now_us, const KeySink& out) {
    if (!k.repeating || now_us < k.next_repeat_us) return;
    out(k.repeat);
    // One repeat per interval; after a stall the rhythm starts again from now.
    k.next_repeat_us += kTypematicIntervalUs;
    if (k.next_repeat_us <= now_us) k.next_repeat_us = now_us + kTypematicIntervalUs;
}

uint64_t Deadline(const Keyboard& k) {
    return k.repeating ? k.next_repeat_us : UINT64_MAX;
}

void ReleaseAll(Keyboard& k, const KeySink& out) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int sdl = 1; sdl < Keyboard::kHostKeys; ++sdl) {
            if (!k.host_down[sdl] || IsModifier(Set1Scan(sdl)) != (pass == 1)) continue;
            Release(k, sdl, out);
        }
    }
    k.repeating = 0;
}

}  // namespace window
