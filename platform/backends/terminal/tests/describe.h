// Short text forms of decoded input and PC key events, so table tests read
// like the recordings they check.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/backends/terminal/decoder.h"
#include "platform/pc/machine.h"

namespace terminal {

inline std::string Hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x", v & 0xFF);
    return buf;
}

// "press 10 shift ks 5110": action, scan, modifiers, keystroke as ch then scan.
inline std::string Describe(const Input& in) {
    switch (in.type) {
        case Input::kFocusIn: return "focus-in";
        case Input::kFocusOut: return "focus-out";
        case Input::kKittyFlags: return "flags " + std::to_string(in.flags);
        case Input::kDeviceAttributes: return "da";
        case Input::kBreak: return "break";
        case Input::kKey: break;
    }
    std::string s = in.action == KeyAction::kPress    ? "press"
                    : in.action == KeyAction::kRepeat ? "repeat"
                                                      : "release";
    if (in.scan == 0)
        s = "text";
    else
        s += " " + Hex2(in.scan);
    if (in.mods.shift) s += " shift";
    if (in.mods.ctrl) s += " ctrl";
    if (in.mods.alt) s += " alt";
    if (in.has_keystroke) s += " ks " + Hex2(in.keystroke.ch) + Hex2(in.keystroke.scan);
    return s;
}

// "make 10 ks 7110", "break 10", "ks 8200" (a keystroke alone).
inline std::string Describe(const pc::KeyEvent& e) {
    std::string s;
    if (e.has_scan_byte) s = (e.scan_byte & 0x80 ? "break " : "make ") + Hex2(e.scan_byte & 0x7F);
    if (e.has_keystroke)
        s += (s.empty() ? "ks " : " ks ") + Hex2(e.keystroke.ch) + Hex2(e.keystroke.scan);
    return s;
}

}  // namespace terminal
