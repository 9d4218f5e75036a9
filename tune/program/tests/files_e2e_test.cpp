// MELODECK end to end on the virtual PC: a tune recorded from key presses
// and releases, saved with F2, erased, loaded with F3 and played with Ins
// sounds as it did before; quitting offers the save; a tune named on the
// command line is loaded at start-up.
#include <gtest/gtest.h>

#include "dosui/install_block.h"
#include "tune/files/tests/files_support.h"
#include "tune/program/melodeck_program.h"

namespace files_test {
namespace {

enum : uint8_t {
    kQ = 0x10,
    kW = 0x11,
    kE = 0x12,
    kY = 0x15,
    kN = 0x31,
    kSpace = 0x39,
    kHome = 0x47,
    kEnd = 0x4F,
    kIns = 0x52,
    kDel = 0x53,
    kF2 = 0x3C,
    kF3 = 0x3D,
};

// Each tone and how long it lasted, from the speaker log.
std::vector<std::pair<uint32_t, uint64_t>> Heard() {
    std::vector<std::pair<uint32_t, uint64_t>> out;
    const auto& t = vm::Tones();
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        out.push_back({t[i].hz, t[i + 1].at_ms - t[i].at_ms});
    if (!t.empty()) out.push_back({t.back().hz, 0});
    return out;
}

class Melodeck : public FilesTest {
   protected:
    void SetUp() override {
        FilesTest::SetUp();
        dosui::ResetBlock();
    }
    void TearDown() override {
        vm::Stop();
        dosui::ResetBlock();
        FilesTest::TearDown();
    }
    void StartAtMain(const std::vector<std::string>& args = {}) {
        vm::Start(melodeck::MelodeckProgram, args);
        if (args.empty()) {
            vm::Tap(kSpace);  // past the title screen
            vm::Run();
        }
    }
    static void Play(uint8_t key, uint32_t held_ms, uint32_t then_ms) {
        vm::Press(key);
        vm::Wait(held_ms);
        vm::Release(key);
        vm::Wait(then_ms);
    }
    static void Record() {
        vm::Tap(kHome);
        vm::Wait(50);
        Play(kQ, 300, 120);
        Play(kE, 250, 0);
        Play(kY, 410, 200);
        vm::Press(kQ);  // Q held while W is pressed: W waits for Q's release
        vm::Wait(100);
        vm::Press(kW);
        vm::Wait(150);
        vm::Release(kQ);
        vm::Wait(230);
        vm::Release(kW);
        vm::Wait(60);
        vm::Tap(kHome);
        vm::Run();
    }
    static std::vector<std::pair<uint32_t, uint64_t>> PlayBack() {
        vm::ClearTones();
        vm::Tap(kIns);
        vm::Run();
        return Heard();
    }
};

TEST_F(Melodeck, RecordSaveEraseLoadPlaysTheSameTune) {
    StartAtMain();
    Record();
    const std::vector<tune::MuzNote> recorded = TuneEntries();
    ASSERT_GE(recorded.size(), 6u);
    const auto before = PlayBack();
    ASSERT_FALSE(before.empty());

    vm::Tap(kF2);
    vm::Run();
    EXPECT_EQ(Status(), "What name? Use full path >>");
    TypeLine("rec");
    vm::Run();
    Muz m;
    ASSERT_TRUE(ParseMuz(ReadHostFile(Host("REC.MUZ")), m));
    EXPECT_EQ(m.entries, recorded);

    vm::Tap(kDel);
    vm::Run();
    vm::Type("y");
    vm::Run();
    EXPECT_EQ(tune::Tune().NoteCount, 0);

    vm::Tap(kF3);
    vm::Run();
    EXPECT_EQ(Status(), "Tune name:");
    TypeLine("rec");
    vm::Run();
    EXPECT_EQ(TuneEntries(), recorded);
    EXPECT_EQ(Status(), "");  // the main screen again
    EXPECT_EQ(PlayBack(), before);
    EXPECT_FALSE(vm::Ended());
}

TEST_F(Melodeck, QuittingWithAnUnsavedTuneOffersTheSave) {
    StartAtMain();
    Record();
    const std::vector<tune::MuzNote> recorded = TuneEntries();
    vm::Tap(kEnd);
    vm::Run();
    vm::Type("y");
    vm::Run();
    EXPECT_EQ(Status(), "Save current tune? [Y]");
    vm::Type("y");
    vm::Run();
    TypeLine("last");
    vm::Run();
    EXPECT_TRUE(vm::Ended());
    Muz m;
    ASSERT_TRUE(ParseMuz(ReadHostFile(Host("LAST.MUZ")), m));
    EXPECT_EQ(m.entries, recorded);
}

TEST_F(Melodeck, ATuneOnTheCommandLineIsLoadedAtStartUp) {
    std::vector<tune::MuzNote> v = {tune::MakeNote(3, 1, 0, 200), tune::MakeRest(100),
                                    tune::MakeNote(3, 5, 0, 300)};
    WriteHostFile(Host("START.MUZ"), MuzBytes(v));
    StartAtMain({"START"});
    EXPECT_EQ(TuneEntries(), v);
    EXPECT_EQ(tune::Tune().file_name, "START.MUZ");
    vm::Tap(0x01);  // Esc: from the editor, where the tune opened, to the piano
    vm::Run();
    const auto heard = PlayBack();
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard[0].second, 200u);
    EXPECT_EQ(heard[1].first, 0u);
    EXPECT_EQ(heard[1].second, 100u);
    EXPECT_EQ(heard[2].second, 300u);
}

}  // namespace
}  // namespace files_test
