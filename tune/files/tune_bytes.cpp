// The whole tune as the bytes of a MUZ file, and back: for the recovery copy,
// which lives outside DOS.
#include <algorithm>

#include "tune/core/muz_format.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/files/tune_files.h"

namespace tune {

// Turns the tune in note memory into one buffer, header first and entries after it, and fills note
// memory again from such a buffer. Both directions go page by page, so a pointer from EntryAt is
// used for at most kPageEntries entries. Loading takes the number of entries from the buffer's
// size, cut to Capacity, and not from the header's count.
std::vector<uint8_t> WholeTuneBytes() {
    const TuneState& t = Tune();
    std::vector<uint8_t> b(kHeaderBytes + std::size_t{t.NoteCount} * kEntryBytes);
    FileInfo info = t.file_info;
    info.count = t.NoteCount;
    EncodeHeader(t.markers, info, b.data());
    for (uint32_t i = 0; i < t.NoteCount; i += kPageEntries) {
        const uint32_t n = std::min<uint32_t>(kPageEntries, t.NoteCount - i);
        EncodeEntries(&EntryAt(static_cast<uint16_t>(i)), n,
                      b.data() + kHeaderBytes + std::size_t{i} * kEntryBytes);
    }
    return b;
}

bool TakeTuneBytes(const std::vector<uint8_t>& b) {
    TuneState& t = Tune();
    // Both refusals come before ClearTune, so a false result leaves the tune as it was.
    if (b.size() < kHeaderBytes || PageCount() == 0) return false;
    ClearTune();
    ResetPositions();
    t.block_shown = false;
    DecodeHeader(b.data(), t.markers, t.file_info);
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(EntriesInFile(b.size()), Capacity()));
    for (uint32_t i = 0; i < n; i += kPageEntries) {
        const uint32_t run = std::min<uint32_t>(kPageEntries, n - i);
        DecodeEntries(b.data() + kHeaderBytes + std::size_t{i} * kEntryBytes, run,
                      &EntryAt(static_cast<uint16_t>(i)));
    }
    t.NoteCount = static_cast<uint16_t>(n);
    CheckMarkerTable(t.markers, 0, n);
    t.saved = false;
    return true;
}

}  // namespace tune
