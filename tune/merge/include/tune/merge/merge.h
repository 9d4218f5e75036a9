// Two to four tunes merged into one multi-voice tune, written chunk by chunk
// so the voices never need to fit in note memory; the tune in memory is not
// touched. The caller repaints its screen afterwards.
#pragma once

namespace tune {

// Every note of every voice the same length: one note of each in turn.
void FugueMerge();
// Every voice the same total length: slices of the greatest common divisor.
void HarmonyMerge();

// The merge as a program's start has it: no voice open.
void ResetMergeModules();

}  // namespace tune
