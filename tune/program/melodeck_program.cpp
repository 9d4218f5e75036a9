#include "tune/program/melodeck_program.h"

#include "tune/editor/edit_tune.h"
#include "tune/merge/merge.h"
#include "tune/piano/commands.h"
#include "tune/piano/melodeck.h"

namespace melodeck {

int MelodeckProgram(const std::vector<std::string>& args) {
    piano::Commands() = {tune::EditTune, tune::FugueMerge, tune::HarmonyMerge};
    tune::ResetEditorModules();
    return piano::MelodeckMain(args);
}

}  // namespace melodeck
