#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/tests/dos_fixture.h"

namespace {

using dostest::HostExists;
using dostest::ReadHostFile;
using dostest::WriteHostFile;

class Files : public dostest::DosTest {};

std::string AllBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

TEST_F(Files, LookupIgnoresCase) {
    WriteHostFile(Host("demo.pro"), "show");
    ASSERT_EQ(mkdir(Host("Shows").c_str(), 0777), 0);
    WriteHostFile(Host("Shows/Intro.Pro"), "intro");
    for (const char* name : {"DEMO.PRO", "demo.pro", "C:\\Demo.Pro", "\\DEMO.PRO", "SHOWS\\..\\DEMO.PRO"}) {
        dos::Handle h = -1;
        ASSERT_EQ(dos::Open(name, dos::kRead, h), dos::kOk) << name;
        char buf[16];
        std::size_t done = 0;
        EXPECT_EQ(dos::Read(h, buf, sizeof buf, done), dos::kOk);
        EXPECT_EQ(std::string(buf, done), "show") << name;
        EXPECT_EQ(dos::Close(h), dos::kOk);
    }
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
    EXPECT_TRUE(HostExists(Host("LONGFILE.TEX")));
    // An existing file keeps its host name when created again.
    WriteHostFile(Host("old.muz"), "12345");
    ASSERT_EQ(dos::Create("OLD.MUZ", 0, h), dos::kOk);
    ASSERT_EQ(dos::Close(h), dos::kOk);
    EXPECT_FALSE(HostExists(Host("OLD.MUZ")));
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
    ASSERT_EQ(dos::Seek(h, -6, dos::kFromCurrent, pos), dos::kOk);
    EXPECT_EQ(pos, 104u);
    ASSERT_EQ(dos::Write(h, "XY", 2, done), dos::kOk);
    ASSERT_EQ(dos::Seek(h, -1, dos::kFromEnd, pos), dos::kOk);
    EXPECT_EQ(pos, 255u);
    ASSERT_EQ(dos::Read(h, buf, sizeof buf, done), dos::kOk);
    ASSERT_EQ(done, 1u);
    EXPECT_EQ(static_cast<uint8_t>(buf[0]), 255);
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
    std::size_t done = 99;
    ASSERT_EQ(dos::Write(h, nullptr, 0, done), dos::kOk);
    EXPECT_EQ(done, 0u);
    uint32_t size = 0;
    ASSERT_EQ(dos::FileSize(h, size), dos::kOk);
    EXPECT_EQ(size, 77u);
    ASSERT_EQ(dos::Close(h), dos::kOk);
    EXPECT_EQ(ReadHostFile(Host("CUT.BIN")), AllBytes().substr(0, 77));
}

TEST_F(Files, ResultCodesForBadPaths) {
    WriteHostFile(Host("FILE.TXT"), "x");
    ASSERT_EQ(mkdir(Host("SUB").c_str(), 0777), 0);
    struct Case {
        const char* path;
        uint16_t code;
    };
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
    ASSERT_EQ(dos::Close(h[1]), dos::kOk);
    EXPECT_EQ(dos::Open("REAL.TXT", dos::kRead, extra), dos::kOk);
    EXPECT_EQ(extra, h[1]);  // the freed handle is handed out again
    EXPECT_EQ(dos::Close(extra), dos::kOk);
    EXPECT_EQ(dos::Close(h[0]), dos::kOk);
    EXPECT_EQ(dos::Close(h[2]), dos::kOk);
}

}  // namespace
