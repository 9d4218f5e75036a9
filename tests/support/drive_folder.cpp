/*
 * Moves the whole process into a temporary folder and clears the DOS variables, keeping the old
 * directory and values for the destructor. Both are process-wide, so nested instances must end in
 * reverse order. Map and Enter change the same state later, and the destructor undoes their work
 * too.
 */
#include "tests/support/drive_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace test_support {

namespace {
const char* const kDosVariables[] = {"DOS_DRIVES", "DOS_MEMORY", "DOS_FILES"};
}

DriveFolder::DriveFolder(const std::string& prefix, const std::string& base) : dir_(prefix, base) {
    char buf[4096];
    old_cwd_ = getcwd(buf, sizeof buf) ? buf : "/";
    for (const char* name : kDosVariables) {
        const char* value = getenv(name);
        // nullopt marks a variable that was unset, which is restored differently from one set to
        // an empty string.
        saved_env_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        unsetenv(name);
    }
    if (chdir(path().c_str()) != 0) throw std::runtime_error("cannot enter " + path());
}

DriveFolder::~DriveFolder() {
    // Leave the folder before it goes; "/" if the old directory went first.
    if (chdir(old_cwd_.c_str()) != 0 && chdir("/") != 0) {
    }
    for (const auto& [name, value] : saved_env_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

std::string DriveFolder::Map(const std::string& mapping) {
    std::string value;
    for (std::size_t from = 0; from <= mapping.size();) {
        std::size_t end = mapping.find(';', from);
        if (end == std::string::npos) end = mapping.size();
        std::string entry = mapping.substr(from, end - from);
        // "C=src;;D=/x" becomes "C=<folder>/src;D=/x". An entry such as "C=", with nothing after
        // the sign, passes through unchanged.
        if (entry.size() > 2 && entry[1] == '=') {
            std::string folder = entry.substr(2);
            if (folder[0] != '/') folder = Folder(folder);
            entry = entry.substr(0, 2) + folder;
        }
        if (!entry.empty()) value += (value.empty() ? "" : ";") + entry;
        from = end + 1;
    }
    setenv("DOS_DRIVES", value.c_str(), 1);
    return value;
}

bool DriveFolder::Enter(const std::string& name) {
    // The name is taken from the temporary folder, not from the current directory, so repeated
    // calls do not nest.
    return chdir(Folder(name).c_str()) == 0;
}

}  // namespace test_support
