/*
 * Stores the tune's entries in separately allocated pages and fills, clears and frees them.
 * Recording goes from RecordNote, which checks and scales the values, to AppendEntry, which writes
 * at NoteCount and handles a full memory. AllocateNoteMemory must come before any use of EntryAt;
 * until then Capacity is 0 and AppendEntry does nothing.
 */
#include "tune/core/note_memory.h"

#include <algorithm>
#include <string>

#include "dosui/install_block.h"
#include "platform/dos/dos.h"
#include "platform/kit/kit.h"
#include "tune/core/tune_state.h"

namespace tune {

namespace {

NoteMemoryState g_memory;

void StatusMessage(uint8_t colour, const std::string& text) {
    kit::FullWindow();
    kit::SetTextColour(colour);
    kit::GotoXY(1, 1);
    kit::ClearToEndOfLine();
    kit::Write(text);
}

void ClearStatus(uint8_t colour) {
    kit::FullWindow();
    kit::SetTextColour(colour);
    kit::GotoXY(1, 1);
    kit::ClearToEndOfLine();
}

}  // namespace

NoteMemoryState& NoteMemory() {
    return g_memory;
}
int PageCount() {
    return g_memory.PageCount;
}
uint32_t Capacity() {
    // Without the page test, no pages would give -1, a huge unsigned number. With 31 pages the
    // result is 63487, which still fits the 16-bit NoteCount.
    return g_memory.PageCount > 0 ? kPageEntries * g_memory.PageCount - 1 : 0;
}

MuzNote& EntryAt(uint16_t i) {
    // Entry 5000 is page 2, slot 904. The index is not checked here, so callers must stay within
    // the pages.
    return g_memory.NotePages[i >> 11][i & 0x7FF];
}

int PagesForMemory(uint32_t largest, uint32_t total) {
    // One block with room for all 31 pages settles it; otherwise the total decides. A total of
    // 20000 leaves 15904 after the reserve, which is one page of 8196. Comparing with the reserve
    // before subtracting keeps the unsigned values from wrapping.
    if (largest > kMemoryReserve && largest - kMemoryReserve > kMaxPages * kPageCost)
        return kMaxPages;
    if (total <= kMemoryReserve) return 0;
    uint32_t pages = (total - kMemoryReserve) / kPageCost;
    return pages > kMaxPages ? kMaxPages : static_cast<int>(pages);
}

void AllocateNoteMemory() {
    // Pages from an earlier call are given back first, or their pointers would be overwritten and
    // lost.
    FreeNoteMemory();
    g_memory.largest_free_at_start = dos::LargestFreeBlock();
    int want = PagesForMemory(g_memory.largest_free_at_start, dos::TotalFreeMemory());
    int got = 0;
    for (; got < want; ++got) {
        // The figures promised the room; if the system thinks otherwise, the
        // pages taken so far are the tune's memory.
        if (!dos::AllocateMemory(kPageCost)) break;
        g_memory.NotePages[got] = new MuzNote[kPageEntries]();
    }
    g_memory.PageCount = got;
    if (got == 0) {
        dos::WriteStdout("Sorry, you do not have enough RAM to run MELODECK\n");
        dos::Exit(0);
    }
}

void FreeNoteMemory() {
    for (int p = 0; p < g_memory.PageCount; ++p) {
        delete[] g_memory.NotePages[p];
        g_memory.NotePages[p] = nullptr;
        // Returns the same amount that was claimed for the page, so the two must change together.
        dos::ReleaseMemory(kPageCost);
    }
    g_memory.PageCount = 0;
}

// Empties the pages and the count but leaves the cursor, block and markers as they are.
void ClearTune() {
    for (int p = 0; p < g_memory.PageCount; ++p)
        std::fill_n(g_memory.NotePages[p], kPageEntries, MuzNote{});
    if (g_memory.reset_note_start) g_memory.reset_note_start();
    TuneState& t = Tune();
    t.NoteCount = 0;
    t.memory_full = false;
    t.saved = true;
}

void AppendEntry(const MuzNote& entry) {
    TuneState& t = Tune();
    if (t.memory_full || g_memory.PageCount == 0) return;
    t.saved = false;
    EntryAt(t.NoteCount) = entry;
    ++t.NoteCount;
    // With one page this is true once NoteCount reaches 2048. The entry just written is then taken
    // back and zeroed, leaving 2047, the same limit as Capacity.
    if (t.NoteCount / kPageEntries > g_memory.PageCount - 1) {
        const dosui::InstallBlock& b = dosui::Block();
        StatusMessage(b.HighlightColour, "Note memory is full.  Press a key.");
        WaitKey();
        ClearStatus(b.NormalColour);
        t.recording = false;
        kit::Recolour(5, 62, 3, b.NormalColour);  // the "Rec" cell
        t.memory_full = true;
        --t.NoteCount;
        EntryAt(t.NoteCount) = MuzNote{};
    }
}

void RecordNote(int octave, int pitch, int32_t elapsed) {
    if (pitch < 1 || pitch > 13) return;
    // Hundredths become milliseconds: 36 gives 360, and 900 gives 9000, cut to 8191. The 64-bit
    // product cannot overflow, and a zero or negative time records nothing.
    int64_t duration = static_cast<int64_t>(elapsed) * 10;
    if (duration > kMaxDuration) duration = kMaxDuration;
    if (duration <= 0) return;
    const auto d = static_cast<uint16_t>(duration);
    if (pitch <= 12 && octave >= 1 && octave <= 8)
        AppendEntry(MakeNote(static_cast<uint8_t>(octave), static_cast<uint8_t>(pitch), 0, d));
    else if (pitch == kRestPitch)
        AppendEntry(MakeRest(d));
}

}  // namespace tune
