// Read errors while loading: the test binary links with --wrap=read, so a
// test can make the host reads of one file fail part way, as a bad sector
// would, under the real DOS layer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/read_fault.h"
#include "tune/files/tests/files_support.h"

namespace files_test {
namespace {

using tune::MuzNote;

bool g_done = false;
bool g_adding = false;

class ReadErrors : public FilesTest {
   protected:
    void SetUp() override {
        FilesTest::SetUp();
        g_done = false;
        test_support::ClearReadFault();
    }
    void TearDown() override {
        test_support::ClearReadFault();
        FilesTest::TearDown();
    }
    // The file fails after `good` bytes, with `err`.
    void BadAfter(const std::string& name, std::size_t good, int err = EIO) {
        ASSERT_TRUE(test_support::FailReadsAfter(Host(name), good, err));
    }
};

TEST_F(ReadErrors, TheMessageComesAndTheEntriesReadSoFarStay) {
    // The file: 3000 entries (across a page), marker 5 at its entry 3.
    std::vector<MuzNote> file = DistinctRun(3000, 400);
    file[3] = tune::MakeMarkerEntry('5');
    const std::string bytes = MuzBytes(file, {{5, 3}});
    const std::vector<MuzNote> own = DistinctRun(20);
    struct Case {
        const char* what;
        bool adding;
        std::size_t good;  // bytes of the file that read well
        std::vector<MuzNote> want;
        uint16_t marker5;
        int err;  // what the host says, and what the user reads
        const char* says;
    };
    auto first = [&](std::size_t n) {
        return std::vector<MuzNote>(file.begin(), file.begin() + n);
    };
    auto own_then = [&](std::size_t n) {
        std::vector<MuzNote> v = own;
        for (std::size_t i = 0; i < n; ++i)
            if (i != 3) v.push_back(file[i]);  // the added file's marker entry goes
        return v;
    };
    const Case cases[] = {
        {"replacing, in the first page with a partial record", false, 36 + 4 * 1000 + 2,
         first(1000), 3, EIO, "Disk read error"},
        {"replacing, in the second page", false, 36 + 4 * 2500, first(2500), 3, EIO,
         "Disk read error"},
        {"replacing, in the header", false, 30, {}, tune::kMarkerUnset, EIO, "Disk read error"},
        {"adding", true, 36 + 4 * 500, own_then(500), tune::kMarkerUnset, EIO, "Disk read error"},
        {"adding, in the header", true, 10, own, tune::kMarkerUnset, EIO, "Disk read error"},
        {"replacing, in the header, from a drive whose disk was taken out",
         false,
         30,
         {},
         tune::kMarkerUnset,
         ENOMEDIUM,
         "Drive not ready (door open?)"},
        {"adding, in the second page, from a device gone away", true, 36 + 4 * 2100, own_then(2100),
         tune::kMarkerUnset, ENXIO, "Drive not ready (door open?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_done = false;
        g_adding = c.adding;
        WriteHostFile(Host("BAD.MUZ"), bytes);
        BadAfter("BAD.MUZ", c.good, c.err);
        Start([&own] {
            SetTune(own);
            tune::LoadTune(nullptr);
            g_done = true;
        });
        TypeLine("bad");
        vm::Run();
        EXPECT_EQ(Status(), "[R]eplace current melody or [A]dd to it? (R)");
        vm::Type(g_adding ? "a" : "r");
        vm::Run();
        EXPECT_EQ(Status(), c.says);
        EXPECT_FALSE(g_done);
        vm::Type("x");
        vm::Run();
        ASSERT_TRUE(g_done);
        EXPECT_EQ(TuneEntries(), c.want);
        EXPECT_EQ(tune::Tune().markers.pos[5], c.marker5);
        EXPECT_EQ(Status(), "");
        vm::Stop();
        test_support::ClearReadFault();
    }
}

TEST_F(ReadErrors, TheSameFileReadsWholeWithoutTheFault) {
    // The control: the wrapped read passes everything through when not armed.
    const std::vector<MuzNote> file = DistinctRun(3000, 400);
    WriteHostFile(Host("GOOD.MUZ"), MuzBytes(file));
    Start([] {
        tune::LoadTune(nullptr);
        g_done = true;
    });
    TypeLine("good");
    vm::Run();
    ASSERT_TRUE(g_done);
    EXPECT_EQ(TuneEntries(), file);
}

}  // namespace
}  // namespace files_test
