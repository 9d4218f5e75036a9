/*
 * Drives the DOS file calls by DOS names and handles, then looks at the host folder directly to
 * see what they really left there. Most tests lay out files with the host helpers, go through open
 * or create, use the handle and close it. Result codes are checked along with contents, since a
 * refused call must also leave the file as it was. Handle numbers and the limit on open files are
 * shared by the handles a test holds, so the order of opening and closing decides which number
 * comes next. Faults put under a sync or a read are cleared again within the same test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/tests/dos_fixture.h"
#include "tests/support/read_fault.h"
#include "tests/support/sync_fault.h"

namespace {

using dostest::HostExists;
using dostest::ReadHostFile;
using dostest::WriteHostFile;

class Files : public dostest::DosTest {};

// The byte at offset n has the value n, so what a read returns also shows where it came from. The
// first byte is zero, so the data has to be handled by length and not as a C string.
std::string AllBytes() {
    std::string s;
    // The counter is an int because a byte would wrap from 255 to 0 and never reach 256.
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

TEST_F(Files, LookupIgnoresCase) {
    WriteHostFile(Host("demo.pro"), "show");
    ASSERT_EQ(mkdir(Host("Shows").c_str(), 0777), 0);
    WriteHostFile(Host("Shows/Intro.Pro"), "intro");
    // Five spellings of one file: other case, a drive letter, a leading backslash, and a way into
    // a folder and back out by "..".
    for (const char* name :
         {"DEMO.PRO", "demo.pro", "C:\\Demo.Pro", "\\DEMO.PRO", "SHOWS\\..\\DEMO.PRO"}) {
        dos::Handle h = -1;
        ASSERT_EQ(dos::Open(name, dos::kRead, h), dos::kOk) << name;
        char buf[16];
        std::size_t done = 0;
        EXPECT_EQ(dos::Read(h, buf, sizeof buf, done), dos::kOk);
        // The file is shorter than the buffer, so the read succeeds with done at 4. Nothing ends
        // the text in buf, which is why the string is built from done.
        EXPECT_EQ(std::string(buf, done), "show") << name;
        EXPECT_EQ(dos::Close(h), dos::kOk);
    }
    // The folder and the file in it are both matched without case: "shows" finds "Shows",
    // "INTRO.PRO" finds "Intro.Pro".
    dos::Handle h = -1;
    ASSERT_EQ(dos::Open("shows\\INTRO.PRO", dos::kRead, h), dos::kOk);
    EXPECT_EQ(dos::Close(h), dos::kOk);
}

TEST_F(Files, NewNamesAreStoredInUpperCase) {
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("song.muz", 0, h), dos::kOk);
    ASSERT_EQ(dos::Close(h), dos::kOk);
    EXPECT_TRUE(HostExists(Host("SONG.MUZ")));
    EXPECT_FALSE(HostExists(Host("song.muz")));
    // DOS cuts overlong names to 8.3.
    ASSERT_EQ(dos::Create("longfilename.text", 0, h), dos::kOk);
    ASSERT_EQ(dos::Close(h), dos::kOk);
    // The two parts are cut separately: eight characters of "longfilename", three of "text".
    EXPECT_TRUE(HostExists(Host("LONGFILE.TEX")));
    // An existing file keeps its host name when created again.
    WriteHostFile(Host("old.muz"), "12345");
    ASSERT_EQ(dos::Create("OLD.MUZ", 0, h), dos::kOk);
    ASSERT_EQ(dos::Close(h), dos::kOk);
    EXPECT_FALSE(HostExists(Host("OLD.MUZ")));
    // Creating over an existing file empties it, so the five bytes are gone while the host name
    // stays.
    EXPECT_EQ(ReadHostFile(Host("old.muz")), "");
}

TEST_F(Files, ReadWriteSeekInPlace) {
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("DATA.BIN", 0, h), dos::kOk);
    std::string bytes = AllBytes();
    std::size_t done = 0;
    ASSERT_EQ(dos::Write(h, bytes.data(), bytes.size(), done), dos::kOk);
    EXPECT_EQ(done, 256u);
    uint32_t pos = 0;
    ASSERT_EQ(dos::Seek(h, 100, dos::kFromStart, pos), dos::kOk);
    EXPECT_EQ(pos, 100u);
    char buf[10];
    ASSERT_EQ(dos::Read(h, buf, sizeof buf, done), dos::kOk);
    EXPECT_EQ(std::string(buf, done), bytes.substr(100, 10));
    // The read of 10 bytes from 100 left the position at 110, so 6 back is 104.
    ASSERT_EQ(dos::Seek(h, -6, dos::kFromCurrent, pos), dos::kOk);
    EXPECT_EQ(pos, 104u);
    // Writing inside the file replaces bytes 104 and 105 and moves nothing behind them; the size
    // is still 256 further down.
    ASSERT_EQ(dos::Write(h, "XY", 2, done), dos::kOk);
    ASSERT_EQ(dos::Seek(h, -1, dos::kFromEnd, pos), dos::kOk);
    EXPECT_EQ(pos, 255u);
    // Ten bytes are asked for with one left: a short read is a success, and done tells how much
    // came.
    ASSERT_EQ(dos::Read(h, buf, sizeof buf, done), dos::kOk);
    ASSERT_EQ(done, 1u);
    // Where char is signed, the byte 255 would compare as -1 without the cast.
    EXPECT_EQ(static_cast<uint8_t>(buf[0]), 255);
    // At the end of the file a read is still kOk, with done at 0; that is how a caller recognises
    // the end.
    ASSERT_EQ(dos::Read(h, buf, sizeof buf, done), dos::kOk);
    EXPECT_EQ(done, 0u);
    uint32_t size = 0;
    ASSERT_EQ(dos::FileSize(h, size), dos::kOk);
    EXPECT_EQ(size, 256u);
    ASSERT_EQ(dos::Close(h), dos::kOk);
    std::string expected = bytes;
    expected[104] = 'X';
    expected[105] = 'Y';
    EXPECT_EQ(ReadHostFile(Host("DATA.BIN")), expected);
}

TEST_F(Files, WriteOfZeroBytesCutsAtThePosition) {
    WriteHostFile(Host("CUT.BIN"), AllBytes());
    dos::Handle h = -1;
    ASSERT_EQ(dos::Open("CUT.BIN", dos::kReadWrite, h), dos::kOk);
    uint32_t pos = 0;
    ASSERT_EQ(dos::Seek(h, 77, dos::kFromStart, pos), dos::kOk);
    // Starts at a value the call cannot leave by chance, so the 0 below shows that done was set.
    std::size_t done = 99;
    // A write of no bytes makes the position the new end of the file: bytes 0 to 76 stay and the
    // rest goes. No data is needed, hence the null pointer.
    ASSERT_EQ(dos::Write(h, nullptr, 0, done), dos::kOk);
    EXPECT_EQ(done, 0u);
    uint32_t size = 0;
    ASSERT_EQ(dos::FileSize(h, size), dos::kOk);
    EXPECT_EQ(size, 77u);
    ASSERT_EQ(dos::Close(h), dos::kOk);
    EXPECT_EQ(ReadHostFile(Host("CUT.BIN")), AllBytes().substr(0, 77));
}

// A disk that fails to write its cache out: the commit says so.
TEST_F(Files, ACommitTheDiskRefusesIsAWriteError) {
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("SAVED.MUZ", 0, h), dos::kOk);
    std::size_t done = 0;
    ASSERT_EQ(dos::Write(h, "tune", 4, done), dos::kOk);
    // Set only after the write has succeeded, so that the failure falls on the commit.
    test_support::FailNextSync();
    EXPECT_EQ(dos::Commit(h), dos::kWriteError);
    test_support::ClearSyncFault();
    // A failed commit does not use up the handle: once the fault is gone, the same one commits and
    // closes normally.
    EXPECT_EQ(dos::Commit(h), dos::kOk);
    EXPECT_EQ(dos::Close(h), dos::kOk);
}

TEST_F(Files, CommitAnswersForEveryKindOfHandle) {
    dos::Handle h = -1, r = -1, nul = -1;
    ASSERT_EQ(dos::Create("NEW.BIN", 0, h), dos::kOk);
    std::size_t done = 0;
    ASSERT_EQ(dos::Write(h, "tune", 4, done), dos::kOk);
    EXPECT_EQ(dos::Commit(h), dos::kOk);
    // Read from the host while the handle is still open, so the bytes must be in the file before
    // any close.
    EXPECT_EQ(ReadHostFile(Host("NEW.BIN")), "tune");
    ASSERT_EQ(dos::Open("NEW.BIN", dos::kRead, r), dos::kOk);
    // A handle opened only for reading has nothing to write out, and its commit is still a
    // success, as is the null device's.
    EXPECT_EQ(dos::Commit(r), dos::kOk);
    ASSERT_EQ(dos::Create("NUL", 0, nul), dos::kOk);
    EXPECT_EQ(dos::Commit(nul), dos::kOk);
    for (dos::Handle x : {h, r, nul}) ASSERT_EQ(dos::Close(x), dos::kOk);
    EXPECT_EQ(dos::Commit(h), dos::kInvalidHandle);
}

TEST_F(Files, ResultCodesForBadPaths) {
    WriteHostFile(Host("FILE.TXT"), "x");
    ASSERT_EQ(mkdir(Host("SUB").c_str(), 0777), 0);
    struct Case {
        const char* path;
        uint16_t code;
    };
    // A last name that is merely absent gives kFileNotFound. A folder on the way that is missing
    // or is a file, an unknown drive, and a name that is malformed or holds a wildcard all give
    // kPathNotFound. A folder that exists but is opened as a file gives kAccessDenied.
    const Case cases[] = {
        {"MISSING.TXT", dos::kFileNotFound},
        {"SUB\\MISSING.TXT", dos::kFileNotFound},
        {"NODIR\\FILE.TXT", dos::kPathNotFound},
        {"FILE.TXT\\X.TXT", dos::kPathNotFound},
        {"Q:\\FILE.TXT", dos::kPathNotFound},
        {"..\\FILE.TXT", dos::kPathNotFound},  // the root has no parent
        {"BAD+NAME.TXT", dos::kPathNotFound},
        {"A.B.C", dos::kPathNotFound},
        {"*.TXT", dos::kPathNotFound},
        {"SUB", dos::kAccessDenied},
    };
    for (const Case& c : cases) {
        dos::Handle h = -1;
        EXPECT_EQ(dos::Open(c.path, dos::kRead, h), c.code) << c.path;
    }
}

TEST_F(Files, TooManyOpenFilesCountsTheNullDevice) {
    dos::SetFileLimit(3);
    dos::Handle h[3];
    for (dos::Handle& x : h) ASSERT_EQ(dos::Create("NUL", 0, x), dos::kOk);
    dos::Handle extra = -1;
    EXPECT_EQ(dos::Create("NUL", 0, extra), dos::kTooManyOpenFiles);
    WriteHostFile(Host("REAL.TXT"), "x");
    EXPECT_EQ(dos::Open("REAL.TXT", dos::kRead, extra), dos::kTooManyOpenFiles);
    // With the limit at 3 and the other two still open, the middle slot is the only one free, so
    // the next open must return that very number.
    ASSERT_EQ(dos::Close(h[1]), dos::kOk);
    EXPECT_EQ(dos::Open("REAL.TXT", dos::kRead, extra), dos::kOk);
    EXPECT_EQ(extra, h[1]);  // the freed handle is handed out again
    EXPECT_EQ(dos::Close(extra), dos::kOk);
    EXPECT_EQ(dos::Close(h[0]), dos::kOk);
    EXPECT_EQ(dos::Close(h[2]), dos::kOk);
}

}  // namespace

namespace {

class Devices : public dostest::DosTest {};

TEST_F(Devices, NulOpensTheNullDeviceAnywhere) {
    ASSERT_EQ(mkdir(Host("SUB").c_str(), 0777), 0);
    // The device is known by its base name alone: case, extension, folder and drive make no
    // difference.
    for (const char* name : {"NUL", "nul", "Nul.Txt", "SUB\\NUL", "C:\\SUB\\NUL.MUZ"}) {
        dos::Handle h = -1;
        ASSERT_EQ(dos::Create(name, 0, h), dos::kOk) << name;
        EXPECT_TRUE(dos::IsDevice(h)) << name;
        std::size_t done = 0;
        EXPECT_EQ(dos::Write(h, "abc", 3, done), dos::kOk);
        EXPECT_EQ(done, 3u);
        char c;
        // The three bytes just written are not kept: a read gives none, just as at the end of a
        // file.
        EXPECT_EQ(dos::Read(h, &c, 1, done), dos::kOk);
        EXPECT_EQ(done, 0u);
        EXPECT_EQ(dos::Close(h), dos::kOk);
        ASSERT_EQ(dos::Open(name, dos::kRead, h), dos::kOk) << name;
        EXPECT_TRUE(dos::IsDevice(h));
        EXPECT_EQ(dos::Close(h), dos::kOk);
        ASSERT_EQ(dos::Open(name, dos::kWrite, h), dos::kOk) << name;
        EXPECT_EQ(dos::Write(h, "abc", 3, done), dos::kOk);
        EXPECT_EQ(done, 3u);
        // The write that cuts a real file has nothing to cut here and still succeeds.
        EXPECT_EQ(dos::Write(h, nullptr, 0, done), dos::kOk);
        uint32_t size = 9;
        EXPECT_EQ(dos::FileSize(h, size), dos::kOk);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(dos::Close(h), dos::kOk);
    }
    // Nothing of the device reaches the disk.
    EXPECT_FALSE(HostExists(Host("NUL")));
    EXPECT_FALSE(HostExists(Host("SUB/NUL.MUZ")));
    dos::Handle h = -1;
    // The device exists in every folder, but the folder itself must exist.
    EXPECT_EQ(dos::Create("NOSUCH\\NUL", 0, h), dos::kPathNotFound);
    WriteHostFile(Host("PLAIN.TXT"), "x");
    ASSERT_EQ(dos::Open("PLAIN.TXT", dos::kRead, h), dos::kOk);
    EXPECT_FALSE(dos::IsDevice(h));
    EXPECT_EQ(dos::Close(h), dos::kOk);
}

TEST_F(Devices, FileLimitComesFromTheEnvironment) {
    EXPECT_EQ(dos::FileLimit(), 15);
    // Set before Init, so that Init finds the new value.
    setenv("DOS_FILES", "4", 1);
    dos::Init();
    EXPECT_EQ(dos::FileLimit(), 4);
    std::vector<dos::Handle> open;
    dos::Handle h = -1;
    uint16_t rc = dos::kOk;
    // The bound on the count ends the loop if no limit takes hold; rc is then kOk and the check
    // below fails.
    while ((rc = dos::Open("NUL", dos::kRead, h)) == dos::kOk && open.size() < 10)
        open.push_back(h);
    EXPECT_EQ(rc, dos::kTooManyOpenFiles);
    EXPECT_EQ(open.size(), 4u);
    for (dos::Handle x : open) EXPECT_EQ(dos::Close(x), dos::kOk);
    // A bad value keeps the default; 255 is the most a DOS process has.
    for (const auto& [value, limit] : {std::pair{"lots", 15}, std::pair{"255", 255},
                                       std::pair{"256", 15}, std::pair{"-1", 15}}) {
        // The last argument lets setenv replace the value of the round before. A number out of
        // range is dropped, not clamped: "256" gives 15, not 255.
        setenv("DOS_FILES", value, 1);
        dos::Init();
        EXPECT_EQ(dos::FileLimit(), limit) << value;
    }
}

TEST_F(Files, HandleMisuse) {
    WriteHostFile(Host("A.TXT"), "abc");
    dos::Handle r = -1, w = -1;
    ASSERT_EQ(dos::Open("A.TXT", dos::kRead, r), dos::kOk);
    ASSERT_EQ(dos::Open("A.TXT", dos::kWrite, w), dos::kOk);
    char buf[4];
    std::size_t done = 0;
    uint32_t pos = 0;
    EXPECT_EQ(dos::Write(r, "x", 1, done), dos::kAccessDenied);
    EXPECT_EQ(dos::Write(r, nullptr, 0, done), dos::kAccessDenied);  // no cut through a read handle
    EXPECT_EQ(dos::Read(w, buf, 1, done), dos::kAccessDenied);
    // The target would be -1, before the start of the file; the seek is refused and not moved to
    // 0.
    EXPECT_EQ(dos::Seek(r, -1, dos::kFromStart, pos), 25);
    EXPECT_EQ(dos::Close(r), dos::kOk);
    EXPECT_EQ(dos::Close(w), dos::kOk);
    EXPECT_EQ(ReadHostFile(Host("A.TXT")), "abc");
    // r and w were closed just above, 0 and 4 lie below the first number a file gets, and 99 and
    // -1 were never given out.
    for (dos::Handle bad : {r, w, 0, 4, 99, -1}) {
        EXPECT_EQ(dos::Read(bad, buf, 1, done), dos::kInvalidHandle) << bad;
        EXPECT_EQ(dos::Write(bad, "x", 1, done), dos::kInvalidHandle) << bad;
        EXPECT_EQ(dos::Seek(bad, 0, dos::kFromStart, pos), dos::kInvalidHandle) << bad;
        EXPECT_EQ(dos::Close(bad), dos::kInvalidHandle) << bad;
        uint32_t size = 0;
        EXPECT_EQ(dos::FileSize(bad, size), dos::kInvalidHandle) << bad;
        // IsDevice has no result code to return, so a bad handle simply counts as no device.
        EXPECT_FALSE(dos::IsDevice(bad));
    }
}

// A closed handle's number is given out again, the lowest first, as DOS
// does; a seek back to the start is a position like any other.
TEST_F(Files, HandlesAreGivenLowestFirstAndSeekBackToTheStart) {
    WriteHostFile(Host("A.TXT"), "abc");
    dos::Handle a = -1, b = -1, c = -1;
    ASSERT_EQ(dos::Open("A.TXT", dos::kRead, a), dos::kOk);
    ASSERT_EQ(dos::Open("A.TXT", dos::kRead, b), dos::kOk);
    // DOS keeps 0 to 4 for a process's standard handles, so the first file opened gets 5.
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
    // Closed while b still holds 6, so the free number lies below one in use: c must get 5, not 7.
    ASSERT_EQ(dos::Close(a), dos::kOk);
    ASSERT_EQ(dos::Open("A.TXT", dos::kRead, c), dos::kOk);
    EXPECT_EQ(c, 5);
    char buf[4];
    std::size_t done = 0;
    // Moves the position to 2; without this the seek to 0 would have nothing to prove.
    ASSERT_EQ(dos::Read(c, buf, 2, done), dos::kOk);
    uint32_t at = 99;
    EXPECT_EQ(dos::Seek(c, 0, dos::kFromStart, at), dos::kOk);
    EXPECT_EQ(at, 0u);
    ASSERT_EQ(dos::Read(c, buf, 3, done), dos::kOk);
    EXPECT_EQ(std::string(buf, done), "abc");
    dos::Close(b);
    dos::Close(c);
}

// A name without a path is the current folder's, also where the drive's
// folder has a file of that name.
TEST_F(Files, ANameWithoutAPathIsTheCurrentFolders) {
    // The two files share a name but not their content, so the bytes read tell which one was
    // opened.
    WriteHostFile(Host("SAME.TXT"), "root");
    ASSERT_EQ(mkdir(Host("SUB").c_str(), 0777), 0);
    WriteHostFile(Host("SUB/SAME.TXT"), "sub");
    ASSERT_EQ(dos::ChangeDir("SUB"), dos::kOk);
    dos::Handle h = -1;
    ASSERT_EQ(dos::Open("SAME.TXT", dos::kRead, h), dos::kOk);
    char buf[8];
    std::size_t done = 0;
    ASSERT_EQ(dos::Read(h, buf, sizeof buf, done), dos::kOk);
    EXPECT_EQ(std::string(buf, done), "sub");
    dos::Close(h);
}

// What is no plain file right in the drive's folder (a folder, a FIFO)
// is refused to read, and the refusal holds no descriptor.
TEST_F(Files, WhatIsNoFileIsRefusedAndHoldsNothing) {
    ASSERT_EQ(mkdir(Host("SUB").c_str(), 0777), 0);
    // A plain blocking open of a FIFO for reading waits until someone opens it for writing. The
    // refusal must come without that wait, or the test would hang here.
    ASSERT_EQ(mkfifo(Host("PIPE.PIP").c_str(), 0666), 0);
    // Counted before the refused opens, so a descriptor left behind by either shows as a
    // difference at the end.
    const std::size_t descriptors = test_support::OpenDescriptors();
    for (const char* name : {"SUB", "PIPE.PIP"}) {
        dos::Handle h = -1;
        EXPECT_EQ(dos::Open(name, dos::kRead, h), dos::kAccessDenied) << name;
    }
    EXPECT_EQ(test_support::OpenDescriptors(), descriptors);
}

// A bad sector under a file: the read says so.
TEST_F(Files, AReadTheDiskRefusesIsAReadError) {
    WriteHostFile(Host("BAD.DAT"), std::string(5000, 'b'));
    dos::Handle h = -1;
    ASSERT_EQ(dos::Open("BAD.DAT", dos::kRead, h), dos::kOk);
    ASSERT_TRUE(test_support::FailReadsAfter(Host("BAD.DAT"), 1000));
    std::string buf(5000, '\0');
    std::size_t done = 0;
    // The request of 5000 bytes runs past the 1000 after which reads fail. The call reports the
    // error instead of passing off the good part as a short read.
    EXPECT_EQ(dos::Read(h, buf.data(), buf.size(), done), dos::kReadError);
    test_support::ClearReadFault();
    dos::Close(h);
}

TEST_F(Files, DeleteAndRename) {
    WriteHostFile(Host("old.txt"), "keep");
    ASSERT_EQ(mkdir(Host("SUB").c_str(), 0777), 0);
    EXPECT_EQ(dos::Rename("OLD.TXT", "new.txt"), dos::kOk);
    EXPECT_EQ(ReadHostFile(Host("NEW.TXT")), "keep");
    EXPECT_FALSE(HostExists(Host("old.txt")));
    WriteHostFile(Host("OTHER.TXT"), "other");
    EXPECT_EQ(dos::Rename("NEW.TXT", "other.txt"), dos::kAccessDenied);  // target exists
    // The host's rename() would silently replace an existing target, so the refusal has to be made
    // before it is called; the untouched content shows that it was.
    EXPECT_EQ(ReadHostFile(Host("OTHER.TXT")), "other");
    EXPECT_EQ(dos::Rename("MISSING.TXT", "X.TXT"), dos::kFileNotFound);
    // A target in another folder moves the file there, content and all.
    EXPECT_EQ(dos::Rename("NEW.TXT", "SUB\\MOVED.TXT"), dos::kOk);
    EXPECT_EQ(ReadHostFile(Host("SUB/MOVED.TXT")), "keep");

    EXPECT_EQ(dos::Delete("sub\\moved.txt"), dos::kOk);
    EXPECT_FALSE(HostExists(Host("SUB/MOVED.TXT")));
    EXPECT_EQ(dos::Delete("SUB\\MOVED.TXT"), dos::kFileNotFound);
    EXPECT_EQ(dos::Delete("NODIR\\X.TXT"), dos::kPathNotFound);
    EXPECT_EQ(dos::Delete("SUB"), dos::kAccessDenied);
    EXPECT_TRUE(HostExists(Host("SUB")));
}

TEST_F(Files, ReadOnlyAttributeIsTheWritePermission) {
    WriteHostFile(Host("ro.txt"), "safe");
    ASSERT_EQ(dos::SetAttributes("RO.TXT", dos::kAttrReadOnly), dos::kOk);
    struct stat st;
    ASSERT_EQ(stat(Host("ro.txt").c_str(), &st), 0);
    // 0222 covers the write bits of owner, group and others; read-only means that none of them is
    // left.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    uint8_t attr = 0;
    ASSERT_EQ(dos::GetAttributes("ro.txt", attr), dos::kOk);
    EXPECT_EQ(attr, dos::kAttrReadOnly);
    // Refused even for root, which the host would let write.
    dos::Handle h = -1;
    EXPECT_EQ(dos::Open("RO.TXT", dos::kWrite, h), dos::kAccessDenied);
    EXPECT_EQ(dos::Open("RO.TXT", dos::kReadWrite, h), dos::kAccessDenied);
    EXPECT_EQ(dos::Create("RO.TXT", 0, h), dos::kAccessDenied);
    // On a POSIX host, removing a file depends on the permissions of its folder and not on its
    // own, so this refusal needs a check of the attribute.
    EXPECT_EQ(dos::Delete("RO.TXT"), dos::kAccessDenied);
    EXPECT_EQ(ReadHostFile(Host("ro.txt")), "safe");
    ASSERT_EQ(dos::Open("RO.TXT", dos::kRead, h), dos::kOk);
    EXPECT_EQ(dos::Close(h), dos::kOk);
    // Clearing the attribute brings back the write permission, and the delete refused above then
    // goes through.
    ASSERT_EQ(dos::SetAttributes("RO.TXT", 0), dos::kOk);
    ASSERT_EQ(dos::GetAttributes("ro.txt", attr), dos::kOk);
    EXPECT_EQ(attr, 0);
    EXPECT_EQ(dos::Delete("RO.TXT"), dos::kOk);

    // Create with the read-only attribute still gives a handle that writes.
    ASSERT_EQ(dos::Create("FRESH.TXT", dos::kAttrReadOnly, h), dos::kOk);
    std::size_t done = 0;
    // The host checks permissions when a file is opened, not at each write, so a handle that can
    // already write keeps working on a read-only file.
    EXPECT_EQ(dos::Write(h, "ok", 2, done), dos::kOk);
    EXPECT_EQ(dos::Close(h), dos::kOk);
    EXPECT_EQ(ReadHostFile(Host("FRESH.TXT")), "ok");
    ASSERT_EQ(dos::GetAttributes("FRESH.TXT", attr), dos::kOk);
    EXPECT_EQ(attr, dos::kAttrReadOnly);
    EXPECT_EQ(dos::GetAttributes("NONE.TXT", attr), dos::kFileNotFound);
    EXPECT_EQ(dos::SetAttributes("NONE.TXT", 0), dos::kFileNotFound);
}

}  // namespace
