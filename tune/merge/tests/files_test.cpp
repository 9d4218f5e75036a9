// The merge's files: every file closed whatever question is given up, the
// progress shown by the chunk, an old output kept whole when the disk fills
// (a real, small tmpfs; skipped where this process may not mount), and an
// output written over one of its own voices.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "merge_support.h"
#include "tests/support/small_disk.h"

namespace merge_test {
namespace {

// Runs merges inside the emulated program, answers their prompts by key, and checks the status
// line, the files left on the host and the number of open DOS files. MergeFiles works in the
// ordinary test directory; MergeFullDisk adds a 64 KB drive A: so that writing the output fails
// part way. A test starts a merge, answers it up to the point of interest and then expects done_,
// which shows that the merge has returned. Tests that start several merges in a loop call vm::Stop
// before the next one.
class MergeFiles : public MergeTest {
   protected:
    void ThreeVoices() {
        for (int v = 1; v <= 3; ++v) WriteVoice(VoiceFile(v), Notes(v, 8, 200));
    }
};

// Each merge gives its files back: a session of many never runs out of
// DOS's handles.
TEST_F(MergeFiles, MergingAgainAndAgainNeverRunsOutOfHandles) {
    for (int v = 1; v <= 2; ++v) WriteVoice(VoiceFile(v), Notes(v, 4, 300));
    // All twelve merges run in one session, so a handle left open by each would add up.
    Start([] {
        for (int i = 0; i < 12; ++i) tune::FugueMerge();
    });
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        AnswerVoices(2);
        Return();  // the output name offered
        // From the second round on V.MUZ exists, so the merge asks before it writes over it.
        if (i > 0) {
            vm::Type("Y");  // over the last one
            vm::Run();
        }
        ASSERT_EQ(Status(), "Successfully created \"V.MUZ\"");
        AnyKey();
    }
    ASSERT_TRUE(done_);
    EXPECT_EQ(OpenFiles(), 0);
}

TEST_F(MergeFiles, TheCountOffersTwoVoices) {
    Start(tune::FugueMerge);
    EXPECT_EQ(Status(), "How many voices? 2");
    // Return on the untouched entry accepts the 2 that ChooseVoices put there.
    Return();
    EXPECT_EQ(Status().rfind("Voice #1:", 0), 0u) << Status();
    Esc();
    ASSERT_TRUE(done_);
}

TEST_F(MergeFiles, GivingUpAtAnyQuestionClosesEveryFile) {
    struct Case {
        const char* what;
        void (*merge)();
        // With 3, the count and two voices are answered, and Esc comes at voice 3.
        int answers;  // questions answered before Esc: count, voices, output
    };
    const Case cases[] = {
        {"Fugue: at the count", tune::FugueMerge, 0},
        {"Fugue: at voice 1", tune::FugueMerge, 1},
        {"Fugue: at voice 2", tune::FugueMerge, 2},
        {"Fugue: at voice 3", tune::FugueMerge, 3},
        {"Fugue: at the output name", tune::FugueMerge, 4},
        {"Harmony: at the count", tune::HarmonyMerge, 0},
        {"Harmony: at voice 3", tune::HarmonyMerge, 3},
        {"Harmony: at the output name", tune::HarmonyMerge, 4},
        {"Harmony: at the divisor", tune::HarmonyMerge, 5},
    };
    ThreeVoices();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.merge);
        // An empty answer accepts the name offered: V2 and V3 follow from V1, then V.MUZ for the
        // output, which loses the digit.
        const char* answers[] = {"3", "V1", "", "", ""};
        for (int i = 0; i < c.answers; ++i) Answer(answers[i]);
        EXPECT_FALSE(done_);
        // The count opens no file, so 3 answers leave 2 voices open. The clamp keeps 0 answers at
        // 0 and 5 answers at 3, because the output is not held open while the divisor is asked.
        EXPECT_EQ(OpenFiles(), std::clamp(c.answers - 1, 0, 3));  // the voices opened so far
        Esc();
        ASSERT_TRUE(done_) << vm::ScreenText();
        EXPECT_EQ(OpenFiles(), 0);
        ExpectTuneKept();
        // The name becomes current once the output is agreed, not before.
        EXPECT_EQ(tune::Tune().file_name, c.answers == 5 ? "V.MUZ" : "");
        if (c.answers < 4) {
            EXPECT_FALSE(dostest::HostExists(Host("V.MUZ")));
        }
        vm::Stop();
        std::remove(Host("V.MUZ").c_str());
    }
}

TEST_F(MergeFiles, FourVoicesAndTheOutputFitInFiveFiles) {
    // 600 notes are more than one chunk of 512, so each voice has to be read from its file again
    // for the writing pass, and all four stay open beside the output.
    for (int v = 1; v <= 4; ++v) WriteVoice(VoiceFile(v), Notes(v, 600, 400));
    dos::SetFileLimit(5);
    for (void (*merge)() : {tune::FugueMerge, tune::HarmonyMerge}) {
        Start(merge);
        AnswerVoices(4);
        Return();
        // Harmony has one more question, the divisor; Return accepts the common length of 400.
        if (merge == tune::HarmonyMerge) Return();
        EXPECT_EQ(Status(), "Successfully created \"V.MUZ\"");
        AnyKey();
        ASSERT_TRUE(done_);
        // Each turn writes one entry per voice, and a note of 400 is used up in one turn, so both
        // styles give 4 x 600 entries.
        EXPECT_EQ(Output().entries.size(), 2400u);
        vm::Stop();
        // With V.MUZ gone, the Harmony round does not meet the overwrite question.
        std::remove(Host("V.MUZ").c_str());
    }
}

TEST_F(MergeFiles, AVoiceThatIsNotThereEndsTheMerge) {
    ThreeVoices();
    Start(tune::FugueMerge);
    Answer("3");
    Answer("V1");
    // Voice 1 is already open when voice 2 fails, so the check for open files below also covers
    // closing it.
    Answer("V7");
    EXPECT_EQ(Status(), "File \"V7\" not found");
    AnyKey();
    ASSERT_TRUE(done_);
    EXPECT_EQ(OpenFiles(), 0);
    EXPECT_FALSE(dostest::HostExists(Host("V.MUZ")));
}

TEST_F(MergeFiles, HarmonyShowsItsProgressAfterEachChunk) {
    first_voice_ = "P.MUZ";
    Start([] {
        // ChooseVoices does not run here, so the name that BeginOutput creates is set by hand.
        tune::Merge().output_name = "P.MUZ";
        if (!tune::BeginOutput()) return;
        for (int i = 0; i < 1100; ++i) {
            if (!tune::PutOutput(Note(1, i, 50), true)) return;
            // PutOutput writes a chunk and shows its line at the 512th and 1024th entries, which
            // are i = 511 and 1023. The last 76 entries are written by EndOutput, which shows no
            // progress.
            if (i == 511 || i == 1023) tune::WaitKey();  // the test looks here
        }
        if (tune::EndOutput()) tune::ShowCreated();
    });
    EXPECT_EQ(Status(), "512 notes processed.");
    AnyKey();
    EXPECT_EQ(Status(), "1024 notes processed.");
    AnyKey();
    EXPECT_EQ(Status(), "Successfully created \"P.MUZ\"");
    AnyKey();
    ASSERT_TRUE(done_);
    const Muz out = Output("P.MUZ");
    EXPECT_EQ(out.header, MergedHeader(1100));
    EXPECT_EQ(out.entries, Notes(1, 1100, 50));
}

TEST_F(MergeFiles, AnOutputOverItsOwnVoiceReplacesItOnlyWhenWhole) {
    WriteVoice("V1.MUZ", Notes(1, 700, 300));
    WriteVoice("V2.MUZ", Notes(2, 700, 300));
    Start(tune::FugueMerge);
    AnswerVoices(2);
    Answer("V1");
    EXPECT_EQ(Status(), "File V1.MUZ already exists.  Overwrite? [Y]");
    vm::Type("Y");
    vm::Run();
    AnyKey();
    ASSERT_TRUE(done_);
    const Muz out = Output("V1.MUZ");
    ASSERT_EQ(out.entries.size(), 1400u);
    // Two voices share the length of 300, so each entry lasts 150. Voice 1 has the even places and
    // voice 2 the odd ones.
    EXPECT_EQ(out.entries[1], WithLength(Note(2, 0, 0), 150));
    // Place 1398 is voice 1's note 699, beyond its first chunk. It comes out right only if V1.MUZ
    // could still be read as the old voice while the output was being written.
    EXPECT_EQ(out.entries[1398], WithLength(Note(1, 699, 0), 150));
}

class MergeFullDisk : public MergeTest {
   protected:
    void SetUp() override {
        MergeTest::SetUp();
        disk_ = Host("DISK");
        ASSERT_EQ(mkdir(disk_.c_str(), 0777), 0);
        std::string why;
        // A skip here keeps the test body from running, but TearDown still runs.
        if (!small_disk_.Mount(disk_, "64k", why))
            GTEST_SKIP() << "cannot mount a small tmpfs: " << why;
        // The voices are read from C: and the output goes to A:, so only the output meets the
        // small disk.
        setenv("DOS_DRIVES", ("A=" + disk_ + ";C=" + dir_).c_str(), 1);
    }
    void TearDown() override {
        // The machine stops before the disk it may be using is unmounted.
        vm::Stop();
        small_disk_.Unmount();
        unsetenv("DOS_DRIVES");
        MergeTest::TearDown();
    }
    std::string disk_;
    test_support::SmallDisk small_disk_;
};

TEST_F(MergeFullDisk, TheUsersOldOutputIsKeptWhole) {
    // 2 x 8000 notes make 64 KB of output; the old file leaves less free.
    const std::string old = MuzBytes(Notes(3, 6000, 480));
    dostest::WriteHostFile(disk_ + "/OLD.MUZ", old);
    WriteVoice("V1.MUZ", Notes(1, 8000, 480));
    WriteVoice("V2.MUZ", Notes(2, 8000, 480));
    // The Harmony round relies on the Fugue round having kept OLD.MUZ, since it expects the
    // overwrite question again.
    for (void (*merge)() : {tune::FugueMerge, tune::HarmonyMerge}) {
        Start(merge);
        AnswerVoices(2);
        Answer("A:\\OLD");
        EXPECT_EQ(Status(), "File A:\\OLD.MUZ already exists.  Overwrite? [Y]");
        vm::Type("Y");
        vm::Run();
        if (merge == tune::HarmonyMerge) Return();  // the divisor as offered
        // The voices match in note length and count, so they pass the checks of both styles and
        // the merge gets as far as writing.
        EXPECT_EQ(Status(), "Disk write error (full?)");
        AnyKey();
        ASSERT_TRUE(done_);
        EXPECT_EQ(OpenFiles(), 0);
        EXPECT_EQ(OpenFilesUnder(disk_), 0);
        EXPECT_TRUE(dostest::ReadHostFile(disk_ + "/OLD.MUZ") == old);
        // Nothing else left on the disk: no half-written temporary.
        int names = 0;
        if (DIR* d = opendir(disk_.c_str())) {
            while (dirent* e = readdir(d)) names += e->d_name[0] != '.';
            closedir(d);
        }
        // The one name left is OLD.MUZ itself.
        EXPECT_EQ(names, 1);
        ExpectTuneKept();
        vm::Stop();
    }
}

TEST_F(MergeFullDisk, ARefusedNewNameLeavesNoFile) {
    // 2 x 9000 entries of 4 bytes are 72000 bytes, more than the 65536 of the whole disk, so the
    // write fails even though the disk starts empty.
    WriteVoice("V1.MUZ", Notes(1, 9000, 480));
    WriteVoice("V2.MUZ", Notes(2, 9000, 480));
    for (void (*merge)() : {tune::FugueMerge, tune::HarmonyMerge}) {
        Start(merge);
        AnswerVoices(2);
        Answer("A:\\NEW");
        if (merge == tune::HarmonyMerge) Return();  // the divisor as offered
        EXPECT_EQ(Status(), "Disk write error (full?)");
        AnyKey();
        ASSERT_TRUE(done_);
        EXPECT_EQ(OpenFiles(), 0);
        // The empty file the name question made is gone with the rest.
        EXPECT_FALSE(test_support::Exists(disk_ + "/NEW.MUZ"));
        int names = 0;
        if (DIR* d = opendir(disk_.c_str())) {
            while (dirent* e = readdir(d)) names += e->d_name[0] != '.';
            closedir(d);
        }
        // No file was there before the merge, so none may remain, and the second round again finds
        // NEW.MUZ to be a new name.
        EXPECT_EQ(names, 0);
        ExpectTuneKept();
        vm::Stop();
    }
}

}  // namespace
}  // namespace merge_test
