// The four note-memory operations every editing command shares. DeleteNote
// and InsertRest keep what points into the tune (markers, block, current
// note) in step with the entries.
#pragma once

#include <cstdint>

namespace tune {

// Deletes entries from .. to - 1 (to is first cut to the note count). The
// tune counts as changed and the memory is no longer full.
void RemoveNotes(uint32_t from, uint32_t to);
// Room for n zeroed entries at index; false (and nothing done) when the note
// memory cannot take them.
bool OpenGap(uint32_t index, uint32_t n);
// Removes entry b (below the note count); block, current note and markers
// follow, a marker on b becomes unset.
void DeleteNote(uint32_t b);
// A rest of a quarter-note length in front of the current note.
void InsertRest();

}  // namespace tune
