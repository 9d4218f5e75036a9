// Shared pieces of the mastering tests: a scratch show folder mapped as
// drives, a console that records what is printed and feeds answers, and
// expected compiled scripts assembled from plain tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/console.h"
#include "tests/support/drive_folder.h"
#include "tests/support/files.h"

namespace mastering::testing {

struct ScratchShow {
    std::string root;  // host folder holding src/ (drive C:) and dst/ (drive D:)
    std::string src;
    std::string dst;
    std::shared_ptr<test_support::DriveFolder> drives;
};

// Makes a fresh folder, maps C: to its src/ (the current directory) and D:
// to its dst/, plus any extra "L=folder" mappings ("@" stands for the
// fresh folder; the folders are made), and re-reads the drives.
ScratchShow MakeScratch(const std::string& extra_drives = "");
// Removes the folder; the working folder and DOS variables are put back.
void RemoveScratch(ScratchShow& show);

// The test-support file helpers under the names these tests use.
inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    test_support::WriteBytes(path, bytes);
}
inline void WriteFile(const std::string& path, const std::string& bytes) {
    test_support::WriteText(path, bytes);
}
using test_support::Exists;
using test_support::ListFolder;
inline std::vector<uint8_t> ReadFile(const std::string& path) {
    return test_support::ReadBytes(path);
}

// A show script from the readable description; fails the test when it
// cannot be read.
std::vector<uint8_t> Script(const std::string& description);

// A test on a scratch show: SetUp makes a plain one, Remake a fresh one
// with extra drives, TearDown removes it; Put and PutScript write files
// into its source folder (drive C:).
class ScratchShowTest : public ::testing::Test {
   protected:
    void SetUp() override { Remake(); }
    void TearDown() override { RemoveScratch(show_); }
    void Remake(const std::string& extra_drives = "") {
        RemoveScratch(show_);
        show_ = MakeScratch(extra_drives);
    }
    void Put(const std::string& name, const std::string& bytes) {
        WriteFile(show_.src + "/" + name, bytes);
    }
    void PutScript(const std::string& name, const std::string& description) {
        WriteFile(show_.src + "/" + name, Script(description));
    }
    ScratchShow show_;
};

// One expected compiled record: file number, text offset, and the script
// record it comes from (position and command code, for its parameters).
struct Compiled {
    uint16_t file;
    uint16_t text;
    std::size_t record;
    uint8_t code;
};
std::vector<uint8_t> CompiledScript(const std::vector<Compiled>& records,
                                    const std::string& text_area);

// Console stand-in.
struct FakeConsole {
    std::string out;
    std::string screen;
    std::vector<std::string> lines;
    std::string keys;
    std::size_t next_line = 0;
    std::size_t next_key = 0;
    void (*on_key)() = nullptr;  // runs before each key is handed out
};
FakeConsole& Console();
// Installs the fake console, emptied; Restore puts the real one back.
void UseFakeConsole();
void RestoreConsole();

}  // namespace mastering::testing
