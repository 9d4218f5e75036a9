// Loading a MUZ file: replacing the tune or adding the file's entries after
// it, page by page into note memory.
#include <bit>
#include <cstring>
#include <string>

#include "dosui/install_block.h"
#include "platform/kit/entries.h"
#include "tune/core/editor_view.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/dialogs/file_dialogs.h"
#include "tune/dialogs/status_line.h"
#include "tune/files/tune_files.h"

namespace tune {

// Entries go from the file straight into the pages.
static_assert(std::endian::native == std::endian::little, "MUZ records are little-endian");

namespace {

// Exactly `bytes` bytes; a short read is a read error.
uint16_t ReadExactly(dos::Handle file, void* into, std::size_t bytes) {
    std::size_t done = 0;
    uint16_t rc = dos::Read(file, into, bytes, done);
    if (rc == dos::kOk && done != bytes) rc = dos::kReadError;
    return rc;
}

// Before a load replaces unsaved changes, as End asks before quitting: Y
// saves (under the tune's own name, not the one being loaded), N goes on,
// Esc gives up the load. False when the load is not to go on; the file is
// then closed. Saving closes the file first, in case it is the one written,
// and opens it again afterwards.
bool OfferSave(dos::Handle& file, const std::string& old_name) {
    TuneState& t = Tune();
    const dosui::InstallBlock& b = dosui::Block();
    const uint8_t key = AskKey("Save current tune? [Y]", 1, 1, b.HighlightColour, b.NormalColour,
                               kit::KeysOf("\r\x1b"
                                           "YN"));
    if (key == 'N') return true;
    dos::Close(file);
    const std::string load_name = t.file_name;
    t.file_name = old_name;
    if (key == 27) return false;
    SaveTune(0, static_cast<int>(t.NoteCount) - 1);
    // Given up at the name or refused by the disk: the tune stays.
    if (!t.saved) return false;
    const std::string saved_name = t.file_name;
    t.file_name = load_name;
    if (const uint16_t rc = dos::Open(load_name, dos::kRead, file); rc != dos::kOk) {
        AskKey(FileErrorText(rc), 1, 1, b.HighlightColour, b.NormalColour, kit::AnyKey());
        t.file_name = saved_name;
        return false;
    }
    return true;
}

}  // namespace

ReadOutcome ReadTuneFile(dos::Handle file, bool adding) {
    TuneState& t = Tune();
    ReadOutcome out;
    uint32_t size = 0;
    if (uint16_t rc = dos::FileSize(file, size); rc != dos::kOk) {
        out.result = ReadOutcome::kReadError;
        out.error = rc;
        return out;
    }
    if (size < kHeaderBytes) {
        out.result = ReadOutcome::kNotMuz;
        return out;
    }
    marker& table = adding ? Files().marker_copy : t.markers;
    FileInfo info;
    uint8_t header[kHeaderBytes];
    uint16_t rc = ReadExactly(file, header, sizeof header);
    if (rc == dos::kOk) {
        DecodeHeader(header, table, info);
        if (!adding) t.file_info = info;
    }

    const uint32_t start = t.current_note;
    const uint32_t limit = static_cast<uint32_t>(kPageEntries) * static_cast<uint32_t>(PageCount());
    uint32_t index = start;
    while (rc == dos::kOk && index < limit) {
        const uint32_t want = kPageEntries - index % kPageEntries;
        MuzNote* at = &EntryAt(static_cast<uint16_t>(index));
        std::size_t done = 0;
        rc = dos::Read(file, at, want * kEntryBytes, done);
        const uint32_t got = static_cast<uint32_t>(done / kEntryBytes);
        // The records read into the page become entries where they lie.
        DecodeEntries(reinterpret_cast<const uint8_t*>(at), got, at);
        // A partial last record is not part of the tune.
        if (done % kEntryBytes) at[got] = MuzNote{};
        index += got;
        if (done < want * kEntryBytes) break;
    }
    if (rc != dos::kOk) {
        out.result = ReadOutcome::kReadError;
        out.error = rc;
    } else if (index >= limit) {
        --index;
        EntryAt(static_cast<uint16_t>(index)) = MuzNote{};
        out.result = ReadOutcome::kMemoryFull;
    }
    t.NoteCount = static_cast<uint16_t>(index);
    out.added = index - start;

    // The table comes from outside: a marker that does not name its own
    // marker entry among the entries read is taken as not set.
    if (adding) {
        if (rc != dos::kOk && out.added == 0) return out;
        CheckMarkerTable(Files().marker_copy, start, out.added);
        DropLoadedMarkers(static_cast<uint16_t>(start));
    } else {
        CheckMarkerTable(t.markers, 0, t.NoteCount);
    }
    return out;
}

void LoadTune(void (*repaint)(), dos::Handle start_file) {
    TuneState& t = Tune();
    const dosui::InstallBlock& b = dosui::Block();
    auto finish = [repaint]() {
        if (repaint) repaint();
    };

    const std::string old_name = t.file_name;
    dos::Handle file = start_file;
    if (file < 0 && !OpenInputFile(file, t.file_name, "MUZ", dosui::Monochrome(), "Tune name:")) {
        finish();  // the chooser may have covered the screen
        return;
    }

    const kit::KeySet any = kit::AnyKey();
    // A file that is no tune is refused before anything is asked or
    // cleared: picking the wrong file must not cost the tune in memory.
    uint32_t size = 0;
    if (const uint16_t rc = dos::FileSize(file, size); rc != dos::kOk || size < kHeaderBytes) {
        AskKey(rc != dos::kOk ? FileErrorText(rc) : std::string("ERROR: Not a valid MUZ file"), 1,
               1, b.HighlightColour, b.NormalColour, any);
        dos::Close(file);
        finish();
        return;
    }

    bool adding = false;
    if (start_file < 0 && t.NoteCount != 0) {
        uint8_t key = AskKey("[R]eplace current melody or [A]dd to it? (R)", 1, 1,
                             b.HighlightColour, b.NormalColour,
                             kit::KeysOf("\r\x1b"
                                         "AR"));
        if (key == 27) {
            dos::Close(file);
            finish();
            return;
        }
        adding = key == 'A';
    }
    if (!adding && !t.saved && start_file < 0 && !OfferSave(file, old_name)) {
        finish();
        return;
    }
    if (adding)
        WillChange(t.NoteCount, t.NoteCount);
    else
        WillChange(0, t.NoteCount);
    if (adding) {
        t.current_note = t.NoteCount;
    } else {
        ClearTune();
        ClearMarkers();  // the old tune's markers would point into nothing
        t.current_note = 0;
        t.block_begin = t.block_end = 0;
        t.block_shown = false;
        t.saved = true;
    }
    ClearStatusLine(b.NormalColour);

    const ReadOutcome r = ReadTuneFile(file, adding);
    switch (r.result) {
        case ReadOutcome::kNotMuz:
            AskKey("ERROR: Not a valid MUZ file", 1, 1, b.HighlightColour, b.NormalColour, any);
            break;
        case ReadOutcome::kMemoryFull:
            AskKey("Note memory is full.  Press a key", 1, 1, b.HighlightColour, b.NormalColour,
                   any);
            break;
        case ReadOutcome::kReadError:
            AskKey(FileErrorText(r.error), 1, 1, b.HighlightColour, b.NormalColour, any);
            break;
        case ReadOutcome::kLoaded: break;
    }
    SyncView();
    dos::Close(file);
    finish();
}

}  // namespace tune
