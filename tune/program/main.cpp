// MELODECK, the tune editor, in the terminal or a window of its own, with
// the speaker on the sound card.
#include "platform/backends/terminal/terminal.h"
#include "platform/backends/window/window.h"
#include "platform/cli/standard_options.h"
#include "tune/program/melodeck_program.h"

// Answers the standard options first, then hands MelodeckProgram to one of two backends, whose
// result becomes the exit code.
int main(int argc, char** argv) {
    const cli::Program program{"melodeck",
                               "usage: melodeck [--window] [/BW|/CO] [TUNE]\n"
                               "  --window  in a window of its own (also ZEN_SCREEN=window)\n"
                               "  /BW   every screen for a black-and-white display\n"
                               "  /CO   colour screens\n"
                               "  TUNE  a MUZ tune, loaded into the note editor at once\n"
                               "Keys, files and settings: man melodeck\n",
                               {"--window"}};
    // A negative status means nothing was answered and the start goes on; --version ends here with
    // 0, an unknown option with 2.
    if (const int status = cli::AnswerStandardOptions(program, argc, argv); status >= 0)
        return status;
    // The choice is final: a window that cannot open ends the run with 1, without trying the
    // terminal.
    if (window::WindowWanted(argc, argv))
        return window::RunDosProgram(melodeck::MelodeckProgram, argc, argv, "MELODECK");
    return terminal::RunDosProgram(melodeck::MelodeckProgram, argc, argv);
}
