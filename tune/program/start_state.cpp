#include "tune/program/start_state.h"

#include "dosui/install_block.h"
#include "platform/dos/dos.h"
#include "platform/kit/entries.h"
#include "tune/core/editor_view.h"
#include "tune/core/tune_state.h"
#include "tune/dialogs/status_line.h"
#include "tune/editor/edit_tune.h"
#include "tune/files/tune_files.h"
#include "tune/merge/merge.h"
#include "tune/piano/melodeck.h"

namespace melodeck {
namespace {

struct StartState {
    dosui::InstallBlock block;  // as the run found it
};
StartState g_start;

// The last exit handler to run: the critical-error screen still sees the
// run's colours.
void PutBackBlock() {
    dosui::Block() = g_start.block;
}

}  // namespace

void ResetForStart() {
    g_start.block = dosui::Block();
    dos::AddExitHandler(PutBackBlock);
    kit::ResetEntries();
    tune::ResetTuneState();
    tune::ResetView();
    tune::ResetDialogs();
    tune::ResetFiles();
    tune::ResetEditorModules();
    tune::ResetMergeModules();
    piano::ResetPianoModules();
}

}  // namespace melodeck
