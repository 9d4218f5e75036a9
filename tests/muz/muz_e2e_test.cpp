// muz as a user runs it: the built program on real files, in a real
// terminal (tmux) for play, and its WAV against the speaker's own copy
// (SPEAKER_WAV) of the same tune played in melodeck.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"
#include "tests/support/wav.h"
#include "tools/muz/muz_tune.h"

namespace {

using namespace test_support;
using tune::MakeMarkerEntry;
using tune::MakeNote;
using tune::MakeRest;

std::string Muz() {
    return BuiltProgram("muz");
}

// Samples of a WAV file after its 44-byte header, whatever the header says
// (the speaker brings its sizes up to date only now and then).
std::vector<int16_t> RawSamples(const std::string& path) {
    const std::string bytes = ReadText(path);
    std::vector<int16_t> out;
    if (bytes.size() <= 44) return out;
    out.resize((bytes.size() - 44) / 2);
    std::memcpy(out.data(), bytes.data() + 44, out.size() * 2);
    return out;
}

size_t FirstSound(const std::vector<int16_t>& s) {
    size_t i = 0;
    while (i < s.size() && s[i] == 0) ++i;
    return i;
}

muz::Tune MakeTune(const std::vector<tune::MuzNote>& entries) {
    muz::Tune t;
    for (int m = 0; m < 10; ++m) t.markers.pos[m] = tune::kMarkerUnset;
    for (size_t i = 0; i < entries.size(); ++i)
        if (tune::IsMarkerEntry(entries[i]))
            t.markers.pos[entries[i].octave - '0'] = static_cast<uint16_t>(i);
    t.entries = entries;
    t.info.count = static_cast<uint16_t>(entries.size());
    return t;
}

// Starts with a note, so the first sound of either file marks its start.
const std::vector<tune::MuzNote> kSong = {MakeNote(3, 10, 0, 240), MakeNote(3, 10, 0, 240),
                                          MakeNote(4, 1, 3, 360),  MakeRest(120),
                                          MakeMarkerEntry('2'),    MakeNote(2, 8, 7, 250),
                                          MakeNote(5, 5, 10, 90),  MakeNote(1, 1, 1, 333),
                                          MakeNote(8, 12, 0, 77),  MakeRest(60)};

class MuzProgram : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_TRUE(Exists(Muz())) << Muz();
        std::string error;
        ASSERT_TRUE(muz::WriteMuzFile(dir + "/SONG.MUZ", MakeTune(kSong), error)) << error;
    }
    std::string Run(const std::string& args, int* status, const std::string& env = "") {
        return Shell("cd " + Quote(dir) + " && env SDL_AUDIODRIVER=dummy " + env + " " +
                         Quote(Muz()) + " " + args + " 2>&1",
                     status);
    }
    bool ScreenHas(const std::string& text) { return tmux.ScreenHas(text); }
    TempDir scratch{"muz-e2e"};
    const std::string dir = scratch.path();
    Tmux tmux;
};

TEST_F(MuzProgram, CommandsOnRealFilesAndTheirRefusals) {
    const struct {
        const char* what;
        std::string args;
        int status;
        std::vector<std::string> says;
    } cases[] = {
        {"info finds SONG.MUZ from SONG",
         "info SONG",
         0,
         {"entries: 10 (7 notes, 2 rests, 1 markers)", "markers: 2 at entry 4",
          "pitch range: C1 to B8", "GCD=1  length=1770  total length=1770 ms"}},
        {"midi",
         "midi SONG out.mid --quarter 500",
         0,
         {"6 notes, 1 markers written to out.mid", "1 notes of staccato 10"}},
        {"import gives the notes back", "import out.mid BACK", 0, {"wrote BACK.MUZ"}},
        {"wav", "wav SONG.MUZ out.wav --rate 44100", 0, {}},
        {"roll", "roll SONG roll.png", 0, {}},
        {"voices need two tracks", "import out.mid V --voices", 1, {"two tracks"}},
        {"a missing tune", "info NOSUCH", 1, {"cannot open NOSUCH: No such file"}},
        {"a short file", "info short.bin", 1, {"at least 36"}},
        {"not MIDI", "import SONG.MUZ X.MUZ", 1, {"no MThd header"}},
        {"an output folder that is not there",
         "midi SONG nodir/out.mid",
         1,
         {"cannot write nodir/out.mid"}},
        {"a quarter out of range",
         "midi SONG o.mid --quarter 10",
         2,
         {"--quarter takes 64 to 8191"}},
        {"play past the end", "play SONG --from 10", 2, {"entries are 0 to 9"}},
        {"an unknown option", "wav SONG o.wav --speed 3", 2, {"unknown option --speed"}},
        {"an unknown command", "sing SONG", 2, {"unknown command sing", "usage:"}},
    };
    ASSERT_TRUE(WriteText(dir + "/short.bin", "short"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int status = -1;
        const std::string out = Run(c.args, &status);
        EXPECT_EQ(status, c.status) << out;
        for (const std::string& s : c.says)
            EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
    }
    // What the commands wrote: the import has the pitches back (staccato
    // silences become rests), the WAV its rate, the picture its size.
    muz::Tune back;
    std::string error;
    ASSERT_TRUE(muz::ReadMuzFile(dir + "/BACK.MUZ", back, error)) << error;
    EXPECT_EQ(back.entries[0].pitch_staccato, 0xA0);
    EXPECT_EQ(back.entries[0].duration, 240);
    EXPECT_EQ(back.entries[1].duration, 240);
    EXPECT_TRUE(muz::MarkerValid(back, 2));
    Wav wav;
    ASSERT_TRUE(ReadWav(dir + "/out.wav", wav));
    EXPECT_EQ(wav.rate_hz, 44100u);
    EXPECT_EQ(wav.samples.size(), 1770u * 441 / 10);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir + "/roll.png").c_str()))
        << image.message;
    EXPECT_GE(image.width, 200u);
    EXPECT_GE(image.height, 100u);
    png_image_free(&image);
    EXPECT_FALSE(Exists(dir + "/X.MUZ"));
    EXPECT_FALSE(Exists(dir + "/o.mid"));
}

TEST_F(MuzProgram, WavMatchesTheSpeakerOfMelodeckSampleForSample) {
    int status = -1;
    const std::string said = Run("wav SONG mine.wav", &status);
    ASSERT_EQ(status, 0) << said;
    const std::vector<int16_t> mine = RawSamples(dir + "/mine.wav");
    ASSERT_EQ(mine.size(), 1770u * 48);
    ASSERT_NE(mine[0], 0);

    // melodeck: title, main screen, F3 loads SONG, Ins plays it, End quits.
    const std::string speaker = dir + "/speaker.wav";
    const std::string run = "exec env SDL_AUDIODRIVER=dummy SPEAKER_WAV=" + Quote(speaker) + " " +
                            Quote(BuiltProgram("melodeck"));
    ASSERT_TRUE(tmux.Start("cd " + Quote(dir) + " && sh -c " + Quote(run) +
                           "; echo \"exit=$?\" > " + Quote(dir + "/exit") + "; exec sleep 600"));
    ASSERT_TRUE(ScreenHas("bytes free")) << tmux.Screen();
    tmux.Keys("Space");
    ASSERT_TRUE(ScreenHas("Press <End> to end the program")) << tmux.Screen();
    tmux.Keys("F3");
    ASSERT_TRUE(ScreenHas("Tune name:")) << tmux.Screen();
    tmux.Keys("SONG Enter");
    ASSERT_TRUE(WaitFor([&] { return tmux.Screen().find("Tune name:") == std::string::npos; }));
    tmux.Keys("IC");
    // The speaker's file fills in behind the clock: wait until the whole
    // tune and a stretch of silence after it are in.
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<int16_t> s = RawSamples(speaker);
        const size_t first = FirstSound(s);
        return first < s.size() && s.size() >= first + mine.size() + 4800;
    })) << "the speaker's WAV never held the tune";
    tmux.Keys("End");
    ASSERT_TRUE(ScreenHas("Really quit?")) << tmux.Screen();
    tmux.Keys("y");
    ASSERT_TRUE(WaitFor([&] { return ReadText(dir + "/exit") == "exit=0\n"; }))
        << ReadText(dir + "/exit");

    const std::vector<int16_t> theirs = RawSamples(speaker);
    const size_t first = FirstSound(theirs);
    ASSERT_GE(theirs.size(), first + mine.size());
    const std::vector<int16_t> played(theirs.begin() + static_cast<long>(first),
                                      theirs.begin() + static_cast<long>(first + mine.size()));
    EXPECT_TRUE(played == mine) << "the two renderings differ";
    for (size_t i = first + mine.size(); i < theirs.size(); ++i) ASSERT_EQ(theirs[i], 0) << i;
}

TEST_F(MuzProgram, PlayThroughTheSpeakerKeepsTheSameSamples) {
    // Without a terminal: no progress line, and the speaker's own WAV copy
    // of what play sounded holds the same samples as `muz wav`.
    int status = -1;
    ASSERT_EQ((Run("wav SONG mine.wav", &status), status), 0);
    const std::string out = Run("play SONG --from 2 --to 9", &status, "SPEAKER_WAV=played.wav");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "");
    const std::vector<int16_t> mine = RawSamples(dir + "/mine.wav");
    const std::vector<int16_t> played = RawSamples(dir + "/played.wav");
    const size_t first = FirstSound(played);
    // From entry 2 on: the first two notes (480 ms) are not played.
    const size_t skip = 480 * 48, length = mine.size() - skip;
    ASSERT_GE(played.size(), first + length);
    EXPECT_TRUE(std::equal(mine.begin() + static_cast<long>(skip), mine.end(),
                           played.begin() + static_cast<long>(first)));
}

TEST_F(MuzProgram, PlayShowsWhereItIsAndStopsCleanlyOnCtrlC) {
    std::vector<tune::MuzNote> long_tune;
    for (int i = 0; i < 400; ++i) long_tune.push_back(MakeNote(2 + i % 3, 1 + i % 12, 2, 150));
    std::string error;
    ASSERT_TRUE(muz::WriteMuzFile(dir + "/LONG.MUZ", MakeTune(long_tune), error)) << error;
    const std::string run = "exec env SDL_AUDIODRIVER=dummy " + Quote(Muz()) + " play LONG";
    ASSERT_TRUE(tmux.Start("cd " + Quote(dir) + " && sh -c " + Quote(run) +
                           "; echo \"exit=$?\" > " + Quote(dir + "/exit") +
                           "; printf 'shell-prompt>'; exec sleep 600"));
    ASSERT_TRUE(ScreenHas("/399  0:0")) << tmux.Screen();
    EXPECT_TRUE(ScreenHas(" / 1:00.0  ")) << tmux.Screen();
    // It moves on: a later entry shows up.
    ASSERT_TRUE(WaitFor([&] { return tmux.Screen().find("entry 0/") == std::string::npos; }))
        << tmux.Screen();
    tmux.Keys("C-c");
    ASSERT_TRUE(ScreenHas("muz: stopped at entry ")) << tmux.Screen();
    ASSERT_TRUE(WaitFor([&] { return ReadText(dir + "/exit") == "exit=130\n"; }))
        << ReadText(dir + "/exit");
    EXPECT_TRUE(ScreenHas("shell-prompt>"));
}

}  // namespace
