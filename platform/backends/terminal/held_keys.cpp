#include "held_keys.h"

#include <algorithm>

#include "platform/pc/keymap.h"

namespace terminal {
namespace {

bool IsModifierScan(uint8_t scan) {
    return scan == pc::kScanLeftShift || scan == pc::kScanRightShift || scan == pc::kScanCtrl ||
           scan == pc::kScanAlt;
}

void Make(HeldKeys& k, const Input& in, const KeySink& out) {
    pc::KeyEvent e;
    e.scan_byte = in.scan;
    e.has_keystroke = in.has_keystroke;
    e.keystroke = in.keystroke;
    k.down[in.scan & 0x7F] = true;
    out(e);
}

void Break(HeldKeys& k, uint8_t scan, const KeySink& out) {
    if (!k.down[scan & 0x7F]) return;  // a release for a key already up changes nothing
    k.down[scan & 0x7F] = false;
    pc::KeyEvent e;
    e.scan_byte = static_cast<uint8_t>(scan | 0x80);
    out(e);
}

void MakeScan(HeldKeys& k, uint8_t scan, const KeySink& out) {
    Input in;
    in.scan = scan;
    Make(k, in, out);
}

// Legacy bytes carry the modifiers only as part of the key; the PC's hook
// sees them as keys of their own, down around the key.
void PressModifiers(HeldKeys& k, pc::Modifiers m, const KeySink& out) {
    if (m.ctrl && !k.down[pc::kScanCtrl]) MakeScan(k, pc::kScanCtrl, out);
    if (m.alt && !k.down[pc::kScanAlt]) MakeScan(k, pc::kScanAlt, out);
    if (m.shift && !k.down[pc::kScanLeftShift]) MakeScan(k, pc::kScanLeftShift, out);
}

void ReleaseModifiers(HeldKeys& k, pc::Modifiers m, const KeySink& out) {
    if (m.shift) Break(k, pc::kScanLeftShift, out);
    if (m.alt) Break(k, pc::kScanAlt, out);
    if (m.ctrl) Break(k, pc::kScanCtrl, out);
}

bool SameMods(pc::Modifiers a, pc::Modifiers b) {
    return a.shift == b.shift && a.ctrl == b.ctrl && a.alt == b.alt;
}

void ReleaseInferred(HeldKeys& k, const KeySink& out) {
    if (k.held == 0) return;
    Break(k, k.held, out);
    ReleaseModifiers(k, k.held_mods, out);
    k.held = 0;
    k.held_mods = {};
    k.repeats = 0;
}

// A key given with all its events by the terminal.
void ApplyReported(HeldKeys& k, const Input& in, const KeySink& out) {
    if (in.action == KeyAction::kRelease) return Break(k, in.scan, out);
    if (in.legacy) {  // pasted text or a sequence without release: a tap
        PressModifiers(k, in.mods, out);
        Make(k, in, out);
        Break(k, in.scan, out);
        ReleaseModifiers(k, in.mods, out);
        return;
    }
    Make(k, in, out);  // a repeat is another make code, as the typematic keyboard sends
}

// Whether the same key arriving again at now_ms is the terminal's repeat.
bool IsRepeat(const HeldKeys& k, uint64_t now_ms) {
    uint64_t gap = now_ms - k.last_ms;
    if (k.repeats > 0 || gap < kFastestTapMs) return true;
    uint64_t earliest =
        k.timing.delay_ms > kFirstRepeatEarlyMs ? k.timing.delay_ms - kFirstRepeatEarlyMs : 0;
    return gap >= earliest;
}

void ApplyInferred(HeldKeys& k, const Input& in, uint64_t now_ms, const KeySink& out) {
    // Tick has run: a held key is still within its deadline here.
    bool same = k.held == in.scan && SameMods(k.held_mods, in.mods);
    if (same && IsRepeat(k, now_ms)) {
        k.gap_ms = k.repeats > 0 ? now_ms - k.last_ms : 0;
        k.last_ms = now_ms;
        ++k.repeats;
        Make(k, in, out);
        return;
    }
    ReleaseInferred(k, out);
    // Modifier keys alone never come from a legacy terminal; if one does
    // (a CSI u form) it is a make like any other.
    if (!IsModifierScan(in.scan)) PressModifiers(k, in.mods, out);
    Make(k, in, out);
    k.held = in.scan;
    k.held_mods = IsModifierScan(in.scan) ? pc::Modifiers{} : in.mods;
    k.last_ms = now_ms;
    k.gap_ms = 0;
    k.repeats = 0;
}

}  // namespace

void Apply(HeldKeys& k, const Input& in, uint64_t now_ms, const KeySink& out) {
    if (in.type != Input::kKey) return;
    if (in.scan == 0) {  // text no key types: the keystroke alone
        if (in.action == KeyAction::kRelease || !in.has_keystroke) return;
        pc::KeyEvent e;
        e.has_scan_byte = false;
        e.has_keystroke = true;
        e.keystroke = in.keystroke;
        out(e);
        return;
    }
    if (!k.releases_reported && in.action == KeyAction::kRelease) {
        // The terminal does report releases after all: stop guessing.
        ReleaseInferred(k, out);
        k.releases_reported = true;
    }
    if (k.releases_reported) return ApplyReported(k, in, out);
    Tick(k, now_ms, out);
    ApplyInferred(k, in, now_ms, out);
}

uint64_t Deadline(const HeldKeys& k) {
    if (k.releases_reported || k.held == 0) return UINT64_MAX;
    if (k.repeats == 0) return k.last_ms + k.timing.delay_ms + kFirstRepeatLateMs;
    // Two intervals: one repeat missed is still the key held. A rate slower
    // than we were told shows in the gaps.
    uint64_t interval = std::max(k.timing.interval_ms, k.gap_ms);
    return k.last_ms + 2 * interval + kRepeatJitterMs;
}

void Tick(HeldKeys& k, uint64_t now_ms, const KeySink& out) {
    if (now_ms >= Deadline(k)) ReleaseInferred(k, out);
}

void ReleaseAll(HeldKeys& k, const KeySink& out) {
    ReleaseInferred(k, out);
    for (int pass = 0; pass < 2; ++pass)  // keys first, then the modifiers they were typed with
        for (int scan = 1; scan < 128; ++scan)
            if (IsModifierScan(static_cast<uint8_t>(scan)) == (pass == 1))
                Break(k, static_cast<uint8_t>(scan), out);
}

}  // namespace terminal
