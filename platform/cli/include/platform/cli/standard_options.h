// --help, --version and unknown options, answered the same way by every
// program before it needs a terminal, a display or a drive.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct Program {
    std::string name;   // as the user types it: "melodeck"
    std::string usage;  // the usage text, ending in a newline
    // Options of the program's own besides --help and --version; any other
    // argument that starts with "--" is refused. Empty for a program that
    // reads its options itself (then only --help and --version are taken).
    std::vector<std::string> own_options;
    bool refuse_unknown = true;
};

// What the arguments ask of the program before it starts: status -1 to go
// on, else the exit status and the texts for standard output and error.
struct Answer {
    int status = -1;
    std::string out;
    std::string err;
};
Answer StandardAnswer(const Program& program, const std::vector<std::string>& args);

// StandardAnswer on argv[1..], printed. -1 when the program should go on; otherwise its exit
// status: 0 after
// --help (usage on standard output) or --version, 2 after an unknown
// option (usage on standard error). Arguments after "--" are never options.
int AnswerStandardOptions(const Program& program, int argc, char** argv);

// "NAME 1.0.0 (zentrope-utilities)", without a newline.
std::string VersionLine(const std::string& name);

}  // namespace cli
