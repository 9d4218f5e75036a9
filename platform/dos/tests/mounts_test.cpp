// Disk-full and write-protect results on real file systems: a small tmpfs
// and a read-only bind mount (both need root; skipped otherwise).
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/tests/dos_fixture.h"

namespace {

using dostest::HostExists;
using dostest::ReadHostFile;
using dostest::WriteHostFile;

// Fixture that mounts file systems under the test's own folder and notes them in mounts_, so that
// TearDown takes down whatever a test leaves, also after a skip or a failed assertion.
class Mounts : public dostest::DosTest {
   protected:
    // The mounts go before the base class's teardown, which then meets plain folders again.
    // MNT_DETACH takes a mount out of the tree even while something on it is open, where a plain
    // unmount would fail with EBUSY.
    void TearDown() override {
        dos::Init();
        for (const std::string& m : mounts_) umount2(m.c_str(), MNT_DETACH);
        DosTest::TearDown();
    }
    // False (with the reason) when this process may not mount.
    bool MountTmpfs(const std::string& at, const char* options, std::string& why) {
        if (mkdir(at.c_str(), 0777) != 0) return why = std::strerror(errno), false;
        if (mount("tmpfs", at.c_str(), "tmpfs", 0, options) != 0)
            return why = std::strerror(errno), false;
        mounts_.push_back(at);
        return true;
    }
    // A read-only bind takes two calls: MS_RDONLY has no effect on the first, and the remount sets
    // it. The mount is noted between them, so a refused remount still leaves the bind for TearDown
    // to detach.
    bool BindReadOnly(const std::string& at, std::string& why) {
        if (mount(at.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return why = std::strerror(errno), false;
        mounts_.push_back(at);
        if (mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return why = std::strerror(errno), false;
        return true;
    }
    void MapDrives(const std::string& spec) {
        setenv("DOS_DRIVES", spec.c_str(), 1);
        dos::Init();
    }
    // Mount points still in place, in the order they were made. A test that unmounts one itself
    // pops it, which is right only for the latest.
    std::vector<std::string> mounts_;
};

// Byte i is i * 7 plus the number of its 256-byte block, cut to 8 bits: byte 0 is 0, byte 1 is 7,
// byte 256 is 1793 & 0xFF = 1. Neighbouring blocks so differ, and the pattern repeats only after
// 65536 bytes, which makes a skipped or doubled block show in a comparison.
std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
}

TEST_F(Mounts, FullDiskStoresWhatFitsAndSaysWriteError) {
    std::string why;
    if (!MountTmpfs(Host("FLOPPY"), "size=64k", why))
        GTEST_SKIP() << "cannot mount a small tmpfs: " << why;
    MapDrives("A=" + Host("FLOPPY") + ";C=" + dir_);
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("A:\\BIG.BIN", 0, h), dos::kOk);
    std::string data = Pattern(256 * 1024);
    std::size_t done = 0;
    EXPECT_EQ(dos::Write(h, data.data(), data.size(), done), dos::kWriteError);
    EXPECT_GT(done, 0u);
    EXPECT_LT(done, data.size());
    uint32_t size = 0;
    ASSERT_EQ(dos::FileSize(h, size), dos::kOk);
    // A failed write still reports the bytes it stored, and the file ends exactly there.
    EXPECT_EQ(size, done);
    // The tune editor cuts a failed append back with a zero-byte write.
    uint32_t pos = 0;
    // The cut is made at the current position, so of all that was stored the first 1000 bytes
    // remain.
    ASSERT_EQ(dos::Seek(h, 1000, dos::kFromStart, pos), dos::kOk);
    EXPECT_EQ(dos::Write(h, nullptr, 0, done), dos::kOk);
    EXPECT_EQ(dos::Close(h), dos::kOk);
    EXPECT_EQ(ReadHostFile(Host("FLOPPY/BIG.BIN")), data.substr(0, 1000));
}

TEST_F(Mounts, ReadOnlyFileSystemIsWriteProtected) {
    ASSERT_EQ(mkdir(Host("RO").c_str(), 0777), 0);
    WriteHostFile(Host("RO/SHOW.PRO"), "script");
    std::string why;
    if (!BindReadOnly(Host("RO"), why))
        GTEST_SKIP() << "cannot make a read-only bind mount: " << why;
    MapDrives("A=" + Host("RO") + ";C=" + dir_);
    dos::Handle h = -1;
    EXPECT_EQ(dos::Create("A:\\NEW.PR2", 0, h), dos::kWriteProtected);
    EXPECT_EQ(dos::Open("A:\\SHOW.PRO", dos::kWrite, h), dos::kWriteProtected);
    EXPECT_EQ(dos::MakeDir("A:\\SHOW"), dos::kWriteProtected);
    EXPECT_EQ(dos::Delete("A:\\SHOW.PRO"), dos::kWriteProtected);
    EXPECT_EQ(dos::Rename("A:\\SHOW.PRO", "A:\\X.PRO"), dos::kWriteProtected);
    EXPECT_EQ(dos::SetAttributes("A:\\SHOW.PRO", dos::kAttrReadOnly), dos::kWriteProtected);
    // Reading is not refused, and the lower-case path finds the same file.
    ASSERT_EQ(dos::Open("a:\\show.pro", dos::kRead, h), dos::kOk);
    char buf[16];
    std::size_t done = 0;
    EXPECT_EQ(dos::Read(h, buf, sizeof buf, done), dos::kOk);
    EXPECT_EQ(std::string(buf, done), "script");
    EXPECT_EQ(dos::Close(h), dos::kOk);
    EXPECT_FALSE(HostExists(Host("RO/NEW.PR2")));
}

// Copies onto a full disk say so as a short write does, and across file
// systems they copy all the same.
TEST_F(Mounts, CopiesOntoAFullDiskAndAcrossFileSystems) {
    std::string why;
    if (!MountTmpfs(Host("FLOPPY"), "size=64k", why))
        GTEST_SKIP() << "cannot mount a small tmpfs: " << why;
    MapDrives("A=" + Host("FLOPPY") + ";C=" + dir_);
    const std::string data = Pattern(200000);
    WriteHostFile(Host("BIG.BIN"), data);
    // One buffer of 65519 bytes is just under the disk's 65536, but two need 131038, so the second
    // call at the latest comes up short.
    std::string buffer(65519, '\0');
    dos::Handle from = -1, to = -1;
    ASSERT_EQ(dos::Open("C:\\BIG.BIN", dos::kRead, from), dos::kOk);
    ASSERT_EQ(dos::Create("A:\\BIG.BIN", 0, to), dos::kOk);
    std::size_t total = 0, got = 0, written = 0;
    uint16_t rc = dos::kOk;
    while (rc == dos::kOk && total < data.size()) {
        rc = dos::CopyData(from, to, buffer.data(), buffer.size(), got, written);
        // Added before rc is looked at: the failing call's partial bytes are in the file too, and
        // total must match its length below.
        total += written;
        if (rc == dos::kOk) {
            ASSERT_EQ(written, got);
            ASSERT_GT(got, 0u);
        }
    }
    EXPECT_EQ(rc, dos::kWriteError);
    EXPECT_LT(written, got);
    EXPECT_GT(total, 0u);
    EXPECT_LT(total, data.size());
    EXPECT_EQ(dos::Close(from), dos::kOk);
    EXPECT_EQ(dos::Close(to), dos::kOk);
    EXPECT_EQ(ReadHostFile(Host("FLOPPY/BIG.BIN")), data.substr(0, total));

    // The whole file in one call onto the full disk: the same answer.
    ASSERT_EQ(dos::Open("C:\\BIG.BIN", dos::kRead, from), dos::kOk);
    ASSERT_EQ(dos::Create("A:\\WHOLE.BIN", 0, to), dos::kOk);
    // This form is asked for all 200000 bytes at once, more than the buffer holds. BIG.BIN still
    // fills the disk, so the copy may store nothing at all, and the contents compared below may be
    // empty.
    EXPECT_EQ(dos::CopyData(from, to, buffer.data(), buffer.size(), data.size(), got, written),
              dos::kWriteError);
    EXPECT_LT(written, got);
    EXPECT_EQ(dos::Close(from), dos::kOk);
    EXPECT_EQ(dos::Close(to), dos::kOk);
    EXPECT_EQ(ReadHostFile(Host("FLOPPY/WHOLE.BIN")), data.substr(0, written));
    ASSERT_EQ(dos::Delete("A:\\WHOLE.BIN"), dos::kOk);

    // Back from the small disk onto the big one.
    ASSERT_EQ(dos::Open("A:\\BIG.BIN", dos::kRead, from), dos::kOk);
    ASSERT_EQ(dos::Create("C:\\BACK.BIN", 0, to), dos::kOk);
    std::size_t back = 0;
    // The end of the file is a successful call with got at 0, not an error, so the loop needs that
    // last empty call to stop.
    do {
        ASSERT_EQ(dos::CopyData(from, to, buffer.data(), buffer.size(), got, written), dos::kOk);
        ASSERT_EQ(written, got);
        back += got;
    } while (got != 0);
    EXPECT_EQ(back, total);
    EXPECT_EQ(dos::Close(from), dos::kOk);
    EXPECT_EQ(dos::Close(to), dos::kOk);
    EXPECT_EQ(ReadHostFile(Host("BACK.BIN")), data.substr(0, total));
}

// Mounts made on the drive folder while the program runs take effect at
// once: a disk put in its place, and the same folder bound over itself
// read-only (the same folder, another mount).
TEST_F(Mounts, AMountOnTheDriveFolderCountsFromTheNextCall) {
    ASSERT_EQ(mkdir(Host("FLOPPY").c_str(), 0777), 0);
    WriteHostFile(Host("FLOPPY/DISK.TXT"), "folder");
    MapDrives("A=" + Host("FLOPPY") + ";C=" + dir_);
    // The hold keeps the drive folder open, and a folder opened before a mount still leads to what
    // lies beneath it. The calls below must notice the mount all the same.
    const dos::DriveFolderHold hold;
    auto contents = [](const char* name) {
        dos::Handle h = -1;
        if (uint16_t rc = dos::Open(name, dos::kRead, h)) return "<" + std::to_string(rc) + ">";
        char buf[16];
        std::size_t done = 0;
        EXPECT_EQ(dos::Read(h, buf, sizeof buf, done), dos::kOk);
        EXPECT_EQ(dos::Close(h), dos::kOk);
        return std::string(buf, done);
    };
    EXPECT_EQ(contents("A:\\DISK.TXT"), "folder");

    std::string why;
    if (!BindReadOnly(Host("FLOPPY"), why))
        GTEST_SKIP() << "cannot make a read-only bind mount: " << why;
    dos::Handle h = -1;
    EXPECT_EQ(dos::Create("A:\\NEW.TXT", 0, h), dos::kWriteProtected);
    EXPECT_EQ(dos::Open("A:\\DISK.TXT", dos::kWrite, h), dos::kWriteProtected);
    EXPECT_EQ(contents("A:\\DISK.TXT"), "folder");
    EXPECT_FALSE(HostExists(Host("FLOPPY/NEW.TXT")));

    // Detached, since the hold may still have a folder on this mount open.
    ASSERT_EQ(umount2(Host("FLOPPY").c_str(), MNT_DETACH), 0);
    mounts_.pop_back();
    // Mounted directly, because MountTmpfs would fail in mkdir on the folder that is already
    // there.
    if (mount("tmpfs", Host("FLOPPY").c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
    mounts_.push_back(Host("FLOPPY"));
    // The new disk is empty, and it hides the folder's own DISK.TXT without changing it.
    EXPECT_EQ(contents("A:\\DISK.TXT"), "<2>");
    WriteHostFile(Host("FLOPPY/DISK.TXT"), "disk");
    EXPECT_EQ(contents("A:\\DISK.TXT"), "disk");
    ASSERT_EQ(dos::Create("A:\\NEW.TXT", 0, h), dos::kOk);
    EXPECT_EQ(dos::Close(h), dos::kOk);

    // Taken out: the folder beneath is the drive again.
    ASSERT_EQ(umount2(Host("FLOPPY").c_str(), MNT_DETACH), 0);
    mounts_.pop_back();
    EXPECT_EQ(contents("A:\\DISK.TXT"), "folder");
    EXPECT_EQ(contents("A:\\NEW.TXT"), "<2>");
}

// A folder in the drive bound over itself read-only while a hold keeps it
// open: the same folder, another mount, so creating in it is refused.
TEST_F(Mounts, AFolderInTheDriveBoundReadOnlyIsWriteProtected) {
    ASSERT_EQ(mkdir(Host("DISK").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(Host("DISK/SHOW").c_str(), 0777), 0);
    MapDrives("D=" + Host("DISK") + ";C=" + dir_);
    const dos::DriveFolderHold hold;
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("D:SHOW\\FIRST.PR2", 0, h), dos::kOk);
    EXPECT_EQ(dos::Close(h), dos::kOk);
    std::string why;
    if (!BindReadOnly(Host("DISK/SHOW"), why))
        GTEST_SKIP() << "cannot make a read-only bind mount: " << why;
    EXPECT_EQ(dos::Create("D:SHOW\\NEXT.PR2", 0, h), dos::kWriteProtected);
    EXPECT_FALSE(HostExists(Host("DISK/SHOW/NEXT.PR2")));
    ASSERT_EQ(umount2(Host("DISK/SHOW").c_str(), MNT_DETACH), 0);
    mounts_.pop_back();
    // The same call as the refused one: the refusal must not outlast the mount.
    ASSERT_EQ(dos::Create("D:SHOW\\NEXT.PR2", 0, h), dos::kOk);
    EXPECT_EQ(dos::Close(h), dos::kOk);
    EXPECT_TRUE(HostExists(Host("DISK/SHOW/NEXT.PR2")));
}

// The disk of a drive can be unmounted once the folder's hold has ended.
TEST_F(Mounts, ADiskComesOutOnceItsFolderIsLetGo) {
    std::string why;
    if (!MountTmpfs(Host("FLOPPY"), "size=64k", why))
        GTEST_SKIP() << "cannot mount a small tmpfs: " << why;
    MapDrives("A=" + Host("FLOPPY") + ";C=" + dir_);
    dos::Handle h = -1;
    {
        // The inner block sets the end of the hold. The file is closed before the unmount is
        // tried, so the hold alone keeps the disk busy.
        const dos::DriveFolderHold hold;
        ASSERT_EQ(dos::Create("A:\\SHOW.PR2", 0, h), dos::kOk);
        EXPECT_EQ(dos::Close(h), dos::kOk);
        EXPECT_NE(umount2(Host("FLOPPY").c_str(), 0), 0);
        EXPECT_EQ(errno, EBUSY);
    }
    ASSERT_EQ(dos::Open("A:\\SHOW.PR2", dos::kRead, h), dos::kOk);
    EXPECT_EQ(dos::Close(h), dos::kOk);
    // No MNT_DETACH here: it would succeed on a busy disk too and prove nothing. Success also
    // means that the Open and Close just above left nothing on the disk open.
    ASSERT_EQ(umount2(Host("FLOPPY").c_str(), 0), 0);
    mounts_.pop_back();
    // The mount point itself is still there as an empty folder, so the file is missing, not the
    // path.
    EXPECT_EQ(dos::Open("A:\\SHOW.PR2", dos::kRead, h), dos::kFileNotFound);
}

}  // namespace
