// MDSETUP on a copy of the built melodeck, answered through the virtual
// machine: afterwards only the four fields differ, and a tune editor started
// from the patched block has the new settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "dosui/install_block.h"
#include "installer/mdsetup.h"
#include "installer/tests/target_file.h"
#include "platform/backends/virtual/vm.h"
#include "tests/support/shell.h"
#include "tune/core/tune_state.h"
#include "tune/program/melodeck_program.h"

namespace mdsetup_e2e {
namespace {

using namespace installer_test;

constexpr uint8_t kEsc = 0x01, kY = 0x15, kEnter = 0x1C, kBackquote = 0x29, kBackslash = 0x2B,
                  kSpace = 0x39;

std::string BuiltMelodeck() {
    return test_support::BuiltProgram("melodeck");
}

std::vector<std::size_t> NoticeOffsets(const std::vector<uint8_t>& file) {
    const auto notice = dosui::ShippedNotice();
    std::vector<std::size_t> out;
    const uint8_t* p = file.data();
    const uint8_t* end = file.data() + file.size();
    while (const void* hit =
               memmem(p, static_cast<std::size_t>(end - p), notice.data(), notice.size())) {
        out.push_back(static_cast<std::size_t>(static_cast<const uint8_t*>(hit) - file.data()));
        p = static_cast<const uint8_t*>(hit) + 1;
    }
    return out;
}

void Key(uint8_t scan) {
    vm::Tap(scan);
    vm::Wait(500);
}

// The tone a held key gives on the main screen, 0 for none.
uint32_t ToneOf(uint8_t scan) {
    vm::ClearTones();
    vm::Press(scan);
    vm::Wait(300);
    vm::Release(scan);
    vm::Wait(300);
    vm::Run();
    for (const vm::Tone& t : vm::Tones())
        if (t.hz != 0) return t.hz;
    return 0;
}

bool AnyBlueBackground() {
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col)
            if ((vm::AttrAt(row, col) & 0x70) == 0x10) return true;
    return false;
}

struct StartedEditor {
    bool blue_title = false;
    uint16_t quarter_note_length = 0;
    uint32_t esc_hz = 0, backslash_hz = 0, backquote_hz = 0;
};

// Runs the tune editor with the 88 bytes of a block in place of its own.
StartedEditor StartEditorWith(const std::vector<uint8_t>& block) {
    StartedEditor out;
    std::memcpy(&dosui::Block(), block.data(), sizeof(dosui::InstallBlock));
    vm::Start(melodeck::MelodeckProgram);
    out.blue_title = AnyBlueBackground();
    out.quarter_note_length = tune::Tune().quarter_note_length;
    Key(kSpace);
    vm::Run();
    out.esc_hz = ToneOf(kEsc);
    out.backslash_hz = ToneOf(kBackslash);
    out.backquote_hz = ToneOf(kBackquote);
    vm::Stop();
    dosui::ResetBlock();
    return out;
}

class PatchBuiltMelodeck : public ::testing::Test {
   protected:
    void SetUp() override {
        if (!std::filesystem::exists(BuiltMelodeck())) GTEST_SKIP() << "melodeck is not built";
        scratch = MakeScratch();
        ASSERT_FALSE(scratch.dir.empty());
        // Named as the build names it: the DOS name MELODECK.EXE finds it.
        copy = scratch.dir + "/melodeck";
        std::filesystem::copy_file(BuiltMelodeck(), copy);
    }
    void TearDown() override {
        vm::Stop();
        dosui::ResetBlock();
        RemoveScratch(scratch);
    }
    Scratch scratch;
    std::string copy;
};

TEST_F(PatchBuiltMelodeck, OnlyTheFourFieldsChangeAndTheEditorStartsWithThem) {
    const std::vector<uint8_t> before = ReadFile(copy);
    const std::vector<std::size_t> notices = NoticeOffsets(before);
    ASSERT_EQ(notices.size(), 1u) << "the notice must occur once, inside the block";
    const std::size_t block = notices[0] - dosui::kNoticeOffsetInBlock;
    dosui::InstallBlock b;
    std::memcpy(&b, before.data() + block, sizeof b);
    ASSERT_EQ(b.Monochrome, 0);
    ASSERT_EQ(b.QuarterNoteLength, 360);
    ASSERT_EQ(b.KeyLeftOfOne, 0x29);
    ASSERT_EQ(b.KeyLeftOfZ, 0x2A);

    vm::Start(installer::MdsetupMain);
    ASSERT_NE(vm::ScreenText().find("Melodeck Installation Program"), std::string::npos)
        << vm::ScreenText();
    Key(kY);
    vm::Type("60");
    Key(kEnter);
    Key(kEsc);
    Key(kBackslash);
    Key(kEnter);
    vm::Run();
    ASSERT_NE(vm::ScreenText().find("OKAY!"), std::string::npos) << vm::ScreenText();
    Key(kSpace);
    vm::Run();
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(vm::ExitCode(), 0);
    vm::Stop();

    const std::vector<uint8_t> after = ReadFile(copy);
    ASSERT_EQ(after.size(), before.size());
    const std::size_t v = block + dosui::kNoticeOffsetInBlock + dosui::kNoticeSize;
    EXPECT_EQ(Differences(before, after),
              (std::vector<std::size_t>{
                  v + dosui::kMonochromeFromVersion, v + dosui::kQuarterNoteFromVersion,
                  v + dosui::kQuarterNoteFromVersion + 1, v + dosui::kKeyLeftOfOneFromVersion,
                  v + dosui::kKeyLeftOfZFromVersion}));
    std::memcpy(&b, after.data() + block, sizeof b);
    EXPECT_EQ(b.Monochrome, 1);
    EXPECT_EQ(b.QuarterNoteLength, 60);
    EXPECT_EQ(b.KeyLeftOfOne, 1);
    EXPECT_EQ(b.KeyLeftOfZ, 0x2B);

    // The editor from the shipped block and from the patched one.
    std::vector<uint8_t> old_block(before.begin() + static_cast<std::ptrdiff_t>(block),
                                   before.begin() + static_cast<std::ptrdiff_t>(block + sizeof b));
    std::vector<uint8_t> new_block(after.begin() + static_cast<std::ptrdiff_t>(block),
                                   after.begin() + static_cast<std::ptrdiff_t>(block + sizeof b));
    StartedEditor shipped_run = StartEditorWith(old_block);
    StartedEditor patched_run = StartEditorWith(new_block);

    EXPECT_TRUE(shipped_run.blue_title);
    EXPECT_FALSE(patched_run.blue_title);
    EXPECT_EQ(shipped_run.quarter_note_length, 360);
    EXPECT_EQ(patched_run.quarter_note_length, 60);
    // Esc takes over the note of the key left of 1, backslash gets the one of
    // the key left of Z; the back-quote key is no piano key any more.
    EXPECT_EQ(shipped_run.esc_hz, 0u);
    EXPECT_EQ(shipped_run.backslash_hz, 0u);
    ASSERT_NE(shipped_run.backquote_hz, 0u);
    EXPECT_EQ(patched_run.esc_hz, shipped_run.backquote_hz);
    EXPECT_NE(patched_run.backslash_hz, 0u);
    EXPECT_NE(patched_run.backslash_hz, patched_run.esc_hz);
    EXPECT_EQ(patched_run.backquote_hz, 0u);
}

}  // namespace
}  // namespace mdsetup_e2e
