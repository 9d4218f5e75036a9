// diskwright: masters a Zentrope show onto a show disk, on the console or
// in a window of its own.
#include <string>
#include <vector>

#include "dialogue.h"
#include "platform/backends/window/window.h"
#include "platform/cli/standard_options.h"
#include "platform/dos/program.h"

// Both ways of running end in the same DiskwrightMain. Standard options are answered first: a
// status of 0 or more ends the program before a window opens or a question is asked.
int main(int argc, char** argv) {
    const cli::Program program{
        "diskwright",
        "usage: diskwright [--window]\n"
        "Asks for a show script, a destination drive, a batch file name, whether\n"
        "to hide the show and an opening screen, then masters the show disk.\n"
        "Drive letters come from DOS_DRIVES, e.g. DOS_DRIVES='A=show.img;C=.'\n"
        "  --window  in a window of its own (also ZEN_SCREEN=window)\n",
        {"--window"}};
    if (const int status = cli::AnswerStandardOptions(program, argc, argv); status >= 0)
        return status;
    if (window::WindowWanted(argc, argv))
        return window::RunDosProgram(mastering::DiskwrightMain, argc, argv, "Diskwright");
    // Skips the program name in argv[0]. With an argc of 0 the range is empty instead of starting
    // past its end.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return dos::RunProgram(mastering::DiskwrightMain, args);
}
