// Symbolic links and special files inside a mapped folder: links that stay
// beneath the drive's folder work as the files they name; links that leave
// it, FIFOs and devices are never opened, listed or written through.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/tests/dos_fixture.h"
#include "tests/support/no_openat2.h"
#include "tests/support/pipe_child.h"

namespace {

using dostest::HostExists;
using dostest::ReadHostFile;
using dostest::WriteHostFile;

class Links : public dostest::DosTest {
   protected:
    // drive/ is C:, outside/ is the rest of the host; drive2/ beside it
    // begins with the drive folder's name and is outside all the same.
    void MakeTree() {
        for (const char* folder : {"drive", "outside", "drive2"})
            std::filesystem::remove_all(Host(folder));
        ASSERT_EQ(mkdir(Host("drive").c_str(), 0777), 0);
        ASSERT_EQ(mkdir(Host("drive/sub").c_str(), 0777), 0);
        ASSERT_EQ(mkdir(Host("outside").c_str(), 0777), 0);
        ASSERT_EQ(mkdir(Host("drive2").c_str(), 0777), 0);
        WriteHostFile(Host("drive/in.txt"), "inside");
        WriteHostFile(Host("drive/sub/deep.txt"), "deep");
        WriteHostFile(Host("outside/secret.txt"), "secret");
        WriteHostFile(Host("drive2/secret.txt"), "secret");
        const std::pair<std::string, std::string> links[] = {
            {"drive/inlink.txt", "in.txt"},
            {"drive/abslink.txt", Host("drive/in.txt")},
            {"drive/sublink", "sub"},
            {"drive/sub/up.txt", "../in.txt"},
            {"drive/out.txt", "../outside/secret.txt"},
            {"drive/absout.txt", Host("outside/secret.txt")},
            {"drive/outdir", "../outside"},
            {"drive/sub/upout.txt", "../../outside/secret.txt"},
            {"drive/dangin.txt", "newin.txt"},
            {"drive/dangout.txt", "../outside/new.txt"},
            {"drive/loop.txt", "loop.txt"},
            {"drive/zero.dev", "/dev/zero"},
            {"drive/sib.txt", "../drive2/secret.txt"},
            {"drive/abssib.txt", Host("drive2/secret.txt")},
            {"drive/sibnew.txt", Host("drive2/new.txt")},
            {"drive/sibdir", Host("drive2")},
            {"drive/notdir.txt", "in.txt/x"},
        };
        for (const auto& [at, to] : links)
            ASSERT_EQ(symlink(to.c_str(), Host(at).c_str()), 0) << at;
        ASSERT_EQ(mkfifo(Host("drive/fifo.pip").c_str(), 0666), 0);
        setenv("DOS_DRIVES", ("C=" + Host("drive")).c_str(), 1);
        dos::Init();
    }
    // What a read open gives: the contents, or "<code>".
    std::string Contents(const std::string& dos_path) {
        dos::Handle h = -1;
        if (uint16_t rc = dos::Open(dos_path, dos::kRead, h)) return "<" + std::to_string(rc) + ">";
        std::string out;
        char buf[64];
        std::size_t done = 0;
        while (dos::Read(h, buf, sizeof buf, done) == dos::kOk && done > 0 && out.size() < 256)
            out.append(buf, done);
        EXPECT_EQ(dos::Close(h), dos::kOk);
        return out;
    }
    std::vector<std::string> Listing(const std::string& mask) {
        std::vector<std::string> names;
        dos::FindData d;
        for (uint16_t rc = dos::FindFirst(mask, dos::kAttrDirectory, d); rc == dos::kOk;
             rc = dos::FindNext(d))
            names.push_back(d.name);
        return names;
    }
    void CheckEveryCall(bool by_paths = false);
    void CheckListingsAndFolders();
    void ExpectOutsideUntouched(const std::string& row) {
        for (const std::string folder : {"outside", "drive2"}) {
            EXPECT_EQ(ReadHostFile(Host(folder + "/secret.txt")), "secret") << row;
            EXPECT_FALSE(HostExists(Host(folder + "/new.txt"))) << row;
            std::size_t n = 0;
            for (const auto& e : std::filesystem::directory_iterator(Host(folder))) {
                (void)e;
                ++n;
            }
            EXPECT_EQ(n, 1u) << row;
        }
    }
};

void Links::CheckEveryCall(bool by_paths) {
    struct Case {
        const char* name;
        const char* read;     // contents, or "<code>"
        uint16_t create;      // result of creating (overwriting) it
        const char* written;  // host file that then holds "new", "" for none
        // Where comparing paths (no openat2) refuses the create instead:
        // it never follows a link whose target is not there yet.
        int create_by_paths = -1;
    };
    const Case cases[] = {
        {"IN.TXT", "inside", dos::kOk, "drive/in.txt"},
        {"INLINK.TXT", "inside", dos::kOk, "drive/in.txt"},
        {"ABSLINK.TXT", "inside", dos::kOk, "drive/in.txt"},
        {"SUBLINK\\DEEP.TXT", "deep", dos::kOk, "drive/sub/deep.txt"},
        {"SUB\\UP.TXT", "inside", dos::kOk, "drive/in.txt"},
        {"DANGIN.TXT", "<2>", dos::kOk, "drive/newin.txt", dos::kAccessDenied},
        {"OUT.TXT", "<2>", dos::kAccessDenied, ""},
        {"ABSOUT.TXT", "<2>", dos::kAccessDenied, ""},
        {"SUB\\UPOUT.TXT", "<2>", dos::kAccessDenied, ""},
        {"SUBLINK\\UPOUT.TXT", "<2>", dos::kAccessDenied, ""},
        {"OUTDIR\\SECRET.TXT", "<3>", dos::kPathNotFound, ""},
        {"OUTDIR\\NEW.TXT", "<3>", dos::kPathNotFound, ""},
        {"DANGOUT.TXT", "<2>", dos::kAccessDenied, ""},
        {"LOOP.TXT", "<2>", dos::kAccessDenied, ""},
        {"ZERO.DEV", "<2>", dos::kAccessDenied, ""},
        {"FIFO.PIP", "<5>", dos::kAccessDenied, ""},
        {"SIB.TXT", "<2>", dos::kAccessDenied, ""},
        {"ABSSIB.TXT", "<2>", dos::kAccessDenied, ""},
        {"SIBNEW.TXT", "<2>", dos::kAccessDenied, ""},
        {"SIBDIR\\SECRET.TXT", "<3>", dos::kPathNotFound, ""},
        {"SIBDIR\\NEW.TXT", "<3>", dos::kPathNotFound, ""},
        {"NOTDIR.TXT", "<3>", dos::kPathNotFound, "", dos::kAccessDenied},
    };
    dos::Init();
    const std::size_t descriptors = test_support::OpenDescriptors();
    for (const Case& c : cases) {
        MakeTree();
        const bool refused_by_paths = by_paths && c.create_by_paths >= 0;
        const char* written = refused_by_paths ? "" : c.written;
        EXPECT_EQ(Contents(c.name), c.read) << c.name;
        dos::Handle h = -1;
        uint16_t rc = dos::Create(c.name, 0, h);
        EXPECT_EQ(rc, refused_by_paths ? c.create_by_paths : c.create) << c.name;
        if (rc == dos::kOk) {
            std::size_t done = 0;
            EXPECT_EQ(dos::Write(h, "new", 3, done), dos::kOk);
            EXPECT_EQ(dos::Close(h), dos::kOk);
        }
        if (*written) {
            EXPECT_EQ(ReadHostFile(Host(written)), "new") << c.name;
        }
        // Attributes are read through the same way, once the target is there.
        uint8_t attributes = 0;
        EXPECT_EQ(dos::GetAttributes(c.name, attributes) == dos::kOk,
                  *written || std::string(c.read) == "<5>")
            << c.name;
        ExpectOutsideUntouched(c.name);
        for (const auto& [file, bytes] :
             {std::pair<std::string, std::string>{"drive/in.txt", "inside"},
              {"drive/sub/deep.txt", "deep"}})
            if (file != written) {
                EXPECT_EQ(ReadHostFile(Host(file)), bytes) << c.name;
            }
    }
    // The checks of the links and the names kept on the way hold nothing
    // once the drives are read again.
    dos::Init();
    EXPECT_EQ(test_support::OpenDescriptors(), descriptors);
}

void Links::CheckListingsAndFolders() {
    MakeTree();
    EXPECT_EQ(Listing("*.*"), (std::vector<std::string>{"ABSLINK.TXT", "FIFO.PIP", "IN.TXT",
                                                        "INLINK.TXT", "SUB", "SUBLINK"}));
    EXPECT_EQ(Listing("SUBLINK\\*.*"), (std::vector<std::string>{".", "..", "DEEP.TXT", "UP.TXT"}));
    EXPECT_TRUE(Listing("OUT.TXT").empty());
    EXPECT_TRUE(Listing("OUTDIR\\*.*").empty());
    EXPECT_TRUE(Listing("SIBDIR\\*.*").empty());
    EXPECT_EQ(Listing("INLINK.TXT"), (std::vector<std::string>{"INLINK.TXT"}));

    EXPECT_EQ(dos::ChangeDir("OUTDIR"), dos::kPathNotFound);
    ASSERT_EQ(dos::ChangeDir("SUBLINK"), dos::kOk);
    EXPECT_EQ(Contents("DEEP.TXT"), "deep");
    EXPECT_EQ(Contents("..\\IN.TXT"), "inside");
    EXPECT_EQ(dos::SetAttributes("\\OUT.TXT", dos::kAttrReadOnly), dos::kFileNotFound);
    EXPECT_EQ(dos::Rename("\\IN.TXT", "\\OUT.TXT"), dos::kAccessDenied);
    std::string host;
    EXPECT_EQ(dos::HostPath("\\OUT.TXT", host), dos::kAccessDenied);
    // Removing a link removes the link, never what it names.
    EXPECT_EQ(dos::Delete("\\OUT.TXT"), dos::kOk);
    EXPECT_FALSE(HostExists(Host("drive/out.txt")));
    ExpectOutsideUntouched("after delete");
}

TEST_F(Links, EveryCallStaysBeneathTheDriveFolder) {
    CheckEveryCall();
}

TEST_F(Links, ListingsAndFoldersLeaveOutLinksThatLeave) {
    CheckListingsAndFolders();
}

// On a kernel without openat2 (or in a sandbox that filters it) the paths
// are compared instead: the same answers, drive2 beside drive included.
TEST_F(Links, WithoutOpenat2TheSameCallsStayBeneath) {
    const test_support::PipeResult r = test_support::RunOnPipes([this] {
        if (!test_support::RefuseOpenat2()) _exit(2);
        CheckEveryCall(true);
        CheckListingsAndFolders();
        {
            // And through the folders a run of many files holds.
            dos::DriveFolderHold hold;
            CheckListingsAndFolders();
        }
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    });
    EXPECT_EQ(r.status, 0) << r.out;
}

// Devices of a mapped folder are no files: /dev/zero would feed a read
// without end, /dev/full fail every write. The DOS device NUL stays.
TEST_F(Links, DevicesAreRefused) {
    setenv("DOS_DRIVES", ("F=/dev;C=" + dir_).c_str(), 1);
    dos::Init();
    const char* const names[] = {"ZERO", "FULL", "NULL", "URANDOM"};
    for (const char* name : names) {
        const std::string dos_name = std::string("F:\\") + name;
        EXPECT_EQ(Contents(dos_name.c_str()), "<5>") << name;
        dos::Handle h = -1;
        EXPECT_EQ(dos::Open(dos_name.c_str(), dos::kWrite, h), dos::kAccessDenied) << name;
        EXPECT_EQ(dos::Create(dos_name.c_str(), 0, h), dos::kAccessDenied) << name;
        if (h >= 0) dos::Close(h);
    }
    EXPECT_EQ(Contents("F:\\NUL"), "");
    EXPECT_EQ(Contents("NUL"), "");
    // A create that got through made a plain file in the machine's /dev,
    // which would fail this test for every later run: it goes again.
    for (const char* name : names) {
        const std::string path = std::string("/dev/") + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            ADD_FAILURE() << path << " is a plain file, made by a create that got through";
            unlink(path.c_str());
        }
    }
}

}  // namespace
