#include "platform/backends/terminal/decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "platform/pc/cp437.h"

namespace terminal {
namespace {

using pc::Modifiers;

// Longer than any sequence a terminal sends for a key or a reply; a runaway
// one is dropped rather than held forever.
constexpr std::size_t kMaxSequence = 64;
// Every number a sequence carries saturates here (the last Unicode code
// point), so no arithmetic on it can overflow.
constexpr long kMaxNumber = 0x10FFFF;
constexpr long kMaxModifier = 256;  // 1 + all eight modifier bits

// Functional keys of the kitty protocol (private-use code points).
enum : uint32_t {
    kKittyCapsLock = 57358,
    kKittyScrollLock = 57359,
    kKittyNumLock = 57360,
    kKittyPause = 57362,
    kKittyKp0 = 57399,  // .. KP_9 = 57408
    kKittyKpDecimal = 57409,
    kKittyKpDivide = 57410,
    kKittyKpMultiply = 57411,
    kKittyKpSubtract = 57412,
    kKittyKpAdd = 57413,
    kKittyKpEnter = 57414,
    kKittyKpEqual = 57415,
    kKittyKpSeparator = 57416,
    kKittyKpLeft = 57417,
    kKittyKpRight = 57418,
    kKittyKpUp = 57419,
    kKittyKpDown = 57420,
    kKittyKpPageUp = 57421,
    kKittyKpPageDown = 57422,
    kKittyKpHome = 57423,
    kKittyKpEnd = 57424,
    kKittyKpInsert = 57425,
    kKittyKpDelete = 57426,
    kKittyKpBegin = 57427,
    kKittyLeftShift = 57441,
    kKittyLeftControl = 57442,
    kKittyLeftAlt = 57443,
    kKittyRightShift = 57447,
    kKittyRightControl = 57448,
    kKittyRightAlt = 57449,
};

// Scan codes of the keypad keys as the numbers 0..9 (Ins, End, Down, ...).
constexpr uint8_t kPadDigitScan[10] = {pc::kScanIns,  pc::kScanEnd,  pc::kScanDown,  pc::kScanPgDn,
                                       pc::kScanLeft, pc::kScanPad5, pc::kScanRight, pc::kScanHome,
                                       pc::kScanUp,   pc::kScanPgUp};

// Modifier bits of the kitty and xterm encodings (value - 1).
constexpr int kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 32, kModCaps = 64, kModNum = 128;

struct Lock {
    bool caps = false;
    bool num = false;
};

Modifiers ModsFromBits(int bits) {
    Modifiers m;
    m.shift = (bits & kModShift) != 0;
    m.alt = (bits & (kModAlt | kModMeta)) != 0;
    m.ctrl = (bits & kModCtrl) != 0;
    return m;
}

bool IsLetterScan(uint8_t scan) {
    return (scan >= pc::kScanQ && scan <= pc::kScanP) ||
           (scan >= pc::kScanA && scan <= pc::kScanL) || (scan >= pc::kScanZ && scan <= pc::kScanM);
}

// A key event with the keystroke the BIOS would queue for it. `ch_override`
// is for keys whose character the shared key map does not know (the keypad
// with Num Lock on).
Input KeyInput(uint8_t scan, KeyAction action, Modifiers mods, Lock lock = {},
               int ch_override = -1) {
    Input in;
    in.type = Input::kKey;
    in.scan = scan;
    in.action = action;
    in.mods = mods;
    if (action == KeyAction::kRelease) return in;
    if (ch_override >= 0) {
        if (!mods.alt && !mods.ctrl) {
            in.has_keystroke = true;
            in.keystroke = {static_cast<uint8_t>(ch_override), scan};
        }
        return in;
    }
    Modifiers for_char = mods;
    if (lock.caps && IsLetterScan(scan) && !mods.ctrl && !mods.alt)
        for_char.shift = !for_char.shift;
    in.has_keystroke = pc::KeystrokeFor(scan, for_char, in.keystroke);
    return in;
}

Input Legacy(Input in) {
    in.legacy = true;
    return in;
}

Input TextInput(uint8_t ch) {
    Input in;
    in.type = Input::kKey;
    in.legacy = true;
    in.scan = 0;
    in.has_keystroke = true;
    in.keystroke = {ch, 0};
    return in;
}

Input Simple(Input::Type type, int flags = 0) {
    Input in;
    in.type = type;
    in.flags = flags;
    return in;
}

// Unicode code point to CP437, for typed text that no US key makes.
int Cp437FromCodePoint(uint32_t cp) {
    static const std::map<uint32_t, uint8_t> table = [] {
        std::map<uint32_t, uint8_t> t;
        for (int c = 0x80; c <= 0xFE; ++c) {
            const unsigned char* s =
                reinterpret_cast<const unsigned char*>(pc::Cp437ToUtf8(static_cast<uint8_t>(c)));
            uint32_t v = 0;
            if ((s[0] & 0xE0) == 0xC0)
                v = ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
            else if ((s[0] & 0xF0) == 0xE0)
                v = ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
            else
                continue;
            t.emplace(v, static_cast<uint8_t>(c));
        }
        return t;
    }();
    auto it = table.find(cp);
    return it == table.end() ? -1 : it->second;
}

// A character as typed on the US layout: its key, with Shift when needed.
bool CharKey(uint32_t cp, uint8_t& scan, Modifiers& mods) {
    if (cp > 0x7E) return false;
    bool shift = false;
    if (!pc::ScanForChar(static_cast<uint8_t>(cp), scan, shift)) return false;
    if (shift) mods.shift = true;
    return true;
}

// One byte of a legacy terminal (no Esc): the key it stands for.
bool LegacyByte(uint8_t b, uint8_t& scan, Modifiers& mods) {
    switch (b) {
        case 0x00:
            scan = pc::kScanSpace;
            mods.ctrl = true;
            return true;
        case 0x08:
        case 0x7F: scan = pc::kScanBackspace; return true;
        case 0x09: scan = pc::kScanTab; return true;
        case 0x0D: scan = pc::kScanEnter; return true;
        case 0x0A:
            scan = pc::kScanEnter;
            mods.ctrl = true;
            return true;
        case 0x1C:
            scan = pc::kScanBackslash;
            mods.ctrl = true;
            return true;  // Ctrl+\ .
        case 0x1D:
            scan = pc::kScanRightBracket;
            mods.ctrl = true;
            return true;  // Ctrl+]
        case 0x1E:
            scan = pc::kScan6;
            mods.ctrl = true;
            return true;  // Ctrl+^ (6)
        case 0x1F:
            scan = pc::kScanMinus;
            mods.ctrl = true;
            return true;  // Ctrl+_ (-)
        default: break;
    }
    if (b >= 0x01 && b <= 0x1A) {
        bool shift = false;
        pc::ScanForChar(static_cast<uint8_t>('a' + b - 1), scan, shift);
        mods.ctrl = true;
        return true;
    }
    return CharKey(b, scan, mods);
}

// Kitty key codes (CSI code u) to scan codes. Keypad keys may carry their
// own character; -1 when the key map gives it.
bool KittyCodeKey(uint32_t code, bool num_lock, bool shift, uint8_t& scan, Modifiers& mods,
                  int& ch) {
    ch = -1;
    switch (code) {
        case 27: scan = pc::kScanEsc; return true;
        case 13: scan = pc::kScanEnter; return true;
        case 9: scan = pc::kScanTab; return true;
        case 8:
        case 127: scan = pc::kScanBackspace; return true;
        case kKittyCapsLock: scan = pc::kScanCapsLock; return true;
        case kKittyScrollLock: scan = pc::kScanScrollLock; return true;
        case kKittyNumLock: scan = pc::kScanNumLock; return true;
        case kKittyLeftShift: scan = pc::kScanLeftShift; return true;
        case kKittyRightShift: scan = pc::kScanRightShift; return true;
        case kKittyLeftControl:
        case kKittyRightControl: scan = pc::kScanCtrl; return true;
        case kKittyLeftAlt:
        case kKittyRightAlt: scan = pc::kScanAlt; return true;
        case kKittyKpDivide:
            scan = pc::kScanSlash;
            ch = '/';
            return true;
        case kKittyKpMultiply:
            scan = pc::kScanPadStar;
            ch = '*';
            return true;
        case kKittyKpSubtract: scan = pc::kScanPadMinus; return true;
        case kKittyKpAdd: scan = pc::kScanPadPlus; return true;
        case kKittyKpEnter: scan = pc::kScanEnter; return true;
        case kKittyKpEqual:
            scan = pc::kScanEquals;
            ch = '=';
            return true;
        case kKittyKpSeparator:
            scan = pc::kScanComma;
            ch = ',';
            return true;
        case kKittyKpLeft: scan = pc::kScanLeft; return true;
        case kKittyKpRight: scan = pc::kScanRight; return true;
        case kKittyKpUp: scan = pc::kScanUp; return true;
        case kKittyKpDown: scan = pc::kScanDown; return true;
        case kKittyKpPageUp: scan = pc::kScanPgUp; return true;
        case kKittyKpPageDown: scan = pc::kScanPgDn; return true;
        case kKittyKpHome: scan = pc::kScanHome; return true;
        case kKittyKpEnd: scan = pc::kScanEnd; return true;
        case kKittyKpInsert: scan = pc::kScanIns; return true;
        case kKittyKpDelete: scan = pc::kScanDel; return true;
        case kKittyKpBegin: scan = pc::kScanPad5; return true;
        default: break;
    }
    // Num Lock gives the digits, Shift turns the keypad back to cursor keys.
    bool digits = num_lock && !shift;
    if (code >= kKittyKp0 && code <= kKittyKp0 + 9) {
        scan = kPadDigitScan[code - kKittyKp0];
        if (digits) ch = static_cast<int>('0' + (code - kKittyKp0));
        return true;
    }
    if (code == kKittyKpDecimal) {
        scan = pc::kScanDel;
        if (digits) ch = '.';
        return true;
    }
    return CharKey(code, scan, mods);
}

// A text key of another layout (kitty's flag 4 gives the key the US layout
// has in its place): the scan code is the key's place, as a PC keyboard
// sends it whatever its layout, and the keystroke the character typed, so
// the piano plays the keys drawn on the screen and a file name keeps the
// layout's letters. With Ctrl or Alt the letter counts (Alt-M is M's
// command wherever M is). False for what is not such a key.
bool LayoutKey(uint32_t code, long shifted, uint32_t base, KeyAction action, Modifiers mods,
               Lock lock, const InputSink& out) {
    uint8_t place = 0;
    Modifiers unused;
    if (!CharKey(base, place, unused)) return false;
    uint32_t typed = mods.shift && shifted > 0 && !mods.ctrl && !mods.alt
                         ? static_cast<uint32_t>(shifted)
                         : code;
    uint8_t char_scan = 0;
    Modifiers char_mods = mods;
    if (typed == static_cast<uint32_t>(shifted)) char_mods.shift = false;  // the shift is in it
    Input in;
    if (CharKey(typed, char_scan, char_mods)) {
        in = KeyInput(char_scan, action, char_mods, lock);
    } else {
        in = KeyInput(place, action, mods, lock);
        in.has_keystroke = false;
        int cp = Cp437FromCodePoint(typed);
        if (action != KeyAction::kRelease && cp >= 0 && !mods.ctrl && !mods.alt) {
            in.has_keystroke = true;
            in.keystroke = {static_cast<uint8_t>(cp), place};
        }
    }
    in.scan = place;
    in.mods = mods;
    out(in);
    return true;
}

// The final byte of CSI 1;mods X and SS3 X forms.
bool LetterKey(char final, uint8_t& scan) {
    switch (final) {
        case 'A': scan = pc::kScanUp; return true;
        case 'B': scan = pc::kScanDown; return true;
        case 'C': scan = pc::kScanRight; return true;
        case 'D': scan = pc::kScanLeft; return true;
        case 'E': scan = pc::kScanPad5; return true;
        case 'F': scan = pc::kScanEnd; return true;
        case 'H': scan = pc::kScanHome; return true;
        case 'P': scan = pc::kScanF1; return true;
        case 'Q': scan = pc::kScanF2; return true;
        case 'R': scan = pc::kScanF3; return true;
        case 'S': scan = pc::kScanF4; return true;
        default: return false;
    }
}

// CSI number ~ keys (VT220 style, used by every terminal here).
bool TildeKey(int number, uint8_t& scan) {
    switch (number) {
        case 1:
        case 7: scan = pc::kScanHome; return true;
        case 2: scan = pc::kScanIns; return true;
        case 3: scan = pc::kScanDel; return true;
        case 4:
        case 8: scan = pc::kScanEnd; return true;
        case 5: scan = pc::kScanPgUp; return true;
        case 6: scan = pc::kScanPgDn; return true;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: scan = static_cast<uint8_t>(pc::kScanF1 + (number - 11)); return true;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: scan = static_cast<uint8_t>(pc::kScanF1 + 5 + (number - 17)); return true;
        case 23: scan = pc::kScanF11; return true;
        case 24: scan = pc::kScanF12; return true;
        default: return false;
    }
}

// SS3 keys of the application keypad (ESC O p .. y, and friends).
bool Ss3PadKey(char final, uint8_t& scan, int& ch) {
    if (final >= 'p' && final <= 'y') {
        scan = kPadDigitScan[final - 'p'];
        ch = '0' + (final - 'p');
        return true;
    }
    switch (final) {
        case 'M':
            scan = pc::kScanEnter;
            ch = -1;
            return true;
        case 'j':
            scan = pc::kScanPadStar;
            ch = '*';
            return true;
        case 'k':
            scan = pc::kScanPadPlus;
            ch = -1;
            return true;
        case 'l':
            scan = pc::kScanComma;
            ch = ',';
            return true;
        case 'm':
            scan = pc::kScanPadMinus;
            ch = -1;
            return true;
        case 'n':
            scan = pc::kScanDel;
            ch = '.';
            return true;
        case 'o':
            scan = pc::kScanSlash;
            ch = '/';
            return true;
        case 'X':
            scan = pc::kScanEquals;
            ch = '=';
            return true;
        default: return false;
    }
}

// Parameters of a CSI sequence: fields split by ';', sub-fields by ':'.
// Missing numbers are -1.
struct Params {
    char prefix = 0;  // '?', '>', '<', '=' or 0
    std::vector<std::array<long, 3>> fields;
    bool ok = true;
    long Get(std::size_t field, std::size_t sub = 0) const {
        return field < fields.size() && sub < 3 ? fields[field][sub] : -1;
    }
};

Params ParseParams(const std::string& s) {
    Params p;
    std::size_t i = 0;
    if (i < s.size() && std::strchr("?><=", s[i])) p.prefix = s[i++];
    std::array<long, 3> field = {-1, -1, -1};
    std::size_t sub = 0;
    for (; i <= s.size(); ++i) {
        char c = i < s.size() ? s[i] : ';';
        if (c >= '0' && c <= '9') {
            if (sub >= 3) continue;
            long& v = field[sub];
            v = (v < 0 ? 0 : v) * 10 + (c - '0');
            if (v > kMaxNumber) v = kMaxNumber;  // no key or flag needs more; keeps the value small
        } else if (c == ':') {
            ++sub;
        } else if (c == ';') {
            p.fields.push_back(field);
            field = {-1, -1, -1};
            sub = 0;
        } else {
            p.ok = false;  // intermediate bytes: nothing we asked for
        }
    }
    return p;
}

KeyAction ActionFrom(long type) {
    if (type == 2) return KeyAction::kRepeat;
    if (type == 3) return KeyAction::kRelease;
    return KeyAction::kPress;
}

// A complete CSI sequence: `body` is what lies between CSI and the final.
void HandleCsi(const std::string& body, char final, const InputSink& out) {
    Params p = ParseParams(body);
    if (!p.ok) return;
    if (p.prefix == '?') {
        if (final == 'u') out(Simple(Input::kKittyFlags, static_cast<int>(std::max(0L, p.Get(0)))));
        if (final == 'c') out(Simple(Input::kDeviceAttributes));
        return;
    }
    if (p.prefix != 0) return;
    if (body.empty() && final == 'I') return out(Simple(Input::kFocusIn));
    if (body.empty() && final == 'O') return out(Simple(Input::kFocusOut));

    long mod_value = p.Get(1);
    if (mod_value > kMaxModifier) return;  // noise, as in SS3 below
    int bits = mod_value > 0 ? static_cast<int>(mod_value - 1) : 0;
    Modifiers mods = ModsFromBits(bits);
    Lock lock{(bits & kModCaps) != 0, (bits & kModNum) != 0};
    KeyAction action = ActionFrom(p.Get(1, 1));
    uint8_t scan = 0;

    if (final == 'u') {
        long code = p.Get(0);
        if (code < 0) return;
        if (code == kKittyPause) {
            if (mods.ctrl && action == KeyAction::kPress) out(Simple(Input::kBreak));
            return;
        }
        long base = p.Get(0, 2);
        if (base > 0 && base != code)
            if (LayoutKey(static_cast<uint32_t>(code), p.Get(0, 1), static_cast<uint32_t>(base),
                          action, mods, lock, out))
                return;
        int ch = -1;
        if (!KittyCodeKey(static_cast<uint32_t>(code), lock.num, mods.shift, scan, mods, ch))
            return;
        return out(KeyInput(scan, action, mods, lock, ch));
    }
    if (final == '~' || final == '^') {
        if (!TildeKey(static_cast<int>(p.Get(0)), scan)) return;
        if (final == '^') mods.ctrl = true;  // rxvt: Ctrl with a ~ key
        return out(KeyInput(scan, action, mods, lock));
    }
    if (final == 'Z' && p.Get(0) <= 1) {  // back-tab of legacy terminals
        mods.shift = true;
        return out(KeyInput(pc::kScanTab, action, mods, lock));
    }
    if (p.Get(0) > 1) return;  // a report we did not ask for (cursor position ...)
    if (LetterKey(final, scan)) out(KeyInput(scan, action, mods, lock));
}

bool IsFinal(unsigned char c) {
    return c >= 0x40 && c <= 0x7E;
}
bool IsCsiBody(unsigned char c) {
    return c >= 0x20 && c <= 0x3F;
}

// Length of the UTF-8 sequence a lead byte starts; 0 when it starts none.
std::size_t Utf8Length(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

// Decodes one item at the start of [p, p+n). Returns the bytes used, or 0
// when the bytes so far are the start of a longer item. With `flush` (the
// timeout passed) an unfinished item is taken as it stands.
std::size_t DecodeOne(const unsigned char* p, std::size_t n, bool flush, bool& runaway,
                      const InputSink& out) {
    unsigned char b = p[0];
    if (b >= 0x80) {
        std::size_t len = Utf8Length(b);
        if (len == 0) return 1;  // stray byte
        for (std::size_t i = 1; i < len && i < n; ++i)
            if ((p[i] & 0xC0) != 0x80) return i;  // broken: drop what we have
        if (n < len) return flush ? n : 0;
        uint32_t cp = b & (0x7F >> len);
        for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (p[i] & 0x3Fu);
        int ch = Cp437FromCodePoint(cp);
        if (ch >= 0) out(TextInput(static_cast<uint8_t>(ch)));
        return len;
    }
    if (b != 0x1B) {
        uint8_t scan = 0;
        Modifiers mods;
        if (LegacyByte(b, scan, mods)) out(Legacy(KeyInput(scan, KeyAction::kPress, mods)));
        return 1;
    }
    // Esc: alone, an Alt prefix, or the start of a CSI or SS3 sequence.
    if (n == 1) {
        if (!flush) return 0;
        out(Legacy(KeyInput(pc::kScanEsc, KeyAction::kPress, {})));
        return 1;
    }
    unsigned char c = p[1];
    if (c == '[') {
        if (n == 2) {
            if (!flush) return 0;
            out(Legacy(KeyInput(pc::kScanLeftBracket, KeyAction::kPress,
                                Modifiers{false, false, true})));  // Alt+[
            return 2;
        }
        if (p[2] == '[') {  // Linux console F1..F5: ESC [ [ A..E
            if (n == 3) return flush ? 3 : 0;
            if (p[3] >= 'A' && p[3] <= 'E')
                out(Legacy(KeyInput(static_cast<uint8_t>(pc::kScanF1 + (p[3] - 'A')),
                                    KeyAction::kPress, {})));
            return p[3] >= 0x20 ? 4 : 3;
        }
        std::size_t i = 2;
        while (i < n && IsCsiBody(p[i])) {
            if (i >= kMaxSequence) {  // runaway: drop it, up to its final byte
                runaway = true;
                return i;
            }
            ++i;
        }
        if (i == n) return flush ? n : 0;
        if (!IsFinal(p[i])) return i;  // broken by a control byte: drop, then read that byte
        HandleCsi(std::string(reinterpret_cast<const char*>(p + 2), i - 2), static_cast<char>(p[i]),
                  out);
        return i + 1;
    }
    if (c == 'O') {
        std::size_t i = 2;
        long mod_value = 0;  // old modifier digits, bounded as CSI numbers are
        while (i < n && (p[i] >= '0' && p[i] <= '9')) {
            if (i >= kMaxSequence) {  // runaway: drop it, up to its final byte
                runaway = true;
                return i;
            }
            mod_value = std::min<long>(mod_value * 10 + (p[i] - '0'), kMaxNumber);
            ++i;
        }
        if (i == n) {
            if (!flush) return 0;
            if (n == 2)
                out(Legacy(
                    KeyInput(0x18, KeyAction::kPress, Modifiers{true, false, true})));  // Alt+O
            return n;
        }
        Modifiers mods;
        // No terminal sends more than the eight modifier bits: a larger
        // number is noise, and its key is dropped with it.
        if (mod_value > kMaxModifier) return p[i] >= 0x20 ? i + 1 : i;
        if (mod_value > 0) mods = ModsFromBits(static_cast<int>(mod_value - 1));
        uint8_t scan = 0;
        int ch = -1;
        if (LetterKey(static_cast<char>(p[i]), scan)) {
            out(Legacy(KeyInput(scan, KeyAction::kPress, mods)));
        } else if (p[i] >= 'a' && p[i] <= 'd' && LetterKey(static_cast<char>(p[i] - 0x20), scan)) {
            mods.ctrl = true;  // rxvt: Ctrl with an arrow
            out(Legacy(KeyInput(scan, KeyAction::kPress, mods)));
        } else if (Ss3PadKey(static_cast<char>(p[i]), scan, ch)) {
            out(Legacy(KeyInput(scan, KeyAction::kPress, mods, {}, ch)));
        }
        return p[i] >= 0x20 ? i + 1 : i;
    }
    if (c == 0x1B) {  // Esc Esc: the first one was Esc itself
        out(Legacy(KeyInput(pc::kScanEsc, KeyAction::kPress, {})));
        return 1;
    }
    if (c < 0x80) {  // Alt + key
        uint8_t scan = 0;
        Modifiers mods;
        if (LegacyByte(c, scan, mods)) {
            mods.alt = true;
            out(Legacy(KeyInput(scan, KeyAction::kPress, mods)));
        }
        return 2;
    }
    out(Legacy(KeyInput(pc::kScanEsc, KeyAction::kPress, {})));  // Esc then text
    return 1;
}

void Run(Decoder& d, bool flush, const InputSink& out) {
    std::size_t pos = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(d.pending.data());
    while (pos < d.pending.size()) {
        if (d.discarding) {
            unsigned char c = p[pos];
            if (IsCsiBody(c)) {
                ++pos;
                continue;
            }
            d.discarding = false;
            if (IsFinal(c)) ++pos;
            continue;
        }
        std::size_t used = DecodeOne(p + pos, d.pending.size() - pos, flush, d.discarding, out);
        if (used == 0) break;
        pos += used;
    }
    d.pending.erase(0, pos);
}

}  // namespace

void Feed(Decoder& d, const char* bytes, std::size_t n, uint64_t now_ms, const InputSink& out) {
    if (n == 0) return;
    Tick(d, now_ms, out);
    if (d.pending.empty()) d.pending_since_ms = now_ms;
    d.pending.append(bytes, n);
    Run(d, false, out);
    if (!d.pending.empty() && d.pending.size() <= n) d.pending_since_ms = now_ms;
}

void Tick(Decoder& d, uint64_t now_ms, const InputSink& out) {
    if (d.pending.empty() || now_ms < d.pending_since_ms + kEscTimeoutMs) return;
    Run(d, true, out);
    d.pending.clear();
}

uint64_t Deadline(const Decoder& d) {
    return d.pending.empty() ? UINT64_MAX : d.pending_since_ms + kEscTimeoutMs;
}

}  // namespace terminal
