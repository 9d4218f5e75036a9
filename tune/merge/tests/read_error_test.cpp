// Read errors on a voice file: the test binary links with --wrap=read, so a
// test can make the host reads of one file fail part way, as a bad sector
// would, under the real DOS layer.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "merge_support.h"
#include "tests/support/read_fault.h"

namespace merge_test {
namespace {

class MergeReadError : public MergeTest {
   protected:
    void TearDown() override {
        test_support::ClearReadFault();
        MergeTest::TearDown();
    }
    void BadAfter(const std::string& name, std::size_t good) {
        ASSERT_TRUE(test_support::FailReadsAfter(Host(name), good));
    }
};

TEST_F(MergeReadError, IsReportedAndLeavesNoOutputBehind) {
    struct Case {
        const char* what;
        void (*merge)();
        std::size_t good;                // bytes of voice 2's entries that read well
        bool old_output;                 // the output name holds a tune of the user's
        std::size_t names;               // files left in the folder
        bool marker_ends_chunk = false;  // voice 2's first chunk ends with a marker entry
    };
    // Voice 2 holds 6000 bytes of entries: the checks read them all, the
    // write reads them again from the first chunk.
    const Case cases[] = {
        {"Fugue, in the checks", tune::FugueMerge, 1000, false, 3},
        {"Fugue, while writing", tune::FugueMerge, 6000 + 2048, true, 3},
        {"Harmony, in the checks", tune::HarmonyMerge, 4096, true, 3},
        {"Harmony, while writing", tune::HarmonyMerge, 6000 + 2048, false, 2},
        // The next chunk is then read when the marker is skipped, not after a note.
        {"Fugue, after a marker ending a chunk", tune::FugueMerge, 6004 + 2048, false, 2, true},
    };
    const std::string old = MuzBytes(Notes(4, 10, 100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteVoice("V1.MUZ", Notes(1, 1500, 200));
        std::vector<MuzNote> v2 = Notes(2, 1500, 200);
        if (c.marker_ends_chunk) v2.insert(v2.begin() + 511, Marker('4'));
        WriteVoice("V2.MUZ", v2);
        if (c.old_output) dostest::WriteHostFile(Host("V.MUZ"), old);
        BadAfter("V2.MUZ", c.good);
        Start(c.merge);
        AnswerVoices(2);
        Return();
        if (c.old_output) {
            vm::Type("Y");
            vm::Run();
        }
        if (c.merge == tune::HarmonyMerge && c.good > 6000) Return();  // the divisor
        EXPECT_EQ(Status(), "Disk read error");
        AnyKey();
        ASSERT_TRUE(done_);
        EXPECT_EQ(OpenFiles(), 0);
        ExpectTuneKept();
        // The user's tune stays whole; a new name keeps only the empty
        // file the name question made, and not even that once the writing
        // was refused; no temporary is left.
        EXPECT_TRUE(dostest::ReadHostFile(Host("V.MUZ")) == (c.old_output ? old : ""));
        int names = 0;
        if (DIR* d = opendir(dir_.c_str())) {
            while (dirent* e = readdir(d)) names += e->d_name[0] != '.';
            closedir(d);
        }
        EXPECT_EQ(names, c.names);
        vm::Stop();
        test_support::ClearReadFault();
        std::remove(Host("V.MUZ").c_str());
    }
}

}  // namespace
}  // namespace merge_test
