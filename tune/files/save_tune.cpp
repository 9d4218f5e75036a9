// Saving the tune or a block: a new file, an existing one overwritten (only
// once the new one is whole) or added to, page by page from note memory.
#include <algorithm>
#include <bit>

#include "dosui/install_block.h"
#include "platform/kit/entries.h"
#include "platform/kit/kit.h"
#include "platform/kit/strings.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/dialogs/file_dialogs.h"
#include "tune/dialogs/status_line.h"
#include "tune/files/tune_files.h"

namespace tune {

static_assert(std::endian::native == std::endian::little, "MUZ records are little-endian");

namespace {

constexpr int kNameLength = 50;

void ShowFileError(uint16_t code) {
    const dosui::InstallBlock& b = dosui::Block();
    const std::string text = FileErrorText(code);
    ClearStatusLine(b.HighlightColour);
    kit::Write(text);
    WaitKey();
    ClearStatusLine(b.NormalColour);
}

// Asks for the name until there is one to write; 0 when the user gives up,
// else 'O' (new or overwrite) or 'A' (add to it).
char AskSaveName() {
    TuneState& t = Tune();
    const dosui::InstallBlock& b = dosui::Block();
    for (;;) {
        ClearStatusLine(b.HighlightColour);
        bool escaped = false;
        std::string name = t.file_name;
        kit::LineEntry("What name? Use full path >> ", 1, 1, kNameLength, b.HighlightColour,
                       b.HighlightColour, escaped, name);
        if (escaped || name.empty()) {
            ClearStatusLine(b.NormalColour);
            return 0;
        }
        t.file_name = kit::SetExtension(name, "MUZ");
        dos::Handle h = -1;
        const uint16_t rc = dos::Open(t.file_name, dos::kRead, h);
        if (rc == dos::kFileNotFound) return 'O';
        if (rc != dos::kOk) {
            ShowFileError(rc);
            continue;
        }
        dos::Close(h);
        const uint8_t key = AskKey("[O]verWrite old file, [A]dd to it, or [P]ick another name? (O)",
                                   1, 1, b.HighlightColour, b.NormalColour,
                                   kit::KeysOf("\r\x1b"
                                               "AOP"));
        if (key == 27) return 0;
        if (key == 'P') continue;
        return key == 'A' ? 'A' : 'O';
    }
}

// Entries begin .. end, each page's part in one write.
bool WriteEntries(OutputFile& out, int begin, int end) {
    for (int i = begin; i <= end;) {
        const int run_end = std::min(end, i | (kPageEntries - 1));
        const auto count = static_cast<std::size_t>(run_end - i + 1);
        static uint8_t records[kPageEntries * kEntryBytes];
        EncodeEntries(&EntryAt(static_cast<uint16_t>(i)), count, records);
        if (!CheckWriteResult(WriteOutput(out, records, count * kEntryBytes), out)) return false;
        i = run_end + 1;
    }
    return true;
}

}  // namespace

void SaveTune(int begin, int end) {
    TuneState& t = Tune();
    const dosui::InstallBlock& b = dosui::Block();
    const int whole_end = static_cast<int>(t.NoteCount) - 1;

    bool block_only = false;
    if (begin != 0 || end < whole_end) {
        block_only =
            AskYesNo("Save ONLY the marked block?", 1, 1, b.HighlightColour, b.NormalColour, 'N');
        if (!block_only) {
            begin = 0;
            end = whole_end;
        }
    }

    const char answer = AskSaveName();
    if (answer == 0) return;
    const bool appending = answer == 'A';

    OutputFile out;
    uint16_t rc = appending ? OpenAppendOutput(t.file_name, out) : CreateOutput(t.file_name, out);
    if (rc == dos::kOk && appending && out.append_at < kHeaderBytes) {
        // Adding records to something that is not a tune file would spoil it.
        CancelOutput(out);
        AskKey("ERROR: Not a valid MUZ file", 1, 1, b.HighlightColour, b.NormalColour,
               kit::AnyKey());
        return;
    }
    if (rc != dos::kOk) {
        ShowFileError(rc);
        return;
    }
    ClearStatusLine(b.HighlightColour);
    kit::Write("Writing " + t.file_name + " . . .");

    if (WriteTune(out, begin, end, block_only, appending)) ClearStatusLine(b.NormalColour);
}

bool WriteTune(OutputFile& out, int begin, int end, bool block_only, bool appending) {
    TuneState& t = Tune();
    // Taking the markers out and putting them back returns every entry to
    // its index; what points into the tune is put back the same way.
    const uint16_t current = t.current_note;
    const int32_t block_begin = t.block_begin, block_end = t.block_end;
    const bool was_saved = t.saved, was_full = t.memory_full;
    const bool take_out = appending || block_only;
    const int range_end = end;

    bool ok = true;
    if (take_out) TakeOutMarkers(begin, end);
    if (!appending) {
        FileInfo info = t.file_info;
        info.count = block_only ? static_cast<uint16_t>(end - begin + 1) : t.NoteCount;
        // A block holds no markers once they are out; positions of the
        // others would point into the whole tune, so none are written.
        marker table = t.markers;
        if (block_only) std::fill(std::begin(table.pos), std::end(table.pos), kMarkerUnset);
        uint8_t header[kHeaderBytes];
        EncodeHeader(table, info, header);
        ok = CheckWriteResult(WriteOutput(out, header, kMarkerBytes), out) &&
             CheckWriteResult(WriteOutput(out, header + kMarkerBytes, kInfoBytes), out);
    }
    if (ok) ok = WriteEntries(out, begin, end);
    if (take_out) {
        PutBackMarkers(begin, range_end);
        t.current_note = current;
        t.block_begin = block_begin;
        t.block_end = block_end;
    }
    if (ok) ok = FinishOutput(out);
    t.memory_full = was_full;
    // Only the whole tune on disk makes it saved: after a block, quitting
    // must still offer to save the rest.
    t.saved = ok && !block_only ? true : was_saved;
    return ok;
}

}  // namespace tune
