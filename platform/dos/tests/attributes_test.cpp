#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/tests/dos_fixture.h"

namespace {

class Attributes : public dostest::DosTest {
   protected:
    // Skips when the scratch file system keeps no user xattrs (tmpfs may not).
    bool XattrsWork() {
        std::string probe = Host("probe");
        dostest::WriteHostFile(probe, "");
        bool ok = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
        // The probe must go before the test body runs: its name is a valid 8.3 name, so a "*.*"
        // search would return it and break the check that nothing unhidden is found.
        unlink(probe.c_str());
        return ok;
    }
    std::string ReadXattr(const std::string& rel) {
        char buf[64];
        ssize_t n = getxattr(Host(rel).c_str(), "user.DOSATTRIB", buf, sizeof buf);
        return n < 0 ? "<none>" : std::string(buf, static_cast<std::size_t>(n));
    }
};

TEST_F(Attributes, HiddenDirectoryIsStoredAsShortText) {
    if (!XattrsWork()) GTEST_SKIP() << "this file system refuses user xattrs";
    const std::size_t descriptors = test_support::OpenDescriptors();
    ASSERT_EQ(dos::MakeDir("\x7FSHOW"), dos::kOk);
    ASSERT_TRUE(dostest::HostExists(Host("\x7FSHOW")));
    ASSERT_EQ(dos::SetAttributes("\x7FSHOW", dos::kAttrHidden), dos::kOk);
    EXPECT_EQ(ReadXattr("\x7FSHOW"), "0x2");
    uint8_t attr = 0;
    ASSERT_EQ(dos::GetAttributes("\x7Fshow", attr), dos::kOk);
    EXPECT_EQ(attr, dos::kAttrHidden | dos::kAttrDirectory);
    // A hidden directory is found only when asked for.
    dos::FindData d;
    EXPECT_EQ(dos::FindFirst("*.*", dos::kAttrDirectory, d), dos::kNoMoreFiles);
    ASSERT_EQ(dos::FindFirst("*.*", dos::kAttrDirectory | dos::kAttrHidden, d), dos::kOk);
    EXPECT_EQ(d.name, "\x7FSHOW");
    EXPECT_EQ(d.attributes, dos::kAttrHidden | dos::kAttrDirectory);
    dos::FindClose(d);
    // Clearing takes the mark away again.
    ASSERT_EQ(dos::SetAttributes("\x7FSHOW", 0), dos::kOk);
    EXPECT_EQ(ReadXattr("\x7FSHOW"), "<none>");
    ASSERT_EQ(dos::GetAttributes("\x7FSHOW", attr), dos::kOk);
    EXPECT_EQ(attr, dos::kAttrDirectory);
    dos::Init();
    EXPECT_EQ(test_support::OpenDescriptors(), descriptors);
}

// A folder the host keeps without write permission is a folder to DOS,
// never a read-only one: DOS has no read-only folders.
TEST_F(Attributes, AFolderWithoutWritePermissionIsNoReadOnlyFolder) {
    ASSERT_EQ(mkdir(Host("SHUT").c_str(), 0555), 0);
    uint8_t attr = 0;
    ASSERT_EQ(dos::GetAttributes("SHUT", attr), dos::kOk);
    EXPECT_EQ(attr, dos::kAttrDirectory);
    dos::FindData d;
    ASSERT_EQ(dos::FindFirst("SHUT", dos::kAttrDirectory, d), dos::kOk);
    EXPECT_EQ(d.attributes, dos::kAttrDirectory);
    dos::FindClose(d);
}

TEST_F(Attributes, CreateWithHiddenAndSystem) {
    if (!XattrsWork()) GTEST_SKIP() << "this file system refuses user xattrs";
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("SECRET.DAT", dos::kAttrHidden | dos::kAttrSystem, h), dos::kOk);
    EXPECT_EQ(dos::Close(h), dos::kOk);
    // Hidden (2) and system (4) together give 6. No archive bit is added to what the caller asked
    // for.
    EXPECT_EQ(ReadXattr("SECRET.DAT"), "0x6");
    uint8_t attr = 0;
    ASSERT_EQ(dos::GetAttributes("SECRET.DAT", attr), dos::kOk);
    EXPECT_EQ(attr, dos::kAttrHidden | dos::kAttrSystem);
}

// Values other programs leave behind: the short text, Samba's text with its
// binary record, and Samba's binary record alone in each layout.
TEST_F(Attributes, ReadsTheFormsOthersWrite) {
    if (!XattrsWork()) GTEST_SKIP() << "this file system refuses user xattrs";
    auto le16 = [](uint16_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    };
    auto le32 = [&](uint32_t v) {
        return le16(static_cast<uint16_t>(v)) + le16(static_cast<uint16_t>(v >> 16));
    };
    // Empty hex text, one pad byte, version and level, pad to 8.
    auto binary = [&](uint16_t version, const std::string& info) {
        return std::string(2, '\0') + le16(version) + le16(version) + std::string(2, '\0') + info;
    };
    struct Case {
        const char* what;
        std::string value;
        uint8_t expected;  // the attribute byte GetAttributes gives for a plain file
    };
    const Case cases[] = {
        {"short text", "0x2", dos::kAttrHidden},
        {"text with nul", std::string("0x22\0", 5), dos::kAttrHidden | dos::kAttrArchive},
        {"samba text and record",
         std::string("0x4\0", 4) + le16(3) + le16(3) + le32(0x11) + le32(0x4), dos::kAttrSystem},
        {"samba v1", binary(1, le32(0x22) + std::string(36, '\0')),
         dos::kAttrHidden | dos::kAttrArchive},
        {"samba v3", binary(3, le32(0x11) + le32(0x06) + std::string(40, '\0')),
         dos::kAttrHidden | dos::kAttrSystem},
        {"samba v4", binary(4, le32(0x13) + le32(0x02) + std::string(16, '\0')), dos::kAttrHidden},
        {"samba v3, attributes not valid",
         binary(3, le32(0x10) + le32(0x02) + std::string(40, '\0')), 0},
        {"truncated record", binary(4, le32(0x01)), 0},
        {"samba v6, a layout not known yet",
         binary(6, le32(0x11) + le32(0x02) + std::string(16, '\0')), 0},
        {"garbage", "hello", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "F" + std::to_string(n++) + ".TXT";
        dostest::WriteHostFile(Host(name), "x");
        ASSERT_EQ(setxattr(Host(name).c_str(), "user.DOSATTRIB", c.value.data(), c.value.size(), 0),
                  0);
        uint8_t attr = 0xFF;
        ASSERT_EQ(dos::GetAttributes(name, attr), dos::kOk);
        EXPECT_EQ(attr, c.expected) << c.what;
    }
}

TEST_F(Attributes, CopyHostModeCarriesPermissionsAndOwner) {
    // Modes that differ in every class, and set-group-id, which a change of
    // owner clears and the copy must put back.
    for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0751}, mode_t{02750}}) {
        SCOPED_TRACE(mode);
        dostest::WriteHostFile(Host("OLD.MUZ"), "old");
        const bool root = geteuid() == 0;
        if (root) {
            ASSERT_EQ(chown(Host("OLD.MUZ").c_str(), 4321, 8765), 0);
        }
        // Must follow the chown, which would clear the set-group-id bit of mode 02750.
        ASSERT_EQ(chmod(Host("OLD.MUZ").c_str(), mode), 0);
        dos::Handle h = -1;
        ASSERT_EQ(dos::Create("NEW.TMP", 0, h), dos::kOk);
        EXPECT_EQ(dos::CopyHostMode("old.muz", h), dos::kOk);
        EXPECT_EQ(dos::Close(h), dos::kOk);
        struct stat st;
        ASSERT_EQ(stat(Host("NEW.TMP").c_str(), &st), 0);
        // The mask keeps the permission and set-id bits and drops the file type that stat adds.
        EXPECT_EQ(st.st_mode & 07777, mode);
        if (root) {
            EXPECT_EQ(st.st_uid, 4321u);
            EXPECT_EQ(st.st_gid, 8765u);
        }
        // The next round then creates a new file, which cannot pass with the mode or owner copied
        // in this one.
        ASSERT_EQ(unlink(Host("NEW.TMP").c_str()), 0);
    }
}

TEST_F(Attributes, CopyHostModeRefusesWhatIsNotThere) {
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("NEW.TMP", 0, h), dos::kOk);
    // A missing file in an existing folder and a missing folder give different codes.
    EXPECT_EQ(dos::CopyHostMode("NOSUCH.MUZ", h), dos::kFileNotFound);
    EXPECT_EQ(dos::CopyHostMode("NOSUCH\\A.MUZ", h), dos::kPathNotFound);
    EXPECT_EQ(dos::Close(h), dos::kOk);
    // The source now exists, so the stale handle is the one thing left to refuse.
    dostest::WriteHostFile(Host("OLD.MUZ"), "old");
    EXPECT_EQ(dos::CopyHostMode("OLD.MUZ", h), dos::kInvalidHandle) << "closed handle";
}

}  // namespace
