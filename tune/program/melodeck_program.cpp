/*
 * Gives each run fresh state before connecting the piano to the editor and merges.
 */
#include "tune/program/melodeck_program.h"

#include "tune/editor/edit_tune.h"
#include "tune/merge/merge.h"
#include "tune/piano/commands.h"
#include "tune/piano/melodeck.h"
#include "tune/program/start_state.h"

namespace melodeck {

// The reset goes first because it also covers the piano's modules.
int MelodeckProgram(const std::vector<std::string>& args) {
    ResetForStart();
    piano::Commands() = {tune::EditTune, tune::FugueMerge, tune::HarmonyMerge};
    return piano::MelodeckMain(args);
}

}  // namespace melodeck
