// Shell commands from tests: quoting, running one for its output, and
// whether a program is installed.
#pragma once

#include <string>

namespace test_support {

// One word for sh, whatever the text holds.
std::string Quote(const std::string& text);

// Runs `sh -c command`; its standard output with the trailing newlines
// removed. status, when given, gets the exit code (-1 for a signal).
std::string Shell(const std::string& command, int* status = nullptr);
// The same with the output exactly as written.
std::string ShellRaw(const std::string& command, int* status = nullptr);

// True when `program` is found on PATH.
bool Have(const std::string& program);

// The build tree the tests run from: ZEN_BUILD_DIR, or the parent of the
// folder holding the test binary when it is run by hand.
std::string BuildDir();
// A program built into <build>/bin.
std::string BuiltProgram(const std::string& name);

}  // namespace test_support
