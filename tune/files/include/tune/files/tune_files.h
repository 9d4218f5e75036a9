// MUZ tune files: loading (replacing the tune or adding to it), saving the
// tune or a block (new file, overwrite or append), and the marker ordering
// the save and the jump command share.
//
// The file layout is the tune core's (muz_format.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dos/dos.h"
#include "tune/core/muz_format.h"
#include "tune/core/tune_data.h"
#include "tune/dialogs/file_dialogs.h"

namespace tune {

constexpr uint32_t kMarkerRecords = kMarkerBytes / kEntryBytes;
constexpr uint32_t kInfoRecords = kInfoBytes / kEntryBytes;

// Scratch state of the file commands: the marker copy and the marker
// characters ordered by their position in it.
struct FilesState {
    marker marker_copy{};
    char marker_order[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
};
FilesState& Files();
void ResetFiles();

// Orders the marker characters by ascending position in the marker copy;
// unset markers come last.
void SortMarkers();
// The smallest set marker position above p, else NoteCount.
uint16_t NextMarker(uint16_t p);
// The largest marker position below p, else 0.
uint16_t PreviousMarker(uint16_t p);

// Before a range is written without its markers: copies the marker table
// and deletes the marker entries inside begin..end; end drops with each.
void TakeOutMarkers(int begin, int& end);
// After the write: the markers of the copy inside begin..end (the range as
// it was before the take-out) go back to their old indexes.
void PutBackMarkers(int begin, int end);
// After entries were added at `start`: deletes the marker entries the
// added file's table (in the marker copy) names.
void DropLoadedMarkers(uint16_t start);

// Markers that would point outside count entries from base, or at an entry
// that is not their marker entry, become unset.
void CheckMarkerTable(marker& table, uint32_t base, uint32_t count);

// How a tune file was read.
struct ReadOutcome {
    enum Result : uint8_t { kLoaded, kNotMuz, kMemoryFull, kReadError };
    Result result = kLoaded;
    uint16_t error = 0;  // the I/O result code of a read error
    uint32_t added = 0;  // entries that came from the file
};
// Reads an open tune file into the tune at the current note index: replacing
// takes the file's marker table and FileInfo, adding drops the file's
// markers. No questions and no messages; LoadTune shows them.
ReadOutcome ReadTuneFile(dos::Handle file, bool adding);

// The whole tune as the bytes of a MUZ file (header with the count, then
// every entry).
std::vector<uint8_t> WholeTuneBytes();
// Such bytes as the tune, replacing it (positions back to the start,
// markers checked), unsaved; entries past the memory's capacity are left
// out. False (and nothing changed) when they are no tune.
bool TakeTuneBytes(const std::vector<uint8_t>& bytes);

// The load command. start_file is the tune opened at start-up (or -1): it is
// loaded without asking. repaint draws the caller's screen again at the end.
void LoadTune(void (*repaint)(), dos::Handle start_file = -1);
// The save command for entries begin .. end (the whole tune is 0 ..
// NoteCount - 1; end is -1 for an empty tune).
void SaveTune(int begin, int end);
// The writing part of the save into an output made ready: header (unless
// appending), entries begin .. end page by page, the output finished. The
// markers of a block or an append are taken out and put back; a failure is
// reported and undone by the output, and the tune is left as it was.
bool WriteTune(OutputFile& out, int begin, int end, bool block_only, bool appending);

}  // namespace tune
