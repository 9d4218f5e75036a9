// The recovery copy on the virtual PC: a run ended by a break leaves its
// unsaved tune in the state folder; the next start asks after the title
// screen, Y brings it back unsaved and N removes it; a normal end and a
// saved tune leave nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "dosui/install_block.h"
#include "platform/backends/virtual/vm.h"
#include "platform/dos/tests/dos_fixture.h"
#include "platform/pc/scan_codes.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tune/core/muz_format.h"
#include "tune/core/note_memory.h"
#include "tune/core/tests/muz_note_compare.h"
#include "tune/core/tune_state.h"
#include "tune/program/melodeck_program.h"

namespace {

using tune::MakeMarkerEntry;
using tune::MakeNote;
using tune::MakeRest;
using tune::MuzNote;

const std::vector<MuzNote> kTune = {MakeNote(4, 1, 0, 360), MakeMarkerEntry('2'), MakeRest(90),
                                    MakeNote(5, 12, 3, 45)};

std::string Status() {
    std::string s = vm::RowText(1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::vector<MuzNote> Notes() {
    std::vector<MuzNote> v;
    for (uint16_t i = 0; i < tune::Tune().NoteCount; ++i) v.push_back(tune::EntryAt(i));
    return v;
}

class Recovery : public ::testing::Test {
   protected:
    void SetUp() override {
        dosui::ResetBlock();
        vm::SetStateHome(home.path());
    }
    void TearDown() override {
        vm::Stop();
        vm::SetStateHome("");
        tune::FreeNoteMemory();
        dosui::ResetBlock();
    }
    static void Key(uint8_t scan) {
        vm::Keystroke(0, scan);
        vm::Run();
    }
    // Past the title screen.
    static void StartToMain() {
        vm::Start(melodeck::MelodeckProgram);
        vm::Tap(pc::kScanSpace);
        vm::Run();
    }
    // The tune edited into memory, unsaved, then the run ended by a break.
    static void LeaveUnsaved(const std::vector<MuzNote>& notes, const std::string& name) {
        StartToMain();
        for (std::size_t i = 0; i < notes.size(); ++i)
            tune::EntryAt(static_cast<uint16_t>(i)) = notes[i];
        tune::Tune().NoteCount = static_cast<uint16_t>(notes.size());
        tune::Tune().markers.pos[2] = 1;
        tune::Tune().file_name = name;
        tune::Tune().saved = false;
        Key(pc::kScanF4);  // does nothing; the program waits again
        vm::Stop();
    }
    int Files(const std::string& ext) const {
        int n = 0;
        const std::filesystem::path folder = home.path() + "/melodeck";
        if (!std::filesystem::exists(folder)) return 0;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            n += e.path().extension() == ext;
        return n;
    }
    test_support::TempDir home{"recovery-home"};
};

TEST_F(Recovery, YesBringsTheTuneBackUnsaved) {
    LeaveUnsaved(kTune, "SONG.MUZ");
    ASSERT_EQ(Files(".MUZ"), 1);
    StartToMain();
    const std::regex question(
        "Recover the tune not saved on \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d "
        "\\(4 notes, SONG\\.MUZ\\)\\? \\(Y/N\\)");
    EXPECT_TRUE(std::regex_match(Status(), question)) << Status();
    // Return is no answer here.
    vm::Tap(pc::kScanEnter);
    vm::Run();
    EXPECT_TRUE(std::regex_match(Status(), question)) << Status();
    vm::Type("y");
    vm::Run();
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(Notes(), kTune);
    EXPECT_EQ(tune::Tune().markers.pos[2], 1);
    EXPECT_EQ(tune::Tune().file_name, "SONG.MUZ");
    EXPECT_FALSE(tune::Tune().saved) << "End must offer the save";
    // Only this run's copy is left.
    EXPECT_EQ(Files(".MUZ"), 1);
    EXPECT_EQ(Files(".lock"), 1);
}

TEST_F(Recovery, NoRemovesTheCopy) {
    LeaveUnsaved(kTune, "");
    StartToMain();
    EXPECT_NE(Status().find("(4 notes, no name)? (Y/N)"), std::string::npos) << Status();
    vm::Type("n");
    vm::Run();
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(Files(".MUZ"), 0);
    vm::Stop();  // a break with a saved (empty) tune keeps nothing
    EXPECT_EQ(Files(".MUZ"), 0);
    StartToMain();
    EXPECT_EQ(Status(), "");
}

TEST_F(Recovery, ANormalEndLeavesNothing) {
    LeaveUnsaved(kTune, "SONG.MUZ");
    StartToMain();
    vm::Type("y");
    vm::Run();
    Key(pc::kScanEnd);
    EXPECT_EQ(Status(), "Really quit? [Y]");
    vm::Type("y");
    vm::Run();
    EXPECT_EQ(Status(), "Save current tune? [Y]");
    vm::Type("n");
    vm::Run();
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(vm::ExitCode(), 0);
    EXPECT_EQ(Files(".MUZ"), 0);
    EXPECT_EQ(Files(".txt"), 0);
    EXPECT_EQ(Files(".lock"), 0);
}

// The copy's entries as they are on the disk now.
std::vector<MuzNote> CopyOnDisk(const std::string& home) {
    std::vector<MuzNote> v;
    const std::filesystem::path folder = home + "/melodeck";
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().extension() != ".MUZ") continue;
        const std::string b = test_support::ReadText(e.path().string());
        v.resize(tune::EntriesInFile(b.size()));
        tune::DecodeEntries(reinterpret_cast<const uint8_t*>(b.data()) + tune::kHeaderBytes,
                            v.size(), v.data());
    }
    return v;
}

// A change the store has not written yet (it writes once a second) is on
// the disk the moment "Really quit?" shows, and after a break.
TEST_F(Recovery, TheLastChangeIsWrittenAtOnceBeforeAnEnd) {
    for (bool at_break : {false, true}) {
        SCOPED_TRACE(at_break ? "break" : "Really quit?");
        StartToMain();
        for (std::size_t i = 0; i < kTune.size(); ++i)
            tune::EntryAt(static_cast<uint16_t>(i)) = kTune[i];
        tune::Tune().NoteCount = static_cast<uint16_t>(kTune.size());
        tune::Tune().saved = false;
        Key(pc::kScanF4);  // the first copy, written at once
        ASSERT_TRUE(test_support::WaitFor([&] { return CopyOnDisk(home.path()) == kTune; }));
        std::vector<MuzNote> changed = kTune;
        changed[0].duration = 1440;
        tune::EntryAt(0) = changed[0];
        Key(pc::kScanF4);  // waits for the second that has not passed
        if (at_break) {
            vm::Stop();
        } else {
            Key(pc::kScanEnd);
            EXPECT_EQ(Status(), "Really quit? [Y]");
        }
        EXPECT_EQ(CopyOnDisk(home.path()), changed);
        vm::Stop();
        tune::FreeNoteMemory();
        std::filesystem::remove_all(home.path() + "/melodeck");
    }
}

// With a tune named on the command line the question comes first: Y takes
// the recovered tune and the main screen, N goes on to the named tune.
class RecoveryWithFile : public dostest::DosTest {
   protected:
    void SetUp() override {
        DosTest::SetUp();
        dosui::ResetBlock();
        const std::vector<MuzNote> song = {MakeNote(3, 5, 0, 120)};
        std::string b(tune::kHeaderBytes + 4, '\0');
        tune::EncodeHeader(tune::marker{{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                         0xFFFF, 0xFFFF, 0xFFFF}},
                           tune::FileInfo{1, 1, {}}, reinterpret_cast<uint8_t*>(b.data()));
        tune::EncodeEntries(song.data(), 1, reinterpret_cast<uint8_t*>(b.data()) + 36);
        dostest::WriteHostFile(Host("SONG.MUZ"), b);
    }
    void TearDown() override {
        vm::Stop();
        vm::SetStateHome("");
        tune::FreeNoteMemory();
        dosui::ResetBlock();
        DosTest::TearDown();
    }
};

TEST_F(RecoveryWithFile, TheQuestionComesBeforeTheNamedTune) {
    for (const char* answer : {"y", "n"}) {
        SCOPED_TRACE(answer);
        test_support::TempDir state_home{"recovery-home"};  // the last run's copy stays behind
        vm::SetStateHome(state_home.path());
        vm::Start(melodeck::MelodeckProgram);
        vm::Tap(pc::kScanSpace);
        vm::Run();
        for (std::size_t i = 0; i < kTune.size(); ++i)
            tune::EntryAt(static_cast<uint16_t>(i)) = kTune[i];
        tune::Tune().NoteCount = static_cast<uint16_t>(kTune.size());
        tune::Tune().saved = false;
        vm::Keystroke(0, pc::kScanF4);
        vm::Run();
        vm::Stop();

        vm::Start(melodeck::MelodeckProgram, {"song"});
        EXPECT_NE(Status().find("(4 notes, no name)? (Y/N)"), std::string::npos) << Status();
        vm::Type(answer);
        vm::Run();
        if (answer[0] == 'y') {
            EXPECT_EQ(Notes().size(), kTune.size());
            EXPECT_NE(vm::ScreenText().find("Press <End>"), std::string::npos) << "the main screen";
        } else {
            EXPECT_EQ(Notes(), (std::vector<MuzNote>{MakeNote(3, 5, 0, 120)}));
            EXPECT_TRUE(tune::Tune().saved);
        }
        vm::Stop();
        tune::FreeNoteMemory();
    }
}

}  // namespace
