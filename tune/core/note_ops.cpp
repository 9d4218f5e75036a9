/*
 * Moves entries within note memory to close or open a gap, and shifts the positions that point at
 * them. DeleteNote and InsertRest adjust those positions and leave the moving to RemoveNotes and
 * OpenGap, which know nothing of markers or block.
 */
#include "tune/core/note_ops.h"

#include "tune/core/editor_view.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"

namespace tune {

void RemoveNotes(uint32_t from, uint32_t to) {
    TuneState& t = Tune();
    if (to > t.NoteCount) to = t.NoteCount;
    if (from >= to) return;
    const uint32_t gone = to - from;
    // Copies upwards because the target lies below the source. Removing 2 to 5 from ten entries
    // moves 5..9 to 2..6 and zeroes 7..9.
    for (uint32_t i = to; i < t.NoteCount; ++i)
        EntryAt(static_cast<uint16_t>(i - gone)) = EntryAt(static_cast<uint16_t>(i));
    // The freed tail reads as zero, like memory never used.
    for (uint32_t i = t.NoteCount - gone; i < t.NoteCount; ++i)
        EntryAt(static_cast<uint16_t>(i)) = MuzNote{};
    t.NoteCount = static_cast<uint16_t>(t.NoteCount - gone);
    t.saved = false;
    t.memory_full = false;
}

bool OpenGap(uint32_t index, uint32_t n) {
    TuneState& t = Tune();
    if (index > t.NoteCount || t.NoteCount + n > Capacity()) return false;
    // Runs from the end down, so no entry is overwritten before it has been moved.
    for (uint32_t i = t.NoteCount; i > index; --i)
        EntryAt(static_cast<uint16_t>(i - 1 + n)) = EntryAt(static_cast<uint16_t>(i - 1));
    for (uint32_t i = index; i < index + n; ++i) EntryAt(static_cast<uint16_t>(i)) = MuzNote{};
    t.NoteCount = static_cast<uint16_t>(t.NoteCount + n);
    return true;
}

void DeleteNote(uint32_t b) {
    TuneState& t = Tune();
    if (b >= t.NoteCount) return;
    // Signed, because deleting the only entry of block 0..0 leaves block_end at -1, an empty
    // block. Deleting entry 2 turns block 5..8 into 4..7; deleting entry 5 turns it into 5..7.
    const int sb = static_cast<int>(b);
    if (sb <= t.block_end) --t.block_end;
    if (sb < t.block_begin) --t.block_begin;
    RemoveNotes(b, b + 1);
    if (t.current_note > b) --t.current_note;
    for (uint16_t& pos : t.markers.pos) {
        if (pos == kMarkerUnset) continue;
        if (pos > b)
            --pos;
        else if (pos == b)
            pos = kMarkerUnset;
    }
}

void InsertRest() {
    TuneState& t = Tune();
    // Both conditions are tested before markers and block move, so a refused insert changes
    // nothing.
    if (t.NoteCount + 1u > Capacity() || t.current_note > t.NoteCount) return;
    // A marker on the current note moves up with its entry.
    for (uint16_t& pos : t.markers.pos)
        if (pos != kMarkerUnset && pos >= t.current_note) ++pos;
    const int at = t.current_note;
    if (at <= t.block_end) ++t.block_end;
    if (at < t.block_begin) ++t.block_begin;
    RestoreCell();
    OpenGap(t.current_note, 1);
    EntryAt(t.current_note) = MakeRest(t.quarter_note_length);
}

}  // namespace tune
