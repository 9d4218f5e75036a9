/*
 * Decides whether the program shows its screen in a window or on the terminal. The option --window
 * wins, then the ZEN_SCREEN variable, then a guess from the terminal, the display and standard
 * input.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backends/window/window.h"

namespace window {
namespace {

// Opening /dev/tty fails without a controlling terminal, whatever the standard streams are
// redirected to.
bool TerminalAttached() {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool DisplayThere() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

// Input fed from a pipe or a file is a script's: the console reads it.
bool InputRedirected() {
    struct stat st {};
    return fstat(0, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode));
}

}  // namespace

bool WindowWanted(int& argc, char** argv) {
    bool asked = false;
    int kept = 1;
    bool options = true;  // after "--" nothing is an option
    for (int i = 1; i < argc; ++i) {
        if (options && std::strcmp(argv[i], "--") == 0) options = false;
        // Closes the gap in place: "prog --window a" becomes "prog a" with argc 2. The "--" itself
        // is kept for the program.
        if (options && std::strcmp(argv[i], "--window") == 0)
            asked = true;
        else
            argv[kept++] = argv[i];
    }
    if (argc > 0) {
        argv[kept] = nullptr;
        argc = kept;
    }
    if (asked) return true;
    if (const char* screen = std::getenv("ZEN_SCREEN"); screen && *screen) {
        if (std::strcmp(screen, "window") == 0) return true;
        if (std::strcmp(screen, "terminal") == 0) return false;
        std::fprintf(stderr, "ZEN_SCREEN: \"%s\" is not window or terminal; ignored\n", screen);
    }
    // A window is the guess only with no terminal, a display set and no script feeding the input.
    return !TerminalAttached() && DisplayThere() && !InputRedirected();
}

}  // namespace window
