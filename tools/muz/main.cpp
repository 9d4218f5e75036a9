// muz: MUZ tunes outside the editor. Information, playing, WAV and MIDI
// out, MIDI in, and a piano-roll picture.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/input_file.h"
#include "platform/host/output_file.h"
#include "tools/cli/cli.h"
#include "tools/muz/midi_in.h"
#include "tools/muz/midi_out.h"
#include "tools/muz/muz_tune.h"
#include "tools/muz/piano_roll.h"
#include "tools/muz/play.h"
#include "tools/muz/timeline.h"
#include "tools/muz/tune_info.h"
#include "tools/muz/wav_out.h"

namespace {

// Far larger than any tune's MIDI file; a larger input is refused unread.
constexpr uint64_t kLargestMidiFile = 64u << 20;

// The option names here are typed again in main's command table, which decides what Parse accepts,
// and the ranges stand in each command, so a new option has to be added in all three places.
const char kUsage[] =
    "usage:\n"
    "  muz info TUNE[.MUZ]\n"
    "  muz play TUNE [--from N] [--to N]\n"
    "  muz wav TUNE OUT.wav [--rate HZ] [--from N] [--to N]\n"
    "  muz midi TUNE OUT.mid [--quarter MS] [--program N]\n"
    "  muz import IN.mid OUT.MUZ [--track N] [--channel N] [--quarter MS]\n"
    "  muz import IN.mid OUT --voices [--quarter MS]\n"
    "  muz roll TUNE OUT.png\n"
    "entries count from 0, as the editor's Go to does; --program is the General MIDI\n"
    "program counted from 0 (80, square lead, by default)\n";

using cli::Fail;
using cli::Finish;
using cli::Usage;

// Options of the form --name N; everything else is a file, in order.
struct Args {
    // The commands read these by position: the input first, the output second where there is one.
    std::vector<std::string> files;
    // Pairs in the order typed, repeats included; Number settles which of them counts.
    std::vector<std::pair<std::string, long>> numbers;
    bool voices = false;
    // Empty while the command line is sound; main prints it and runs nothing when it is not.
    std::string problem;
};

// Sorts the words after the command into Args, stopping at the first problem. --voices is taken
// for every command, since it has no number and so does not fit `known`; main turns it away where
// it does not belong.
Args Parse(const std::vector<std::string>& argv, const std::vector<std::string>& known) {
    Args a;
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& s = argv[i];
        if (s == "--voices") {
            a.voices = true;
            continue;
        }
        // A lone "-" or "--" fails this test and counts as a file name, which lets "-" stand for
        // standard output.
        if (s.size() > 2 && s.compare(0, 2, "--") == 0) {
            bool ok = false;
            for (const std::string& k : known) ok |= k == s;
            if (!ok) {
                a.problem = "unknown option " + s;
                return a;
            }
            if (i + 1 >= argv.size()) {
                a.problem = s + " needs a number";
                return a;
            }
            // Whatever follows the option is taken as its value, so in "--from --to 5" the word
            // "--to" is refused as a number rather than read as an option.
            const std::string& v = argv[++i];
            long n = 0;
            // Nine digits at most keep the value at 999,999,999 or below, which fits even a 32-bit
            // long, so std::stol cannot throw. A sign is no digit, so negative numbers end here
            // too.
            bool digits = !v.empty() && v.size() <= 9;
            for (char c : v) digits &= c >= '0' && c <= '9';
            if (!digits) {
                a.problem = s + " needs a number, not " + v;
                return a;
            }
            n = std::stol(v);
            a.numbers.emplace_back(s, n);
            continue;
        }
        a.files.push_back(s);
    }
    return a;
}

// True when the option was given. The first loop overwrites value at each match, so with "--from 3
// --from 7" the 7 stands; with no match value keeps the caller's default.
bool Number(const Args& a, const std::string& name, long& value) {
    for (const auto& [k, v] : a.numbers)
        if (k == name) value = v;
    for (const auto& [k, v] : a.numbers)
        if (k == name) return true;
    return false;
}

// Checks an option that was given and leaves the default alone when it was not. A default may
// therefore lie outside low..high, as Import's zeros do to mean "not chosen". On false, value
// already holds the refused number and problem holds the message.
bool InRange(const Args& a, const std::string& name, long low, long high, long& value,
             std::string& problem) {
    if (!Number(a, name, value)) return true;
    if (value < low || value > high) {
        problem = name + " takes " + std::to_string(low) + " to " + std::to_string(high) +
                  ", not " + std::to_string(value);
        return false;
    }
    return true;
}

// path is set even when reading fails. Callers hand it on as an input that the output must not
// replace, so it has to be the name really opened, not the one typed.
bool LoadTune(const std::string& name, muz::Tune& t, std::string& path, std::string& error) {
    path = muz::FindTuneFile(name);
    return muz::ReadMuzFile(path, t, error);
}

int Info(const Args& a) {
    if (a.files.size() != 1) return Usage("info takes one tune");
    muz::Tune t;
    std::string path, error;
    if (!LoadTune(a.files[0], t, path, error)) return Fail(error);
    std::fputs(muz::InfoText(path, t).c_str(), stdout);
    return 0;
}

// --from and --to within the tune's entries; 0 when they are, else the
// status to end with (the message said).
int EntryRange(const Args& a, const muz::Tune& t, long& from, long& to) {
    std::string error;
    from = 0;
    to = t.entries.empty() ? 0 : static_cast<long>(t.entries.size() - 1);
    // A copy, because InRange overwrites `to`. In a tune of 120 entries top is 119: "--from 5"
    // alone gives 5 to 119, and "--from 120" is refused. An empty tune leaves 0 to 0.
    const long top = to;
    if (!InRange(a, "--from", 0, top, from, error) || !InRange(a, "--to", 0, top, to, error))
        return Usage(error + " (the tune's entries are 0 to " + std::to_string(top) + ")");
    if (from > to)
        return Usage("--from " + std::to_string(from) + " lies after --to " + std::to_string(to));
    return 0;
}

int Play(const Args& a) {
    if (a.files.size() != 1) return Usage("play takes one tune");
    muz::Tune t;
    std::string path, error;
    if (!LoadTune(a.files[0], t, path, error)) return Fail(error);
    // Must come before EntryRange, which lets an empty tune through as the range 0 to 0.
    if (t.entries.empty()) return Fail(path + " holds no entries");
    long from = 0, to = 0;
    if (const int status = EntryRange(a, t, from, to)) return status;
    // The one-line display is for a terminal only; a pipe or a file gets none of it.
    std::FILE* progress = ::isatty(STDOUT_FILENO) ? stdout : nullptr;
    const muz::PlayOutcome o =
        muz::PlayTune(t, static_cast<uint32_t>(from), static_cast<uint32_t>(to), progress);
    if (o.stopped) {
        std::fprintf(stderr, "muz: stopped at entry %u\n", o.last);
        // 128 plus 2, the number of SIGINT: the status shells give a program ended by Ctrl+C.
        return 130;
    }
    return 0;
}

int Wav(const Args& a) {
    if (a.files.size() != 2) return Usage("wav takes a tune and a WAV file name");
    long rate = 48000;
    std::string error;
    // Checked before the tune is opened, so a bad rate is reported without reading any file.
    if (!InRange(a, "--rate", 8000, 192000, rate, error)) return Usage(error);
    muz::Tune t;
    std::string path;
    if (!LoadTune(a.files[0], t, path, error)) return Fail(error);
    long from = 0, to = 0;
    if (const int status = EntryRange(a, t, from, to)) return status;
    // An empty tune gives an empty WAV file, as before.
    const muz::Timeline tl =
        muz::BuildTimeline(t, static_cast<uint32_t>(from), static_cast<uint32_t>(to));
    if (!muz::WriteTimelineWav(tl, static_cast<uint32_t>(rate), a.files[1], error, {path}))
        return Fail(error);
    return 0;
}

// Where the file itself goes to standard output (`muz midi SONG
// /dev/stdout | ...`), what was written is said on standard error, so that
// the stream is the file alone.
std::FILE* SummaryStream(const std::string& output) {
    if (output == "-") return stderr;
    struct stat out {};
    struct stat shown {};
    // Device and inode together identify a file, so this catches any path that leads to standard
    // output, whatever its name. If either call fails the two cannot be compared, and the summary
    // goes to stdout.
    if (::stat(output.c_str(), &out) == 0 && ::fstat(STDOUT_FILENO, &shown) == 0 &&
        out.st_dev == shown.st_dev && out.st_ino == shown.st_ino)
        return stderr;
    return stdout;
}

int Midi(const Args& a) {
    if (a.files.size() != 2) return Usage("midi takes a tune and a MIDI file name");
    long quarter = 360, program = 80;
    std::string error;
    if (!InRange(a, "--quarter", 64, 8191, quarter, error) ||
        !InRange(a, "--program", 0, 127, program, error))
        return Usage(error);
    muz::Tune t;
    std::string path;
    if (!LoadTune(a.files[0], t, path, error)) return Fail(error);
    // The last entry asked for is one past the end; BuildTimeline clamps it, so the whole tune is
    // taken and an empty one needs no case of its own.
    const muz::Timeline tl = muz::BuildTimeline(t, 0, static_cast<uint32_t>(t.entries.size()));
    muz::MidiOptions o;
    o.quarter_ms = static_cast<uint32_t>(quarter);
    o.program = static_cast<int>(program);
    const muz::MidiOutcome r = muz::WriteTimelineMidi(t, tl, o, a.files[1], {path});
    if (!r.error.empty()) return Fail(r.error);
    std::FILE* said = SummaryStream(a.files[1]);
    std::fprintf(said, "%u notes, %u markers written to %s\n", r.notes, r.markers,
                 a.files[1].c_str());
    // Said aloud because these notes are in the tune but not in the MIDI file, so the note count
    // above would otherwise seem wrong.
    if (r.silent_notes)
        std::fprintf(said,
                     "%u %s no time as MELODECK plays %s (staccato 10, a length of 0 ms or of "
                     "32,768 ms or more): no MIDI note\n",
                     r.silent_notes, r.silent_notes == 1 ? "note sounds" : "notes sound",
                     r.silent_notes == 1 ? "it" : "them");
    if (r.moved_down)
        std::fprintf(said, "%u notes above MIDI's highest G were written an octave lower\n",
                     r.moved_down);
    return 0;
}

// Reads the MIDI file, turns it into one tune or several voices in memory, then writes them all or
// none. Nothing is opened for writing until the whole conversion has succeeded.
int Import(const Args& a) {
    if (a.files.size() != 2) return Usage("import takes a MIDI file and an output name");
    muz::ImportOptions o;
    // Zero means not given: ImportMidi then takes every track, every channel but the drums, and
    // the file's own tempo map.
    long track = 0, channel = 0, quarter = 0;
    std::string error;
    if (!InRange(a, "--track", 1, 65535, track, error) ||
        !InRange(a, "--channel", 1, 16, channel, error) ||
        !InRange(a, "--quarter", 64, 8191, quarter, error))
        return Usage(error);
    // Voices are made by dividing the notes among tracks or channels, so narrowing the choice to
    // one would work against it.
    if (a.voices && (track || channel))
        return Usage("--voices takes every track; leave out --track and --channel");
    o.track = static_cast<int>(track);
    o.channel = static_cast<int>(channel);
    o.quarter_ms = static_cast<uint32_t>(quarter);
    o.voices = a.voices ? 4 : 0;
    std::vector<uint8_t> bytes;
    if (!host::ReadInputFile(a.files[0], kLargestMidiFile, "a MIDI file", bytes, error))
        return Fail(error);
    const muz::ImportResult r = muz::ImportMidi(bytes, o);
    bytes = {};  // the tunes are made; the file's bytes are not needed again
    if (!r.error.empty()) return Fail(a.files[0] + ": " + r.error);
    std::vector<std::string> names;
    if (a.files[1].back() == '/') {
        names.push_back(a.files[1]);  // a folder's name: refused as it stands, no file made in it
    } else if (a.voices) {
        // Named by the number of tunes made, not by four, so names[i] and r.tunes[i] belong
        // together in the loops below. Without --voices there is one name and one tune.
        names = muz::VoiceNames(a.files[1], static_cast<int>(r.tunes.size()));
    } else {
        std::string out = a.files[1];
        // A dot before the last slash belongs to a folder: "songs.d/tune" becomes
        // "songs.d/tune.MUZ", while "tune.bin" stays. The test for npos matters, since npos is
        // larger than any position and would make every dot look like a folder's.
        const size_t slash = out.rfind('/'), dot = out.rfind('.');
        // A device or standard output is written as it stands, its name too.
        if (!host::WrittenAsItStands(out) &&
            (dot == std::string::npos || (slash != std::string::npos && dot < slash)))
            out += ".MUZ";
        names.push_back(out);
    }
    // Every voice to its temporary first, then all renamed: a failure leaves
    // every old voice as it was.
    std::vector<host::OutputFile> outs(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (!host::BeginOutput(names[i], outs[i], error, {a.files[0]})) {
            // Only the outputs begun before this one are given up; number i itself did not begin.
            for (size_t j = 0; j < i; ++j) host::AbandonOutput(outs[j]);
            return Fail(error);
        }
        const std::vector<uint8_t> file = muz::EncodeMuz(r.tunes[i]);
        host::WriteOutput(outs[i], file.data(), file.size());
    }
    if (!host::FinishOutputs(outs, error)) return Fail(error);
    // Only a single output can be standard output itself; voices go to numbered .MUZ files, so
    // their summary can use stdout.
    std::FILE* said = names.size() == 1 ? SummaryStream(names[0]) : stdout;
    std::fputs(muz::SummaryText(r).c_str(), said);
    if (r.summary.zero_tempos)
        std::fprintf(stderr,
                     "muz: %s: %u tempo %s of 0 left out: the tempo before goes on (120 beats a "
                     "minute before the first)\n",
                     a.files[0].c_str(), r.summary.zero_tempos,
                     r.summary.zero_tempos == 1 ? "change" : "changes");
    for (size_t i = 0; i < names.size(); ++i)
        std::fprintf(said, "wrote %s (%zu entries)\n", names[i].c_str(), r.tunes[i].entries.size());
    if (a.voices) {
        // Voices of an earlier, larger import would be merged with these.
        const std::vector<std::string> all = muz::VoiceNames(a.files[1], 4);
        std::string stale;
        // Starts after the voices just written: with two voices of "song", song3.MUZ and song4.MUZ
        // are looked for. With four the loop does not run. The files are only named in the
        // warning, never removed.
        for (size_t i = names.size(); i < all.size(); ++i) {
            struct stat st {};
            if (::stat(all[i].c_str(), &st) == 0) stale += (stale.empty() ? "" : ", ") + all[i];
        }
        if (!stale.empty())
            std::fprintf(stderr,
                         "muz: warning: %s left from an earlier import, not of this one "
                         "(a merge of all four would take them)\n",
                         stale.c_str());
    }
    return 0;
}

int Roll(const Args& a) {
    if (a.files.size() != 2) return Usage("roll takes a tune and a PNG file name");
    muz::Tune t;
    std::string path, error;
    if (!LoadTune(a.files[0], t, path, error)) return Fail(error);
    const muz::Timeline tl = muz::BuildTimeline(t, 0, static_cast<uint32_t>(t.entries.size()));
    // The picture needs both: the tune for its entries and markers, the timeline for when each one
    // sounds.
    if (!muz::WritePng(muz::DrawPianoRoll(t, tl), a.files[1], error, {path})) return Fail(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    cli::Setup("muz", kUsage);
    // A status of 0 or more means the standard options have settled the run; a negative one means
    // go on to the command.
    if (const int status = cli::StandardOptions(argc, argv, {}, false); status >= 0) return status;
    if (argc < 2) return Usage("which command?");
    const std::string command = argv[1];
    const std::vector<std::string> rest(argv + 2, argv + argc);
    struct Command {
        const char* name;
        std::vector<std::string> options;
        int (*run)(const Args&);
        bool voices;
    };
    // One row a command: its name, the options that take a number, the function to run, and
    // whether --voices is allowed. Parse refuses any option missing from its row, so the functions
    // never see one they do not know.
    const Command commands[] = {
        {"info", {}, Info, false},
        {"play", {"--from", "--to"}, Play, false},
        {"wav", {"--rate", "--from", "--to"}, Wav, false},
        {"midi", {"--quarter", "--program"}, Midi, false},
        {"import", {"--track", "--channel", "--quarter"}, Import, true},
        {"roll", {}, Roll, false},
    };
    for (const Command& c : commands) {
        if (command != c.name) continue;
        const Args a = Parse(rest, c.options);
        if (!a.problem.empty()) return Usage(a.problem);
        if (a.voices && !c.voices) return Usage("--voices belongs to import");
        return Finish(c.run(a));
    }
    if (command == "--help" || command == "-h" || command == "help") return cli::ShowUsage();
    return Usage("unknown command " + command);
}
