// Whole-file reads and writes for tests, and a folder's names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/wait.h"

namespace test_support {

// The file's bytes; empty when it cannot be read.
std::string ReadText(const std::string& path);
std::vector<uint8_t> ReadBytes(const std::string& path);
// Replaces the file; false when it cannot be written in full.
bool WriteText(const std::string& path, const std::string& bytes);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool Exists(const std::string& path);
// The names in a folder, sorted; empty when it cannot be read.
std::vector<std::string> ListFolder(const std::string& path);
// How many descriptors this process has open, as /proc/self/fd lists them:
// compared before and after, it shows a descriptor left open.
std::size_t OpenDescriptors();
// The text without its trailing newlines.
std::string Chomp(std::string text);
// Waits for the file to end in a newline (a shell's last words, such as
// "exit=0", written by echo); its text without the trailing newlines, or
// what it holds at the deadline.
std::string AwaitLine(const std::string& path, int deadline_ms = kDeadlineMs);

}  // namespace test_support
