#include <algorithm>
#include <string>

#include "dosui/install_block.h"
#include "editor_colours.h"
#include "editor_state.h"
#include "platform/kit/entries.h"
#include "tune/core/note_memory.h"
#include "tune/core/note_ops.h"
#include "tune/core/tune_state.h"
#include "tune/dialogs/status_line.h"
#include "tune/editor/grid.h"
#include "tune/editor/history.h"
#include "tune/editor/whole_tune.h"

namespace tune {
namespace {

void ShowOrHide() {
    TuneState& t = Tune();
    t.block_shown = t.block_end >= t.block_begin;
    WriteBlockIndicator();
    Editor().redraw = true;
}

int BlockLength() {
    return Tune().block_end - Tune().block_begin + 1;
}

// Opens a gap of the block's length at the current note and copies the
// block into it; the markers and the block after the gap move up with
// their notes. False (nothing changed) when refused.
bool MakeRoom(int len) {
    TuneState& t = Tune();
    const int cur = t.current_note;
    if (t.block_begin <= cur && cur <= t.block_end) {
        ShowErrorAndWait("CAN'T copy block onto itself.");
        return false;
    }
    if (t.NoteCount + static_cast<uint32_t>(len) > Capacity()) {
        ShowErrorAndWait("SORRY, not enough memory.");
        return false;
    }
    for (uint16_t& pos : t.markers.pos)
        if (pos != kMarkerUnset && pos >= cur) pos = static_cast<uint16_t>(pos + len);
    if (cur < t.block_begin) {
        t.block_begin = static_cast<int32_t>(t.block_begin + len);
        t.block_end = static_cast<int32_t>(t.block_end + len);
    }
    OpenGap(static_cast<uint32_t>(cur), static_cast<uint32_t>(len));
    for (int i = 0; i < len; ++i)
        EntryAt(static_cast<uint16_t>(cur + i)) = EntryAt(static_cast<uint16_t>(t.block_begin + i));
    t.saved = false;
    return true;
}

// Removes the marker entries among first..last, highest first.
int DeleteMarkerEntries(int first, int last) {
    int removed = 0;
    for (int i = last; i >= first; --i) {
        if (!IsMarkerEntry(EntryAt(static_cast<uint16_t>(i)))) continue;
        DeleteNote(static_cast<uint32_t>(i));
        ++removed;
    }
    return removed;
}

// The block's notes out of the tune; markers inside it become unset, those
// after it and the current note move down with their notes.
void RemoveBlock() {
    TuneState& t = Tune();
    const int len = BlockLength();
    for (uint16_t& pos : t.markers.pos) {
        if (pos == kMarkerUnset) continue;
        if (pos >= t.block_begin && pos <= t.block_end)
            pos = kMarkerUnset;
        else if (pos > t.block_end)
            pos = static_cast<uint16_t>(pos - len);
    }
    const int cur = t.current_note;
    if (cur >= t.block_begin && cur <= t.block_end)
        t.current_note = static_cast<uint16_t>(t.block_begin);
    else if (cur > t.block_end)
        t.current_note = static_cast<uint16_t>(cur - len);
    RemoveNotes(static_cast<uint32_t>(t.block_begin), static_cast<uint32_t>(t.block_end + 1));
}

}  // namespace

void MarkBlockBegin() {
    Tune().block_begin = static_cast<int32_t>(Tune().current_note);
    ShowOrHide();
}

void MarkBlockEnd() {
    TuneState& t = Tune();
    t.block_end = static_cast<int32_t>(std::min<int>(t.current_note, t.NoteCount - 1));
    ShowOrHide();
}

void ToggleBlock() {
    Tune().block_shown = !Tune().block_shown;
    WriteBlockIndicator();
    Editor().redraw = true;
}

void CopyBlock() {
    TuneState& t = Tune();
    const int len = BlockLength();
    if (!t.block_shown || len <= 0) return;
    if (MakeRoom(len)) {
        // A copy never duplicates a marker: it arrives without them.
        DeleteMarkerEntries(t.current_note, t.current_note + len - 1);
    }
    SyncFromIndex();
}

void MoveBlock() {
    TuneState& t = Tune();
    const int len = BlockLength();
    if (!t.block_shown || len <= 0) return;
    if (!MakeRoom(len)) {
        SyncFromIndex();
        return;
    }
    // The source's markers are taken out; their digits are found again in
    // the copy below, so the jumps still reach them.
    bool moved[10] = {};
    for (int m = 0; m < 10; ++m) {
        const uint16_t pos = t.markers.pos[m];
        moved[m] = pos != kMarkerUnset && pos >= t.block_begin && pos <= t.block_end;
    }
    DeleteMarkerEntries(t.block_begin, t.block_end);  // each moves the block end down
    RemoveBlock();
    t.block_begin = static_cast<int32_t>(t.current_note);
    t.block_end = static_cast<int32_t>(std::min<int>(t.block_begin + len - 1, t.NoteCount - 1));
    for (int i = t.block_begin; i <= t.block_end; ++i) {
        const MuzNote& e = EntryAt(static_cast<uint16_t>(i));
        if (!IsMarkerEntry(e)) continue;
        const int m = e.octave - '0';
        if (m >= 0 && m < 10 && moved[m]) t.markers.pos[m] = static_cast<uint16_t>(i);
    }
    t.block_shown = true;
    WriteBlockIndicator();
    SyncFromIndex();
}

void DeleteBlockNotes() {
    TuneState& t = Tune();
    if (BlockLength() <= 0) return;
    RemoveBlock();
    // The end stays on a note: a block deleted at the end of the tune
    // leaves its begin after the last note, and shown again it holds none.
    t.block_end = std::min<int>(t.block_begin, t.NoteCount - 1);
    t.current_note = static_cast<uint16_t>(t.block_begin);
}

void DeleteBlock() {
    TuneState& t = Tune();
    if (!t.block_shown) return;
    if (AskYesNo("Are you sure you want to delete the marked block? (Y/N)", 1, 1, Highlight(),
                 Normal(), 'Y'))
        DeleteBlockNotes();
    t.block_shown = false;
    WriteBlockIndicator();
    SyncFromIndex();
}

void AddMarker() {
    TuneState& t = Tune();
    std::string free;
    for (int m = 0; m < 10; ++m)
        if (t.markers.pos[m] == kMarkerUnset) free += static_cast<char>('0' + m);
    const uint8_t key =
        AskKey("Add which marker (0..9) (" + free + " are free):", 1, 1, Highlight(), Normal(),
               kit::KeysOf("\x1b"
                           "0123456789"));
    if (key == 27) return;
    const int m = key - '0';
    // From the digit's old marker entry (if any) to the current note.
    const uint32_t cur = t.current_note, old = t.markers.pos[m];
    if (old == kMarkerUnset)
        WillChangeEntries(cur, cur);
    else
        WillChangeEntries(std::min(cur, old), std::max(cur, old + 1));
    if (t.markers.pos[m] != kMarkerUnset) DeleteNote(t.markers.pos[m]);
    if (t.NoteCount + 1u <= Capacity()) {
        InsertRest();
        EntryAt(t.current_note) = MakeMarkerEntry(static_cast<char>(key));
        t.markers.pos[m] = t.current_note;
        t.saved = false;
    }
    SyncFromIndex();
}

}  // namespace tune
