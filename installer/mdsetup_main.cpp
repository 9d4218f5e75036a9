// MDSETUP, the tune editor's installer, in the terminal.
#include "installer/mdsetup.h"
#include "platform/backends/terminal/terminal.h"
#include "platform/cli/standard_options.h"

int main(int argc, char** argv) {
    const cli::Program program{
        "mdsetup",
        "usage: mdsetup\n"
        "Rewrites the settings of the MELODECK.EXE (or melodeck) in the current\n"
        "folder: monochrome, quarter-note length, extra piano keys.\n"};
    if (const int status = cli::AnswerStandardOptions(program, argc, argv); status >= 0)
        return status;
    return terminal::RunDosProgram(installer::MdsetupMain, argc, argv);
}
