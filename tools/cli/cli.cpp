/*
 * Holds a tool's name and usage text in one process-wide record, from which the other functions
 * build their messages. Setup has to run first, or messages carry the name "tool" and an empty
 * usage. Finish closes standard output, so it must be the last step of a run, and the calls that
 * end in it, ShowUsage and an answered StandardOptions, leave nothing more to print.
 */
#include "tools/cli/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "platform/cli/standard_options.h"

namespace cli {

namespace {

struct CliState {
    // Only the pointers are kept, so the strings given to Setup must outlive every later message.
    const char* name = "tool";
    const char* usage = "";
};

CliState g_cli;

}  // namespace

void Setup(const char* name, const char* usage) {
    g_cli.name = name;
    g_cli.usage = usage;
}

int StandardOptions(int argc, char** argv, const std::vector<std::string>& own_options,
                    bool refuse_unknown) {
    const Answer answer =
        StandardAnswer({g_cli.name, g_cli.usage, own_options, refuse_unknown},
                       std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    // Nothing is printed here and standard output stays open for the tool's own work.
    if (answer.status < 0) return -1;
    std::fputs(answer.err.c_str(), stderr);
    std::fputs(answer.out.c_str(), stdout);
    return Finish(answer.status);
}

int Usage(const std::string& problem) {
    std::fprintf(stderr, "%s: %s\n%s", g_cli.name, problem.c_str(), g_cli.usage);
    return kBadUsage;
}

int ShowUsage() {
    std::fputs(g_cli.usage, stdout);
    return Finish(kDone);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", g_cli.name, message.c_str());
    return kFailed;
}

int Finish(int status, const std::string& what) {
    std::cout.flush();
    // errno is left as it is: a line-buffered stream has already failed
    // its write, and errno still says why.
    const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && !std::cout.bad();
    // Saved at once, because fclose may overwrite errno.
    const int flush_errno = errno;
    const bool closed = std::fclose(stdout) == 0;
    if (flushed && closed) return status;
    const int err = !flushed ? flush_errno : errno;
    std::fprintf(stderr, "%s: cannot write %s: %s\n", g_cli.name, what.c_str(),
                 std::strerror(err != 0 ? err : EIO));
    // A status that already reports failure is kept: 2 stays 2, while 0 becomes 1.
    return status == kDone ? kFailed : status;
}

}  // namespace cli
