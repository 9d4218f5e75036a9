/*
 * Passes the piano's requests on to the tune state, note memory, tone output and installation
 * block, and keeps no data of its own. Getters read the shared state at each call, so a change
 * made by the editor or the recorder shows at once. Many functions share their name with the one
 * they call, so the namespace prefix matters: without it they would call themselves.
 */
#include "tune/core/piano/core_link.h"

#include "dosui/images.h"
#include "dosui/install_block.h"
#include "dosui/paint_image.h"
#include "platform/pc/pc.h"
#include "tune/core/note_memory.h"
#include "tune/core/tone.h"
#include "tune/core/tune_state.h"

namespace piano::core {

uint16_t NoteCount() {
    return tune::Tune().NoteCount;
}
bool Recording() {
    return tune::Tune().recording;
}
void SetRecording(bool on) {
    tune::Tune().recording = on;
}
bool MemoryFull() {
    return tune::Tune().memory_full;
}
bool Saved() {
    return tune::Tune().saved;
}
uint8_t CurrentOctave() {
    return tune::Tune().current_octave;
}
void SetCurrentOctave(uint8_t octave) {
    tune::Tune().current_octave = octave;
}
void SetCurrentFileName(const std::string& name) {
    tune::Tune().file_name = name;
}

// Touches only these four fields; the entries in note memory, the markers and the saved flag stay.
void ResetPositions() {
    tune::TuneState& t = tune::Tune();
    t.NoteCount = 0;
    t.current_note = 0;
    t.block_begin = 0;
    t.block_end = 0;
}

void ClearRunFlags() {
    // This resets the whole tune state, not just the three fields set below, so file name, markers
    // and octave go back to their start values too.
    tune::ResetTuneState();
    tune::Tune().memory_full = false;
    tune::Tune().recording = false;
    tune::Tune().NoteCount = 0;
}

// NoteCount and the recording and memory-full flags are left alone.
void ResetTuneInfo() {
    tune::TuneState& t = tune::Tune();
    tune::ClearMarkers();
    t.file_info = tune::FileInfo{};
    t.saved = true;
    t.file_name.clear();
    t.current_note = 0;
    t.block_begin = 0;
    t.block_end = 0;
    t.block_shown = false;
    t.advance_mode = false;
}

void BuildPitchTables() {
    tune::BuildPitchTables();
}
void AllocateNoteMemory() {
    tune::AllocateNoteMemory();
}
uint32_t BytesFreeAtStart() {
    return tune::NoteMemory().largest_free_at_start;
}
int PageCount() {
    return tune::PageCount();
}
void ClearTune() {
    tune::ClearTune();
}
void RecordNote(uint8_t octave, uint8_t pitch, int32_t elapsed) {
    tune::RecordNote(octave, pitch, elapsed);
}
void PlayEntry(uint8_t octave, uint8_t pitch_and_staccato, int16_t duration_ms) {
    tune::PlayEntry(octave, pitch_and_staccato, duration_ms);
}

void PlayTune() {
    uint16_t count = tune::Tune().NoteCount;
    if (count == 0) return;  // the range 0 .. count - 1 would wrap round
    // PlayRange moves this local position along, so the place where a key stopped the tune is not
    // kept and the editor's current note does not change.
    uint16_t position = 0;
    tune::PlayRange(position, static_cast<uint16_t>(count - 1));
}

// The PC's time of day: the machine the program runs on keeps it (the
// virtual one of the tests as well as the real one).
uint32_t ReadClock() {
    return pc::TimeOfDayHundredths();
}
void WaitKey() {
    tune::WaitKey();
}

// Gives out a pointer without copying, so writing through it changes the key set for every other
// user.
uint8_t* KeySet() {
    return dosui::Block().KeySet;
}
uint16_t KeyLeftOfOne() {
    return dosui::Block().KeyLeftOfOne;
}
uint16_t KeyLeftOfZ() {
    return dosui::Block().KeyLeftOfZ;
}
// Any value but zero counts as monochrome, while SetMonochrome stores just 1 or 0.
bool Monochrome() {
    return dosui::Block().Monochrome != 0;
}
void SetMonochrome(bool on) {
    dosui::Block().Monochrome = on ? 1 : 0;
}
uint8_t NormalColour() {
    return dosui::Block().NormalColour;
}
uint8_t HighlightColour() {
    return dosui::Block().HighlightColour;
}
uint8_t SecondaryColour() {
    return dosui::Block().SecondaryColour;
}
void UseMonochromeColours() {
    dosui::UseMonochromeColours();
}

std::string VersionText() {
    // The field pads the text with a zero byte, which is not shown.
    std::string text = dosui::VersionText();
    // A std::string can hold zero bytes, so the text is cut at the first one; with none it is
    // returned whole.
    std::size_t end = text.find('\0');
    return end == std::string::npos ? text : text.substr(0, end);
}

bool NoticeIntact() {
    return dosui::NoticeIntact();
}

void ShowPage(int page) {
    dosui::ShowPage(page);
}
// The caller chooses the mode; the setting in the installation block is not consulted here.
void PaintCriticalErrorScreen(bool monochrome) {
    dosui::PaintImage(dosui::Image(dosui::ImageId::CriticalError), monochrome);
}

}  // namespace piano::core
