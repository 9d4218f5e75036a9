// A child process on pipes: no controlling terminal (a session of its
// own), its standard input fed from a string, its output and errors
// collected, as when a program is run from a script.
#pragma once

#include <functional>
#include <string>

namespace test_support {

struct PipeResult {
    int status = -1;  // exit code; -1 when killed by a signal or not started
    std::string out;  // standard output
    std::string err;  // standard error
};

// Forks `child`, writes `input` to it and closes its standard input,
// collects both outputs to their end and reaps it. The child ends with
// _exit(0) after `child` unless it exits or execs itself.
PipeResult RunOnPipes(const std::function<void()>& child, const std::string& input = "");

}  // namespace test_support
