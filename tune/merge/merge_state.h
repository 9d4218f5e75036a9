// The merge's working state and its steps. The voices are read in chunks of
// 512 entries and the output collected in one chunk of 512, so memory stays
// the same whatever the voices' length.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/dos/dos.h"
#include "tune/core/tune_data.h"
#include "tune/dialogs/file_dialogs.h"

namespace tune {

constexpr int kMaxVoices = 4;
constexpr int kChunkEntries = 512;
// The attribute the merge writes its figures in on its screens.
constexpr uint8_t kMergeFigureColour = 0x4E;

struct Voice {
    dos::Handle file = -1;
    std::string name;
    std::array<MuzNote, kChunkEntries> buffer{};
    uint16_t read_index = 0;  // next entry of the buffer to use (0-based)
    uint16_t limit = 0;       // entries in the buffer
    bool last_chunk = false;  // the whole voice is in the buffer
    bool at_end = false;      // the file gave its last chunk
    uint32_t entries_read = 0;
    uint32_t note_count = 0;  // Fugue: entries that are not marker entries
    uint64_t length = 0;      // Harmony: total duration in units of the GCD
};

struct MergeState {
    int voices = 2;
    std::array<Voice, kMaxVoices> voice{};
    uint16_t reference = 0;  // Fugue: the one note length; Harmony: the GCD
    bool reference_set = false;
    uint16_t slice = 0;
    std::string output_name;
    OutputFile output;
    std::array<MuzNote, kChunkEntries> out_buffer{};
    int out_fill = 0;
    uint32_t out_count = 0;  // every entry written; the file keeps it modulo 65536
};

MergeState& Merge();
void ResetMerge();

// Greatest common divisor by remainders; Gcd(0, b) is b and Gcd(a, 0) is a.
uint16_t Gcd(uint16_t a, uint16_t b);

// Where a voice name is changed to make the next voice's or the output's
// name: before a "." in the last four characters, else the sixth character
// from the end. -1 when the name is too short to have one.
int NameDigitIndex(const std::string& name);
// SONG1.MUZ -> SONG2.MUZ.
std::string NextVoiceName(const std::string& name);
// SONG1.MUZ -> SONG.MUZ.
std::string MergedName(const std::string& name);

// Asks the number of voices, opens each voice and asks the output name.
// False when the user gave up; the voices it opened are closed again.
bool ChooseVoices();
void CloseVoices();

// Reading the voices: back to the first entry, the next chunk, and the
// entry at the read index after skipping marker entries (nullptr at the end
// of the voice). Results are I/O result codes.
uint16_t RewindVoice(Voice& v);
uint16_t ReadChunk(Voice& v);
uint16_t CurrentNote(Voice& v, MuzNote*& note);
uint16_t AdvanceVoice(Voice& v);
// Before a write: the first chunk of the voice, read again unless the whole
// voice is still in the buffer.
uint16_t StartVoice(Voice& v);

// The error screens: a page with the merge's figures, the alert, a key and
// the block cursor.
void ShowNoteLengthError(int voice, uint16_t duration, uint16_t reference);
void ShowNoteCountError();
void ShowGcdError(uint16_t gcd);
void ShowTotalLengthError();
// The status line with a file error's words until a key comes.
void ShowReadError(uint16_t code);
// A number right-aligned in `width` cells starting at (row, col).
void WriteFigure(int row, int col, int width, uint64_t value);

// The Fugue steps.
bool CheckNoteLengths();
bool CheckNoteCounts();
bool WriteFugue();

// The Harmony steps.
bool ScanVoices();
bool AskDivisor();
bool WriteHarmony();

// The output: created with its header, entries collected and written by the
// chunk, the count put in last. Each returns false once a write failed (the
// error was shown and the output undone).
bool BeginOutput();
bool PutOutput(const MuzNote& entry, bool show_progress);
bool EndOutput();
// "Successfully created" with the output's name, until a key comes.
void ShowCreated();
// Every voice back at its first note and the output begun; false after an
// error was shown.
bool StartWriting();
// The turns, Fugue (one note each) or Harmony (one GCD of time each).
bool WriteTurns(bool harmony);

}  // namespace tune

namespace tune {

// The check pass over one voice: every entry from the first, chunk by
// chunk, handed to `look` (which returns false to stop). Counts the entries
// read and notes whether the voice fitted in its first chunk. The result is
// an I/O result code; `stopped` tells whether `look` ended the pass.
template <class Look>
uint16_t ScanVoice(Voice& v, bool& stopped, Look&& look) {
    v.entries_read = 0;
    v.last_chunk = false;
    stopped = false;
    bool first = true;
    for (;;) {
        if (const uint16_t rc = ReadChunk(v); rc != 0) return rc;
        v.entries_read += v.limit;
        if (first) v.last_chunk = v.at_end;
        first = false;
        for (uint16_t i = 0; i < v.limit; ++i) {
            if (!look(v.buffer[i])) {
                stopped = true;
                return 0;
            }
        }
        if (v.at_end) return 0;
    }
}

}  // namespace tune
