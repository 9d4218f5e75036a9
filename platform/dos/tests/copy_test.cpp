// Copying between open files: what Read and Write through a buffer give,
// whichever way the host moves the bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/tests/dos_fixture.h"

namespace {

using dostest::ReadHostFile;
using dostest::WriteHostFile;

class Copy : public dostest::DosTest {
   protected:
    dos::Handle OpenOrFail(const std::string& path, dos::OpenMode mode) {
        dos::Handle h = -1;
        EXPECT_EQ(dos::Open(path, mode, h), dos::kOk) << path;
        return h;
    }
    dos::Handle CreateOrFail(const std::string& path) {
        dos::Handle h = -1;
        EXPECT_EQ(dos::Create(path, 0, h), dos::kOk) << path;
        return h;
    }
    std::string buffer_ = std::string(65519, '\0');
};

// Different bytes at every position of a page and across pages.
std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 4093) & 0xFF);
    return s;
}

// Chunks of several sizes, each starting where the last one stopped, onto a
// target that already holds bytes of its own (an odd offset, as in a library).
TEST_F(Copy, ChunksFollowOnAtBothPositions) {
    const std::string source = Pattern(70000);
    WriteHostFile(Host("SRC.BIN"), source);
    for (std::size_t chunk : {std::size_t{1000}, std::size_t{4096}, std::size_t{65519}}) {
        dos::Handle from = OpenOrFail("src.bin", dos::kRead);
        dos::Handle to = CreateOrFail("DST.BIN");
        std::size_t done = 0;
        ASSERT_EQ(dos::Write(to, "head", 4, done), dos::kOk);
        std::size_t total = 0;
        std::size_t rounds = 0;
        for (;;) {
            std::size_t got = 99, written = 99;
            ASSERT_EQ(dos::CopyData(from, to, buffer_.data(), chunk, got, written), dos::kOk);
            EXPECT_EQ(written, got);
            if (got == 0) break;
            EXPECT_EQ(got, std::min(chunk, source.size() - total));
            total += got;
            if (++rounds > source.size()) break;  // a copy that never ends
        }
        EXPECT_EQ(total, source.size());
        uint32_t pos = 0;
        ASSERT_EQ(dos::Seek(to, 0, dos::kFromCurrent, pos), dos::kOk);
        EXPECT_EQ(pos, 4 + source.size());
        EXPECT_EQ(dos::Close(from), dos::kOk);
        EXPECT_EQ(dos::Close(to), dos::kOk);
        EXPECT_TRUE(ReadHostFile(Host("DST.BIN")) == "head" + source) << "chunk " << chunk;
    }
}

// A whole file in one call, whatever the buffer's size: the host moves it
// itself where it can and the buffer is used in pieces where it cannot
// (a virtual file, the NUL device). Two calls in a row share nothing.
TEST_F(Copy, AWholeFileInOneCallWithASmallBuffer) {
    setenv("DOS_DRIVES", ("C=" + dir_ + ";P=/proc/self").c_str(), 1);
    dos::Init();
    const std::string source = Pattern(300000);
    WriteHostFile(Host("SRC.BIN"), source);
    struct Case {
        const char* from;
        const char* to;
        std::size_t buffer_size, count, expect_got;
    };
    const Case cases[] = {
        {"SRC.BIN", "DST.BIN", 4096, 300000, 300000},
        {"SRC.BIN", "DST.BIN", 1, 1000, 1000},
        {"SRC.BIN", "DST.BIN", 65519, 500000, 300000},  // the source ends first
        {"SRC.BIN", "NUL", 4096, 300000, 300000},
        {"P:\\STATUS", "DST.BIN", 16, 1 << 20, 0},  // whatever the kernel shows
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 2; ++round) {
            dos::Handle from = OpenOrFail(c.from, dos::kRead);
            dos::Handle to = CreateOrFail(c.to);
            std::size_t done = 0;
            ASSERT_EQ(dos::Write(to, "head", 4, done), dos::kOk);
            std::string buffer(c.buffer_size, '\0');
            std::size_t got = 0, written = 0;
            EXPECT_EQ(dos::CopyData(from, to, buffer.data(), c.buffer_size, c.count, got, written),
                      dos::kOk)
                << c.from << " -> " << c.to;
            EXPECT_EQ(written, got);
            EXPECT_EQ(dos::Close(from), dos::kOk);
            EXPECT_EQ(dos::Close(to), dos::kOk);
            if (std::string(c.to) == "NUL") {
                EXPECT_EQ(got, c.expect_got);
            } else if (c.expect_got == 0) {
                const std::string copied = ReadHostFile(Host("DST.BIN"));
                EXPECT_EQ(copied.size(), 4 + got);
                EXPECT_EQ(copied.rfind("headName:", 0), 0u);
            } else {
                EXPECT_EQ(got, c.expect_got) << c.from << " -> " << c.to;
                EXPECT_TRUE(ReadHostFile(Host("DST.BIN")) == "head" + source.substr(0, got))
                    << c.buffer_size << " / " << c.count << " round " << round;
            }
        }
    }
}

TEST_F(Copy, AnEmptyCopyCutsTheTargetWhereItStands) {
    WriteHostFile(Host("SRC.BIN"), "abc");
    WriteHostFile(Host("DST.BIN"), "0123456789");
    dos::Handle from = OpenOrFail("SRC.BIN", dos::kRead);
    dos::Handle to = OpenOrFail("DST.BIN", dos::kReadWrite);
    uint32_t pos = 0;
    ASSERT_EQ(dos::Seek(to, 4, dos::kFromStart, pos), dos::kOk);
    std::size_t got = 99, written = 99;
    EXPECT_EQ(dos::CopyData(from, to, buffer_.data(), 0, got, written), dos::kOk);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(dos::Close(from), dos::kOk);
    EXPECT_EQ(dos::Close(to), dos::kOk);
    EXPECT_EQ(ReadHostFile(Host("DST.BIN")), "0123");
}

// Devices and virtual files that the host cannot copy from or into
// directly still copy what they hold.
TEST_F(Copy, DevicesAndVirtualFilesGoThroughTheBuffer) {
    setenv("DOS_DRIVES", ("C=" + dir_ + ";P=/proc/self").c_str(), 1);
    dos::Init();
    dos::Handle from = OpenOrFail("P:\\STATUS", dos::kRead);
    dos::Handle to = CreateOrFail("STATUS.TXT");
    std::size_t got = 0, written = 0;
    EXPECT_EQ(dos::CopyData(from, to, buffer_.data(), 4096, got, written), dos::kOk);
    EXPECT_GT(got, 0u);
    EXPECT_EQ(written, got);
    EXPECT_EQ(dos::Close(from), dos::kOk);
    EXPECT_EQ(dos::Close(to), dos::kOk);
    EXPECT_EQ(ReadHostFile(Host("STATUS.TXT")).rfind("Name:", 0), 0u);

    WriteHostFile(Host("SRC.BIN"), Pattern(1000));
    from = OpenOrFail("SRC.BIN", dos::kRead);
    to = CreateOrFail("NUL");
    EXPECT_EQ(dos::CopyData(from, to, buffer_.data(), 700, got, written), dos::kOk);
    EXPECT_EQ(got, 700u);
    EXPECT_EQ(written, 700u);
    EXPECT_EQ(dos::Close(to), dos::kOk);
    // What was read counts on the source's side.
    uint32_t pos = 0;
    ASSERT_EQ(dos::Seek(from, 0, dos::kFromCurrent, pos), dos::kOk);
    EXPECT_EQ(pos, 700u);
    EXPECT_EQ(dos::Close(from), dos::kOk);
}

TEST_F(Copy, HandleMisuse) {
    WriteHostFile(Host("SRC.BIN"), "abc");
    dos::Handle from = OpenOrFail("SRC.BIN", dos::kRead);
    dos::Handle write_only = OpenOrFail("SRC.BIN", dos::kWrite);
    std::size_t got = 9, written = 9;
    struct Case {
        dos::Handle from, to;
        uint16_t rc;
    };
    const Case cases[] = {
        {from, 99, dos::kInvalidHandle},
        {99, write_only, dos::kInvalidHandle},
        {write_only, write_only, dos::kAccessDenied},  // cannot read from it
        {from, from, dos::kAccessDenied},              // cannot write to it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos::CopyData(c.from, c.to, buffer_.data(), 3, got, written), c.rc);
        EXPECT_EQ(got, 0u);
        EXPECT_EQ(written, 0u);
    }
    EXPECT_EQ(dos::Close(from), dos::kOk);
    EXPECT_EQ(dos::Close(write_only), dos::kOk);
    EXPECT_EQ(ReadHostFile(Host("SRC.BIN")), "abc");
}

}  // namespace
