#include "tools/cli/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace cli {

namespace {

struct CliState {
    const char* name = "tool";
    const char* usage = "";
};

CliState g_cli;

}  // namespace

void Setup(const char* name, const char* usage) {
    g_cli.name = name;
    g_cli.usage = usage;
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
    const int flush_errno = errno;
    const bool closed = std::fclose(stdout) == 0;
    if (flushed && closed) return status;
    const int err = !flushed ? flush_errno : errno;
    std::fprintf(stderr, "%s: cannot write %s: %s\n", g_cli.name, what.c_str(),
                 std::strerror(err != 0 ? err : EIO));
    return status == kDone ? kFailed : status;
}

}  // namespace cli
