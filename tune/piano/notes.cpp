/*
 * Switches the sounding note and keeps the recording, key labels and status cells in step with it.
 * A note is recorded when it ends, because only then is its length known: ChangeNote measures the
 * time since the last change, stores the old note or rest, and then starts the new one. Stopping a
 * recording goes through the same path.
 */
#include "notes.h"

#include <string>

#include "dosui/images.h"
#include "dosui/install_block.h"
#include "dosui/paint_image.h"
#include "key_table.h"
#include "piano_state.h"
#include "platform/kit/kit.h"
#include "tune/core/note_memory.h"
#include "tune/core/tone.h"
#include "tune/core/tune_state.h"

namespace piano {
namespace {

// One past the twelve pitches, so a rest cannot be taken for a note.
constexpr uint8_t kRestPitch = 13;
constexpr int kOctaveRow = 7;
constexpr int kOctaveCol = 67;

struct CellPlace {
    int count, row, col;
};

CellPlace PlaceOf(StatusCell cell) {
    switch (cell) {
        case StatusCell::kRec: return {3, 5, 62};
        case StatusCell::kPlay: return {4, 11, 59};
        case StatusCell::kErase: return {5, 11, 67};
        case StatusCell::kLegato: return {6, 3, 70};
    }
    return {0, 1, 1};
}

}  // namespace

void ColourKeyLabel(uint8_t key, uint8_t colour) {
    // The mask keeps the index inside the 128 rows, so a release code such as 0x9E finds the label
    // of key 0x1E.
    const PianoKey& row = S().key_table[key & 0x7F];
    if (key == 0 || !LabelOnScreen(row)) return;
    kit::Recolour(row.label_row, row.label_col, 3, colour);
}

void ShowStatusCell(StatusCell cell, bool active) {
    CellPlace p = PlaceOf(cell);
    kit::Recolour(p.row, p.col, p.count,
                  active ? dosui::Block().HighlightColour : dosui::Block().NormalColour);
}

void ChangeNote(uint8_t key, uint8_t octave) {
    State& s = S();
    // With no key held and no notes stored, the silence is skipped, so a recording does not open
    // with a rest.
    if (s.current_key != 0 || tune::Tune().NoteCount != 0) {
        ColourKeyLabel(s.current_key, dosui::Block().NormalColour);
        int32_t elapsed = static_cast<int32_t>(tune::ReadClock() - s.start_time);
        if (tune::Tune().recording) {
            if (s.current_key == 0) {
                tune::RecordNote(1, kRestPitch, elapsed);
            } else {
                const PianoKey& row = s.key_table[s.current_key];
                // Uses the octave given when the note began, so a later octave change does not
                // alter it. Key 0x10 begun in octave 3 is stored as octave 5, pitch 1.
                tune::RecordNote(static_cast<uint8_t>(s.start_octave + row.octave_offset),
                                 row.pitch, elapsed);
            }
        }
    }
    s.current_key = key;
    s.start_octave = octave;
    s.start_time = tune::ReadClock();
    if (key == 0) {
        // In legato the tone sounds on after the last key is released.
        if (!s.legato) kit::NoSound();
        return;
    }
    const PianoKey& row = s.key_table[key];
    if (row.pitch < 1 || row.pitch > 12) {
        // A key without a note (Backspace) sounds nothing: the tone before
        // it must not go on unlit and unrecorded.
        kit::NoSound();
        return;
    }
    // The pitch goes in the high four bits, so 12 becomes 0xC0, while RecordNote takes it
    // unshifted.
    tune::PlayEntry(static_cast<uint8_t>(row.octave_offset + tune::Tune().current_octave),
                    static_cast<uint8_t>(row.pitch << 4), 0);
    ColourKeyLabel(key, dosui::Block().HighlightColour);
}

void StopRecording() {
    ShowStatusCell(StatusCell::kRec, false);
    State& s = S();
    // Changing to the same key stores the note up to now and lets it sound on. The recording flag
    // must still be set here, or that last note would be lost.
    ChangeNote(s.current_key, s.start_octave);
    tune::Tune().recording = false;
}

void ShowOctave(int step) {
    uint8_t octave = static_cast<uint8_t>(tune::Tune().current_octave + step);
    tune::Tune().current_octave = octave;
    kit::WriteAt(kOctaveRow, kOctaveCol, dosui::Block().NormalColour, std::to_string(octave));
}

}  // namespace piano
