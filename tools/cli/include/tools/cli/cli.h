// What every command-line tool does the same way: its usage, its failure
// messages, its exit codes, and a checked close of standard output, so
// that a listing lost on a full disk or a closed pipe is a failure.
#pragma once

#include <string>
#include <vector>

namespace cli {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

// The tool's name (the prefix of every message) and its usage text (ends in
// a newline; empty when the tool has none to show).
void Setup(const char* name, const char* usage);

// --help, --version and unknown options (any other "--" argument than
// `own_options`, when `refuse_unknown`), answered with the name and usage
// given to Setup, as every program answers them. -1 when the tool goes on.
int StandardOptions(int argc, char** argv, const std::vector<std::string>& own_options = {},
                    bool refuse_unknown = true);

// "name: problem" and the usage on stderr; kBadUsage.
int Usage(const std::string& problem);
// The usage on standard output, as asked for (--help); the Finish status.
int ShowUsage();
// "name: message" on stderr; kFailed.
int Fail(const std::string& message);
// Flushes and closes standard output. When anything written to it was
// lost, says "name: cannot write WHAT: reason" and turns a status of 0
// into kFailed.
int Finish(int status, const std::string& what = "the output");

}  // namespace cli
