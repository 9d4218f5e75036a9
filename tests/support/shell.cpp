/*
 * Runs command lines through popen and returns their standard output, with the exit code through
 * an optional pointer. Shell is ShellRaw without the trailing newlines, Have asks the shell for a
 * program, and Quote turns a text into one shell word.
 */
#include "tests/support/shell.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace test_support {

std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string ShellRaw(const std::string& command, int* status) {
    std::string out;
    if (status) *status = -1;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int raw = pclose(pipe);
    // A failed pclose or a death by signal gives -1, which no exit code can be.
    if (status) *status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

std::string Shell(const std::string& command, int* status) {
    std::string out = ShellRaw(command, status);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool Have(const std::string& program) {
    int status = -1;
    Shell("command -v " + Quote(program) + " >/dev/null 2>&1", &status);
    return status == 0;
}

std::string BuildDir() {
    if (const char* dir = std::getenv("ZEN_BUILD_DIR")) return dir;
    // Run by hand: the test binaries live in <build>/tests.
    std::error_code ignored;
    // From /b/tests/x the two steps up give /b.
    return std::filesystem::read_symlink("/proc/self/exe", ignored)
        .parent_path()
        .parent_path()
        .string();
}

std::string BuiltProgram(const std::string& name) {
    return BuildDir() + "/bin/" + name;
}

}  // namespace test_support
