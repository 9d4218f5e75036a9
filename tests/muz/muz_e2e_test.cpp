// muz as a user runs it: the built program on real files, in a real
// terminal (tmux) for play, and its WAV against the speaker's own copy
// (SPEAKER_WAV) of the same tune played in melodeck; imported voices merged
// by melodeck's Harmony style.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"
#include "tests/support/wav.h"
#include "tools/muz/muz_tune.h"
#include "tools/muz/tests/midi_bytes.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;
using tune::MakeMarkerEntry;
using tune::MakeNote;
using tune::MakeRest;

// Full path of the program under test, as BuiltProgram gives it; SetUp checks that it exists
// before any test body runs.
std::string Muz() {
    return BuiltProgram("muz");
}

// Samples of a WAV file after its 44-byte header, whatever the header says
// (the speaker brings its sizes up to date only now and then).
std::vector<int16_t> RawSamples(const std::string& path) {
    // The 44-byte guard comes before the subtraction, which is unsigned and would wrap for a
    // shorter file. Such a file, for instance one the speaker has only just created, gives an
    // empty vector.
    const std::string bytes = ReadText(path);
    std::vector<int16_t> out;
    if (bytes.size() <= 44) return out;
    // Integer division drops a trailing odd byte, so a file caught in the middle of a write still
    // yields whole 16-bit samples: 49 bytes give (49 - 44) / 2 = 2 samples.
    out.resize((bytes.size() - 44) / 2);
    std::memcpy(out.data(), bytes.data() + 44, out.size() * 2);
    return out;
}

// Index of the first sample that is not zero. Empty or wholly silent input gives s.size(), so a
// caller must compare the result with the size before indexing with it.
size_t FirstSound(const std::vector<int16_t>& s) {
    size_t i = 0;
    while (i < s.size() && s[i] == 0) ++i;
    return i;
}

muz::Tune MakeTune(const std::vector<tune::MuzNote>& entries) {
    muz::Tune t;
    // All ten slots start as unset, so that only digits with a marker entry in the tune end up
    // pointing anywhere.
    for (int m = 0; m < 10; ++m) t.markers.pos[m] = tune::kMarkerUnset;
    for (size_t i = 0; i < entries.size(); ++i)
        if (tune::IsMarkerEntry(entries[i]))
            t.markers.pos[entries[i].octave - '0'] = static_cast<uint16_t>(i);
    // The marker table holds indexes into this list, so the entries are copied in unchanged order.
    // A marker entry keeps its digit as a character in `octave`: the '2' at index 4 of kSong sets
    // pos[2] to 4. If a digit occurred twice, the later entry would win.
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

// Each test gets its own scratch folder holding SONG.MUZ. Commands that end by themselves go
// through Run, which captures their output; interactive sessions are started in tmux and driven by
// waiting for a text on the screen before sending the next key.
class MuzProgram : public ::testing::Test {
   protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so a missing program is
        // reported once by its path and not as a string of failed commands.
        ASSERT_TRUE(Exists(Muz())) << Muz();
        std::string error;
        ASSERT_TRUE(muz::WriteMuzFile(dir + "/SONG.MUZ", MakeTune(kSong), error)) << error;
    }
    // Runs muz inside the scratch folder, so the tests can use bare file names and match them in
    // messages. `args` and `env` are put in unquoted for the shell to split, so they may hold
    // several words. Standard error is folded into the returned text; the exit status comes back
    // through `status`.
    std::string Run(const std::string& args, int* status, const std::string& env = "") {
        return Shell("cd " + Quote(dir) + " && env SDL_AUDIODRIVER=dummy " + env + " " +
                         Quote(Muz()) + " " + args + " 2>&1",
                     status);
    }
    bool ScreenHas(const std::string& text) { return tmux.ScreenHas(text); }
    // Must stay above `dir`, which is initialised from its path: members are built in the order
    // they are declared.
    TempDir scratch{"muz-e2e"};
    const std::string dir = scratch.path();
    Tmux tmux;
};

TEST_F(MuzProgram, CommandsOnRealFilesAndTheirRefusals) {
    // The rows run in order in one folder and build on each other: "midi" writes the out.mid that
    // "import" and "voices need two tracks" read. In this table status 2 goes with bad arguments
    // and status 1 with files that cannot be used.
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
         {"6 notes, 1 markers written to out.mid", "1 note sounds no time as MELODECK plays it"}},
        {"import gives the notes back", "import out.mid BACK", 0, {"wrote BACK.MUZ"}},
        {"wav", "wav SONG.MUZ out.wav --rate 44100", 0, {}},
        {"wav of part of the tune", "wav SONG part.wav --from 2 --to 3", 0, {}},
        {"wav past the end", "wav SONG p.wav --to 10", 2, {"entries are 0 to 9"}},
        {"an import with nothing to hear",
         "import short.mid S",
         1,
         {"short.mid: nothing to import: all 2 notes read are shorter than a millisecond"}},
        {"an import with a tempo of 0",
         "import zero.mid Z",
         0,
         {"1 tempo change of 0 left out", "wrote Z.MUZ"}},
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
    // Five bytes, well under the 36 that the refusal names.
    ASSERT_TRUE(WriteText(dir + "/short.bin", "short"));
    using muztest::Track;
    // A tempo of 1 microsecond a quarter with 96 ticks a quarter makes each 96-tick note last 1
    // microsecond, so both round away to nothing.
    ASSERT_TRUE(WriteBytes(
        dir + "/short.mid",
        muztest::Smf(0, 96,
                     {Track().Tempo(0, 1).On(0, 60).Off(96, 60).On(0, 62).Off(96, 62).End()})));
    // With the tempo of 0 left out, MIDI's default of 500000 microseconds a quarter holds, and the
    // 480-tick note is one quarter long. That is where the 500 ms checked in Z.MUZ comes from.
    ASSERT_TRUE(
        WriteBytes(dir + "/zero.mid",
                   muztest::Smf(0, 480, {Track().Tempo(0, 0).On(0, 60).Off(480, 60).End()})));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value no row expects, so a status that was never filled in cannot pass for a
        // success.
        int status = -1;
        const std::string out = Run(c.args, &status);
        // EXPECT and not ASSERT: one failing row still lets the later ones run and report.
        EXPECT_EQ(status, c.status) << out;
        for (const std::string& s : c.says)
            EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
    }
    // What the commands wrote: the import has the pitches back (staccato
    // silences become rests), the WAV its rate, the picture its size.
    muz::Tune back;
    std::string error;
    ASSERT_TRUE(muz::ReadMuzFile(dir + "/BACK.MUZ", back, error)) << error;
    // The pitch sits in the high four bits and the staccato in the low four: pitch 10 with
    // staccato 0 is 0xA0.
    EXPECT_EQ(back.entries[0].pitch_staccato, 0xA0);
    EXPECT_EQ(back.entries[0].duration, 240);
    EXPECT_EQ(back.entries[1].duration, 240);
    // Marker 2 has been through the MIDI file and back, so this checks both the export and the
    // import of markers.
    EXPECT_TRUE(muz::MarkerValid(back, 2));
    Wav wav;
    ASSERT_TRUE(ReadWav(dir + "/out.wav", wav));
    EXPECT_EQ(wav.rate_hz, 44100u);
    // 1770 ms at 44.1 samples a millisecond is 78057 samples. The product is taken before the
    // division by 10 to keep it exact in integers.
    EXPECT_EQ(wav.samples.size(), 1770u * 441 / 10);
    // Entries 2 and 3: 360 ms of staccato 3 and a rest of 120 ms.
    Wav part;
    ASSERT_TRUE(ReadWav(dir + "/part.wav", part));
    // Without --rate the WAV has 48 samples a millisecond, and --to includes the entry it names:
    // 360 + 120 = 480 ms, or 23040 samples.
    EXPECT_EQ(part.samples.size(), 480u * 48);
    // A refused command must not leave an output file behind. The same holds for S.MUZ here and
    // for X.MUZ and o.mid at the end.
    EXPECT_FALSE(Exists(dir + "/p.wav"));
    EXPECT_FALSE(Exists(dir + "/S.MUZ"));
    muz::Tune zero;
    ASSERT_TRUE(muz::ReadMuzFile(dir + "/Z.MUZ", zero, error)) << error;
    ASSERT_EQ(zero.entries.size(), 1u);
    EXPECT_EQ(zero.entries[0].duration, 500);  // 120 beats a minute
    // libpng's simplified API wants the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir + "/roll.png").c_str()))
        << image.message;
    // Only lower bounds, so the drawing's layout can change without breaking this test.
    EXPECT_GE(image.width, 200u);
    EXPECT_GE(image.height, 100u);
    // Beginning a read allocates state that finishing the read would release. The pixels are never
    // read here, so it has to be freed by hand.
    png_image_free(&image);
    EXPECT_FALSE(Exists(dir + "/X.MUZ"));
    EXPECT_FALSE(Exists(dir + "/o.mid"));
}

// Output that goes nowhere is a failure, said on standard error.
TEST_F(MuzProgram, OutputThatGoesNowhereIsAFailure) {
    if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    int status = -1;
    // The comma operator runs the command first and then yields the status it stored, so the call
    // and its check fit in one ASSERT. The out.mid made here is the input of the import row below.
    ASSERT_EQ((Run("midi SONG out.mid", &status), status), 0);
    const struct {
        const char* what;
        std::string args;
        const char* says;
    } cases[] = {
        {"info's listing", "info SONG", "cannot write the output: No space left on device"},
        {"midi's counts", "midi SONG again.mid", "cannot write the output: No space left"},
        {"import's summary", "import out.mid BACK", "cannot write the output: No space left"},
        {"the usage asked for", "--help", "cannot write the output: No space left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Standard error to the captured output, standard output to the full device.
        const std::string said =
            Shell("cd " + Quote(dir) + " && " + Quote(Muz()) + " " + c.args + " 2>&1 >/dev/full",
                  &status);
        EXPECT_EQ(status, 1) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
}

// A device or a link to one is written as it stands: a full one is a
// failure, and neither is replaced by a file nor removed.
TEST_F(MuzProgram, OutputsThatAreNoPlainFileAreWrittenAsTheyStand) {
    if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    int status = -1;
    // out.mid serves twice: as the input of the import row, and as the bytes the FIFO must
    // deliver.
    ASSERT_EQ((Run("midi SONG out.mid", &status), status), 0);
    const struct {
        const char* command;
        const char* target;
    } cases[] = {
        {"midi SONG", "full.mid"},
        {"import out.mid", "FULL.MUZ"},
        {"wav SONG", "full.wav"},
        {"roll SONG", "full.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The link is made by its full path, while muz gets the bare name, because Run changes
        // into the folder first.
        const fs::path link = fs::path(dir) / c.target;
        fs::create_symlink("/dev/full", link);
        const std::string said = Run(std::string(c.command) + " " + c.target, &status);
        EXPECT_EQ(status, 1) << said;
        EXPECT_NE(said.find(std::string("cannot write ") + c.target + ": No space left on device"),
                  std::string::npos)
            << said;
        EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced or removed";
        // Matters most when the tests run as root, who could really delete the device when
        // cleaning up after a failed write.
        EXPECT_TRUE(fs::exists("/dev/full"));
    }

    // A FIFO gets the file's bytes, and stays a FIFO.
    const std::string fifo = dir + "/pipe.mid";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // The reading end is opened first and without blocking. Opening a FIFO for writing waits for a
    // reader, so without this one muz would hang, and a blocking open here would itself wait for a
    // writer that starts only later.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    const std::string said = Run("midi SONG pipe.mid", &status);
    EXPECT_EQ(status, 0) << said;
    // muz has already exited when this reads, so its output has been waiting in the pipe's buffer.
    // The one read takes at most 4096 bytes; a tune whose MIDI file is larger would need a loop
    // here.
    std::string got(4096, '\0');
    const ssize_t n = read(reader, got.data(), got.size());
    close(reader);
    // An error (-1) or an empty pipe (0) becomes an empty string, which then fails the comparison.
    // Casting -1 to size_t would ask for a huge resize.
    got.resize(n > 0 ? static_cast<size_t>(n) : 0);
    EXPECT_EQ(got, ReadText(dir + "/out.mid"));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// Through a pipe: the stream is the file byte for byte. A WAV header
// cannot be patched there, so it carries the sizes from the start; what
// midi says of its file goes to standard error.
TEST_F(MuzProgram, OutputsThroughAPipeAreTheWholeFile) {
    // "midi" must come last: each round overwrites said.txt, and the check after the loop looks
    // for what midi said.
    for (const char* command : {"wav", "midi"}) {
        SCOPED_TRACE(command);
        int status = -1;
        ASSERT_EQ((Run(std::string(command) + " SONG file.out", &status), status), 0);
        // A pipeline's status is that of its last command, here cat, so muz's own status is saved
        // to status.txt inside the braces.
        Shell("cd " + Quote(dir) + " && { env SDL_AUDIODRIVER=dummy " + Quote(Muz()) + " " +
                  command + " SONG /dev/stdout 2>said.txt; echo $? >status.txt; } | cat >piped.out",
              &status);
        EXPECT_EQ(ReadText(dir + "/status.txt"), "0\n") << ReadText(dir + "/said.txt");
        const std::string file = ReadText(dir + "/file.out");
        // More than a bare WAV header, so two empty or header-only outputs cannot count as a
        // match.
        ASSERT_GT(file.size(), 44u);
        EXPECT_TRUE(ReadText(dir + "/piped.out") == file)
            << "the piped stream differs from the file";
    }
    EXPECT_NE(ReadText(dir + "/said.txt").find("markers written to /dev/stdout"),
              std::string::npos);
}

// Renders SONG with `muz wav`, has melodeck play the same tune while the speaker records it, then
// lines the two up at their first sound and compares every sample.
TEST_F(MuzProgram, WavMatchesTheSpeakerOfMelodeckSampleForSample) {
    int status = -1;
    const std::string said = Run("wav SONG mine.wav", &status);
    ASSERT_EQ(status, 0) << said;
    const std::vector<int16_t> mine = RawSamples(dir + "/mine.wav");
    // 1770 ms at 48 samples a millisecond: 84960 samples.
    ASSERT_EQ(mine.size(), 1770u * 48);
    // The recording is lined up by its first nonzero sample, so this rendering has to begin with
    // one too. A leading zero here would shift the two against each other.
    ASSERT_NE(mine[0], 0);

    // melodeck: title, main screen, F3 loads SONG, Ins plays it, End quits.
    const std::string speaker = dir + "/speaker.wav";
    // With exec the program takes the place of the inner shell, so the status that the outer shell
    // writes to the exit file is the program's own. The sleep after it keeps the pane open to be
    // read.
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
    // The prompt going away shows that the name was taken; the play key must not be typed into the
    // name field.
    ASSERT_TRUE(WaitFor([&] { return tmux.Screen().find("Tune name:") == std::string::npos; }));
    // tmux's name for the Insert key.
    tmux.Keys("IC");
    // The speaker's file fills in behind the clock: wait until the whole
    // tune and a stretch of silence after it are in.
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<int16_t> s = RawSamples(speaker);
        const size_t first = FirstSound(s);
        // The first test covers a file that is still empty or silent. The 4800 extra samples are
        // 100 ms, which gives the silence check at the end something to look at.
        return first < s.size() && s.size() >= first + mine.size() + 4800;
    })) << "the speaker's WAV never held the tune";
    tmux.Keys("End");
    ASSERT_TRUE(ScreenHas("Really quit?")) << tmux.Screen();
    tmux.Keys("y");
    ASSERT_TRUE(WaitFor([&] { return ReadText(dir + "/exit") == "exit=0\n"; }))
        << ReadText(dir + "/exit");

    // Read again after melodeck has quit, since the copy seen while waiting may have been cut off
    // anywhere.
    const std::vector<int16_t> theirs = RawSamples(speaker);
    const size_t first = FirstSound(theirs);
    ASSERT_GE(theirs.size(), first + mine.size());
    const std::vector<int16_t> played(theirs.begin() + static_cast<long>(first),
                                      theirs.begin() + static_cast<long>(first + mine.size()));
    // Compared as a bool so that a mismatch does not print tens of thousands of samples.
    EXPECT_TRUE(played == mine) << "the two renderings differ";
    // After the last entry there must be only silence. ASSERT stops at the first offending sample
    // and names its index.
    for (size_t i = first + mine.size(); i < theirs.size(); ++i) ASSERT_EQ(theirs[i], 0) << i;
}

TEST_F(MuzProgram, PlayThroughTheSpeakerKeepsTheSameSamples) {
    // Without a terminal: no progress line, and the speaker's own WAV copy
    // of what play sounded holds the same samples as `muz wav`.
    int status = -1;
    ASSERT_EQ((Run("wav SONG mine.wav", &status), status), 0);
    // The relative name lands in the scratch folder, because Run changes into it before setting
    // the environment.
    const std::string out = Run("play SONG --from 2 --to 9", &status, "SPEAKER_WAV=played.wav");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "");
    const std::vector<int16_t> mine = RawSamples(dir + "/mine.wav");
    const std::vector<int16_t> played = RawSamples(dir + "/played.wav");
    // Entry 2 is a note, so its first nonzero sample marks where playing began, whatever silence
    // the speaker recorded before it.
    const size_t first = FirstSound(played);
    // From entry 2 on: the first two notes (480 ms) are not played.
    const size_t skip = 480 * 48, length = mine.size() - skip;
    // Must come before std::equal, which takes no end for its second range and would read past a
    // recording that is too short. Here 84960 - 23040 = 61920 samples are needed; a silent
    // recording fails as well, since `first` is then its full size.
    ASSERT_GE(played.size(), first + length);
    EXPECT_TRUE(std::equal(mine.begin() + static_cast<long>(skip), mine.end(),
                           played.begin() + static_cast<long>(first)));
}

TEST_F(MuzProgram, PlayShowsWhereItIsAndStopsCleanlyOnCtrlC) {
    std::vector<tune::MuzNote> long_tune;
    // 400 entries of 150 ms make exactly one minute, which gives the "/399" and "1:00.0" looked
    // for below and leaves ample time to interrupt the tune.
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
    // 130 is the shell convention for ending on SIGINT: 128 + 2.
    ASSERT_TRUE(WaitFor([&] { return ReadText(dir + "/exit") == "exit=130\n"; }))
        << ReadText(dir + "/exit");
    // The prompt is printed after the exit file is written, so seeing it shows that the command
    // line carried on once muz had ended.
    EXPECT_TRUE(ScreenHas("shell-prompt>"));
}

TEST_F(MuzProgram, ImportedVoicesMergeInHarmonyStyleAtOnce) {
    // Imported with --voices, then merged with F6 in melodeck taking every
    // default it offers (the divisor too), whatever the file's own times.
    using muztest::Track;
    // `gcd` is the divisor melodeck must offer. A 0 has it computed from the imported voices. The
    // first row is at 500 ms a quarter, so its shortest imported note, 480 ticks, gives 500; the
    // second has 1000 ticks to a 1000 ms quarter, so one tick is one millisecond.
    const struct {
        const char* what;
        muztest::Bytes midi;
        const char* says;
        uint32_t gcd;
    } cases[] = {
        {"four tracks of notes (a chord in one), a fifth the merge has no room for",
         muztest::Smf(
             1, 480,
             {Track().Tempo(0, 500000).End(), Track().On(0, 69).Off(960, 69).End(),
              Track().On(0, 60).Off(480, 60).On(0, 64).Off(480, 64).On(0, 67).Off(480, 67).End(),
              Track().On(480, 50).Off(480, 50).End(),
              Track().On(0, 48).On(0, 55).Off(240, 48).Off(240, 55).End(),
              Track().On(0, 40).Off(480, 40).End()}),
         "1 tracks left out", 500},
        {"times of odd milliseconds, moved to a grid of 10 ms a voice",
         muztest::Smf(1, 1000,
                      {Track().Tempo(0, 1000000).On(0, 60).Off(27, 60).On(0, 62).Off(53, 62).End(),
                       Track().On(0, 64).Off(33, 64).On(4, 65).Off(91, 65).End(),
                       Track().On(11, 67).Off(101, 67).End()}),
         "30 ms grid", 30},
        // 125 ms divides by neither 3 nor 4 voices: a grid of 10 ms a
        // voice, so the merge's slice is whole and the merged tune as long
        // as its voices (0 below: the GCD the voices came out with).
        {"notes on a 125 ms grid, three voices",
         muztest::Smf(
             1, 480,
             {Track().On(0, 60).Off(120, 60).On(0, 62).Off(240, 62).On(0, 64).Off(360, 64).End(),
              Track().On(0, 55).Off(360, 55).On(0, 57).Off(120, 57).End(),
              Track().On(120, 48).Off(600, 48).End()}),
         "30 ms grid", 0},
        {"notes on a 125 ms grid, four voices",
         muztest::Smf(
             1, 480,
             {Track().On(0, 60).Off(120, 60).On(0, 62).Off(240, 62).On(0, 64).Off(360, 64).End(),
              Track().On(0, 55).Off(360, 55).On(0, 57).Off(120, 57).End(),
              Track().On(120, 48).Off(600, 48).End(),
              Track().On(240, 43).Off(120, 43).On(120, 45).Off(240, 45).End()}),
         "40 ms grid", 0},
    };
    const std::string run = "exec env SDL_AUDIODRIVER=dummy " + Quote(BuiltProgram("melodeck"));
    // Answers one prompt: waits until the screen line begins with the question, types the keys and
    // presses Enter. Empty keys accept the default, and a question that includes the default, such
    // as "Voice #2:PART2.MUZ", checks that offer too. Gives false if the prompt never shows.
    auto answer = [&](const std::string& question, const std::string& keys) {
        if (!WaitFor([&] { return tmux.Line(1).rfind(question, 0) == 0; })) return false;
        if (!keys.empty()) tmux.Keys(keys);
        tmux.Keys("Enter");
        return true;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(dir + "/voices.mid", c.midi));
        // Files of the previous row would mislead this one: an old PART4.MUZ would count as a
        // voice, and an old exit file would end the final wait at once. Removing a file that is
        // not there does no harm.
        for (const char* old :
             {"PART.MUZ", "PART1.MUZ", "PART2.MUZ", "PART3.MUZ", "PART4.MUZ", "exit"})
            std::remove((dir + "/" + old).c_str());
        int status = -1;
        const std::string said = Run("import voices.mid PART --voices", &status);
        ASSERT_EQ(status, 0) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        std::vector<muz::Tune> voices;
        // The number of voices is found by counting up from PART1.MUZ to the first name that is
        // missing, and at most to 4.
        for (int v = 1; Exists(dir + "/PART" + std::to_string(v) + ".MUZ") && v <= 4; ++v) {
            voices.emplace_back();
            std::string error;
            ASSERT_TRUE(
                muz::ReadMuzFile(dir + "/PART" + std::to_string(v) + ".MUZ", voices.back(), error))
                << error;
        }
        const int n = static_cast<int>(voices.size());
        // The first voice stands for the length of the whole tune; the merged total is compared
        // with it below.
        uint32_t total = 0;
        for (const auto& e : voices[0].entries) total += e.duration;
        uint32_t want_gcd = c.gcd;
        // gcd(0, x) is x, so starting from 0 needs no special first step. Marker entries are
        // passed over because they are not notes or rests with a length to share out.
        if (want_gcd == 0)
            for (const muz::Tune& v : voices)
                for (const auto& e : v.entries)
                    if (!tune::IsMarkerEntry(e))
                        want_gcd = std::gcd(want_gcd, uint32_t{e.duration});
        // The merge splits each GCD evenly among the voices, so it must divide without a
        // remainder. 125 ms among 3 voices would leave 2 ms over, while any multiple of the 30 ms
        // grid splits evenly.
        ASSERT_EQ(want_gcd % n, 0u) << want_gcd;

        ASSERT_TRUE(tmux.Start("cd " + Quote(dir) + " && sh -c " + Quote(run) +
                               "; echo \"exit=$?\" > " + Quote(dir + "/exit") +
                               "; exec sleep 600"));
        ASSERT_TRUE(ScreenHas("bytes free")) << tmux.Screen();
        tmux.Keys("Space");
        ASSERT_TRUE(ScreenHas("Press <End> to end the program")) << tmux.Screen();
        tmux.Keys("F6");
        ASSERT_TRUE(answer("How many voices?", std::to_string(n))) << tmux.Screen();
        ASSERT_TRUE(answer("Voice #1:", "part1")) << tmux.Screen();
        for (int v = 2; v <= n; ++v) {
            // From the second voice on, melodeck offers the next numbered name by itself; only the
            // first has to be typed.
            const std::string d = std::to_string(v);
            ASSERT_TRUE(answer("Voice #" + d + ":PART" + d + ".MUZ", "")) << tmux.Screen();
        }
        ASSERT_TRUE(answer("OUTPUT file name:PART.MUZ", "")) << tmux.Screen();
        char gcd[64];
        // The number is padded to five places, so a GCD of 500 is looked for with two more spaces
        // before it.
        std::snprintf(gcd, sizeof gcd, "Greatest Common Divisor = %5u", want_gcd);
        ASSERT_TRUE(ScreenHas(gcd)) << tmux.Screen();
        ASSERT_TRUE(answer("Enter new divisor, <Return> to accept " + std::to_string(want_gcd), ""))
            << tmux.Screen();
        ASSERT_TRUE(ScreenHas("Successfully created \"PART.MUZ\"")) << tmux.Screen();
        tmux.Keys("Space");
        ASSERT_TRUE(ScreenHas("Press <End> to end the program")) << tmux.Screen();
        tmux.Keys("End");
        ASSERT_TRUE(ScreenHas("Really quit?")) << tmux.Screen();
        tmux.Keys("y");
        ASSERT_EQ(AwaitLine(dir + "/exit"), "exit=0");

        // A turn for every GCD of time; in each, every voice in order plays
        // what it sounds at that time for one slice.
        muz::Tune merged;
        std::string error;
        ASSERT_TRUE(muz::ReadMuzFile(dir + "/PART.MUZ", merged, error)) << error;
        // With a GCD of 500 ms and four voices, a total of 1000 ms makes 2 turns, so 8 merged
        // entries of 125 ms each.
        const uint32_t turns = total / want_gcd;
        ASSERT_EQ(merged.entries.size(), static_cast<size_t>(turns) * static_cast<size_t>(n));
        // The merged tune lasts as long as each of its voices.
        uint32_t merged_total = 0;
        for (const auto& e : merged.entries) merged_total += e.duration;
        EXPECT_EQ(merged_total, total);
        for (uint32_t turn = 0; turn < turns; ++turn)
            for (int v = 0; v < n; ++v) {
                uint32_t at = 0;
                size_t i = 0;
                // Finds the entry of this voice that sounds when the turn begins. The <= passes
                // over an entry that ends exactly then: with entries of 500 and 500 ms and a GCD
                // of 500, turn 1 starts at 500 and lands on the second. Entries without any
                // duration are passed over too.
                while (at + voices[v].entries[i].duration <= turn * want_gcd)
                    at += voices[v].entries[i++].duration;
                // Turns lie one after another with the voices in order inside each: turn 1, voice
                // index 2 of four is entry 1 * 4 + 2 = 6.
                const tune::MuzNote& got = merged.entries[turn * n + v];
                ASSERT_EQ(got.octave, voices[v].entries[i].octave) << turn << " " << v;
                ASSERT_EQ(got.pitch_staccato, voices[v].entries[i].pitch_staccato)
                    << turn << " " << v;
                ASSERT_EQ(got.duration, want_gcd / n) << turn << " " << v;
            }
        // Ends this row's session, so the next row can start a new melodeck in the same Tmux
        // object.
        tmux.Stop();
    }
}

}  // namespace
