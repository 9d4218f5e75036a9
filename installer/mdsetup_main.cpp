// MDSETUP, the tune editor's installer, in the terminal.
#include "installer/mdsetup.h"
#include "platform/backends/terminal/terminal.h"

int main(int argc, char** argv) {
    return terminal::RunDosProgram(installer::MdsetupMain, argc, argv);
}
