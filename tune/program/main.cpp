// MELODECK, the tune editor, in the terminal with the speaker on the sound
// card.
#include "platform/backends/terminal/terminal.h"
#include "tune/program/melodeck_program.h"

int main(int argc, char** argv) {
    return terminal::RunDosProgram(melodeck::MelodeckProgram, argc, argv);
}
