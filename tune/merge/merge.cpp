#include "tune/merge/merge.h"

namespace tune {

// The merges come later; the main screen is painted again by the caller.
void FugueMerge() {}
void HarmonyMerge() {}

}  // namespace tune
