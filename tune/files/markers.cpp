// Marker order and the markers taken out of, and put back into, a range
// that is written to a file.
#include "tune/core/editor_view.h"
#include "tune/core/note_memory.h"
#include "tune/core/note_ops.h"
#include "tune/core/tune_state.h"
#include "tune/files/tune_files.h"

namespace tune {
namespace {

// Finds, removes and restores the tune's markers through one shared working copy of the marker
// table and a string of digits that lists it by position. TakeOutMarkers fills the copy and
// PutBackMarkers reads it, so nothing that refills it, such as NextMarker, may run between the
// two.
FilesState g_files;

uint16_t CopyPosition(int place) {
    return g_files.marker_copy.pos[g_files.marker_order[place] - '0'];
}

}  // namespace

FilesState& Files() {
    return g_files;
}
void ResetFiles() {
    g_files = FilesState{};
}

// Exchange sort of the digits only; the copied table stays as it is. Unset markers end up last,
// which lets callers stop at the first one.
void SortMarkers() {
    for (int i = 0; i < 10; ++i) g_files.marker_order[i] = static_cast<char>('0' + i);
    for (int i = 0; i < 9; ++i)
        for (int j = i + 1; j < 10; ++j)
            if (CopyPosition(j) < CopyPosition(i))
                std::swap(g_files.marker_order[i], g_files.marker_order[j]);
}

uint16_t NextMarker(uint16_t p) {
    g_files.marker_copy = Tune().markers;
    SortMarkers();
    for (int i = 0; i < 10; ++i) {
        const uint16_t pos = CopyPosition(i);
        if (pos == kMarkerUnset) break;
        if (pos > p) return pos;
    }
    return Tune().NoteCount;
}

uint16_t PreviousMarker(uint16_t p) {
    g_files.marker_copy = Tune().markers;
    SortMarkers();
    for (int i = 9; i >= 0; --i) {
        const uint16_t pos = CopyPosition(i);
        if (pos != kMarkerUnset && pos < p) return pos;
    }
    return 0;
}

// `end` shrinks with each deletion, so it stays comparable with the live positions: 10..30 holding
// three markers comes back as 10..27.
void TakeOutMarkers(int begin, int& end) {
    TuneState& t = Tune();
    g_files.marker_copy = t.markers;
    for (int m = 0; m < 10; ++m) {
        // The live table: each deletion has already moved the later markers down.
        const uint16_t pos = t.markers.pos[m];
        if (pos == kMarkerUnset || pos < begin || pos > end) continue;
        DeleteNote(pos);
        --end;
    }
}

// Takes the range end from before the removal. Going upwards, each marker returns to its old index
// because the lower ones are already back in place.
void PutBackMarkers(int begin, int end) {
    TuneState& t = Tune();
    SortMarkers();
    const uint16_t current = t.current_note;
    for (int i = 0; i < 10; ++i) {
        const uint16_t pos = CopyPosition(i);
        if (pos == kMarkerUnset) break;
        if (pos < begin || pos > end) continue;
        const int m = g_files.marker_order[i] - '0';
        t.current_note = pos;
        InsertRest();
        t.markers.pos[m] = pos;
        EntryAt(pos) = MakeMarkerEntry(static_cast<char>('0' + m));
    }
    RedrawGrid();
    t.current_note = current;
}

void DropLoadedMarkers(uint16_t start) {
    SortMarkers();
    // Highest first, so the lower positions stay valid.
    for (int i = 9; i >= 0; --i) {
        // Positions count from the added file's first entry: with start 5, position 7 deletes
        // entry 12.
        const uint16_t pos = CopyPosition(i);
        if (pos != kMarkerUnset) DeleteNote(static_cast<uint32_t>(pos) + start);
    }
}

void CheckMarkerTable(marker& table, uint32_t base, uint32_t count) {
    for (int m = 0; m < 10; ++m) {
        uint16_t& pos = table.pos[m];
        if (pos == kMarkerUnset) continue;
        if (pos >= count) {
            pos = kMarkerUnset;
            continue;
        }
        const MuzNote& e = EntryAt(static_cast<uint16_t>(base + pos));
        // The digit must match too, so two markers cannot claim one entry and have
        // DropLoadedMarkers delete twice there.
        if (!IsMarkerEntry(e) || e.octave != '0' + m) pos = kMarkerUnset;
    }
}

}  // namespace tune
