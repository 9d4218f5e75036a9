// Two to four tunes merged into one multi-voice tune.
#pragma once

namespace tune {

void FugueMerge();
void HarmonyMerge();

}  // namespace tune
