/*
 * Changes a whole range of the tune at once: pitch, octave, staccato and lengths in place, or
 * fewer entries where rests are stripped out or equal neighbours merged. A command asks its
 * questions on the status line, then hands the editor's range to a function that cuts it to the
 * notes there are, so callers may pass bounds beyond the tune. The two that drop entries first
 * close up the range themselves, then let RemoveAll move the tail and correct the block, markers
 * and count. They leave the new place in current_note, and their commands call SyncFromIndex
 * before Finish asks for a redraw.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "dosui/install_block.h"
#include "editor_colours.h"
#include "editor_state.h"
#include "platform/kit/entries.h"
#include "platform/kit/kit.h"
#include "tune/core/note_memory.h"
#include "tune/core/note_ops.h"
#include "tune/core/tune_state.h"
#include "tune/dialogs/status_line.h"
#include "tune/editor/grid.h"
#include "tune/editor/whole_tune.h"

namespace tune {
namespace {

constexpr uint8_t kEsc = 27;
// The longest length a 16-bit duration can hold; merged lengths stop here and rounded ones stay
// within it.
constexpr uint32_t kMaxSum = 0xFFFF;

// True for the twelve half-tones. Rests, markers and entries of another pitch fail, which keeps
// pitch, octave and staccato changes away from them.
bool IsOrdinary(const MuzNote& e) {
    const int p = Pitch(e);
    return p >= 1 && p <= 12;
}

// The command range cut to the notes there are; false when it holds none.
bool Range(int& first, int& last) {
    first = std::max(0, Editor().range_first);
    // The count is made an int before the subtraction, so an empty tune gives -1 and the range
    // comes out empty.
    last = std::min(Editor().range_last, static_cast<int>(Tune().NoteCount) - 1);
    return first <= last;
}

// Passes each entry by reference, for changing in place. The end is fixed before the loop starts,
// so a change must not add or remove entries.
template <typename Change>
void ForEach(int first, int last, Change change) {
    first = std::max(0, first);
    last = std::min(last, static_cast<int>(Tune().NoteCount) - 1);
    for (int i = first; i <= last; ++i) change(EntryAt(static_cast<uint16_t>(i)));
}

template <typename Change>
void ForEachInRange(Change change) {
    ForEach(Editor().range_first, Editor().range_last, change);
}

// Removes the entries whose old indexes are in `gone` (ascending), moving the
// rest down once; what points into the tune follows as DeleteNote has it.
void RemoveAll(const std::vector<uint32_t>& gone, uint32_t read_from, uint32_t write_at) {
    TuneState& t = Tune();
    if (gone.empty()) return;
    // The caller has already packed the range: write_at is the first free slot and read_from the
    // first entry after the range. Since write_at is never beyond read_from, copying upwards
    // overwrites nothing still to be read.
    for (uint32_t r = read_from; r < t.NoteCount; ++r)
        EntryAt(static_cast<uint16_t>(write_at++)) = EntryAt(static_cast<uint16_t>(r));
    // Clears the slots left over at the end. NoteCount must still be the old count here, which is
    // why it is lowered last.
    for (uint32_t i = write_at; i < t.NoteCount; ++i) EntryAt(static_cast<uint16_t>(i)) = MuzNote{};
    auto below = [&gone](long index) {  // removed entries before index
        if (index <= 0) return 0L;
        return static_cast<long>(
            std::lower_bound(gone.begin(), gone.end(), static_cast<uint32_t>(index)) -
            gone.begin());
    };
    auto up_to = [&gone](long index) {  // removed entries at or before index
        if (index < 0) return 0L;
        return static_cast<long>(
            std::upper_bound(gone.begin(), gone.end(), static_cast<uint32_t>(index)) -
            gone.begin());
    };
    // The end of a block belongs to it, so an end that was removed falls back to the entry kept
    // before it, while a removed begin passes to the entry that follows. With entry 1 removed, a
    // block of 1 to 1 becomes 1 to 0, which is empty.
    t.block_end = static_cast<int32_t>(t.block_end - up_to(t.block_end));
    t.block_begin = static_cast<int32_t>(t.block_begin - below(t.block_begin));
    for (uint16_t& pos : t.markers.pos) {
        // Unset is not an index; moved down like one, it would turn into a position.
        if (pos == kMarkerUnset) continue;
        if (std::binary_search(gone.begin(), gone.end(), uint32_t{pos}))
            pos = kMarkerUnset;
        else
            pos = static_cast<uint16_t>(pos - below(pos));
    }
    t.NoteCount = static_cast<uint16_t>(t.NoteCount - gone.size());
    t.saved = false;
    t.memory_full = false;
}

// The number entry of the transforms: row 1, 40 wide, in the highlight
// colour. False when left with Esc.
bool AskNumber(const std::string& prompt, int32_t low, int32_t high, uint16_t& value) {
    bool escaped = false;
    // The value going in is the default shown, so callers set it first.
    kit::NumberEntry(prompt, 1, 1, 40, Highlight(), Highlight(), low, high, escaped, value);
    return !escaped;
}

// The key lists and the callers' comparisons use capitals; a small letter typed is matched to
// them.
uint8_t Ask(const std::string& prompt, const char* keys) {
    return AskKey(prompt, 1, 1, Highlight(), Normal(), kit::KeysOf(keys));
}

// A digit read with nothing echoed; Esc gives up (0xFF).
int AskDigit(char low, char high) {
    std::string keys = "\x1b";
    for (char c = low; c <= high; ++c) keys += c;
    const uint8_t key = ReadDigitKey(kit::KeysOf(keys));
    // Esc becomes -1, below any digit, so callers test for a negative result.
    return key == kEsc ? -1 : key - '0';
}

void Finish() {
    ClearStatusLine(Normal());
    Editor().redraw = true;
}

void GiveUp() {
    ClearStatusLine(Normal());
}

uint16_t AddCapped(uint16_t a, uint16_t b) {
    // Added in 32 bits and then cut: 40000 + 40000 gives 65535, where a 16-bit sum would wrap to
    // 14464.
    return static_cast<uint16_t>(std::min<uint32_t>(uint32_t{a} + b, kMaxSum));
}

}  // namespace

// Meant for k from -11 to 11: with a pitch of 1 to 12 the sum then lies between -10 and 23, which
// the two branches bring back to 1 to 12 with one octave of carry. Pitch 10 up 3 makes 13, so
// pitch 1 an octave higher. At octave 9 or 0 the pitch still wraps but the octave stays.
MuzNote Transposed(MuzNote e, int k) {
    if (!IsOrdinary(e)) return e;
    int n = Pitch(e) + k;
    if (n >= 13 && n <= 23) {
        n -= 12;
        if (e.octave < 9) ++e.octave;
    } else if (n >= -10 && n <= 0) {
        n += 12;
        if (e.octave > 0) --e.octave;
    }
    // The pitch sits in the high four bits and the staccato in the low four, which is carried over
    // unchanged.
    e.pitch_staccato = static_cast<uint8_t>((n << 4) | Staccato(e));
    return e;
}

// In whole numbers: d / 100 x f in floating point falls just short of some
// exact halves (29 at 50 would give 14), which must round up.
uint16_t TempoChanged(uint16_t d, int f) {
    const uint32_t v = (uint32_t{d} * static_cast<uint32_t>(std::max(f, 0)) + 50) / 100;
    // The limits hold whatever the percentage, so a rest of length 0 comes out as 10.
    return static_cast<uint16_t>(std::clamp<uint32_t>(v, 10, 9999));
}

uint16_t Rounded(uint16_t d, uint16_t m) {
    if (m == 0) return d;
    // Halves go up and short lengths may reach 0: to the nearest 100, 149 gives 100, 150 gives 200
    // and 49 gives 0.
    uint32_t r = (uint32_t{d} + m / 2) / m * m;
    // Near the top a round-up would not fit 16 bits: the nearest multiple
    // that does.
    if (r > kMaxSum) r = kMaxSum / m * m;
    return static_cast<uint16_t>(r);
}

void TransposeNotes(int first, int last, int k) {
    ForEach(first, last, [k](MuzNote& e) { e = Transposed(e, k); });
}

void ChangeTempoOf(int first, int last, int f) {
    ForEach(first, last, [f](MuzNote& e) {
        // A marker takes no time; the lower limit of TempoChanged would turn its 0 into 10.
        if (!IsMarkerEntry(e)) e.duration = TempoChanged(e.duration, f);
    });
}

void SetLengthsOf(int first, int last, uint16_t length) {
    ForEach(first, last, [length](MuzNote& e) {
        if (!IsMarkerEntry(e)) e.duration = length;
    });
}

void RoundLengthsOf(int first, int last, uint16_t m) {
    ForEach(first, last, [m](MuzNote& e) {
        if (!IsMarkerEntry(e)) e.duration = Rounded(e.duration, m);
    });
}

void ZapRestsIn(int first, int last) {
    TuneState& t = Tune();
    first = std::max(0, first);
    // Rests that open the range stay: no note inside it before them takes
    // their time.
    while (first < t.NoteCount && IsRest(EntryAt(static_cast<uint16_t>(first)))) ++first;
    last = std::min(last, static_cast<int>(t.NoteCount) - 1);
    if (first > last) return;
    std::vector<uint32_t> gone;
    uint32_t w = static_cast<uint32_t>(first);
    int current = t.current_note;
    // A rest's time goes to the nearest entry before it that sounds or
    // rests: a marker entry keeps 0, or the tune would play shorter. With
    // only markers before it in the range, the rest stays.
    int taker = -1;
    // Kept entries are packed down to w while r reads ahead. With a note of 10, a marker, a rest
    // of 40, a marker and a rest of 2, taker stays on the note throughout, which ends at 52. A
    // rest kept for want of a note becomes the taker itself and gathers the rests after it.
    for (int r = first; r <= last; ++r) {
        const MuzNote e = EntryAt(static_cast<uint16_t>(r));
        if (IsRest(e) && taker >= 0) {
            MuzNote& before = EntryAt(static_cast<uint16_t>(taker));
            before.duration = AddCapped(before.duration, e.duration);
            gone.push_back(static_cast<uint32_t>(r));
            // After a removed rest this is the slot the next entry will fill, so a range ending in
            // one leaves the current note on the entry after it, or at the tune's end.
            current = static_cast<int>(w);
        } else {
            EntryAt(static_cast<uint16_t>(w)) = e;
            if (!IsMarkerEntry(e)) taker = static_cast<int>(w);
            current = static_cast<int>(w++);
        }
    }
    RemoveAll(gone, static_cast<uint32_t>(last + 1), w);
    t.current_note = static_cast<uint16_t>(current);
}

void JoinIdenticalIn(int first, int last) {
    TuneState& t = Tune();
    first = std::max(0, first);
    last = std::min(last, static_cast<int>(t.NoteCount) - 1);
    if (last - first < 1) return;
    std::vector<uint32_t> gone;
    uint32_t w = static_cast<uint32_t>(first + 1);
    const int cur = t.current_note;
    int current = cur;
    for (int r = first + 1; r <= last; ++r) {
        const MuzNote e = EntryAt(static_cast<uint16_t>(r));
        // The last entry kept, so a run of equal notes collects in its first one. Staccato and
        // length play no part in the comparison, and a merged note loses its staccato.
        MuzNote& a = EntryAt(static_cast<uint16_t>(w - 1));
        if (Pitch(a) == Pitch(e) && a.octave == e.octave) {
            a.duration = AddCapped(a.duration, e.duration);
            a.pitch_staccato &= 0xF0;
            gone.push_back(static_cast<uint32_t>(r));
            if (r == cur) current = static_cast<int>(w - 1);
        } else {
            EntryAt(static_cast<uint16_t>(w++)) = e;
        }
    }
    // A removed current note was moved to w - 1, which is below its old index, so equality here
    // proves that it was kept.
    if (current == cur) {  // the current note stayed: it moves down with the removed before it
        current = cur - static_cast<int>(
                            std::lower_bound(gone.begin(), gone.end(), static_cast<uint32_t>(cur)) -
                            gone.begin());
    }
    RemoveAll(gone, static_cast<uint32_t>(last + 1), w);
    t.current_note = static_cast<uint16_t>(current);
}

void TransposeRange() {
    const uint8_t key = Ask("Pitch [U]p or [D]own?",
                            "\x1b"
                            "DU");
    if (key == kEsc) return;
    uint16_t n = 1;
    if (!AskNumber(
            std::string(key == 'U' ? "  Up " : "Down ") + "by how many half-tones (1 to 11) ?", 1,
            11, n))
        return GiveUp();
    ShowChanging();
    TransposeNotes(Editor().range_first, Editor().range_last, key == 'U' ? n : -n);
    Finish();
}

void ChangeTempo() {
    const uint8_t key = Ask("Tempo [F]aster or [S]lower?",
                            "\x1b"
                            "FS");
    if (key == kEsc) return;
    const bool faster = key == 'F';
    // The defaults halve or double the lengths; passed on as a percentage of the old length they
    // are 50 and 200.
    uint16_t p = faster ? 50 : 100;
    const std::string prompt = std::string(faster ? "Shorter" : "Longer") +
                               " by what percent? (1.." + (faster ? "50" : "100") + "):";
    const bool ok = AskNumber(prompt, 1, faster ? 50 : 100, p);
    ClearStatusLine(Normal());
    if (!ok) return;
    ShowChanging();
    ChangeTempoOf(Editor().range_first, Editor().range_last, faster ? 100 - p : 100 + p);
    Finish();
}

void ChangeStaccato() {
    const uint8_t key = Ask("[M]ore Staccato (shorter notes) or [L]ess (longer) ?",
                            "\x1b"
                            "LM");
    if (key == kEsc) return;
    kit::Write(std::string(key == 'M' ? "Shorter " : "Longer ") + "by how much? (1 to 9) ");
    const int digit = AskDigit('0', '9');
    if (digit < 0) return GiveUp();
    ShowChanging();
    const int d = key == 'M' ? digit : -digit;
    ForEachInRange([d](MuzNote& e) {
        if (!IsOrdinary(e)) return;
        // Stops at the ends of the scale: 3 and 9 more give 9, 3 and 9 less give 0.
        const int s = std::clamp(Staccato(e) + d, 0, 9);
        e.pitch_staccato = static_cast<uint8_t>((e.pitch_staccato & 0xF0) | s);
    });
    Finish();
}

void ChangeOctave() {
    const uint8_t key = Ask("Octave [U]p or [D]own?",
                            "\x1b"
                            "DU");
    if (key == kEsc) return;
    kit::GotoXY(1, 1);
    kit::Write(std::string(key == 'U' ? "Up " : "Down ") + "by how many octaves? (1-8) ");
    const int digit = AskDigit('1', '8');
    if (digit < 0) return GiveUp();
    ShowChanging();
    const int d = key == 'U' ? digit : -digit;
    ForEachInRange([d](MuzNote& e) {
        // The lowest octave here is 1, though transposing can reach 0; a note in octave 0 is
        // therefore raised to 1 even on the way down.
        if (IsOrdinary(e)) e.octave = static_cast<uint8_t>(std::clamp(e.octave + d, 1, 9));
    });
    Finish();
}

void SetAllLengths() {
    ClearStatusLine(Highlight());
    // A copy, so the length typed here leaves the tune's quarter note as it was.
    uint16_t length = Tune().quarter_note_length;
    if (!AskNumber("Length for ALL notes:", 10, 500, length)) return GiveUp();
    ShowChanging();
    SetLengthsOf(Editor().range_first, Editor().range_last, length);
    Finish();
}

void RoundLengths() {
    ClearStatusLine(Highlight());
    uint16_t m = Tune().quarter_note_length;
    if (!AskNumber("To nearest what? (10-500)", 10, 500, m)) return GiveUp();
    ShowChanging();
    RoundLengthsOf(Editor().range_first, Editor().range_last, m);
    Finish();
}

void SetQuarterLength() {
    ClearStatusLine(Highlight());
    // Edits the tune's field directly, which is why the result is not looked at. No entry changes,
    // so no redraw is asked for.
    AskNumber("Quarter Note Length: (64-8191)", 64, 8191, Tune().quarter_note_length);
    ClearStatusLine(Normal());
}

void ZapRests() {
    if (!AskYesNo("Are you sure you want to strip out rests?", 1, 1, Highlight(), Normal(), 'Y'))
        return;
    RestoreCell(Editor().cell);
    ShowChanging();
    ZapRestsIn(Editor().range_first, Editor().range_last);
    // Has to follow the zap, which sets current_note but not the editor's own cell.
    SyncFromIndex();
    Finish();
}

void JoinIdentical() {
    int first = 0, last = 0;
    // Checked before asking, so a range of fewer than two notes returns without a question that
    // would swallow the next key.
    if (!Range(first, last) || last - first < 1) return;
    if (!AskYesNo("Merge identical adjacent notes?", 1, 1, Highlight(), Normal(), 'Y')) return;
    RestoreCell(Editor().cell);
    ShowChanging();
    JoinIdenticalIn(first, last);
    SyncFromIndex();
    Finish();
}

}  // namespace tune
