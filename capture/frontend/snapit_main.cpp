#include "snapit_main.h"

#include <string>
#include <vector>

#include "platform/cli/standard_options.h"

x11::Program SnapitDesktop(frontend::Build build) {
    x11::Program desktop;
    desktop.name = build == frontend::Build::kSnapit3 ? "snapit3" : "snapit2";
    // One front end per display, whichever of the two.
    desktop.instance_atom = "_ZENTROPE_SNAPIT";
    desktop.trigger_socket = "snapit";
    // The keys the library's hook takes when they complete a trigger: on X
    // the desktop keeps them from the application that has the focus.
    desktop.taken_keys = {
        {"KP_Subtract", true, true, false},
        {"BackSpace", true, false, true},
    };
    // KEST3DLL keeps Ctrl+Shift+Space for its dedication.
    if (build == frontend::Build::kSnapit3)
        desktop.taken_keys.push_back({"space", true, false, true});
    return desktop;
}

int SnapitMain(frontend::Build build, int argc, char** argv) {
    const bool three = build == frontend::Build::kSnapit3;
    const std::string name = three ? "snapit3" : "snapit2";
    const cli::Program program{name,
                               "usage: " + name +
                                   "\n"
                                   "Watches the X11 desktop's keyboard: Ctrl+Alt+keypad minus or\n"
                                   "Ctrl+Shift+Backspace saves the screen as a GX2 picture.\n"
                                   "WIN16_DISPLAY chooses the display adapter (default "
                                   "640x480x16).\n"
                                   "On Wayland, bind a key of the compositor to `" +
                                   name + " --trigger`.\n",
                               {"--trigger"}};
    if (const int status = cli::AnswerStandardOptions(program, argc, argv); status >= 0)
        return status;
    const x11::Program desktop = SnapitDesktop(build);
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--trigger") return x11::SendTrigger(desktop);
    }
    frontend::Prepare(build);
    return x11::RunProgram(frontend::ModuleOf(build), frontend::WinMain, desktop);
}
