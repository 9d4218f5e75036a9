/*
 * Decides from the arguments alone whether a program should stop before its real work; that
 * decision has no side effects, and the printing and exit status are built on top of it.
 */
#include "platform/cli/standard_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cli {

std::string VersionLine(const std::string& name) {
    // ZEN_VERSION has to be a macro for a string literal, because it is joined to its neighbours
    // at compile time.
    return name + " " ZEN_VERSION " (zentrope-utilities)";
}

Answer StandardAnswer(const Program& program, const std::vector<std::string>& args) {
    const auto end = std::find(args.begin(), args.end(), "--");
    for (auto a = args.begin(); a != end; ++a) {
        if (*a == "--help") return {0, program.usage, ""};
        if (*a == "--version") return {0, VersionLine(program.name) + "\n", ""};
    }
    if (!program.refuse_unknown) return {};
    // A second pass, so an unknown option is refused only once no --help or --version has been
    // found.
    for (auto a = args.begin(); a != end; ++a) {
        if (a->rfind("--", 0) != 0) continue;
        const auto& own = program.own_options;
        // The whole argument must match: with "--window" listed, "--window=3" is still refused.
        if (std::find(own.begin(), own.end(), *a) != own.end()) continue;
        return {2, "", program.name + ": unknown option " + *a + "\n" + program.usage};
    }
    return {};
}

int AnswerStandardOptions(const Program& program, int argc, char** argv) {
    const Answer answer =
        StandardAnswer(program, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (answer.status < 0) return -1;
    if (!answer.err.empty()) std::fputs(answer.err.c_str(), stderr);
    // A text that does not arrive (a full disk, a closed pipe) is a failure.
    if (!answer.out.empty() &&
        (std::fputs(answer.out.c_str(), stdout) < 0 || std::fflush(stdout) != 0)) {
        std::fprintf(stderr, "%s: cannot write the output: %s\n", program.name.c_str(),
                     std::strerror(errno));
        return 1;
    }
    return answer.status;
}

}  // namespace cli
