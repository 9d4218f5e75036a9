// What the keyboard piano uses of the tune state, the tone output and the
// installation block, in one place.
#pragma once

#include <cstdint>
#include <string>

namespace piano::core {

// ---- tune state ----
uint16_t NoteCount();
bool Recording();
void SetRecording(bool on);
bool MemoryFull();
bool Saved();
uint8_t CurrentOctave();
void SetCurrentOctave(uint8_t octave);
void SetCurrentFileName(const std::string& name);
// NoteCount, current note index, block begin and block end back to 0.
void ResetPositions();
// Start-up: memory-full and recording flags and NoteCount cleared.
void ClearRunFlags();
// Settings step: markers unset, FileInfo fresh, saved, no file name, the
// editor's positions and flags off.
void ResetTuneInfo();

// ---- note memory, tone and clock ----
void BuildPitchTables();
void AllocateNoteMemory();
uint32_t BytesFreeAtStart();
int PageCount();
void ClearTune();
void RecordNote(uint8_t octave, uint8_t pitch, int32_t elapsed);
void PlayEntry(uint8_t octave, uint8_t pitch_and_staccato, int16_t duration_ms);
void PlayTune();  // every entry, when there is one
uint32_t ReadClock();
void WaitKey();

// ---- installation block ----
uint8_t* KeySet();  // 32 bytes
uint16_t KeyLeftOfOne();
uint16_t KeyLeftOfZ();
bool Monochrome();
void SetMonochrome(bool on);
uint8_t NormalColour();
uint8_t HighlightColour();
uint8_t SecondaryColour();
// The four colours of a monochrome display.
void UseMonochromeColours();
std::string VersionText();
bool NoticeIntact();

// ---- screens ----
void ShowPage(int page);
void PaintCriticalErrorScreen(bool monochrome);

}  // namespace piano::core
