// A fresh host folder per test, mapped as drive C: and made current.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/dos/dos.h"
#include "tests/support/drive_folder.h"
#include "tests/support/files.h"

namespace dostest {

inline std::string ScratchBase() {
    // Prefer the build folder: it is on a real disk, where user xattrs work.
    if (const char* b = std::getenv("ZEN_BUILD_DIR")) return b;
    return "";
}

// The test-support file helpers under the names these tests use.
inline void WriteHostFile(const std::string& path, const std::string& bytes) {
    test_support::WriteText(path, bytes);
}
inline std::string ReadHostFile(const std::string& path) {
    return test_support::ReadText(path);
}
inline bool HostExists(const std::string& path) {
    return test_support::Exists(path);
}

class DosTest : public ::testing::Test {
   protected:
    void SetUp() override {
        drives_ = std::make_unique<test_support::DriveFolder>("dos-test", ScratchBase());
        dir_ = drives_->path();
        dos::Init();
    }
    void TearDown() override {
        dos::Init();  // closes what a test left open
        drives_.reset();
        if (test_support::Exists(dir_)) ADD_FAILURE() << "cannot remove " << dir_;
    }
    std::string Host(const std::string& rel) const { return dir_ + "/" + rel; }

    std::unique_ptr<test_support::DriveFolder> drives_;
    std::string dir_;
};

}  // namespace dostest
