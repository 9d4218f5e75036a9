// MELODECK, the tune editor, in the terminal with the speaker on the sound
// card.
#include "platform/backends/terminal/terminal.h"
#include "platform/cli/standard_options.h"
#include "tune/program/melodeck_program.h"

int main(int argc, char** argv) {
    const cli::Program program{"melodeck",
                               "usage: melodeck [/BW|/CO] [TUNE]\n"
                               "  /BW   every screen for a black-and-white display\n"
                               "  /CO   colour screens\n"
                               "  TUNE  a MUZ tune, loaded into the note editor at once\n"
                               "Keys, files and settings: man melodeck\n"};
    if (const int status = cli::AnswerStandardOptions(program, argc, argv); status >= 0)
        return status;
    return terminal::RunDosProgram(melodeck::MelodeckProgram, argc, argv);
}
