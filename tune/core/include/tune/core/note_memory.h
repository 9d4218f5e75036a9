// Note memory: up to 31 pages of 2048 entries, allocated once at start-up.
// Entry i lives in page i >> 11 at slot i & 0x7FF.
#pragma once

#include <array>
#include <cstdint>

#include "tune/core/tune_data.h"

namespace tune {

constexpr int kPageEntries = 2048;
constexpr int kPageBytes = kPageEntries * 4;
constexpr int kMaxPages = 31;
constexpr uint32_t kMemoryReserve = 4096;
constexpr uint32_t kPageCost = kPageBytes + 4;  // a page plus the allocator's overhead

struct NoteMemoryState {
    std::array<MuzNote*, kMaxPages> NotePages{};  // only the first PageCount are set
    int PageCount = 0;
    uint32_t largest_free_at_start = 0;  // for the title screen's "bytes free"
    // The keyboard piano's note start time is reset by ClearTune; the piano
    // registers how.
    void (*reset_note_start)() = nullptr;
};

NoteMemoryState& NoteMemory();
int PageCount();
// Entries the tune may hold: 2048 x PageCount - 1.
uint32_t Capacity();
// Valid for i < 2048 x PageCount.
MuzNote& EntryAt(uint16_t i);

// The page-count rule from the two free memory figures; 0 = not enough.
int PagesForMemory(uint32_t largest_free_block, uint32_t total_free_memory);
// Start-up: decides PageCount, takes and zero-fills the pages; with no room
// for one page, writes the refusal and ends the program with exit code 0.
void AllocateNoteMemory();
// Gives the pages back (end of a test or of the program).
void FreeNoteMemory();

void ClearTune();
void AppendEntry(const MuzNote& entry);
// One played note (pitch 1..12) or rest (13), elapsed in hundredths.
void RecordNote(int octave, int pitch, int32_t elapsed);

// Reads one key and drops every key already typed ahead.
void WaitKey();

}  // namespace tune
