// The three ways the main screen runs the tune editor (F1, F2, F3).
#pragma once

namespace tune {

enum class EditMode {
    kEdit = 0,       // the editor's command loop, until Esc
    kSaveWhole = 1,  // save the whole tune, then back
    kLoad = 2,       // load a tune, then back
};

}  // namespace tune
