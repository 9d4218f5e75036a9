/*
 * Carries out single keys on the tune's entries. NoteCommand takes characters, with letters
 * already in capitals, and changes the note under the highlight; ExtendedCommand takes scan codes
 * and either acts here or hands on to the grid, whole-tune and file functions. Both find the entry
 * from top and cell of the editor state, a position that can lie past the last note, so OnNote is
 * asked before CurrentNote is used. Note edits made here clear the saved flag, and the command
 * loop repaints the cell.
 */
#include "note_commands.h"

#include <algorithm>
#include <string>

#include "dosui/install_block.h"
#include "editor_colours.h"
#include "editor_state.h"
#include "platform/kit/entries.h"
#include "platform/kit/kit.h"
#include "platform/pc/scan_codes.h"
#include "tune/core/note_memory.h"
#include "tune/core/note_ops.h"
#include "tune/core/tone.h"
#include "tune/core/tune_state.h"
#include "tune/dialogs/status_line.h"
#include "tune/editor/grid.h"
#include "tune/editor/whole_tune.h"
#include "tune/files/tune_files.h"

namespace tune {
namespace {

constexpr uint16_t kMaxDuration16 = 0xFFFF;
constexpr int kTapMs = 30;

int Current() {
    return Editor().top + Editor().cell;
}
bool OnNote() {
    return Current() < Tune().NoteCount;
}
MuzNote& CurrentNote() {
    return EntryAt(static_cast<uint16_t>(Current()));
}

void Changed() {
    Tune().saved = false;
}

void SetPitch(MuzNote& e, int pitch) {
    // The pitch sits in the high four bits and the staccato in the low four: pitch 5 with staccato
    // 3 is 0x53.
    e.pitch_staccato = static_cast<uint8_t>((pitch << 4) | Staccato(e));
}

void Tap(const MuzNote& e) {
    PlayEntry(e.octave, static_cast<uint8_t>(Pitch(e) << 4), kTapMs);
}

void SetDuration(MuzNote& e, uint32_t d) {
    // The length arrives in 32 bits and is cut to 65535 here: a whole note at a quarter length of
    // 20000 asks for 80000. An unchanged duration leaves the saved flag alone.
    const auto duration = static_cast<uint16_t>(std::min<uint32_t>(d, kMaxDuration16));
    if (duration == e.duration) return;
    e.duration = duration;
    Changed();
}

// "." and T: in advance mode straight after a length key they finish the
// note the length key has just left.
void DotOrTriplet(uint8_t ch) {
    auto change = [ch](uint16_t d) { return ch == '.' ? Dotted(d) : Triplet(d); };
    const TuneState& t = Tune();
    EditorState& v = Editor();
    if (t.advance_mode && v.length_key) {
        // The highlight has moved right since the length key, so the note to finish is one back.
        const int prev = Current() - 1;
        if (prev < 0) return;
        MuzNote& e = EntryAt(static_cast<uint16_t>(prev));
        if (IsMarkerEntry(e)) return;
        SetDuration(e, change(e.duration));
        // From cell 0 the previous note belongs to the screen before, so nothing is drawn.
        // Otherwise it is written here, because the command loop redraws just the current cell.
        if (v.cell != 0) {
            std::string dur = std::to_string(e.duration);
            // Padded to five places so that a shorter number covers a longer one: 90 becomes three
            // spaces and 90.
            dur.insert(0, 5 - std::min<std::size_t>(5, dur.size()), ' ');
            const int c = v.cell - 1;
            kit::WriteAt(3 * (c / kRowCells) + 4, 7 * (c % kRowCells) + 3, Normal(), dur);
        }
        return;
    }
    if (!OnNote()) return;
    MuzNote& e = CurrentNote();
    SetDuration(e, change(e.duration));
}

void Adjust() {
    // A marker entry has no duration to enter, and its cell shows none.
    if (!OnNote() || IsMarkerEntry(CurrentNote())) return;
    MuzNote& e = CurrentNote();
    const int cell = Editor().cell;
    // The four-place entry begins one column further right than the five-place duration, so both
    // end in the same column.
    const int row = 3 * (cell / kRowCells) + 4, col = 7 * (cell % kRowCells) + 2 + 2;
    ClearStatusLine(Highlight());
    kit::Write("Enter a value from 1 to 8191");
    bool escaped = false;
    uint16_t value = e.duration;
    kit::NumberEntry("", row, col, 4, Normal(), Normal(), 1, kMaxDuration, escaped, value);
    if (!escaped && value != e.duration) {
        e.duration = value;
        Changed();
    }
    kit::Recolour(row, col, 4, Highlight());
    ClearStatusLine(Normal());
}

// After a load the grid shows the new tune from its start.
void RepaintAfterLoad() {
    WriteBlockIndicator();
    Editor().redraw = true;
}

void Load() {
    Tune().block_shown = false;
    LoadTune(RepaintAfterLoad);
}

void Play() {
    TuneState& t = Tune();
    EditorState& v = Editor();
    // The highlight comes off while cell still names the old place; SyncFromIndex at the end sets
    // cell anew from the current note.
    RestoreCell(v.cell);
    if (t.block_shown)
        t.current_note = static_cast<uint16_t>(std::max<int>(0, t.block_begin));
    else
        t.current_note = static_cast<uint16_t>(Current());
    if (t.current_note <= v.range_last) {
        uint16_t position = t.current_note;
        PlayRange(position, static_cast<uint16_t>(v.range_last));
        t.current_note = position;
    }
    SyncFromIndex();
}

}  // namespace

uint16_t Dotted(uint16_t d) {
    // Half as long again, with halves rounded up: 5 gives 16 / 2 = 8. From 43691 on the result
    // would pass 65535, so it is capped.
    return static_cast<uint16_t>(std::min<uint32_t>((3u * d + 1) / 2, kMaxDuration16));
}
uint16_t Triplet(uint16_t d) {
    // Two thirds, to the nearest whole: 100 gives 403 / 6 = 67. The largest input gives 43690, so
    // no cap is needed.
    return static_cast<uint16_t>((4u * d + 3) / 6);
}

MuzNote Raised(MuzNote e) {
    // A rest has pitch 13, so raising it gives 14, which wraps to pitch 1 of octave 5. Flatted
    // turns the same rest into pitch 12 of octave 4, the note just below.
    if (e.pitch_staccato == 0xD0) e.octave = 4;
    int p = Pitch(e) + 1;
    if (p >= 13) {
        p = 1;
        if (e.octave < 8) ++e.octave;
    }
    SetPitch(e, p);
    return e;
}

MuzNote Flatted(MuzNote e) {
    if (e.pitch_staccato == 0xD0) e.octave = 4;
    int p = Pitch(e) - 1;
    if (p <= 0) {
        p = 12;
        if (e.octave > 0) --e.octave;
    }
    SetPitch(e, p);
    return e;
}

void NoteCommand(uint8_t ch) {
    const uint16_t q = Tune().quarter_note_length;
    if (ch == '?') {
        NextHelpPage();
        return;
    }
    // Handled before OnNote, since in advance mode the highlight can stand on the blank after the
    // last note while the note to change is the one before it.
    if (ch == '.' || ch == 'T') {
        DotOrTriplet(ch);
        return;
    }
    if (!OnNote()) return;
    MuzNote& e = CurrentNote();
    const bool marker = IsMarkerEntry(e);
    // A rest is stored as 0xD0 in the byte that also holds the staccato, so the staccato keys must
    // pass it by.
    const bool plain = !marker && !IsRest(e);
    switch (ch) {
        case 'W': SetDuration(e, 4u * q); break;
        case 'H': SetDuration(e, 2u * q); break;
        case 'Q': SetDuration(e, q); break;
        // The shorter lengths drop the remainder: a quarter length of 100 gives 50, 25 and 12.
        case 'E': SetDuration(e, q / 2u); break;
        case 'S': SetDuration(e, q / 4u); break;
        case '3': SetDuration(e, q / 8u); break;
        case 'R':
        case 'F':
            if (marker) break;
            e = ch == 'R' ? Raised(e) : Flatted(e);
            Changed();  // a rest raised and flatted is a note: never the same
            Tap(e);
            break;
        case 'U':
            if (plain && e.octave < 9) {
                ++e.octave;
                Changed();
                Tap(e);
            }
            break;
        case 'D':
            if (plain && e.octave > 1) {
                --e.octave;
                Changed();
                Tap(e);
            }
            break;
        case 'M':
            if (plain && Staccato(e) < 9) {
                // The limit of 9 keeps the increment inside the low four bits, so the pitch above
                // them is not touched.
                ++e.pitch_staccato;
                Changed();
            }
            break;
        case 'L':
            if (plain && Staccato(e) > 0) {
                --e.pitch_staccato;
                Changed();
            }
            break;
        case '-':
            // An entry that is already this rest is left alone, so the tune does not become
            // unsaved for nothing.
            if (marker || (e.pitch_staccato == 0xD0 && e.octave == 1)) break;
            e.pitch_staccato = 0xD0;
            e.octave = 1;
            Changed();
            break;
        case 'A': Adjust(); break;
        default: break;
    }
}

// Keys without a character, by scan code; Alt with a letter gives the
// letter's scan code (pc::kScanF here is Alt-F).
void ExtendedCommand(uint8_t scan) {
    TuneState& t = Tune();
    EditorState& v = Editor();
    switch (scan) {
        case pc::kScanF1: ShowHelpDetail(); break;
        case pc::kScanF2:
        case pc::kScanF:
            if (t.block_shown)
                SaveTune(t.block_begin, t.block_end);
            else
                SaveTune(0, static_cast<int>(t.NoteCount) - 1);
            v.redraw = true;
            break;
        case pc::kScanF3:
        case pc::kScanR: Load(); break;
        case pc::kScanF9:
        case pc::kScanN:
            if (OnNote()) {
                const MuzNote& e = CurrentNote();
                PlayEntry(e.octave, e.pitch_staccato, static_cast<int32_t>(e.duration));
            }
            OneRight();
            break;
        case pc::kScanF10:
        case pc::kScanP: Play(); break;
        case pc::kScanQ: SetQuarterLength(); break;
        case pc::kScanT: ChangeTempo(); break;
        case pc::kScanK: TransposeRange(); break;
        case pc::kScanO: ChangeOctave(); break;
        case pc::kScanS: ChangeStaccato(); break;
        case pc::kScanI: SetAllLengths(); break;
        case pc::kScanL: RoundLengths(); break;
        case pc::kScanJ: JoinIdentical(); break;
        case pc::kScanZ: ZapRests(); break;
        case pc::kScanF7:
        case pc::kScanB: MarkBlockBegin(); break;
        case pc::kScanF8:
        case pc::kScanE: MarkBlockEnd(); break;
        case pc::kScanU: ToggleBlock(); break;
        case pc::kScanC: CopyBlock(); break;
        case pc::kScanM: MoveBlock(); break;
        case pc::kScanD: DeleteBlock(); break;
        case pc::kScanA: AddMarker(); break;
        case pc::kScanG: GoTo(); break;
        case pc::kScanX: ExamineTune(); break;
        case pc::kScanH: NextHelpPage(); break;
        case pc::kScanV:
            t.advance_mode = !t.advance_mode;
            WriteAdvanceIndicator();
            break;
        case pc::kScanIns: {
            // The count tells whether a rest went in; if it did not change, the saved flag stays
            // as it was.
            const uint16_t before = t.NoteCount;
            InsertRest();
            if (t.NoteCount != before) Changed();
            break;
        }
        case pc::kScanDel:
            RestoreCell(v.cell);
            DeleteNote(static_cast<uint32_t>(Current()));
            break;
        // The movements have no plan in ExtendedStep, so they leave no step in the history.
        case pc::kScanUp: OneUp(); break;
        case pc::kScanDown: OneDown(); break;
        case pc::kScanLeft: OneLeft(); break;
        case pc::kScanRight: OneRight(); break;
        case pc::kScanPgUp: ScreenUp(); break;
        case pc::kScanPgDn: ScreenDown(); break;
        case pc::kScanHome:
        case pc::kKeyCtrlLeft: LineStart(); break;
        case pc::kScanEnd:
        case pc::kKeyCtrlRight: LineEnd(); break;
        case pc::kKeyCtrlHome: ScreenTop(); break;
        case pc::kKeyCtrlEnd: ScreenBottom(); break;
        case pc::kKeyCtrlPgUp: TuneTop(); break;
        case pc::kKeyCtrlPgDn: TuneBottom(); break;
        default: break;
    }
}

}  // namespace tune
