// The merges from the main screen of the built melodeck in tmux: F5 and F6
// on voice files written here, every question answered by keys, and the
// merged tunes checked byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace melodeck_e2e {
namespace {

using namespace test_support;

struct Entry {
    uint8_t octave, pitch_staccato;
    uint16_t duration;
};

void Put16(std::string& b, uint16_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}
std::string EntryBytes(const Entry& e) {
    std::string b;
    b += static_cast<char>(e.octave);
    b += static_cast<char>(e.pitch_staccato);
    Put16(b, e.duration);
    return b;
}
// Ten unset markers, then FileInfo: the count, field2, twelve bytes.
std::string Header(uint16_t count, uint16_t field2) {
    std::string b(20, '\xFF');
    Put16(b, count);
    Put16(b, field2);
    return b + std::string(12, '\0');
}
std::string Tune(const std::vector<Entry>& entries) {
    std::string b = Header(static_cast<uint16_t>(entries.size()), 1);
    for (const Entry& e : entries) b += EntryBytes(e);
    return b;
}
// Note i of voice v: octave v, pitch 1 + i % 12.
Entry Note(int v, int i, uint16_t ms) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>((1 + i % 12) << 4), ms};
}
const Entry kMarker5 = {'5', 0xF0, 0};

class MergeInTmux : public ::testing::Test {
   protected:
    void Write(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(WriteText(dir + "/" + name, bytes));
    }
    void StartOnMainScreen() {
        const std::string run = "exec env SDL_AUDIODRIVER=dummy " + Quote(BuiltProgram("melodeck"));
        ASSERT_TRUE(tmux.Start("cd " + Quote(dir) + " && sh -c " + Quote(run) +
                               "; printf 'shell-prompt>'; exec sleep 600"));
        ASSERT_TRUE(ScreenHas("bytes free")) << tmux.Screen();
        tmux.Keys("Space");
        ASSERT_TRUE(ScreenHas("Press <End> to end the program")) << tmux.Screen();
    }
    bool ScreenHas(const std::string& text) { return tmux.ScreenHas(text); }
    // Waits for a question on the status line (the field follows the
    // prompt), then answers it.
    bool Answer(const std::string& question, const std::string& keys) {
        if (!WaitFor([&] { return Row1().rfind(question, 0) == 0; })) {
            ADD_FAILURE() << "waiting for " << question << "\n" << tmux.Screen();
            return false;
        }
        if (!keys.empty()) tmux.Keys(keys);
        tmux.Keys("Enter");
        return true;
    }
    std::string Row1() { return tmux.Line(1); }
    // The merge's last message, dismissed; the main screen comes back.
    void Dismiss(const std::string& message) {
        ASSERT_TRUE(ScreenHas(message)) << tmux.Screen();
        tmux.Keys("Space");
        ASSERT_TRUE(WaitFor([&] {
            const std::string s = tmux.Screen();
            return s.find(message) == std::string::npos &&
                   s.find("Press <End> to end the program") != std::string::npos;
        })) << tmux.Screen();
    }
    void Quit() {
        tmux.Keys("End");
        ASSERT_TRUE(ScreenHas("Really quit?")) << tmux.Screen();
        tmux.Keys("Enter");
        ASSERT_TRUE(ScreenHas("shell-prompt>")) << tmux.Screen();
    }

    TempDir scratch{"melodeck-merge"};
    const std::string dir = scratch.path();
    Tmux tmux;
};

TEST_F(MergeInTmux, FugueAndHarmonyFromTheMainScreen) {
    // Fugue: three voices of four 300 ms notes, a marker in voice 2.
    std::vector<Entry> x, y, z;
    for (int i = 0; i < 4; ++i) {
        x.push_back(Note(1, i, 300));
        y.push_back(Note(2, i, 300));
        z.push_back(Note(3, i, 300));
    }
    y.insert(y.begin() + 2, kMarker5);
    Write("PART1.MUZ", Tune(x));
    Write("PART2.MUZ", Tune(y));
    Write("PART3.MUZ", Tune(z));
    // Harmony: 400 ms against 200 + 200 ms.
    Write("DUO1.MUZ", Tune({Note(1, 0, 400)}));
    Write("DUO2.MUZ", Tune({Note(2, 0, 200), Note(2, 1, 200)}));
    ASSERT_NO_FATAL_FAILURE(StartOnMainScreen());

    tmux.Keys("F5");
    ASSERT_TRUE(Answer("How many voices?", "3"));
    ASSERT_TRUE(Answer("Voice #1:", "part1"));
    ASSERT_TRUE(Answer("Voice #2:PART2.MUZ", ""));
    ASSERT_TRUE(Answer("Voice #3:PART3.MUZ", ""));
    ASSERT_TRUE(Answer("OUTPUT file name:PART.MUZ", ""));
    ASSERT_NO_FATAL_FAILURE(Dismiss("Successfully created \"PART.MUZ\""));
    std::string fugue = Header(12, 0);
    for (int i = 0; i < 4; ++i)
        for (int v = 1; v <= 3; ++v) fugue += EntryBytes(Note(v, i, 100));
    EXPECT_TRUE(ReadText(dir + "/PART.MUZ") == fugue);

    tmux.Keys("F6");
    ASSERT_TRUE(Answer("How many voices?", ""));
    // The current file name is now the Fugue's output.
    ASSERT_TRUE(Answer("Voice #1:PART.MUZ", "duo1"));
    ASSERT_TRUE(Answer("Voice #2:DUO2.MUZ", ""));
    ASSERT_TRUE(Answer("OUTPUT file name:DUO.MUZ", ""));
    ASSERT_TRUE(ScreenHas("Greatest Common Divisor =   200")) << tmux.Screen();
    ASSERT_TRUE(Answer("Enter new divisor, <Return> to accept 200", ""));
    ASSERT_NO_FATAL_FAILURE(Dismiss("Successfully created \"DUO.MUZ\""));
    const std::string harmony = Header(4, 0) + EntryBytes(Note(1, 0, 100)) +
                                EntryBytes(Note(2, 0, 100)) + EntryBytes(Note(1, 0, 100)) +
                                EntryBytes(Note(2, 1, 100));
    EXPECT_TRUE(ReadText(dir + "/DUO.MUZ") == harmony);
    Quit();
}

TEST_F(MergeInTmux, AnErrorScreenAndBackToThePiano) {
    std::vector<Entry> a = {Note(1, 0, 300), Note(1, 1, 300)},
                       b = {Note(2, 0, 300), Note(2, 1, 150)};
    Write("ODD1.MUZ", Tune(a));
    Write("ODD2.MUZ", Tune(b));
    ASSERT_NO_FATAL_FAILURE(StartOnMainScreen());
    tmux.Keys("F5");
    ASSERT_TRUE(Answer("How many voices?", ""));
    ASSERT_TRUE(Answer("Voice #1:", "odd1"));
    ASSERT_TRUE(Answer("Voice #2:ODD2.MUZ", ""));
    ASSERT_TRUE(Answer("OUTPUT file name:ODD.MUZ", ""));
    ASSERT_TRUE(ScreenHas("Note Length ERROR")) << tmux.Screen();
    EXPECT_TRUE(ScreenHas("Voice 2 plays a note that is   150 units long")) << tmux.Screen();
    EXPECT_TRUE(ScreenHas("preceding notes are  300 units long")) << tmux.Screen();
    ASSERT_NO_FATAL_FAILURE(Dismiss("Note Length ERROR"));
    // Nothing merged: only the empty file the name question made.
    EXPECT_EQ(ReadText(dir + "/ODD.MUZ"), "");
    Quit();
}

}  // namespace
}  // namespace melodeck_e2e
