// The muz program on real files, as a script runs it: its exit status,
// what it says on each stream, and what it leaves on the disk. No terminal
// and no sound device: play is only asked what it refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/pty_child.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav.h"
#include "tools/muz/muz_tune.h"
#include "tools/muz/tests/midi_bytes.h"
#include "tools/muz/tests/tune_files_helpers.h"

namespace {

using namespace test_support;
using muztest::Smf;
using muztest::Track;
using tune::MakeMarkerEntry;
using tune::MakeNote;
using tune::MakeRest;

// Runs the built muz program through a shell in a scratch folder and checks its exit status, both
// output streams and the files it leaves. The fixture writes two tunes and a two-track MIDI file;
// Run carries out a command line there and returns a Result, and Tune reads back a tune that an
// import wrote. Most tests walk tables of command lines with their expected outcomes. The terminal
// test starts the program on a pseudo-terminal instead, because the progress lines are shown there
// and Ctrl+C can be typed.
struct Result {
    // Starts at -1, which no exiting program returns, so a status that was never filled in cannot
    // pass for success.
    int status = -1;
    std::string out, err;
};

// Ten entries, 1,770 ms: entry 0 lasts 240 ms, entry 9 is a rest of 60.
const std::vector<tune::MuzNote> kSong = {MakeNote(3, 10, 0, 240), MakeNote(3, 10, 0, 240),
                                          MakeNote(4, 1, 3, 360),  MakeRest(120),
                                          MakeMarkerEntry('2'),    MakeNote(2, 8, 7, 250),
                                          MakeNote(5, 5, 10, 90),  MakeNote(1, 1, 1, 333),
                                          MakeNote(8, 12, 0, 77),  MakeRest(60)};

class MuzCli : public ::testing::Test {
   protected:
    // The ASSERT checks matter here: a fatal failure in SetUp makes GoogleTest skip the test body,
    // so no case runs against a missing program or a half-made folder.
    void SetUp() override {
        ASSERT_TRUE(Exists(BuiltProgram("muz"))) << BuiltProgram("muz");
        std::string error;
        ASSERT_TRUE(muz::WriteMuzFile(dir / "SONG.MUZ", muztest::MakeTune(kSong), error)) << error;
        ASSERT_TRUE(muz::WriteMuzFile(dir / "EMPTY.MUZ", muztest::MakeTune({}), error)) << error;
        // Track 1 on channel 1, track 2 on channel 16.
        const int q = 480;
        // Times are deltas in ticks, 480 to the quarter. Key 60 sounds from tick 0 to 480 and key
        // 64 from 480 to 960, so the two tracks never overlap. Track 2 alone therefore begins with
        // a quarter of rest, which the import cases below count as an entry of its own.
        ASSERT_TRUE(WriteBytes(dir / "two.mid", Smf(1, q,
                                                    {Track().On(0, 60).Off(q, 60).End(),
                                                     Track().On(q, 64, 16).Off(q, 64, 16).End()})));
    }
    // args goes to the shell unquoted, so a case can pass several words or even a redirection such
    // as "> said.txt". env holds NAME=value words for the env command and may be empty. File names
    // in args are relative to the scratch folder because of the cd.
    Result Run(const std::string& args, const std::string& env = "") {
        Result r;
        r.out =
            ShellRaw("cd " + Quote(dir.path()) + " && env " + env + " " +
                         Quote(BuiltProgram("muz")) + " " + args + " 2>" + Quote(dir / "err.txt"),
                     &r.status);
        // The same err.txt is truncated by the shell at each run, so this text belongs to the run
        // just made and must be read before the next one.
        r.err = ReadText(dir / "err.txt");
        return r;
    }
    // A helper that returns a value cannot use ASSERT, which returns void. A failed read is thus
    // recorded by EXPECT and the caller still gets a tune, perhaps without entries; check that
    // before indexing when the file may be missing.
    muz::Tune Tune(const std::string& name) {
        muz::Tune t;
        std::string error;
        EXPECT_TRUE(muz::ReadMuzFile(dir / name, t, error)) << error;
        return t;
    }
    // GoogleTest builds a new fixture object for each test, so files made by one test are not seen
    // by another.
    TempDir dir{"muz-cli"};
};

// Every refusal says why, on standard error, with the status of its kind
// (2 for a bad command line, 1 for a failure), and writes nothing.
TEST_F(MuzCli, RefusalsSayWhyAndWriteNothing) {
    const struct {
        const char* args;
        int status;
        const char* says;
        // Left empty where the command names no output to look for; the loop then skips the check
        // on the disk.
        const char* not_made = "";
    } cases[] = {
        {"", 2, "which command?"},
        {"sing SONG", 2, "unknown command sing"},
        {"info", 2, "info takes one tune"},
        {"info SONG SONG", 2, "info takes one tune"},
        {"info NOSUCH", 1, "cannot open NOSUCH: No such file"},
        {"info --", 1, "cannot open --: No such file"},
        {"play SONG --from 10", 2, "--from takes 0 to 9, not 10 (the tune's entries are 0 to 9)"},
        {"play SONG --from 5 --to 4", 2, "--from 5 lies after --to 4"},
        {"play EMPTY", 1, "EMPTY.MUZ holds no entries"},
        {"play", 2, "play takes one tune"},
        {"wav SONG", 2, "wav takes a tune and a WAV file name"},
        {"wav SONG o.wav --to 10", 2, "--to takes 0 to 9, not 10", "o.wav"},
        {"wav SONG o.wav --rate 7999", 2, "--rate takes 8000 to 192000, not 7999", "o.wav"},
        {"wav SONG o.wav --rate 192001", 2, "--rate takes 8000 to 192000, not 192001", "o.wav"},
        {"wav SONG o.wav --rate 1234567890", 2, "--rate needs a number, not 1234567890", "o.wav"},
        {"wav SONG o.wav --rate 8k", 2, "--rate needs a number, not 8k", "o.wav"},
        {"wav SONG o.wav --rate", 2, "--rate needs a number", "o.wav"},
        {"wav SONG o.wav --speed 3", 2, "unknown option --speed", "o.wav"},
        {"wav SONG o.wav --speed", 2, "unknown option --speed", "o.wav"},
        {"wav SONG o.wav --speed x", 2, "unknown option --speed", "o.wav"},
        {"wav SONG o.wav --voices", 2, "--voices belongs to import", "o.wav"},
        {"wav SONG o.wav --quarter 100", 2, "unknown option --quarter", "o.wav"},
        {"midi SONG", 2, "midi takes a tune and a MIDI file name"},
        {"midi SONG o.mid --quarter 63", 2, "--quarter takes 64 to 8191, not 63", "o.mid"},
        {"midi SONG o.mid --quarter 8192", 2, "--quarter takes 64 to 8191, not 8192", "o.mid"},
        {"midi SONG o.mid --program 128", 2, "--program takes 0 to 127, not 128", "o.mid"},
        {"midi NOSUCH o.mid", 1, "cannot open NOSUCH", "o.mid"},
        {"import two.mid", 2, "import takes a MIDI file and an output name"},
        {"import two.mid O --track 0", 2, "--track takes 1 to 65535, not 0", "O.MUZ"},
        {"import two.mid O --track 65536", 2, "--track takes 1 to 65535, not 65536", "O.MUZ"},
        {"import two.mid O --track 3", 1, "two.mid: --track 3: the file has 2 tracks", "O.MUZ"},
        {"import two.mid O --channel 0", 2, "--channel takes 1 to 16, not 0", "O.MUZ"},
        {"import two.mid O --channel 17", 2, "--channel takes 1 to 16, not 17", "O.MUZ"},
        {"import two.mid O --quarter 63", 2, "--quarter takes 64 to 8191, not 63", "O.MUZ"},
        {"import two.mid O --quarter 8192", 2, "--quarter takes 64 to 8191, not 8192", "O.MUZ"},
        {"import two.mid V --voices --track 1", 2, "--voices takes every track", "V1.MUZ"},
        {"import two.mid V --channel 1 --voices", 2, "--voices takes every track", "V1.MUZ"},
        {"import SONG.MUZ O", 1, "SONG.MUZ: not a Standard MIDI File", "O.MUZ"},
        {"import huge.mid O", 1, "huge.mid is too large for a MIDI file", "O.MUZ"},
        {"import two.mid nodir/", 1, "nodir/", "nodir"},
        {"roll SONG", 2, "roll takes a tune and a PNG file name"},
        // Outputs onto a link to a full device: written as they stand, and failed.
        {"wav SONG full.wav", 1, "cannot write full.wav: No space left on device"},
        {"midi SONG full.mid", 1, "cannot write full.mid: No space left on device"},
        {"import two.mid FULL.MUZ", 1, "cannot write FULL.MUZ: No space left on device"},
        {"import two.mid FULL --voices", 1, "cannot write FULL1.MUZ: No space left on device",
         "FULL2.MUZ"},
        {"roll SONG full.png", 1, "cannot write full.png: No space left on device"},
    };
    // A write to /dev/full fails with "No space left on device" although opening it succeeds, so
    // these cases reach the failure at the write itself. FULL1.MUZ is the first voice of "FULL
    // --voices"; its failure must keep FULL2.MUZ from being made.
    for (const char* link : {"full.wav", "full.mid", "FULL.MUZ", "FULL1.MUZ", "full.png"})
        ASSERT_EQ(symlink("/dev/full", (dir / link).c_str()), 0) << link;
    // One byte more than the largest MIDI file taken, and none of it read.
    ASSERT_TRUE(WriteText(dir / "huge.mid", ""));
    // 64 << 20 is 67,108,864, so the file is 67,108,865 bytes long. truncate extends it without
    // writing data, which keeps the case quick.
    ASSERT_EQ(truncate((dir / "huge.mid").c_str(), (64 << 20) + 1), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // A substring is enough here, so a row gives the telling part of the message and not the
        // whole line.
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        if (*c.not_made) {
            EXPECT_FALSE(Exists(dir / c.not_made));
        }
        // Comparing two truth values checks both directions: the usage text must come with status
        // 2 and must be absent with status 1.
        EXPECT_EQ(r.err.find("usage:") != std::string::npos, c.status == 2) << r.err;
    }
    // The second voice's name is a folder: that is said once, and no voice is written.
    dir.Folder("X2.MUZ");
    const Result x = Run("import two.mid X --voices");
    EXPECT_EQ(x.status, 1);
    // The whole stream is compared, so a second message about the same folder would fail the test.
    // X1.MUZ comes before X2.MUZ in number, yet must not exist: the bad name has to be noticed
    // before the first voice is written.
    EXPECT_EQ(x.err, "muz: cannot write X2.MUZ: Is a directory\n");
    EXPECT_FALSE(Exists(dir / "X1.MUZ"));
    // Help and the version, asked for anywhere on the line.
    for (const char* args : {"help", "--help", "info SONG --help", "-h"}) {
        SCOPED_TRACE(args);
        const Result help = Run(args);
        EXPECT_EQ(help.status, 0);
        // rfind with position 0 can match at the very start and nowhere else, so a result of 0
        // means "begins with". The same idiom is used for the version, the info line and the MIDI
        // events.
        EXPECT_EQ(help.out.rfind("usage:\n  muz info TUNE[.MUZ]\n", 0), 0u) << help.out;
        EXPECT_EQ(help.err, "");
    }
    for (const char* args : {"--version", "wav SONG o.wav --version"}) {
        SCOPED_TRACE(args);
        const Result version = Run(args);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out.rfind("muz ", 0), 0u) << version.out;
        EXPECT_NE(version.out.find(" (zentrope-utilities)\n"), std::string::npos) << version.out;
        // The second command line is a complete wav command; --version must win over it and leave
        // no file.
        EXPECT_FALSE(Exists(dir / "o.wav"));
    }
}

// The ends of each range are taken, and do what they say.
TEST_F(MuzCli, TheEndsOfEachRangeAreTaken) {
    // Samples are milliseconds times rate over 1000. Entries 2 to 3 last 360 + 120 = 480 ms, so
    // 480 * 48 = 23,040 samples at 48,000 Hz. At 11,025 Hz the whole tune gives 19,514.25, and the
    // integer division drops the fraction. The rows also fix that a repeated option takes its last
    // value, that leading zeros are accepted, and that an empty tune makes a valid WAV of no
    // samples, though play refuses it.
    const struct {
        const char* args;
        const char* file;
        uint32_t rate;
        size_t samples;
    } wavs[] = {
        {"wav SONG all.wav", "all.wav", 48000, 1770 * 48},
        {"wav SONG.MUZ low.wav --rate 8000 --from 9 --to 9", "low.wav", 8000, 60 * 8},
        {"wav SONG high.wav --rate 192000 --to 0", "high.wav", 192000, 240 * 192},
        {"wav SONG mid.wav --from 2 --to 3", "mid.wav", 48000, 480 * 48},
        {"wav SONG last.wav --rate 9000 --rate 8000", "last.wav", 8000, 1770 * 8},
        {"wav SONG nine.wav --rate 000011025", "nine.wav", 11025, 1770 * 11025 / 1000},
        {"wav EMPTY none.wav", "none.wav", 48000, 0},
    };
    for (const auto& c : wavs) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        // Joining the streams checks in one go that a successful wav is silent on both.
        EXPECT_EQ(r.out + r.err, "");
        Wav w;
        ASSERT_TRUE(ReadWav(dir / c.file, w));
        EXPECT_EQ(w.rate_hz, c.rate);
        EXPECT_EQ(w.samples.size(), c.samples);
    }

    // The quarter length in ms serves as the ticks per quarter too, and the tempo is that many
    // thousand microseconds. With 64 ticks and a tempo of 64,000, a tick is 1,000 microseconds, so
    // one tick stays one millisecond at either end of the range.
    const struct {
        const char* args;
        const char* file;
        const char* events;  // as mido reads them, among all
    } midis[] = {
        {"midi SONG d.mid", "d.mid", "ticks 360 type 0 tracks 1\n0 tempo 360000\n0 program 80\n"},
        {"midi SONG lo.mid --quarter 64 --program 0", "lo.mid",
         "ticks 64 type 0 tracks 1\n0 tempo 64000\n0 program 0\n"},
        {"midi SONG hi.mid --quarter 8191 --program 127", "hi.mid",
         "ticks 8191 type 0 tracks 1\n0 tempo 8191000\n0 program 127\n"},
    };
    for (const auto& c : midis) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        // kSong has seven notes, two rests and a marker. Entry 6 has staccato 10 and gives no MIDI
        // note, which leaves six. Entry 8, pitch 12 in octave 8, would be key 131, above the limit
        // of 127, so it is written as 119. Changing kSong changes these counts.
        EXPECT_EQ(
            r.out,
            std::string("6 notes, 1 markers written to ") + c.file +
                "\n1 note sounds no time as MELODECK plays it (staccato 10, a length of 0 "
                "ms or of 32,768 ms or more): no MIDI note\n1 notes above MIDI's highest G were "
                "written an octave lower\n");
        int status = -1;
        // MidoEvents sends Python's error text into the same string, so when the status is not 0
        // the message shows why.
        const std::string events = muztest::MidoEvents(dir / c.file, status);
        EXPECT_EQ(status, 0) << events;
        EXPECT_EQ(events.rfind(c.events, 0), 0u) << events;
    }

    // A file without a tempo event runs at MIDI's default of 500 ms a quarter, hence 500 for 480
    // ticks; --quarter 64 makes the same notes 64 ms. Key 60 is octave 3, pitch 1, and key 64 is
    // octave 3, pitch 5. Track 1 alone gives one entry, track 2 a rest and a note. D.mus keeps its
    // own extension, while the others get .MUZ.
    const struct {
        const char* args;
        const char* file;
        std::vector<int> durations;
        int octave, pitch;  // of the note
    } imports[] = {
        {"import two.mid A", "A.MUZ", {500, 500}, 3, 1},
        {"import two.mid B --track 1 --channel 1", "B.MUZ", {500}, 3, 1},
        {"import two.mid C --track 2", "C.MUZ", {500, 500}, 3, 5},
        {"import two.mid D.mus --channel 16", "D.mus", {500, 500}, 3, 5},
        {"import two.mid E --quarter 64", "E.MUZ", {64, 64}, 3, 1},
        {"import two.mid F --quarter 8191", "F.MUZ", {8191, 8191}, 3, 1},
        {"import two.mid sub.d/G", "sub.d/G.MUZ", {500, 500}, 3, 1},
    };
    // The folder has to exist before the import into it: the refusals above show that a missing
    // folder is an error and is not created.
    dir.Folder("sub.d");
    for (const auto& c : imports) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("wrote ") + c.file + " ("), std::string::npos) << r.out;
        const muz::Tune t = Tune(c.file);
        std::vector<int> durations;
        for (const auto& e : t.entries) durations.push_back(e.duration);
        EXPECT_EQ(durations, c.durations);
        ASSERT_FALSE(t.entries.empty());
        // A tune cut from track 2 opens with the rest, so its note is the last entry; in the
        // others the first entry is a note. This holds because these tunes have at most two
        // entries.
        const auto& note = tune::IsRest(t.entries[0]) ? t.entries.back() : t.entries[0];
        EXPECT_EQ(note.octave, c.octave);
        EXPECT_EQ(tune::Pitch(note), c.pitch);
    }
}

// What a command says of its file goes to standard error when the file
// itself goes to standard output; the counts and warnings say one or many.
TEST_F(MuzCli, WhatIsSaidAndWhere) {
    std::string error;
    // One note for each warning: octave 8, pitch 10 is key 129 and drops to 117; the second has
    // staccato 10; the third has length 0. Only the first is written, so the counts read 1 and 2
    // and exercise both wordings. The lower-case .muz must also be found when the tune is named
    // without an extension.
    ASSERT_TRUE(muz::WriteMuzFile(
        dir / "lower.muz",
        muztest::MakeTune({MakeNote(8, 10, 0, 100), MakeNote(3, 1, 10, 100), MakeNote(3, 1, 0, 0)}),
        error))
        << error;
    dir.Folder("sub.d");
    Result r = Run("midi lower high.mid");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "1 notes, 0 markers written to high.mid\n2 notes sound no time as MELODECK plays "
              "them (staccato 10, a length of 0 ms or of 32,768 ms or more): no MIDI note\n1 "
              "notes above MIDI's highest G were written an octave lower\n");
    r = Run("info lower");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("tune: lower.muz\n", 0), 0u) << r.out;
    // A dot in a folder's name is no extension of the tune's.
    ASSERT_EQ(Run("import two.mid sub.d/T").status, 0);
    r = Run("info sub.d/T");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("tune: sub.d/T.MUZ\n", 0), 0u) << r.out;

    // Standard output a file of its own, on the same disk: the counts go there.
    ASSERT_EQ(Run("midi SONG file.mid > said.txt").status, 0);
    // The redirection took standard output away from Run, so the counts are read from said.txt.
    EXPECT_NE(ReadText(dir / "said.txt").find("6 notes, 1 markers written to file.mid\n"),
              std::string::npos);
    // These bytes are the reference that both spellings of standard output must reproduce exactly.
    const std::string file = ReadText(dir / "file.mid");
    for (const char* to : {"-", "/dev/stdout"}) {
        SCOPED_TRACE(to);
        r = Run(std::string("midi SONG ") + to);
        ASSERT_EQ(r.status, 0) << r.err;
        // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not binary
        // MIDI data.
        EXPECT_TRUE(r.out == file) << "the stream is not the file";
        EXPECT_NE(r.err.find(std::string("6 notes, 1 markers written to ") + to), std::string::npos)
            << r.err;
        r = Run(std::string("import two.mid ") + to);
        ASSERT_EQ(r.status, 0) << r.err;
        muz::Tune t;
        // Decoding the captured stream shows that it holds a tune; the report about it is looked
        // for on standard error below.
        ASSERT_TRUE(muz::DecodeMuz(std::vector<uint8_t>(r.out.begin(), r.out.end()), t, error));
        EXPECT_EQ(t.entries.size(), 2u);
        EXPECT_NE(r.err.find(std::string("wrote ") + to + " (2 entries)"), std::string::npos)
            << r.err;
    }
    // "-" must mean the stream and not a file of that name, nor may import add its extension to
    // it.
    EXPECT_FALSE(Exists(dir / "-"));
    EXPECT_FALSE(Exists(dir / "-.MUZ"));

    // Tempo events of 0 are left out, and said so.
    const int q = 480;
    ASSERT_TRUE(
        WriteBytes(dir / "zero1.mid", Smf(0, q, {Track().Tempo(0, 0).On(0, 60).Off(q, 60).End()})));
    // The second tempo event has a delta of 0 after the note-on, so both stand at tick 0.
    ASSERT_TRUE(
        WriteBytes(dir / "zero2.mid",
                   Smf(0, q, {Track().Tempo(0, 0).On(0, 60).Tempo(0, 0).Off(q, 60).End()})));
    r = Run("import zero1.mid Z1");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("muz: zero1.mid: 1 tempo change of 0 left out: the tempo before goes on"),
              std::string::npos)
        << r.err;
    r = Run("import zero2.mid Z2");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("muz: zero2.mid: 2 tempo changes of 0 left out"), std::string::npos)
        << r.err;
    // With both events dropped the default tempo remains, and 480 ticks last 500 ms.
    EXPECT_EQ(Tune("Z2.MUZ").entries[0].duration, 500);
    r = Run("import two.mid NOZERO");
    // The counterpart: a file without such events must bring no warning at all.
    EXPECT_EQ(r.err, "");
}

// Samples of a WAV file after its 44-byte header, whatever the header says
// (the speaker brings its sizes up to date only now and then).
std::vector<int16_t> RawSamples(const std::string& path) {
    const std::string bytes = ReadText(path);
    std::vector<int16_t> out;
    // Sizes are unsigned, so subtracting 44 from a shorter file would wrap to a huge count; this
    // return prevents that and gives no samples for a missing or header-only file.
    if (bytes.size() <= 44) return out;
    // Two bytes a sample; the division drops an odd byte at the end.
    out.resize((bytes.size() - 44) / 2);
    std::memcpy(out.data(), bytes.data() + 44, out.size() * 2);
    return out;
}

// Without a terminal play shows nothing, and sounds what wav writes: the
// speaker's own WAV copy (SPEAKER_WAV) holds the same samples.
TEST_F(MuzCli, PlayWithoutATerminalSoundsWhatWavWrites) {
    ASSERT_EQ(Run("wav SONG mine.wav").status, 0);
    // SPEAKER_WAV is a relative name and lands in the scratch folder, since Run changes there
    // first.
    const Result r =
        Run("play SONG --from 2 --to 8", "SDL_AUDIODRIVER=dummy SPEAKER_WAV=played.wav");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::vector<int16_t> mine = RawSamples(dir / "mine.wav");
    const std::vector<int16_t> played = RawSamples(dir / "played.wav");
    // The speaker's copy may open with silence of unknown length, so the comparison is lined up on
    // its first non-zero sample. That works as long as the first sample of entry 2 is itself not
    // zero. If all is silent, first equals played.size() and the size check below fails.
    const size_t first = static_cast<size_t>(
        std::find_if(played.begin(), played.end(), [](int16_t v) { return v != 0; }) -
        played.begin());
    // Entries 2 to 8: the first two notes (480 ms) and the last rest (60 ms) are not played.
    const size_t skip = 480 * 48, length = mine.size() - skip - 60 * 48;
    // Must come before std::equal, which takes no end for its second range and would read past a
    // shorter recording.
    ASSERT_GE(played.size(), first + length);
    EXPECT_TRUE(std::equal(mine.begin() + static_cast<long>(skip),
                           mine.begin() + static_cast<long>(skip + length),
                           played.begin() + static_cast<long>(first)));
    // Nothing of entry 9 (a rest) or beyond: silence after the last note.
    EXPECT_TRUE(std::all_of(played.begin() + static_cast<long>(first + length), played.end(),
                            [](int16_t v) { return v == 0; }));
}

// On a terminal play shows the entry, the time and the note as it goes,
// the last entry always; Ctrl+C stops it with status 130.
TEST_F(MuzCli, PlayOnATerminalShowsWhereItIsAndStopsOnCtrlC) {
    std::vector<tune::MuzNote> long_tune;
    // Octave and pitch follow from the index, so the expected names can be worked out: entry 7 has
    // octave 2 + 7 % 3 = 3 and pitch 8, G3; entry 398 has octave 4 and pitch 3, D4; entry 399 has
    // octave 2 and pitch 4, D#2.
    for (int i = 0; i < 400; ++i) long_tune.push_back(MakeNote(2 + i % 3, 1 + i % 12, 2, 150));
    long_tune.back().duration = 149;  // a minute less a millisecond: 0:59.9
    std::string error;
    ASSERT_TRUE(muz::WriteMuzFile(dir / "LONG.MUZ", muztest::MakeTune(long_tune), error)) << error;
    // exec replaces the shell with env, which in turn becomes muz, so the status reaped is the
    // program's own.
    const std::string play = "cd " + Quote(dir.path()) + " && exec env SDL_AUDIODRIVER=dummy " +
                             Quote(BuiltProgram("muz")) + " play LONG";

    // The last entry is shown however soon it comes; times are cut to the
    // tenth below (999 ms is 0:00.9).
    ASSERT_TRUE(muz::WriteMuzFile(
        dir / "END.MUZ", muztest::MakeTune({MakeNote(3, 1, 0, 999), MakeNote(3, 3, 0, 100)}),
        error))
        << error;
    std::string seen;
    int status = -1;
    // Times count from the start of the chosen stretch, while entry numbers stay those of the
    // tune. From 398 on, entry 399 starts at 150 ms, shown as 0:00.1, and the total of 150 + 149 =
    // 299 ms is shown as 0:00.2.
    for (const auto& [args, first, last] :
         {std::tuple<std::string, std::string, std::string>{" --from 398",
                                                            "entry 398/399  0:00.0 / 0:00.2  D4",
                                                            "entry 399/399  0:00.1 / 0:00.2  D#2"},
          {" --to 1", "entry 0/399  0:00.0 / 0:00.3  C2", "entry 1/399  0:00.1 / 0:00.3  C#3"}}) {
        SCOPED_TRACE(args);
        PtyChild end;
        ASSERT_TRUE(StartShellOnPty(end, play + args));
        // Emptied for each child, so a line from the one before cannot satisfy the next search.
        seen.clear();
        EXPECT_TRUE(ReadUntil(end, first, seen)) << seen;
        EXPECT_TRUE(ReadUntil(end, last, seen)) << seen;
        status = Reap(end);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << seen;
        Close(end);
    }
    PtyChild end;
    ASSERT_TRUE(StartShellOnPty(end, "cd " + Quote(dir.path()) +
                                         " && exec env SDL_AUDIODRIVER=dummy " +
                                         Quote(BuiltProgram("muz")) + " play END"));
    seen.clear();
    EXPECT_TRUE(ReadUntil(end, "entry 0/1  0:00.0 / 0:01.0  C3", seen)) << seen;
    // Entry 1 starts at 999 ms and the total is 1,099 ms; rounding to the nearest tenth would give
    // 0:01.0 and 0:01.1.
    EXPECT_TRUE(ReadUntil(end, "entry 1/1  0:00.9 / 0:01.0  D3", seen)) << seen;
    status = Reap(end);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << seen;
    Close(end);

    PtyChild c;
    ASSERT_TRUE(StartShellOnPty(c, play));
    seen.clear();
    EXPECT_TRUE(ReadUntil(c, "entry 0/399  0:00.0 / 0:59.9  C2", seen)) << seen;
    // Entry 7 starts at 7 * 150 = 1,050 ms. Waiting for it makes sure that the tune is well under
    // way, with most of its minute left, when Ctrl+C is typed.
    ASSERT_TRUE(ReadUntil(c, "entry 7/399  0:01.0 / 0:59.9  G3", seen)) << seen;
    // Byte 3 is what a terminal sends for Ctrl+C.
    ASSERT_TRUE(Type(c, "\x03"));
    EXPECT_TRUE(ReadUntil(c, "muz: stopped at entry ", seen)) << seen;
    status = Reap(c);
    // 130 is 128 plus 2, the number of SIGINT. WIFEXITED also requires that the program ends by
    // itself and is not killed by the signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status << seen;
    // Each line was on the terminal as its entry played: none comes after the stop.
    seen += ReadWaiting(c);
    // 22 is the length of the searched text, which itself ends in "entry "; without stepping over
    // it the next check would find the stop message. Keep the two in step when the wording
    // changes.
    const std::string after = seen.substr(seen.find("muz: stopped at entry ") + 22);
    EXPECT_EQ(after.find("entry "), std::string::npos) << after;
    Close(c);
}

// --voices: one tune a track, numbered from 1; voices an earlier, larger
// import left are named, and kept.
TEST_F(MuzCli, VoicesAreNumberedAndLeftoversNamed) {
    Result r = Run("import two.mid V --voices");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("wrote V1.MUZ (2 entries)\nwrote V2.MUZ (2 entries)\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(Exists(dir / "V3.MUZ"));
    // Entry 0 of the second voice is the rest before the note, so key 64 is entry 1. The voices
    // keep their place in time.
    EXPECT_EQ(tune::Pitch(Tune("V2.MUZ").entries[1]), 5);

    // The content is no tune, so the warning asserted below cannot depend on these files being
    // readable as one.
    ASSERT_TRUE(WriteText(dir / "W3.MUZ", "old"));
    ASSERT_TRUE(WriteText(dir / "W4.MUZ", "old"));
    // The number goes before the extension: W.MUZ becomes W1.MUZ and W2.MUZ.
    r = Run("import two.mid W.MUZ --voices");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Exists(dir / "W1.MUZ"));
    EXPECT_TRUE(Exists(dir / "W2.MUZ"));
    // Leftovers are a warning and not a failure: the status above is still 0, and both files are
    // named in a single line.
    EXPECT_EQ(r.err,
              "muz: warning: W3.MUZ, W4.MUZ left from an earlier import, not of this one (a merge "
              "of all four would take them)\n");
    EXPECT_EQ(ReadText(dir / "W3.MUZ"), "old");
}

}  // namespace
