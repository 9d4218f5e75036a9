// A fresh host folder per test, mapped as drive C: and made current.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/dos/dos.h"

namespace dostest {

inline std::string ScratchBase() {
    // Prefer the build folder: it is on a real disk, where user xattrs work.
    if (const char* b = std::getenv("ZEN_BUILD_DIR")) return b;
    if (const char* t = std::getenv("TMPDIR")) return t;
    return "/tmp";
}

inline void WriteHostFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool HostExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

class DosTest : public ::testing::Test {
   protected:
    void SetUp() override {
        std::string base = ScratchBase() + "/dos-test-XXXXXX";
        ASSERT_NE(mkdtemp(base.data()), nullptr);
        dir_ = base;
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        old_cwd_ = buf;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        unsetenv("DOS_DRIVES");
        unsetenv("DOS_MEMORY");
        unsetenv("DOS_FILES");
        dos::Init();
    }
    void TearDown() override {
        dos::Init();  // closes what a test left open
        if (chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old_cwd_;
        std::string cmd = "chmod -R u+w '" + dir_ + "' 2>/dev/null; rm -rf '" + dir_ + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
        unsetenv("DOS_DRIVES");
        unsetenv("DOS_MEMORY");
        unsetenv("DOS_FILES");
    }
    std::string Host(const std::string& rel) const { return dir_ + "/" + rel; }

    std::string dir_;
    std::string old_cwd_;
};

}  // namespace dostest
