// MELODECK, the tune editor, in the terminal with the speaker on the sound
// card.
#include "platform/backends/terminal/terminal.h"
#include "tune/core/piano/melodeck.h"

int main(int argc, char** argv) {
    return terminal::RunDosProgram(piano::MelodeckMain, argc, argv);
}
