#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/dos/dos.h"
#include "platform/dos/tests/dos_fixture.h"

namespace {

using dostest::HostExists;
using dostest::ReadHostFile;
using dostest::WriteHostFile;

class Drives : public dostest::DosTest {
   protected:
    void Start(const std::string& drives, const std::string& cwd_rel) {
        if (drives.empty())
            unsetenv("DOS_DRIVES");
        else
            setenv("DOS_DRIVES", drives.c_str(), 1);
        ASSERT_EQ(chdir(Host(cwd_rel).c_str()), 0);
        dos::Init();
    }
    std::string Cwd(int drive) {
        std::string dir = "?";
        EXPECT_EQ(dos::GetCurrentDir(drive, dir), dos::kOk);
        return dir;
    }
    // What a read open gives: the contents, or "<code>".
    std::string Contents(const std::string& dos_path) {
        dos::Handle h = -1;
        if (uint16_t rc = dos::Open(dos_path, dos::kRead, h)) return "<" + std::to_string(rc) + ">";
        char buf[64];
        std::size_t done = 0;
        EXPECT_EQ(dos::Read(h, buf, sizeof buf, done), dos::kOk);
        EXPECT_EQ(dos::Close(h), dos::kOk);
        return std::string(buf, done);
    }
};

TEST_F(Drives, WithoutMappingCIsTheStartFolder) {
    ASSERT_EQ(mkdir(Host("sub").c_str(), 0777), 0);
    WriteHostFile(Host("sub/HERE.TXT"), "x");
    Start("", "sub");
    EXPECT_EQ(dos::CurrentDrive(), 2);
    EXPECT_EQ(Cwd(2), "");
    EXPECT_TRUE(dos::DriveExists(2));
    EXPECT_FALSE(dos::DriveExists(0));
    // 26 is one past Z:, the last letter, and -1 is one before A:.
    EXPECT_FALSE(dos::DriveExists(26));
    EXPECT_FALSE(dos::DriveExists(-1));
    std::string host;
    // The lower-case name resolves to the existing HERE.TXT, so the host path carries the spelling
    // on the disk.
    ASSERT_EQ(dos::HostPath("C:\\here.txt", host), dos::kOk);
    EXPECT_EQ(host, Host("sub/HERE.TXT"));
    EXPECT_EQ(dos::EquipmentWord(), 0);
}

TEST_F(Drives, StartFolderInsideAMappedDrive) {
    ASSERT_EQ(mkdir(Host("disk").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(Host("disk/Shows").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(Host("disk/Shows/demo").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(Host("floppy").c_str(), 0777), 0);
    Start("a=" + Host("floppy") + ";D=" + Host("disk"), "disk/Shows/demo");
    EXPECT_EQ(dos::CurrentDrive(), 3);
    EXPECT_EQ(Cwd(3), "SHOWS\\DEMO");
    EXPECT_EQ(Cwd(0), "");
    // C: stays the start folder when the mapping leaves it out.
    EXPECT_TRUE(dos::DriveExists(2));
    std::string host;
    ASSERT_EQ(dos::HostPath("C:NEW.TXT", host), dos::kOk);
    EXPECT_EQ(host, Host("disk/Shows/demo/NEW.TXT"));
    ASSERT_EQ(dos::HostPath("..\\X.TXT", host), dos::kOk);
    EXPECT_EQ(host, Host("disk/Shows/X.TXT"));
    ASSERT_EQ(dos::HostPath("A:X.TXT", host), dos::kOk);
    EXPECT_EQ(host, Host("floppy/X.TXT"));
    EXPECT_EQ(dos::HostPath("B:X.TXT", host), dos::kPathNotFound);
    EXPECT_EQ(dos::HostPath("NODIR\\X.TXT", host), dos::kPathNotFound);
    // Started in a drive's folder itself: that drive, at its root.
    Start("D=" + Host("disk"), "disk");
    EXPECT_EQ(dos::CurrentDrive(), 3);
    EXPECT_EQ(Cwd(3), "");
}

TEST_F(Drives, StartFolderWithALongNameStaysOutside) {
    ASSERT_EQ(mkdir(Host("disk").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(Host("disk/long folder name").c_str(), 0777), 0);
    // Both letters share one folder, and the start folder is inside it, but its name has spaces
    // and does not fit 8.3.
    Start("C=" + Host("disk") + ";E=" + Host("disk"), "disk/long folder name");
    // Not reachable by a DOS path: the program starts at the root of C:.
    EXPECT_EQ(dos::CurrentDrive(), 2);
    EXPECT_EQ(Cwd(2), "");
}

TEST_F(Drives, SelectDriveAndEquipment) {
    for (const char* d : {"fa", "fb", "hd"}) ASSERT_EQ(mkdir(Host(d).c_str(), 0777), 0);
    Start("A=" + Host("fa") + ";C=" + Host("hd"), "hd");
    // In the equipment word bit 0 says that floppies are present and bits 6 and 7 hold their
    // number less one. The mask 0xC1 keeps just these, so one floppy gives 0x01 and two give 0x41.
    EXPECT_EQ(dos::EquipmentWord() & 0x00C1, 0x0001);  // one floppy
    EXPECT_EQ(dos::CurrentDrive(), 2);
    dos::SelectDrive(1);  // B: is not there: nothing changes
    EXPECT_EQ(dos::CurrentDrive(), 2);
    dos::SelectDrive(0);
    EXPECT_EQ(dos::CurrentDrive(), 0);
    dos::SelectDrive(40);
    EXPECT_EQ(dos::CurrentDrive(), 0);
    std::string dir;
    // Drive 5 is F:, which has no mapping.
    EXPECT_EQ(dos::GetCurrentDir(5, dir), dos::kInvalidDrive);

    Start("A=" + Host("fa") + ";B=" + Host("fb") + ";C=" + Host("hd"), "hd");
    EXPECT_EQ(dos::EquipmentWord() & 0x00C1, 0x0041);  // two floppies
}

// The first and the last letter are drives like any other.
TEST_F(Drives, AAndZAreDrives) {
    ASSERT_EQ(mkdir(Host("first").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(Host("last").c_str(), 0777), 0);
    Start("A=" + Host("first") + ";Z=" + Host("last"), "");
    std::string host;
    ASSERT_EQ(dos::HostPath("a:X.TXT", host), dos::kOk);
    EXPECT_EQ(host, Host("first/X.TXT"));
    ASSERT_EQ(dos::HostPath("z:X.TXT", host), dos::kOk);
    EXPECT_EQ(host, Host("last/X.TXT"));
}

TEST_F(Drives, BadMappingEntriesAreIgnored) {
    ASSERT_EQ(mkdir(Host("hd").c_str(), 0777), 0);
    // The entries to skip are empty ones, one whose drive is a digit and one with no folder. Drive
    // 16 is Q:, so the bare "Q" must not create it, and the good C: entry after them must still
    // count.
    Start(";;7=/tmp;Q;C=" + Host("hd") + ";", "");
    EXPECT_TRUE(dos::DriveExists(2));
    EXPECT_FALSE(dos::DriveExists(16));
    std::string host;
    ASSERT_EQ(dos::HostPath("C:\\A.TXT", host), dos::kOk);
    EXPECT_EQ(host, Host("hd/A.TXT"));
}

// A letter named twice keeps its first folder and says so; the second
// folder is never used.
TEST_F(Drives, LetterGivenTwiceKeepsTheFirstFolderWithAWarning) {
    ASSERT_EQ(mkdir(Host("one").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(Host("two").c_str(), 0777), 0);
    WriteHostFile(Host("one/SONG.MUZ"), "first");
    WriteHostFile(Host("two/SONG.MUZ"), "second");
    // The warning is written while Start runs dos::Init, so the capture has to begin before it.
    testing::internal::CaptureStderr();
    Start("D=" + Host("one") + ";d=" + Host("two"), "");
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("ignoring \"d=" + Host("two") + "\""), std::string::npos) << warning;
    EXPECT_NE(warning.find("D: is already " + Host("one")), std::string::npos) << warning;
    std::string host;
    ASSERT_EQ(dos::HostPath("D:\\SONG.MUZ", host), dos::kOk);
    EXPECT_EQ(host, Host("one/SONG.MUZ"));

    // The same two folders under different letters give no warning, so it is the repeated letter
    // that causes it.
    testing::internal::CaptureStderr();
    Start("D=" + Host("one") + ";E=" + Host("two"), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Drives, MissingHostFolderIsDriveNotReady) {
    Start("A=" + Host("not-inserted"), "");
    EXPECT_TRUE(dos::DriveExists(0));
    dos::Handle h = -1;
    EXPECT_EQ(dos::Open("A:\\X.TXT", dos::kRead, h), dos::kDriveNotReady);
    EXPECT_EQ(dos::Create("A:\\X.TXT", 0, h), dos::kDriveNotReady);
    EXPECT_EQ(dos::MakeDir("A:\\SHOW"), dos::kDriveNotReady);
    dos::FindData d;
    EXPECT_EQ(dos::FindFirst("A:\\*.*", 0, d), dos::kDriveNotReady);
    // The floppy put in: the same letter is that folder from the next call on.
    ASSERT_EQ(mkdir(Host("not-inserted").c_str(), 0777), 0);
    ASSERT_EQ(dos::Create("A:\\X.TXT", 0, h), dos::kOk);
    EXPECT_EQ(dos::Close(h), dos::kOk);
    EXPECT_TRUE(dostest::HostExists(Host("not-inserted/X.TXT")));
}

TEST_F(Drives, MakeChangeAndRemoveDirectories) {
    ASSERT_EQ(dos::MakeDir("shows"), dos::kOk);
    EXPECT_TRUE(HostExists(Host("SHOWS")));
    // Any spelling of an existing name is a duplicate, although the host could hold all three side
    // by side.
    EXPECT_EQ(dos::MakeDir("SHOWS"), dos::kAccessDenied);
    EXPECT_EQ(dos::MakeDir("Shows"), dos::kAccessDenied);
    EXPECT_EQ(dos::MakeDir("NODIR\\SUB"), dos::kPathNotFound);
    ASSERT_EQ(dos::MakeDir("C:\\SHOWS\\Next"), dos::kOk);
    EXPECT_TRUE(HostExists(Host("SHOWS/NEXT")));

    ASSERT_EQ(dos::ChangeDir("shows\\next"), dos::kOk);
    EXPECT_EQ(Cwd(2), "SHOWS\\NEXT");
    WriteHostFile(Host("SHOWS/NEXT/IN.TXT"), "x");
    dos::Handle h = -1;
    ASSERT_EQ(dos::Open("IN.TXT", dos::kRead, h), dos::kOk);
    EXPECT_EQ(dos::Close(h), dos::kOk);
    EXPECT_EQ(dos::ChangeDir("IN.TXT"), dos::kPathNotFound);
    EXPECT_EQ(dos::ChangeDir("MISSING"), dos::kPathNotFound);
    // The two failed changes left the current directory as it was.
    EXPECT_EQ(Cwd(2), "SHOWS\\NEXT");
    // Code 16 refuses to remove the current directory or one above it. It is seen first from
    // SHOWS\NEXT and again from SHOWS itself.
    EXPECT_EQ(dos::RemoveDir("\\SHOWS"), 16);  // the current directory is inside
    ASSERT_EQ(dos::ChangeDir(".."), dos::kOk);
    EXPECT_EQ(Cwd(2), "SHOWS");
    EXPECT_EQ(dos::RemoveDir("\\SHOWS"), 16);
    EXPECT_EQ(dos::RemoveDir("NEXT"), dos::kAccessDenied);  // not empty
    // The file is removed behind the DOS layer's back, and the next RemoveDir must already see the
    // folder as empty.
    ASSERT_EQ(unlink(Host("SHOWS/NEXT/IN.TXT").c_str()), 0);
    EXPECT_EQ(dos::RemoveDir("next"), dos::kOk);
    EXPECT_FALSE(HostExists(Host("SHOWS/NEXT")));
    EXPECT_EQ(dos::RemoveDir("NEXT"), dos::kPathNotFound);
    ASSERT_EQ(dos::ChangeDir("\\"), dos::kOk);
    EXPECT_EQ(Cwd(2), "");
    // The root has no parent, so this fails instead of staying at the root.
    EXPECT_EQ(dos::ChangeDir(".."), dos::kPathNotFound);
}

// A drive folder changed while its folder is held open (a floppy swapped, a
// folder renamed or made again): every open and create goes to the folder
// the drive's path names at that moment, never to the one it named before.
TEST_F(Drives, AFolderPutInTheDrivesPlaceIsTheDrive) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const std::string& drive, const std::string& aside)> swap;
    };
    const Case cases[] = {
        {"renamed aside, another made",
         [](const std::string& drive, const std::string& aside) {
             ASSERT_EQ(rename(drive.c_str(), aside.c_str()), 0);
             ASSERT_EQ(mkdir(drive.c_str(), 0777), 0);
         }},
        {"removed, made again",
         [](const std::string& drive, const std::string&) {
             fs::remove_all(drive);
             ASSERT_EQ(mkdir(drive.c_str(), 0777), 0);
         }},
        {"another renamed into its place",
         [](const std::string& drive, const std::string& aside) {
             ASSERT_EQ(mkdir(aside.c_str(), 0777), 0);
             ASSERT_EQ(rename(drive.c_str(), (aside + "-old").c_str()), 0);
             ASSERT_EQ(rename(aside.c_str(), drive.c_str()), 0);
             ASSERT_EQ(rename((aside + "-old").c_str(), aside.c_str()), 0);
         }},
    };
    const std::string drive = Host("floppy"), aside = Host("floppy-aside");
    dos::Init();
    const std::size_t descriptors = test_support::OpenDescriptors();
    for (const Case& c : cases) {
        fs::remove_all(drive);
        fs::remove_all(aside);
        ASSERT_EQ(mkdir(drive.c_str(), 0777), 0);
        WriteHostFile(drive + "/DISK.TXT", "first");
        Start("A=" + drive + ";C=" + dir_, "");
        const dos::DriveFolderHold hold;
        // Both ways in use before the swap: reading and creating.
        EXPECT_EQ(Contents("A:\\DISK.TXT"), "first") << c.name;
        dos::Handle h = -1;
        ASSERT_EQ(dos::Create("A:\\EARLY.TXT", 0, h), dos::kOk) << c.name;
        EXPECT_EQ(dos::Close(h), dos::kOk);

        c.swap(drive, aside);
        WriteHostFile(drive + "/DISK.TXT", "second");
        EXPECT_EQ(Contents("A:\\DISK.TXT"), "second") << c.name;
        EXPECT_EQ(Contents("A:\\EARLY.TXT"), "<2>") << c.name;
        ASSERT_EQ(dos::Create("A:\\LATE.TXT", 0, h), dos::kOk) << c.name;
        std::size_t done = 0;
        EXPECT_EQ(dos::Write(h, "late", 4, done), dos::kOk);
        EXPECT_EQ(dos::Close(h), dos::kOk);
        EXPECT_EQ(ReadHostFile(drive + "/LATE.TXT"), "late") << c.name;
        EXPECT_FALSE(HostExists(aside + "/LATE.TXT")) << c.name;

        // Taken out altogether, then put back.
        fs::remove_all(drive);
        EXPECT_EQ(Contents("A:\\DISK.TXT"), "<" + std::to_string(dos::kDriveNotReady) + ">")
            << c.name;
        ASSERT_EQ(mkdir(drive.c_str(), 0777), 0);
        WriteHostFile(drive + "/DISK.TXT", "third");
        EXPECT_EQ(Contents("A:\\DISK.TXT"), "third") << c.name;
    }
    // Every folder given up on the way was let go.
    dos::Init();
    EXPECT_EQ(test_support::OpenDescriptors(), descriptors);
    fs::remove_all(drive);
    fs::remove_all(aside);
}

// A run of many files in more folders than are kept open at once: the
// folders given up on the way are let go, and all of them at the end.
TEST_F(Drives, AHoldOverManyFoldersHoldsNothingAfter) {
    for (int i = 0; i < 6; ++i) ASSERT_EQ(mkdir(Host("S" + std::to_string(i)).c_str(), 0777), 0);
    Start("", "");
    const std::size_t descriptors = test_support::OpenDescriptors();
    {
        const dos::DriveFolderHold hold;
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 6; ++i) {
                dos::Handle h = -1;
                ASSERT_EQ(dos::Create("S" + std::to_string(i) + "\\F.TXT", 0, h), dos::kOk);
                EXPECT_EQ(dos::Close(h), dos::kOk);
            }
    }
    dos::Init();
    EXPECT_EQ(test_support::OpenDescriptors(), descriptors);
}

// Descriptors of this process that name a host folder.
int OpenOn(const std::string& folder) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(e.path(), ec) == folder) ++n;
    }
    return n;
}

// The same for a folder in the drive, which a hold keeps open too (the show
// folder every file of a mastered disk goes into): each create goes to the
// folder the path names at that moment, and a link put in its place that
// leads out of the drive is no folder of the drive.
TEST_F(Drives, AFolderPutInTheShowFoldersPlaceTakesTheFiles) {
    namespace fs = std::filesystem;
    const std::string drive = Host("disk"), show = drive + "/SHOW", aside = Host("aside");
    struct Case {
        const char* name;
        std::function<void()> swap;
        uint16_t late;  // the create after the swap
    };
    const Case cases[] = {
        {"renamed aside, another made",
         [&] {
             ASSERT_EQ(rename(show.c_str(), aside.c_str()), 0);
             ASSERT_EQ(mkdir(show.c_str(), 0777), 0);
         },
         dos::kOk},
        {"removed, made again",
         [&] {
             fs::remove_all(show);
             ASSERT_EQ(mkdir(show.c_str(), 0777), 0);
         },
         dos::kOk},
        {"a link out of the drive in its place",
         [&] {
             ASSERT_EQ(rename(show.c_str(), aside.c_str()), 0);
             ASSERT_EQ(symlink(aside.c_str(), show.c_str()), 0);
         },
         dos::kPathNotFound},
    };
    for (const Case& c : cases) {
        fs::remove_all(drive);
        fs::remove_all(aside);
        ASSERT_EQ(mkdir(drive.c_str(), 0777), 0);
        ASSERT_EQ(mkdir(show.c_str(), 0777), 0);
        Start("D=" + drive + ";C=" + dir_, "");
        {
            const dos::DriveFolderHold hold;
            dos::Handle h = -1;
            ASSERT_EQ(dos::Create("D:SHOW\\EARLY.PR2", 0, h), dos::kOk) << c.name;
            EXPECT_EQ(dos::Close(h), dos::kOk);
            EXPECT_EQ(OpenOn(show), 1) << c.name;
            c.swap();
            EXPECT_EQ(dos::Create("D:SHOW\\LATE.PR2", 0, h), c.late) << c.name;
            if (c.late == dos::kOk) {
                std::size_t done = 0;
                EXPECT_EQ(dos::Write(h, "late", 4, done), dos::kOk);
                EXPECT_EQ(dos::Close(h), dos::kOk);
                EXPECT_EQ(ReadHostFile(show + "/LATE.PR2"), "late") << c.name;
            }
            EXPECT_FALSE(HostExists(aside + "/LATE.PR2")) << c.name;
        }
        EXPECT_EQ(OpenOn(show), 0) << c.name;
        EXPECT_EQ(OpenOn(aside), 0) << c.name;
    }
    fs::remove_all(drive);
    fs::remove_all(aside);
}

// Drive folders are kept open only while a hold lives (one for the
// outermost of nested holds), so a disk can be unmounted at any other time.
TEST_F(Drives, DriveFoldersStayOpenOnlyWhileHeld) {
    const std::string floppy = Host("floppy");
    ASSERT_EQ(mkdir(floppy.c_str(), 0777), 0);
    WriteHostFile(floppy + "/DISK.TXT", "disk");
    Start("A=" + floppy + ";C=" + dir_, "");
    EXPECT_EQ(Contents("A:\\DISK.TXT"), "disk");
    EXPECT_EQ(OpenOn(floppy), 0);
    {
        const dos::DriveFolderHold hold;
        EXPECT_EQ(OpenOn(floppy), 0);  // opened when first used
        EXPECT_EQ(Contents("A:\\DISK.TXT"), "disk");
        EXPECT_EQ(OpenOn(floppy), 1);
        {
            const dos::DriveFolderHold inner;
            dos::Handle h = -1;
            ASSERT_EQ(dos::Create("A:\\NEW.TXT", 0, h), dos::kOk);
            EXPECT_EQ(dos::Close(h), dos::kOk);
            EXPECT_EQ(Contents("A:\\DISK.TXT"), "disk");
        }
        EXPECT_EQ(OpenOn(floppy), 1);
    }
    EXPECT_EQ(OpenOn(floppy), 0);
    EXPECT_TRUE(HostExists(floppy + "/NEW.TXT"));
}

}  // namespace
