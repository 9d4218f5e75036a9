// Every command that writes a host file, crossed with every way its target
// can stand: a private file, a file the user may not write, a link, a write
// that fails part-way, the output named as the input, standard output, and
// a SIGTERM at a random moment. The old file stays whole or the new one is
// there whole; no temporary is ever left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/running_child.h"
#include "tests/support/shell.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tools/gx2/gx2_encode.h"
#include "tools/gx2/png_io.h"
#include "tools/muz/muz_tune.h"
#include "tools/muz/tests/midi_bytes.h"

namespace {

using namespace test_support;

// Long enough that every output is well over the 1 KB file size limit.
muz::Tune LongTune() {
    muz::Tune t;
    for (int m = 0; m < 10; ++m) t.markers.pos[m] = tune::kMarkerUnset;
    for (int i = 0; i < 400; ++i)
        t.entries.push_back(i % 5 == 4 ? tune::MakeRest(60)
                                       : tune::MakeNote(static_cast<uint8_t>(2 + i % 4),
                                                        static_cast<uint8_t>(1 + i % 12), 2,
                                                        static_cast<uint16_t>(80 + i % 7 * 10)));
    t.info.count = static_cast<uint16_t>(t.entries.size());
    return t;
}

struct Command {
    const char* name;
    std::string program;
    std::string before;  // arguments before the output
    std::string input;   // the input file among them
    std::string output;  // the target's name
};

// The inputs every command reads, made once in `dir`.
void MakeInputs(const std::string& dir) {
    std::string error;
    ASSERT_TRUE(muz::WriteMuzFile(dir + "/SONG.MUZ", LongTune(), error)) << error;
    std::vector<uint8_t> px(640 * 480);
    uint32_t seed = 99;
    for (uint8_t& p : px) p = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 28);
    ASSERT_TRUE(
        gx2::WriteIndexedPng(dir + "/in.png", 640, 480, px, gx2::PaletteFor({14, 3, 16}), error))
        << error;
    std::string description;
    for (int i = 0; i < 200; ++i) description += "11 'a line of text to show'\n";
    ASSERT_TRUE(WriteText(dir + "/show.txt", description + "end\n"));
    int status = 0;
    Shell("cd " + Quote(dir) + " && " + Quote(BuiltProgram("muz")) +
              " midi SONG.MUZ tune.mid >/dev/null && " + Quote(BuiltProgram("gx2")) +
              " encode --mode 14 in.png in.gx2",
          &status);
    ASSERT_EQ(status, 0);
}

std::vector<Command> Commands() {
    const std::string muz = BuiltProgram("muz"), gx2 = BuiltProgram("gx2");
    return {
        {"muz wav", muz, "wav SONG.MUZ", "SONG.MUZ", "OUT.wav"},
        {"muz midi", muz, "midi SONG.MUZ", "SONG.MUZ", "OUT.mid"},
        {"muz import", muz, "import tune.mid", "tune.mid", "OUT.MUZ"},
        {"muz roll", muz, "roll SONG.MUZ", "SONG.MUZ", "OUT.png"},
        {"gx2 encode", gx2, "encode --mode 14 in.png", "in.png", "OUT.gx2"},
        {"gx2 decode", gx2, "decode in.gx2", "in.gx2", "OUT.png"},
        {"mkpro", BuiltProgram("mkpro"), "show.txt", "show.txt", "OUT.PRO"},
    };
}

const std::string kOld = "the file the user had, every byte of it\n";

class OutputFiles : public ::testing::Test {
   protected:
    void SetUp() override {
        chmod(scratch.path().c_str(), 0755);  // an ordinary user reaches it too
        inputs = scratch.Folder("inputs");
        MakeInputs(inputs);
    }
    // A fresh folder holding the inputs, and the command's new output in
    // `fresh` as it writes it to a new name.
    std::string Folder(const Command& c, const std::string& name, std::string& fresh) {
        const std::string dir = scratch.Folder(name);
        chmod(dir.c_str(), 0777);
        for (const std::string& in : ListFolder(inputs)) {
            WriteText(dir + "/" + in, ReadText(inputs + "/" + in));
            chmod((dir + "/" + in).c_str(), 0644);
        }
        int status = 0;
        Run(dir, c, "FRESH." + c.output.substr(4), &status);
        EXPECT_EQ(status, 0) << c.name;
        fresh = ReadText(dir + "/FRESH." + c.output.substr(4));
        unlink((dir + "/FRESH." + c.output.substr(4)).c_str());
        return dir;
    }
    std::string Run(const std::string& dir, const Command& c, const std::string& out, int* status,
                    const std::string& prefix = "") {
        return Shell("cd " + Quote(dir) + " && " + prefix + " " + Quote(c.program) + " " +
                         c.before + " " + out + " 2>&1 >/dev/null",
                     status);
    }
    // No temporary, nothing else: the folder holds what it held before.
    static void ExpectOnly(const std::string& dir, std::vector<std::string> names) {
        for (const char* in : {"SONG.MUZ", "in.gx2", "in.png", "show.txt", "tune.mid"})
            names.push_back(in);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(ListFolder(dir), names);
    }
    TempDir scratch{"output-files"};
    std::string inputs;
};

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST_F(OutputFiles, EveryCommandKeepsWhatTheUserHad) {
    // As an ordinary user: root may replace anything, as with cp.
    const std::string as_user =
        geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
    int n = 0;
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.name);
        std::string fresh;
        const std::string out = c.output;
        {  // a private file: written, its mode kept
            const std::string dir = Folder(c, "private" + std::to_string(++n), fresh);
            WriteText(dir + "/" + out, kOld);
            chmod((dir + "/" + out).c_str(), 0600);
            int status = 0;
            const std::string said = Run(dir, c, out, &status);
            EXPECT_EQ(status, 0) << said;
            EXPECT_EQ(ReadText(dir + "/" + out), fresh);
            EXPECT_EQ(ModeOf(dir + "/" + out), 0600u);
            ExpectOnly(dir, {out});
        }
        {  // a write-protected file, and a file in a folder the user may not write
            const std::string dir = Folder(c, "protected" + std::to_string(++n), fresh);
            WriteText(dir + "/" + out, kOld);
            chmod((dir + "/" + out).c_str(), 0444);
            int status = 0;
            std::string said = Run(dir, c, out, &status, as_user);
            EXPECT_EQ(status, 1) << said;
            EXPECT_NE(said.find("Permission denied"), std::string::npos) << said;
            EXPECT_EQ(ReadText(dir + "/" + out), kOld);
            ExpectOnly(dir, {out});
            chmod((dir + "/" + out).c_str(), 0666);
            chmod(dir.c_str(), 0555);
            said = Run(dir, c, out, &status, as_user);
            EXPECT_EQ(status, 1) << said;
            EXPECT_EQ(ReadText(dir + "/" + out), kOld);
            chmod(dir.c_str(), 0777);
            ExpectOnly(dir, {out});
        }
        {  // a link: the file it points at is written, the link stays
            const std::string dir = Folder(c, "link" + std::to_string(++n), fresh);
            WriteText(dir + "/real", kOld);
            ASSERT_EQ(symlink("real", (dir + "/" + out).c_str()), 0);
            int status = 0;
            const std::string said = Run(dir, c, out, &status);
            EXPECT_EQ(status, 0) << said;
            struct stat st {};
            EXPECT_TRUE(lstat((dir + "/" + out).c_str(), &st) == 0 && S_ISLNK(st.st_mode));
            EXPECT_EQ(ReadText(dir + "/real"), fresh);
            ExpectOnly(dir, {out, "real"});
        }
        {  // a write that fails part-way: the file size limit
            const std::string dir = Folder(c, "limit" + std::to_string(++n), fresh);
            ASSERT_GT(fresh.size(), 1024u) << "the output must pass the limit";
            WriteText(dir + "/" + out, kOld);
            int status = 0;
            const std::string said = Run(dir, c, out, &status, "ulimit -f 1;");
            EXPECT_EQ(status, 1) << said;
            EXPECT_EQ(ReadText(dir + "/" + out), kOld);
            ExpectOnly(dir, {out});
        }
        {  // the output named as the input
            const std::string dir = Folder(c, "same" + std::to_string(++n), fresh);
            const std::string before = ReadText(dir + "/" + c.input);
            int status = 0;
            const std::string said = Run(dir, c, c.input, &status);
            EXPECT_EQ(status, 1) << said;
            EXPECT_NE(said.find("it is the input"), std::string::npos) << said;
            EXPECT_EQ(ReadText(dir + "/" + c.input), before);
            ExpectOnly(dir, {});
        }
        {  // standard output: written, no file made
            const std::string dir = Folder(c, "stdout" + std::to_string(++n), fresh);
            int status = 0;
            Shell("cd " + Quote(dir) + " && " + Quote(c.program) + " " + c.before +
                      " /dev/stdout > ../captured" + std::to_string(n) + " 2>/dev/null",
                  &status);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(ReadText(scratch / ("captured" + std::to_string(n))), fresh);
            ExpectOnly(dir, {});
        }
        {  // standard output adding to a file: what the file held stays before it
            const std::string dir = Folder(c, "append" + std::to_string(++n), fresh);
            const std::string log = scratch / ("appended" + std::to_string(n));
            WriteText(log, kOld);
            int status = 0;
            Shell("cd " + Quote(dir) + " && " + Quote(c.program) + " " + c.before + " - >> " +
                      Quote(log) + " 2>/dev/null",
                  &status);
            EXPECT_EQ(status, 0);
            const std::string now = ReadText(log);
            EXPECT_TRUE(now == kOld + fresh)
                << now.size()
                << " bytes, starting with the old ones: " << (now.rfind(kOld, 0) == 0);
            ExpectOnly(dir, {});
        }
        {  // a pipe by its /dev/fd name, as a shell's >(...) gives it: written as it stands
            const std::string dir = Folder(c, "pipe" + std::to_string(++n), fresh);
            int status = 0;
            const std::string piped = scratch / ("piped" + std::to_string(n));
            Shell("cd " + Quote(dir) + " && { " + Quote(c.program) + " " + c.before +
                      " /dev/fd/3 3>&1 >/dev/null 2>&1; echo $? > " + Quote(piped + ".status") +
                      "; } | cat > " + Quote(piped),
                  &status);
            EXPECT_EQ(ReadText(piped + ".status"), "0\n");
            EXPECT_EQ(ReadText(piped), fresh);
            ExpectOnly(dir, {});
        }
        {  // a folder's name with a slash: refused, nothing made in the folder
            const std::string dir = Folder(c, "slash" + std::to_string(++n), fresh);
            const std::string sub = scratch.Folder("slash" + std::to_string(n) + "/sub");
            int status = 0;
            std::string said = Run(dir, c, "sub/", &status);
            EXPECT_EQ(status, 1) << said;
            EXPECT_NE(said.find("Is a directory"), std::string::npos) << said;
            EXPECT_EQ(ListFolder(sub).size(), 0u);
            said = Run(dir, c, "nosuch/", &status);
            EXPECT_EQ(status, 1) << said;
            ExpectOnly(dir, {"sub"});
        }
    }
}

TEST_F(OutputFiles, AFullDiskLeavesTheOldFileWhole) {
    SmallDisk disk;
    std::string why;
    if (!disk.Mount(scratch / "disk", "64k", why)) GTEST_SKIP() << "no small disk: " << why;
    const std::string target = scratch / "disk/OUT";
    WriteText(target, kOld);
    // Filled to the last block: the first write of the new file fails.
    Shell("dd if=/dev/zero of=" + Quote(scratch / "disk/FILLER") + " bs=4k 2>/dev/null");
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.name);
        int status = 0;
        const std::string said = Shell("cd " + Quote(inputs) + " && " + Quote(c.program) + " " +
                                           c.before + " " + Quote(target) + " 2>&1 >/dev/null",
                                       &status);
        EXPECT_EQ(status, 1) << said;
        EXPECT_TRUE(said.find("No space left") != std::string::npos ||
                    said.find("disk full") != std::string::npos)
            << said;
        EXPECT_EQ(ReadText(target), kOld);
        EXPECT_EQ(ListFolder(scratch / "disk"), (std::vector<std::string>{"FILLER", "OUT"}));
    }
}

// Starts the command itself (no shell between), so the signal reaches it.
bool Start(test_support::RunningChild& child, const std::string& dir, const Command& c,
           const std::string& out) {
    std::vector<std::string> words{c.program};
    std::istringstream in(c.before + " " + dir + "/" + out);
    for (std::string w; in >> w;)
        words.push_back(w[0] == '-' || w.find('/') != std::string::npos ||
                                w.find('.') == std::string::npos
                            ? w
                            : dir + "/" + w);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return test_support::StartOnPipes(child, [&] {
        execv(argv[0], argv.data());
        _exit(127);
    });
}

TEST_F(OutputFiles, ASigtermAtAnyMomentLeavesOneWholeFile) {
    std::mt19937 random(20270103);
    int n = 0;
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.name);
        std::string fresh;
        const std::string dir = Folder(c, "term" + std::to_string(++n), fresh);
        for (int round = 0; round < 6; ++round) {
            WriteText(dir + "/" + c.output, kOld);
            test_support::RunningChild child;
            ASSERT_TRUE(Start(child, dir, c, c.output));
            usleep(std::uniform_int_distribution<useconds_t>(0, 40000)(random));
            kill(child.pid, SIGTERM);
            test_support::Finish(child);
            const std::string now = ReadText(dir + "/" + c.output);
            EXPECT_TRUE(now == kOld || now == fresh)
                << "round " << round << ": " << now.size() << " bytes";
            ExpectOnly(dir, {c.output});
        }
    }
}

// A MIDI file of `tracks` tracks, one melody each, long enough that four
// voices of it do not fit on a 64 KB disk.
std::vector<uint8_t> Quartet(int tracks, int notes) {
    std::vector<muztest::Track> t(static_cast<size_t>(tracks));
    for (int v = 0; v < tracks; ++v) {
        for (int i = 0; i < notes; ++i)
            t[v].On(i == 0 ? 0 : 5, 60 + v + i % 12).Off(115, 60 + v + i % 12);
        t[v].End();
    }
    return muztest::Smf(1, 480, t);
}

TEST_F(OutputFiles, VoicesAreWrittenAllOrNothing) {
    SmallDisk disk;
    std::string why;
    if (!disk.Mount(scratch / "disk", "64k", why)) GTEST_SKIP() << "no small disk: " << why;
    const std::string dir = scratch / "disk";
    ASSERT_TRUE(WriteBytes(inputs + "/four.mid", Quartet(4, 3000)));
    ASSERT_TRUE(WriteBytes(inputs + "/two.mid", Quartet(2, 20)));
    for (int v = 1; v <= 4; ++v) WriteText(dir + "/SONG" + std::to_string(v) + ".MUZ", kOld);
    const std::string muz = Quote(BuiltProgram("muz"));
    int status = 0;
    // Four voices of 3000 notes are more than the disk holds: none is replaced.
    std::string said = Shell("cd " + Quote(inputs) + " && " + muz + " import four.mid " +
                                 Quote(dir + "/SONG") + " --voices 2>&1",
                             &status);
    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(said.find("No space left"), std::string::npos) << said;
    for (int v = 1; v <= 4; ++v)
        EXPECT_EQ(ReadText(dir + "/SONG" + std::to_string(v) + ".MUZ"), kOld);
    EXPECT_EQ(ListFolder(dir).size(), 4u);

    // Two voices over four: both written, the two left over named.
    said = Shell("cd " + Quote(inputs) + " && " + muz + " import two.mid " + Quote(dir + "/SONG") +
                     " --voices 2>&1 >/dev/null",
                 &status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(said.find("SONG3.MUZ, " + dir + "/SONG4.MUZ left from an earlier import"),
              std::string::npos)
        << said;
    for (int v = 1; v <= 2; ++v)
        EXPECT_NE(ReadText(dir + "/SONG" + std::to_string(v) + ".MUZ"), kOld);
    for (int v = 3; v <= 4; ++v)
        EXPECT_EQ(ReadText(dir + "/SONG" + std::to_string(v) + ".MUZ"), kOld);

    // Two voices' names that are one file: refused, not one voice over the other.
    const std::string first = ReadText(dir + "/SONG1.MUZ");
    ASSERT_EQ(unlink((dir + "/SONG2.MUZ").c_str()), 0);
    ASSERT_EQ(symlink("SONG1.MUZ", (dir + "/SONG2.MUZ").c_str()), 0);
    said = Shell("cd " + Quote(inputs) + " && " + muz + " import two.mid " + Quote(dir + "/SONG") +
                     " --voices 2>&1 >/dev/null",
                 &status);
    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(said.find("it is the same file as"), std::string::npos) << said;
    EXPECT_EQ(ReadText(dir + "/SONG1.MUZ"), first);
    EXPECT_EQ(ListFolder(dir).size(), 4u);
}

TEST_F(OutputFiles, EndlessOrHugeInputsAreRefusedAtOnce) {
    // 200 MB that takes no room: a MIDI header and then nothing.
    const std::string huge = scratch / "huge.mid";
    ASSERT_TRUE(WriteBytes(huge, Quartet(1, 4)));
    ASSERT_EQ(truncate(huge.c_str(), 200ll << 20), 0);
    const std::string muz = Quote(BuiltProgram("muz"));
    const struct {
        std::string args;
        const char* says;
    } cases[] = {
        {"import /dev/zero " + Quote(scratch / "x.MUZ"), "not a plain file"},
        {"import " + Quote(huge) + " " + Quote(scratch / "x.MUZ"), "too large for a MIDI file"},
        {"import - " + Quote(scratch / "x.MUZ") + " < /dev/zero", "too large for a MIDI file"},
        {"info /dev/zero", "not a plain file"},
        {"info - < /dev/zero", "too large for a MUZ tune"},
        {"wav /dev/zero " + Quote(scratch / "x.wav"), "not a plain file"},
    };
    for (const auto& c : cases) {
        int status = 0;
        const std::string said = Shell(muz + " " + c.args + " 2>&1", &status);
        EXPECT_EQ(status, 1) << c.args << ": " << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.args << ": " << said;
    }
    EXPECT_EQ(ListFolder(scratch.path()), (std::vector<std::string>{"huge.mid", "inputs"}));
}

}  // namespace
