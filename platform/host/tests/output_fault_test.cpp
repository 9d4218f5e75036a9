// Outputs whose disk fails under them: a write that stops part way (short,
// then refused), a commit, a close or the final rename that fails. Each is
// a failure with the host's words, the old file stays whole and no
// temporary is left. The binary links with --wrap for write, fsync, close
// and rename (tests/support/*_fault.h).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/output_file.h"
#include "tests/support/chmod_fault.h"
#include "tests/support/close_fault.h"
#include "tests/support/files.h"
#include "tests/support/folder_write_fault.h"
#include "tests/support/fsync_fault.h"
#include "tests/support/rename_fault.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace test_support;

const std::string kOld = "old contents, every byte of them\n";

// Disarms every kind of fault at once. It is called before files are read back and compared, so
// that a fault left armed cannot reach the checks or the next case.
void ClearFaults() {
    ClearFolderWriteFault();
    ClearFsyncFault();
    ClearCloseFault();
    ClearRenameFault();
    ClearChmodFault();
}

// One way for the disk to fail, with the words the message must then contain; `what` labels the
// case in the test's trace.
struct Fault {
    const char* what;
    // Armed once the output has begun; false when it could not be.
    std::function<bool(const TempDir&, const host::OutputFile&)> arm;
    const char* says;
};

const Fault kFaults[] = {
    {"the disk fills part way through a write",
     [](const TempDir& d, const host::OutputFile&) { return FailWritesIn(d.path(), 1000); },
     "No space left"},
    {"the disk fails before anything is written",
     [](const TempDir& d, const host::OutputFile&) { return FailWritesIn(d.path(), 0, EIO); },
     "Input/output error"},
    {"the commit fails",
     [](const TempDir&, const host::OutputFile&) {
         // CloseOutput syncs only while no earlier error is held, so the writes must succeed for
         // this fault to be met.
         FailNextFsync();
         return true;
     },
     "Input/output error"},
    {"the close reports a failed write",
     [](const TempDir&, const host::OutputFile& out) {
         // The output is a plain file here, so this name is its temporary.
         return FailNextCloseOf(host::NameForWriter(out));
     },
     "Input/output error"},
    {"the disk fills, and the close fails as well: the first error is said",
     [](const TempDir& d, const host::OutputFile& out) {
         // out.error already holds the failed write when CloseOutput starts, and a later error is
         // taken only while none is held, so the close cannot hide it.
         return FailWritesIn(d.path(), 1000) && FailNextCloseOf(host::NameForWriter(out));
     },
     "No space left"},
    {"the new file cannot take the name",
     [](const TempDir& d, const host::OutputFile&) { return FailNextRenameOnto(d / "OUT"); },
     "Input/output error"},
};

// Takes each fault through begin, write and finish in a fresh folder. It is armed after
// BeginOutput, so the temporary already exists and its removal is tested too.
TEST(OutputFault, AFailingDiskLeavesTheOldFileWholeAndNoTemporary) {
    const std::string text(5000, 'n');
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.what);
        TempDir dir;
        WriteText(dir / "OUT", kOld);
        host::OutputFile out;
        std::string error;
        ASSERT_TRUE(host::BeginOutput(dir / "OUT", out, error)) << error;
        ASSERT_TRUE(f.arm(dir, out));
        // The result can go unread: the first failure stays in out.error and FinishOutput has to
        // report it. With room for 1000 bytes this write fails part way, and the next returns
        // false without trying.
        host::WriteOutput(out, text.data(), 3000);
        host::WriteOutput(out, text.data() + 3000, 2000);
        EXPECT_FALSE(host::FinishOutput(out, error));
        ClearFaults();
        EXPECT_NE(error.find("cannot write " + dir / "OUT"), std::string::npos) << error;
        EXPECT_NE(error.find(f.says), std::string::npos) << error;
        EXPECT_EQ(ReadText(dir / "OUT"), kOld);
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"OUT"});
    }
}

// Armed before BeginOutput, which sets the mode itself once the temporary is made. On failure it
// drops the temporary on its own, so no FinishOutput or AbandonOutput follows here.
TEST(OutputFault, AModeTheFileSystemRefusesStopsTheOutputAtOnce) {
    TempDir dir;
    WriteText(dir / "OUT", kOld);
    FailNextChmod();
    host::OutputFile out;
    std::string error;
    EXPECT_FALSE(host::BeginOutput(dir / "OUT", out, error));
    ClearFaults();
    EXPECT_EQ(error, "cannot write " + dir / "OUT" + ": Operation not permitted");
    EXPECT_EQ(ReadText(dir / "OUT"), kOld);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"OUT"});
}

// Both outputs hold an error of their own. FinishOutputs closes each, keeps the message of the
// first and then abandons them all; with no old files, the folder ends empty.
TEST(OutputFault, ASetWhoseFilesAllFailNamesTheFirst) {
    TempDir dir;
    const std::vector<std::string> names = {dir / "V1", dir / "V2"};
    std::vector<host::OutputFile> outs(names.size());
    std::string error;
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_TRUE(host::BeginOutput(names[i], outs[i], error)) << error;
    ASSERT_TRUE(FailWritesIn(dir.path(), 0));
    for (host::OutputFile& out : outs) host::WriteOutput(out, "new", 3);
    EXPECT_FALSE(host::FinishOutputs(outs, error));
    ClearFaults();
    EXPECT_EQ(error, "cannot write " + dir / "V1" + ": No space left on device");
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{});
}

// EINTR is no error to WriteOutput: it tries again from the bytes already done, so the first 1000
// are neither lost nor repeated. The fault is armed first because WriteWholeFile begins, writes
// and finishes in one call.
TEST(OutputFault, AWriteInterruptedBySignalGoesOn) {
    TempDir dir;
    WriteText(dir / "OUT", kOld);
    const std::string text(5000, 'n');
    ASSERT_TRUE(FailWritesIn(dir.path(), 1000, EINTR));
    std::string error;
    EXPECT_TRUE(host::WriteWholeFile(dir / "OUT", text.data(), text.size(), error)) << error;
    ClearFaults();
    EXPECT_EQ(ReadText(dir / "OUT"), text);
}

TEST(OutputFault, AStreamAndDirectWritesKeepTheirOrder) {
    // A library writes through the stream, the program around it directly.
    TempDir dir;
    host::OutputFile out;
    std::string error;
    ASSERT_TRUE(host::BeginOutput(dir / "OUT", out, error)) << error;
    std::FILE* f = host::OutputStream(out);
    ASSERT_NE(f, nullptr);
    ASSERT_GE(std::fputs("head ", f), 0);
    // Once a stream exists WriteOutput goes through fwrite; a direct write() could put "body"
    // ahead of a "head " still in the stream's buffer.
    EXPECT_TRUE(host::WriteOutput(out, "body", 4));
    ASSERT_TRUE(host::FinishOutput(out, error)) << error;
    EXPECT_EQ(ReadText(dir / "OUT"), "head body");
}

TEST(OutputFault, WhatAStreamHoldsIsOnTheDiskBeforeTheNameIsTaken) {
    // A writer through the output's stream: its buffer goes out before the
    // commit, so a crash after the rename never leaves a short file.
    TempDir dir;
    WriteText(dir / "OUT", kOld);
    host::OutputFile out;
    std::string error;
    ASSERT_TRUE(host::BeginOutput(dir / "OUT", out, error)) << error;
    std::FILE* f = host::OutputStream(out);
    ASSERT_NE(f, nullptr);
    const std::string text(3000, 's');
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    ASSERT_TRUE(host::FinishOutput(out, error)) << error;
    // CloseOutput flushes before it syncs; the other way round, bytes still buffered would be
    // missing from this size.
    EXPECT_EQ(SizeAtLastFsync(), 3000);
    EXPECT_EQ(ReadText(dir / "OUT"), text);
}

// FinishOutputs syncs both files before the first rename, then renames in order. V1 is already
// replaced when V2's rename fails and is not put back, which the end of the message tells the
// user.
TEST(OutputFault, ASetWhoseLastFileCannotTakeItsNameSaysTheOthersWereReplaced) {
    TempDir dir;
    const std::vector<std::string> names = {dir / "V1", dir / "V2"};
    for (const std::string& n : names) WriteText(n, kOld);
    std::vector<host::OutputFile> outs(names.size());
    std::string error;
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(host::BeginOutput(names[i], outs[i], error)) << error;
        host::WriteOutput(outs[i], "new", 3);
    }
    ASSERT_TRUE(FailNextRenameOnto(dir / "V2"));
    EXPECT_FALSE(host::FinishOutputs(outs, error));
    ClearFaults();
    EXPECT_EQ(error, "cannot write " + dir / "V2" +
                         ": Input/output error (the files before it were replaced)");
    EXPECT_EQ(ReadText(dir / "V1"), "new");
    EXPECT_EQ(ReadText(dir / "V2"), kOld);
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"V1", "V2"}));
}

}  // namespace
