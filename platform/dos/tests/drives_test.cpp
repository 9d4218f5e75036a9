/*
 * Checks how drive letters are bound to host folders and how the current drive and directory
 * follow from that. Most tests build folders under the fixture's scratch folder first, then call
 * Start, which sets the mapping and the working directory before running dos::Init again, since
 * both are read there. The results are seen through HostPath, which shows the host file a DOS path
 * lands on, and through the current drive and directory. Drives are numbered from 0 for A:, so C:
 * is 2. The directory test keeps the fixture's own mapping.
 */
#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "platform/dos/tests/dos_fixture.h"

namespace {

using dostest::HostExists;
using dostest::WriteHostFile;

class Drives : public dostest::DosTest {
   protected:
    // An empty drives string removes the variable instead of setting it empty, so the unmapped
    // case is really tested. The folder named by cwd_rel must exist already; an empty one means
    // the scratch folder itself.
    void Start(const std::string& drives, const std::string& cwd_rel) {
        if (drives.empty())
            unsetenv("DOS_DRIVES");
        else
            setenv("DOS_DRIVES", drives.c_str(), 1);
        ASSERT_EQ(chdir(Host(cwd_rel).c_str()), 0);
        dos::Init();
    }
    // The root directory is reported as an empty string, so the result starts as "?" to keep a
    // failed call from looking like the root. EXPECT is used because ASSERT cannot return from a
    // function with a value.
    std::string Cwd(int drive) {
        std::string dir = "?";
        EXPECT_EQ(dos::GetCurrentDir(drive, dir), dos::kOk);
        return dir;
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
    // The lower-case "a" names drive A: too. The start folder lies inside D:, so the program
    // starts on drive 3, in the directory below that drive's root, spelled in upper case.
    Start("a=" + Host("floppy") + ";D=" + Host("disk"), "disk/Shows/demo");
    EXPECT_EQ(dos::CurrentDrive(), 3);
    EXPECT_EQ(Cwd(3), "SHOWS\\DEMO");
    EXPECT_EQ(Cwd(0), "");
    // C: stays the start folder when the mapping leaves it out.
    EXPECT_TRUE(dos::DriveExists(2));
    std::string host;
    ASSERT_EQ(dos::HostPath("C:NEW.TXT", host), dos::kOk);
    EXPECT_EQ(host, Host("disk/Shows/demo/NEW.TXT"));
    // Without a letter the path belongs to D:, the current drive, and climbs from SHOWS\DEMO to
    // SHOWS. The host path keeps the real spelling, Shows.
    ASSERT_EQ(dos::HostPath("..\\X.TXT", host), dos::kOk);
    EXPECT_EQ(host, Host("disk/Shows/X.TXT"));
    ASSERT_EQ(dos::HostPath("A:X.TXT", host), dos::kOk);
    EXPECT_EQ(host, Host("floppy/X.TXT"));
    EXPECT_EQ(dos::HostPath("B:X.TXT", host), dos::kPathNotFound);
    EXPECT_EQ(dos::HostPath("NODIR\\X.TXT", host), dos::kPathNotFound);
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

// A mapped drive exists even when its folder does not, like a floppy drive with no disk in it. The
// error comes with the first access, and it is the same for files, directories and searches.
TEST_F(Drives, MissingHostFolderIsDriveNotReady) {
    Start("A=" + Host("not-inserted"), "");
    EXPECT_TRUE(dos::DriveExists(0));
    dos::Handle h = -1;
    EXPECT_EQ(dos::Open("A:\\X.TXT", dos::kRead, h), dos::kDriveNotReady);
    EXPECT_EQ(dos::Create("A:\\X.TXT", 0, h), dos::kDriveNotReady);
    EXPECT_EQ(dos::MakeDir("A:\\SHOW"), dos::kDriveNotReady);
    dos::FindData d;
    EXPECT_EQ(dos::FindFirst("A:\\*.*", 0, d), dos::kDriveNotReady);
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

}  // namespace
