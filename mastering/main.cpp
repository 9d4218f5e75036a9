// diskwright: masters a Zentrope show onto a show disk.
#include <string>
#include <vector>

#include "dialogue.h"
#include "platform/dos/program.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return dos::RunProgram(mastering::DiskwrightMain, args);
}
