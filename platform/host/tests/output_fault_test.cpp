// Outputs whose disk fails under them: a write that stops part way (short,
// then refused), a commit, a close or the final rename that fails. Each is
// a failure with the host's words, the old file stays whole and no
// temporary is left. The binary links with --wrap for write, fsync, close
// and rename (tests/support/*_fault.h).
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/output_file.h"
#include "tests/support/close_fault.h"
#include "tests/support/files.h"
#include "tests/support/folder_write_fault.h"
#include "tests/support/fsync_fault.h"
#include "tests/support/rename_fault.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace test_support;

const std::string kOld = "old contents, every byte of them\n";

void ClearFaults() {
    ClearFolderWriteFault();
    ClearFsyncFault();
    ClearCloseFault();
    ClearRenameFault();
}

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
         FailNextFsync();
         return true;
     },
     "Input/output error"},
    {"the close reports a failed write",
     [](const TempDir&, const host::OutputFile& out) {
         return FailNextCloseOf(host::NameForWriter(out));
     },
     "Input/output error"},
    {"the new file cannot take the name",
     [](const TempDir& d, const host::OutputFile&) { return FailNextRenameOnto(d / "OUT"); },
     "Input/output error"},
};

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
