// MDSETUP, the tune editor's installer, in the terminal or a window of its own.
#include "installer/mdsetup.h"
#include "platform/backends/terminal/terminal.h"
#include "platform/backends/window/window.h"
#include "platform/cli/standard_options.h"

int main(int argc, char** argv) {
    const cli::Program program{
        "mdsetup",
        "usage: mdsetup [--window]\n"
        "Rewrites the settings of the MELODECK.EXE (or melodeck) in the current\n"
        "folder: monochrome, quarter-note length, extra piano keys.\n"
        "  --window  in a window of its own (also ZEN_SCREEN=window)\n",
        {"--window"}};
    // A status of 0 or more is the exit code of a run that ends here; a negative one means the
    // installer should start.
    if (const int status = cli::AnswerStandardOptions(program, argc, argv); status >= 0)
        return status;
    // Both ways run the same MdsetupMain and pass its exit code on; only the screen it appears on
    // differs.
    if (window::WindowWanted(argc, argv))
        return window::RunDosProgram(installer::MdsetupMain, argc, argv, "MDSETUP");
    return terminal::RunDosProgram(installer::MdsetupMain, argc, argv);
}
