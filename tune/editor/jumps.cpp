/*
 * Moves the highlight to a place the user names, and reports on the durations of the tune. GoTo
 * starts from the position Refresh left in current_note, changes that index alone, and lets
 * SyncFromIndex turn it into top and cell. ExamineTune only reads the tune and keeps its result on
 * the status line until a key is pressed.
 */
#include <numeric>
#include <string>

#include "dosui/install_block.h"
#include "editor_colours.h"
#include "editor_state.h"
#include "platform/kit/entries.h"
#include "platform/kit/kit.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/dialogs/status_line.h"
#include "tune/editor/grid.h"
#include "tune/editor/whole_tune.h"
#include "tune/files/tune_files.h"

namespace tune {
namespace {

// The five-wide number entry of the jumps, pre-filled with 0.
bool AskJump(const std::string& prompt, int32_t low, int32_t high, uint16_t& n) {
    // Returns false on Esc, and the callers then leave current_note as it was.
    ClearStatusLine(Highlight());
    bool escaped = false;
    n = 0;
    kit::NumberEntry(prompt, 1, 1, 5, Highlight(), Highlight(), low, high, escaped, n);
    return !escaped;
}

}  // namespace

void GoTo() {
    TuneState& t = Tune();
    const uint8_t key =
        AskKey("Hit +/- for relative jump, M for marker, any other key for direct jump.", 1, 1,
               Highlight(), Normal(), kit::AnyKey());
    uint16_t n = 0;
    const uint16_t cur = t.current_note;
    if (key == '+') {
        if (AskJump("How far FORWARD? ", 0, 0, n)) {
            RestoreCell(Editor().cell);
            // The distance is compared with what is left before anything is added, so a large n
            // cannot wrap in 16 bits: from 90 of 100 notes, 65535 is not below 10 and the jump
            // ends at 100.
            t.current_note = n < t.NoteCount - cur ? static_cast<uint16_t>(cur + n) : t.NoteCount;
        }
    } else if (key == '-') {
        if (AskJump("How far BACKWARD? ", 0, 0, n)) {
            RestoreCell(Editor().cell);
            t.current_note = n < cur ? static_cast<uint16_t>(cur - n) : 0;
        }
    } else if (key == 'M') {
        std::string digits;
        for (int m = 0; m < 10; ++m)
            if (t.markers.pos[m] != kMarkerUnset) digits += static_cast<char>('0' + m);
        // Only digits of markers in use are accepted as keys, so the index which - '0' below
        // always names a set marker.
        const uint8_t which = AskKey("Which marker? (" + digits + "NP):", 1, 1, Highlight(),
                                     Normal(), kit::KeysOf("\x1bNP" + digits));
        if (which != 27) {
            RestoreCell(Editor().cell);
            if (which == 'N')
                t.current_note = NextMarker(cur);
            else if (which == 'P')
                t.current_note = PreviousMarker(cur);
            else
                t.current_note = t.markers.pos[which - '0'];
        }
    } else {
        // An empty tune gives the range 0..0, which the entry takes as no
        // range at all: only 0 is a note number there, so others are refused.
        bool ok = AskJump("To what note?", 0, t.NoteCount, n);
        while (ok && n > t.NoteCount) {
            kit::Beep();
            ok = AskJump("To what note?", 0, t.NoteCount, n);
        }
        if (ok) {
            RestoreCell(Editor().cell);
            t.current_note = n;
        }
    }
    // Runs after Esc too; current_note is then unchanged and the same screen is redrawn.
    SyncFromIndex();
    ClearStatusLine(Normal());
}

void ExamineTune() {
    const TuneState& t = Tune();
    ClearStatusLine(Highlight());
    if (t.NoteCount == 0) {
        kit::Write("NO INFO for TUNEWEAVE: no tune is loaded.");
    } else {
        uint16_t gcd = 0;
        uint32_t length = 0;
        for (uint16_t i = 0; i < t.NoteCount; ++i) {
            const MuzNote& e = EntryAt(i);
            // Skipping zero durations also keeps gcd above 0 for the division below.
            if (IsMarkerEntry(e) || e.duration == 0) continue;
            const uint16_t d = e.duration;
            if (gcd == 0) {
                gcd = d;
            } else {
                const auto g = static_cast<uint16_t>(std::gcd(gcd, d));
                if (g != gcd) {
                    // length counts units of gcd, so a smaller unit needs more of them. For 360
                    // then 240, the one unit of 360 becomes three of 120, and 240 adds two: length
                    // 5. At each step length * gcd is the sum of the durations so far.
                    length *= gcd / g;
                    gcd = g;
                }
            }
            length += d / gcd;
        }
        kit::Write("INFO for TUNEWEAVE:  GCD=" + std::to_string(gcd) +
                   "  length=" + std::to_string(length) +
                   "  total length=" + std::to_string(static_cast<uint64_t>(length) * gcd));
    }
    WaitKey();
    ClearStatusLine(Normal());
}

}  // namespace tune
