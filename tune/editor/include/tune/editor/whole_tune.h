// The editor's commands over many notes: the whole-tune transforms over the
// command range, blocks and markers, the jumps and the tune information.
// Each asks its questions on the status line; Esc at any question changes
// nothing.
#pragma once

#include <cstdint>

#include "tune/core/tune_data.h"

namespace tune {

// The transforms, over the command range.
void TransposeRange();
void ChangeTempo();
void ChangeStaccato();
void ChangeOctave();
void SetAllLengths();
void RoundLengths();
void SetQuarterLength();
void ZapRests();
void JoinIdentical();

// The rules of one note, on their own.
MuzNote Transposed(MuzNote e, int half_tones);
uint16_t TempoChanged(uint16_t duration, int factor_percent);
uint16_t Rounded(uint16_t duration, uint16_t to_nearest);

// The changes the commands make once their questions are answered, over
// entries first..last (cut to the tune). Zap and Join keep the block, the
// markers and the current note on their notes, as deleting each removed
// entry on its own would, in one pass over the tune.
void TransposeNotes(int first, int last, int half_tones);
void ChangeTempoOf(int first, int last, int factor_percent);
void SetLengthsOf(int first, int last, uint16_t duration);
void RoundLengthsOf(int first, int last, uint16_t to_nearest);
void ZapRestsIn(int first, int last);
void JoinIdenticalIn(int first, int last);

// Blocks and markers. CopyBlock and MoveBlock act at the current note.
void MarkBlockBegin();
void MarkBlockEnd();
void ToggleBlock();
void CopyBlock();
void MoveBlock();
void DeleteBlock();
// The notes of the block out of the tune, as DeleteBlock after a yes.
void DeleteBlockNotes();
void AddMarker();

// Jumps and information.
void GoTo();
void ExamineTune();

}  // namespace tune
