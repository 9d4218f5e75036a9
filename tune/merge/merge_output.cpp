// The merged tune's file: a header of unset markers and a zero FileInfo,
// the entries by chunks of 512, and the count put in last. It goes through
// the tune files' output path, so a failed write never costs the user an
// old file of that name.
#include "dosui/install_block.h"
#include "merge_state.h"
#include "platform/kit/kit.h"
#include "tune/core/note_memory.h"
#include "tune/dialogs/file_dialogs.h"
#include "tune/dialogs/status_line.h"
#include "tune/files/tune_files.h"

namespace tune {
namespace {

// A new name was made an empty file by AskOutputFile; a refused write
// takes it away again, as a refused write of a new file does. A file that
// held something stays whole.
void DropEmptyOutput() {
    dos::Handle h = -1;
    uint32_t size = 1;
    if (dos::Open(Merge().output_name, dos::kRead, h) != dos::kOk) return;
    const uint16_t rc = dos::FileSize(h, size);
    dos::Close(h);
    if (rc == dos::kOk && size == 0) dos::Delete(Merge().output_name);
}

bool Written(uint16_t code) {
    if (CheckWriteResult(code, Merge().output)) return true;
    DropEmptyOutput();
    return false;
}

bool FlushOutput() {
    MergeState& m = Merge();
    if (m.out_fill == 0) return true;
    const std::size_t count = static_cast<std::size_t>(m.out_fill);
    m.out_fill = 0;
    // The buffer is turned into its file records where it lies.
    auto* records = reinterpret_cast<uint8_t*>(m.out_buffer.data());
    EncodeEntries(m.out_buffer.data(), count, records);
    return Written(WriteOutput(m.output, records, count * kEntryBytes));
}

}  // namespace

bool BeginOutput() {
    MergeState& m = Merge();
    m.out_fill = 0;
    m.out_count = 0;
    if (!Written(CreateOutput(m.output_name, m.output))) return false;
    marker table;
    for (uint16_t& p : table.pos) p = kMarkerUnset;
    FileInfo info;
    info.field2 = 0;
    uint8_t header[kHeaderBytes];
    EncodeHeader(table, info, header);
    return Written(WriteOutput(m.output, header, kMarkerBytes)) &&
           Written(WriteOutput(m.output, header + kMarkerBytes, kInfoBytes));
}

bool PutOutput(const MuzNote& entry, bool show_progress) {
    MergeState& m = Merge();
    m.out_buffer[static_cast<std::size_t>(m.out_fill++)] = entry;
    ++m.out_count;
    if (m.out_fill < kChunkEntries) return true;
    if (!FlushOutput()) return false;
    if (show_progress) {
        ClearStatusLine(dosui::Block().HighlightColour);
        kit::Write(std::to_string(m.out_count) + " notes processed.");
    }
    return true;
}

bool EndOutput() {
    MergeState& m = Merge();
    if (!FlushOutput()) return false;
    FileInfo info;
    info.field2 = 0;
    // Stored files keep only the low 16 bits; readers go by the file's size.
    info.count = static_cast<uint16_t>(m.out_count);
    uint8_t record[kInfoBytes];
    EncodeInfo(info, record);
    uint32_t pos = 0;
    if (!Written(dos::Seek(m.output.handle, kMarkerBytes, dos::kFromStart, pos)) ||
        !Written(WriteOutput(m.output, record, kInfoBytes)))
        return false;
    if (FinishOutput(m.output)) return true;
    DropEmptyOutput();
    return false;
}

void ShowCreated() {
    ClearStatusLine(dosui::Block().HighlightColour);
    kit::Write("Successfully created \"" + Merge().output_name + "\"");
    WaitKey();
}

bool StartWriting() {
    MergeState& m = Merge();
    for (int v = 0; v < m.voices; ++v) {
        if (const uint16_t rc = StartVoice(m.voice[v]); rc != dos::kOk) {
            ShowReadError(rc);
            return false;
        }
    }
    return BeginOutput();
}

bool WriteTurns(bool harmony) {
    MergeState& m = Merge();
    Voice& last = m.voice[m.voices - 1];
    for (;;) {
        MuzNote* note = nullptr;
        uint16_t rc = CurrentNote(last, note);
        if (rc != dos::kOk) return Written(rc);
        if (note == nullptr) return true;
        for (int v = 0; v < m.voices; ++v) {
            Voice& voice = m.voice[v];
            if ((rc = CurrentNote(voice, note)) != dos::kOk) return Written(rc);
            // The checks make every voice end with the last; a voice that
            // gives out first (changed on disk meanwhile) ends the turns.
            if (note == nullptr) return true;
            MuzNote out = *note;
            out.duration = m.slice;
            if (!PutOutput(out, harmony)) return false;
            // A Harmony note sounds for one GCD of the voice's time per turn.
            if (harmony && note->duration > m.reference) {
                note->duration = static_cast<uint16_t>(note->duration - m.reference);
                continue;
            }
            if ((rc = AdvanceVoice(voice)) != dos::kOk) return Written(rc);
        }
    }
}

}  // namespace tune
