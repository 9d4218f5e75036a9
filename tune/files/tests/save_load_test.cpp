// The save and load commands as the user runs them on the status line:
// names typed, questions answered, files on the host checked byte by byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "tune/files/tests/files_support.h"

namespace files_test {
namespace {

using tune::MuzNote;

// Carries results out of the function given to Start, which runs inside the emulated program, to
// the test body that checks them.
struct Seen {
    // Set after the command returns, so false means it is still waiting for a key.
    bool done = false;
    std::string status;  // row 1 when the command asked its question
    // Whether a file could be opened again once the load command had returned.
    bool opened_after = false;
};
Seen g_seen;

// Each test hands a command to Start, which runs it up to its first wait for input. The test then
// queues keys and calls vm::Run to carry it to the next wait or its end. A test with several
// rounds calls vm::Stop and clears g_seen before the next Start.
class SaveLoad : public FilesTest {
   protected:
    void SetUp() override {
        FilesTest::SetUp();
        g_seen = Seen{};
    }
    // Builds a tune and saves entries begin to end, both included. Each marker is given as its
    // number and entry, and is put in both places a tune keeps it: the entry itself and the
    // position table.
    static void Save(std::vector<MuzNote> entries, int begin, int end,
                     std::vector<std::pair<int, uint16_t>> markers = {}) {
        for (auto [m, pos] : markers)
            entries[pos] = tune::MakeMarkerEntry(static_cast<char>('0' + m));
        SetTune(entries);
        // The entries go in first, so the positions set here are the ones in force when SaveTune
        // runs.
        for (auto [m, pos] : markers) tune::Tune().markers.pos[m] = pos;
        tune::Tune().saved = false;
        tune::SaveTune(begin, end);
        g_seen.done = true;
    }
    // A file that does not parse fails the test under its name, but the test goes on with whatever
    // m holds.
    Muz File(const std::string& name) {
        Muz m;
        EXPECT_TRUE(ParseMuz(ReadHostFile(Host(name)), m)) << name;
        return m;
    }
};

TEST_F(SaveLoad, SavesWholeTunesOfEveryLength) {
    // 2049 goes one entry past a full page of 2048, and 2048 fills it exactly. An empty tune is
    // passed as the range 0 to -1. Marker 4 sits at entry 1, so it is used only from two entries
    // up.
    for (uint32_t n : {2049u, 1u, 0u, 2048u}) {
        SCOPED_TRACE(n);
        g_seen = Seen{};
        Start([n] {
            Save(DistinctRun(n), 0, static_cast<int>(n) - 1,
                 n > 1 ? std::vector<std::pair<int, uint16_t>>{{4, 1}}
                       : std::vector<std::pair<int, uint16_t>>{});
        });
        EXPECT_EQ(Status(), "What name? Use full path >>");
        TypeLine("song");
        vm::Run();
        ASSERT_TRUE(g_seen.done);
        const std::string bytes = ReadHostFile(Host("SONG.MUZ"));
        // The 36-byte head is written even for an empty tune; 2049 entries make 36 + 8196 = 8232
        // bytes.
        EXPECT_EQ(bytes.size(), 36 + 4 * n);
        Muz m = File("SONG.MUZ");
        EXPECT_EQ(m.count, n);
        EXPECT_EQ(m.field2, 1);  // as it stands in memory after start-up
        std::vector<MuzNote> want = DistinctRun(n);
        if (n > 1) want[1] = tune::MakeMarkerEntry('4');
        EXPECT_EQ(m.entries, want);
        EXPECT_EQ(m.markers[4], n > 1 ? 1 : tune::kMarkerUnset);
        EXPECT_EQ(m.markers[0], tune::kMarkerUnset);
        EXPECT_TRUE(tune::Tune().saved);
        EXPECT_EQ(tune::Tune().file_name, "SONG.MUZ");
        EXPECT_EQ(Status(), "");
        vm::Stop();
        // The next round saves under the same name, and a file left here would bring up the
        // question about an existing file.
        std::remove(Host("SONG.MUZ").c_str());
    }
}

TEST_F(SaveLoad, AppendingKeepsTheCountFieldAndLoadsWhole) {
    WriteHostFile(Host("OLD.MUZ"), MuzBytes(DistinctRun(100, 3000), {}, 100));
    Start([] {
        Save(DistinctRun(10), 0, 9);
        tune::LoadTune(nullptr);
        g_seen.done = true;
    });
    TypeLine("old");
    vm::Run();
    EXPECT_EQ(Status(), "[O]verWrite old file, [A]dd to it, or [P]ick another name? (O)");
    vm::Type("a");
    vm::Run();
    Muz m = File("OLD.MUZ");
    // The file now holds 110 entries while its count field still says 100, so the load that
    // follows finds them all only by going by the file's length.
    EXPECT_EQ(m.count, 100);
    std::vector<MuzNote> want = DistinctRun(100, 3000);
    for (const MuzNote& e : DistinctRun(10)) want.push_back(e);
    EXPECT_EQ(m.entries, want);
    // The load: the name is offered, the tune is not empty, replace.
    EXPECT_EQ(Status().rfind("Tune name:", 0), 0u) << Status();
    // Return takes the offered name, which is the one just saved to.
    Enter();
    vm::Run();
    EXPECT_EQ(Status(), "[R]eplace current melody or [A]dd to it? (R)");
    Enter();
    vm::Run();
    ASSERT_TRUE(g_seen.done);
    EXPECT_EQ(TuneEntries(), want);
}

TEST_F(SaveLoad, BlockSaveLeavesItsMarkerOutOfTheFileAndInTheTune) {
    Start([] {
        tune::Tune().current_note = 14;
        tune::Tune().block_begin = 10;
        tune::Tune().block_end = 15;
        // Marker 3 lies inside the block, 7 behind it and 1 before it, so each relation of a
        // marker to the block is covered.
        Save(DistinctRun(30), 10, 15, {{3, 11}, {7, 20}, {1, 2}});
    });
    EXPECT_EQ(Status(), "Save ONLY the marked block? [N]");
    vm::Type("y");
    vm::Run();
    TypeLine("part");
    vm::Run();
    ASSERT_TRUE(g_seen.done);
    Muz m = File("PART.MUZ");
    std::vector<MuzNote> tune_before = DistinctRun(30);
    tune_before[11] = tune::MakeMarkerEntry('3');
    tune_before[20] = tune::MakeMarkerEntry('7');
    tune_before[2] = tune::MakeMarkerEntry('1');
    // The block's end is included, so entries 10 to 15 are six, and the iterator stops at 16.
    std::vector<MuzNote> want(tune_before.begin() + 10, tune_before.begin() + 16);
    // Index 1 of the block is entry 11 of the tune, the one with marker 3. Five entries remain,
    // which is also the count expected in the file.
    want.erase(want.begin() + 1);
    EXPECT_EQ(m.entries, want);
    EXPECT_EQ(m.count, 5);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m.markers[i], tune::kMarkerUnset) << i;
    // The tune is as it was, markers, block and current note included.
    EXPECT_EQ(TuneEntries(), tune_before);
    const tune::TuneState& t = tune::Tune();
    EXPECT_EQ(t.markers.pos[3], 11);
    EXPECT_EQ(t.markers.pos[7], 20);
    EXPECT_EQ(t.markers.pos[1], 2);
    EXPECT_EQ(t.current_note, 14);
    EXPECT_EQ(t.block_begin, 10);
    EXPECT_EQ(t.block_end, 15);
    EXPECT_FALSE(t.saved);  // the rest of the tune is on no disk yet
}

TEST_F(SaveLoad, NoToTheBlockQuestionSavesTheWholeTune) {
    // Passing 10 to 15 out of 30 entries is enough to bring up the block question; tests that pass
    // the whole range go straight to the name.
    Start([] { Save(DistinctRun(30), 10, 15, {{3, 11}}); });
    Enter();  // the default, N
    vm::Run();
    TypeLine("all");
    vm::Run();
    ASSERT_TRUE(g_seen.done);
    Muz m = File("ALL.MUZ");
    EXPECT_EQ(m.entries.size(), 30u);
    EXPECT_EQ(m.count, 30);
    // Unlike a block save, saving the whole tune keeps the marker, both as an entry and in the
    // file's table.
    EXPECT_EQ(m.markers[3], 11);
    EXPECT_TRUE(tune::Tune().saved);
}

TEST_F(SaveLoad, TheExistingFileQuestionPicksOverwritesOrGivesUp) {
    const std::string old = MuzBytes(DistinctRun(5, 800));
    WriteHostFile(Host("A.MUZ"), old);
    // Esc: nothing written.
    Start([] { Save(DistinctRun(3), 0, 2); });
    TypeLine("a");
    vm::Run();
    // Esc answers the question about the existing file, not the name: the name was already
    // accepted by the Return in TypeLine.
    Esc();
    vm::Run();
    ASSERT_TRUE(g_seen.done);
    EXPECT_EQ(ReadHostFile(Host("A.MUZ")), old);
    EXPECT_FALSE(tune::Tune().saved);
    vm::Stop();

    // P asks again with the name as it now stands; then a new name.
    g_seen = Seen{};
    Start([] { Save(DistinctRun(3), 0, 2); });
    TypeLine("a");
    vm::Run();
    vm::Type("p");
    vm::Run();
    // The typed "a" has by now become A.MUZ, and that full form is what the prompt offers again.
    EXPECT_EQ(Status(), "What name? Use full path >> A.MUZ");
    // Typing over the offered name replaces it whole, so the result is B.MUZ and not a longer
    // name.
    TypeLine("b");
    vm::Run();
    ASSERT_TRUE(g_seen.done);
    EXPECT_EQ(ReadHostFile(Host("A.MUZ")), old);
    EXPECT_EQ(File("B.MUZ").entries, DistinctRun(3));
    vm::Stop();

    // O (here Return) overwrites, and leaves nothing else in the folder.
    g_seen = Seen{};
    Start([] { Save(DistinctRun(3), 0, 2); });
    TypeLine("a");
    vm::Run();
    Enter();
    vm::Run();
    ASSERT_TRUE(g_seen.done);
    EXPECT_EQ(File("A.MUZ").entries, DistinctRun(3));
    // B.MUZ is from the round before; a working file left behind by the overwrite would show as a
    // third name.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"A.MUZ", "B.MUZ"}));
}

// Each load and save gives its file handle back: a session of many never
// runs out of DOS's handles.
TEST_F(SaveLoad, LoadingAndSavingAgainAndAgainNeverRunsOutOfHandles) {
    WriteHostFile(Host("SONG.MUZ"), MuzBytes(DistinctRun(3, 40)));
    Start([] {
        for (int i = 0; i < 30; ++i) tune::LoadTune(nullptr);
        for (int i = 0; i < 30; ++i) {
            tune::Tune().saved = false;
            tune::SaveTune(0, 2);
        }
        g_seen.done = true;
    });
    for (int i = 0; i < 30; ++i) {
        TypeLine("song");
        vm::Run();
        if (i > 0) {  // a tune is in memory: replace it
            ASSERT_EQ(Status(), "[R]eplace current melody or [A]dd to it? (R)") << "load " << i;
            Enter();
            vm::Run();
        }
    }
    for (int i = 0; i < 30; ++i) {
        TypeLine("out");
        vm::Run();
        if (i > 0) {  // the name is there from the first save: overwrite
            Enter();
            vm::Run();
        }
    }
    ASSERT_TRUE(g_seen.done) << Status();
    EXPECT_EQ(File("OUT.MUZ").entries, DistinctRun(3, 40));
}

TEST_F(SaveLoad, TheNameTakesFiftyCharacters) {
    Start([] { Save(DistinctRun(3), 0, 2); });
    vm::Type(std::string(51, 'N'));
    vm::Run();
    EXPECT_EQ(Status(), "What name? Use full path >> " + std::string(50, 'N'));
    Esc();
    vm::Run();
    ASSERT_TRUE(g_seen.done);
    EXPECT_EQ(Listing(), std::vector<std::string>{});
}

TEST_F(SaveLoad, AReadOnlyTuneShowsTheErrorAndStaysAsItWas) {
    const std::string old = MuzBytes(DistinctRun(5, 800));
    WriteHostFile(Host("RO.MUZ"), old);
    ASSERT_EQ(chmod(Host("RO.MUZ").c_str(), 0444), 0);
    Start([] { Save(DistinctRun(3), 0, 2); });
    TypeLine("ro");
    vm::Run();
    Enter();  // overwrite
    vm::Run();
    EXPECT_EQ(Status(), "File access denied");
    vm::Type("z");
    vm::Run();
    ASSERT_TRUE(g_seen.done);
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(ReadHostFile(Host("RO.MUZ")), old);
    EXPECT_FALSE(tune::Tune().saved);
    EXPECT_EQ(Listing(), std::vector<std::string>{"RO.MUZ"});
}

TEST_F(SaveLoad, AddingToAFileThatIsNoTuneIsRefused) {
    // Records appended after 20 odd bytes would never load as entries.
    const std::string odd = "twenty bytes, no MUZ";
    WriteHostFile(Host("ODD.MUZ"), odd);
    Start([] { Save(DistinctRun(3), 0, 2); });
    TypeLine("odd");
    vm::Run();
    vm::Type("a");
    vm::Run();
    EXPECT_EQ(Status(), "ERROR: Not a valid MUZ file");
    // The message holds the command until a key comes; without one, done would stay false.
    vm::Type("k");
    vm::Run();
    ASSERT_TRUE(g_seen.done);
    EXPECT_EQ(ReadHostFile(Host("ODD.MUZ")), odd);
    // A refused save must leave the tune marked unsaved, or its changes would count as stored.
    EXPECT_FALSE(tune::Tune().saved);
    EXPECT_EQ(TuneEntries(), DistinctRun(3));
}

// Appending takes the tune's marker entries out of what it writes and puts
// them back: the file gets plain notes, the tune stays as it was.
TEST_F(SaveLoad, AppendingATuneWithMarkersWritesNoMarkerEntries) {
    struct Case {
        // The range given to SaveTune, with both ends included.
        int begin, end;
        std::vector<std::pair<int, uint16_t>> markers;  // marker, entry
        // Whether the range is only part of the tune, so that the block question comes before the
        // name.
        bool block_only;
    };
    const Case cases[] = {
        {0, 11, {{2, 3}, {5, 7}, {8, 11}}, false},
        {0, 11, {{0, 0}}, false},
        {2, 9, {{2, 3}, {5, 7}, {8, 11}, {9, 0}}, true},  // two inside, two outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.begin * 100 + c.end);
        const std::vector<MuzNote> old = DistinctRun(5, 4000);
        const std::string old_bytes = MuzBytes(old, {}, 5);
        WriteHostFile(Host("OLD.MUZ"), old_bytes);
        g_seen = Seen{};
        // The reference to c stays valid across the later vm::Run calls, because cases outlives
        // the program that vm::Stop ends below.
        Start([&c] {
            // In the first case the marker entry at 3 lies before the current note, so taking it
            // out shifts what follows by one. The value must read 6 again after the save.
            tune::Tune().current_note = 6;
            tune::Tune().block_begin = static_cast<uint16_t>(c.begin);
            tune::Tune().block_end = static_cast<uint16_t>(c.end);
            Save(DistinctRun(12), c.begin, c.end, c.markers);
        });
        if (c.block_only) {
            EXPECT_EQ(Status(), "Save ONLY the marked block? [N]");
            vm::Type("y");
            vm::Run();
        }
        TypeLine("old");
        vm::Run();
        vm::Type("a");
        vm::Run();
        ASSERT_TRUE(g_seen.done);

        std::vector<MuzNote> tune_before = DistinctRun(12);
        for (auto [m, pos] : c.markers)
            tune_before[pos] = tune::MakeMarkerEntry(static_cast<char>('0' + m));
        std::vector<MuzNote> want = old;
        // In the first case 12 entries less 3 markers give 9 new ones, for 14 in the file. In the
        // block case entries 2 to 9 are 8, less 2 markers, so 6 are added and 11 result.
        for (int i = c.begin; i <= c.end; ++i)
            if (!tune::IsMarkerEntry(tune_before[static_cast<std::size_t>(i)]))
                want.push_back(tune_before[static_cast<std::size_t>(i)]);
        const Muz m = File("OLD.MUZ");
        EXPECT_EQ(m.entries, want);
        // The head of the file is the old one: count and markers untouched.
        EXPECT_EQ(ReadHostFile(Host("OLD.MUZ")).substr(0, 36), old_bytes.substr(0, 36));
        EXPECT_EQ(TuneEntries(), tune_before);
        const tune::TuneState& t = tune::Tune();
        for (auto [mk, pos] : c.markers) EXPECT_EQ(t.markers.pos[mk], pos) << mk;
        EXPECT_EQ(t.current_note, 6);
        EXPECT_EQ(t.block_begin, c.begin);
        EXPECT_EQ(t.block_end, c.end);
        vm::Stop();
    }
}

// Adding to a file shorter than a tune's head is refused and leaves it
// byte for byte; a file of just the head takes the entries.
TEST_F(SaveLoad, AddingToAFileByItsLengthAroundTheHead) {
    // 32 is a multiple of the entry size and still too short, 35 misses by one byte, and 36 is
    // exactly a head with no entries.
    for (std::size_t size : {32u, 35u, 36u}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        // The values run from 1 to 246 without repeating, so a changed or moved byte shows in the
        // comparison.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
        WriteHostFile(Host("SHORT.MUZ"), bytes);
        g_seen = Seen{};
        Start([] { Save(DistinctRun(3), 0, 2); });
        TypeLine("short");
        vm::Run();
        vm::Type("a");
        vm::Run();
        if (size < 36) {
            EXPECT_EQ(Status(), "ERROR: Not a valid MUZ file");
            vm::Type("k");
            vm::Run();
            ASSERT_TRUE(g_seen.done);
            EXPECT_EQ(ReadHostFile(Host("SHORT.MUZ")), bytes);
            EXPECT_FALSE(tune::Tune().saved);
        } else {
            ASSERT_TRUE(g_seen.done);
            const std::string after = ReadHostFile(Host("SHORT.MUZ"));
            // These bytes are just a pattern and yet the append goes ahead, so the length of the
            // file decides and its head is kept as found.
            EXPECT_EQ(after.substr(0, 36), bytes);
            Muz m;
            ASSERT_TRUE(ParseMuz(after, m));
            EXPECT_EQ(m.entries, DistinctRun(3));
            EXPECT_TRUE(tune::Tune().saved);
        }
        EXPECT_EQ(TuneEntries(), DistinctRun(3));
        vm::Stop();
    }
}

TEST_F(SaveLoad, EscOrNothingAtTheNameWritesNothing) {
    for (bool esc : {true, false}) {
        g_seen = Seen{};
        Start([] {
            // The name prompt offers the tune's file name, so the second round has something to
            // erase.
            tune::Tune().file_name = "KEEP.MUZ";
            Save(DistinctRun(3), 0, 2);
        });
        if (esc) {
            vm::Type("x");
            Esc();
        } else {
            vm::Tap(0x0E);  // Backspace over the offered name, letter by letter
            // KEEP.MUZ has 8 letters and 9 taps are sent in all, so one Backspace also meets an
            // empty field.
            for (int i = 0; i < 8; ++i) vm::Tap(0x0E);
            Enter();
        }
        vm::Run();
        ASSERT_TRUE(g_seen.done);
        EXPECT_TRUE(Listing().empty());
        EXPECT_FALSE(tune::Tune().saved);
        EXPECT_EQ(Status(), "");
        vm::Stop();
    }
}

TEST_F(SaveLoad, EscAtTheReplaceQuestionLeavesTheTuneAndClosesTheFile) {
    WriteHostFile(Host("X.MUZ"), MuzBytes(DistinctRun(4, 100)));
    Start([] {
        SetTune(DistinctRun(6));
        // With a single handle to be had, a file left open by the load makes the open after it
        // fail.
        dos::SetFileLimit(1);
        tune::LoadTune(nullptr);
        dos::Handle h = -1;
        g_seen.opened_after = dos::Open("X.MUZ", dos::kRead, h) == dos::kOk;
        g_seen.done = true;
    });
    TypeLine("x");
    vm::Run();
    // By now the file is already open, as the replace question comes after the name has been
    // found, so giving up here has to close it.
    Esc();
    vm::Run();
    ASSERT_TRUE(g_seen.done);
    EXPECT_TRUE(g_seen.opened_after);  // the one handle there is was given back
    EXPECT_EQ(TuneEntries(), DistinctRun(6));
}

TEST_F(SaveLoad, AddAnswerAppendsTheFileAfterTheTune) {
    WriteHostFile(Host("X.MUZ"), MuzBytes(DistinctRun(4, 100)));
    Start([] {
        SetTune(DistinctRun(6));
        tune::Tune().saved = true;
        tune::LoadTune(nullptr);
        g_seen.done = true;
    });
    TypeLine("x");
    vm::Run();
    vm::Type("a");
    vm::Run();
    ASSERT_TRUE(g_seen.done);
    std::vector<MuzNote> want = DistinctRun(6);
    for (const MuzNote& e : DistinctRun(4, 100)) want.push_back(e);
    EXPECT_EQ(TuneEntries(), want);
    // The current note ends on the first added entry: 6 entries were there, at 0 to 5.
    EXPECT_EQ(tune::Tune().current_note, 6);
}

TEST_F(SaveLoad, LoadMessagesWaitForAKey) {
    // A tune is in memory, unsaved. A file too short to be a tune is refused
    // before the replace question, so the tune stays; a file larger than the
    // memory replaces it as far as it fits, whatever count it stores.
    struct Case {
        const char* what;
        std::string bytes;
        int pages;
        bool asks_replace;
        const char* message;
        std::vector<MuzNote> after;
        bool saved_after;
    };
    const Case cases[] = {
        {"too short", std::string(35, '\x11'), 31, false, "ERROR: Not a valid MUZ file",
         DistinctRun(5, 70), false},
        {"empty file", "", 31, false, "ERROR: Not a valid MUZ file", DistinctRun(5, 70), false},
        {"memory full", MuzBytes(DistinctRun(2100)), 1, true, "Note memory is full.  Press a key",
         DistinctRun(2047), true},
        // A merge's output over 65,535 entries keeps its count modulo 65,536
        // (here 464): the length comes from the file, so it fills the memory.
        {"count modulo 65536", MuzBytes(DistinctRun(66000), {}, 66000 % 65536), 31, true,
         "Note memory is full.  Press a key", DistinctRun(63487), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_seen = Seen{};
        WriteHostFile(Host("M.MUZ"), c.bytes);
        Start(
            [] {
                SetTune(DistinctRun(5, 70));
                tune::Tune().saved = false;
                dos::SetFileLimit(1);  // one handle: a load that kept one would leave none
                tune::LoadTune(nullptr);
                dos::Handle h = -1;
                g_seen.opened_after = dos::Open("M.MUZ", dos::kRead, h) == dos::kOk;
                g_seen.done = true;
            },
            c.pages);
        TypeLine("m");
        vm::Run();
        if (c.asks_replace) {
            EXPECT_EQ(Status(), "[R]eplace current melody or [A]dd to it? (R)");
            Enter();
            vm::Run();
            // The tune in memory is unsaved: the replacing load offers its save.
            EXPECT_EQ(Status(), "Save current tune? [Y]");
            vm::Type("n");
            vm::Run();
        }
        EXPECT_FALSE(g_seen.done);
        EXPECT_EQ(Status(), c.message);
        vm::Type("z");
        vm::Run();
        ASSERT_TRUE(g_seen.done);
        EXPECT_EQ(TuneEntries(), c.after);
        EXPECT_EQ(tune::Tune().saved, c.saved_after);
        EXPECT_EQ(Status(), "");
        EXPECT_TRUE(g_seen.opened_after);
        vm::Stop();
    }
}

TEST_F(SaveLoad, ATuneToLoadThatGoesAwayWhileTheOldOneIsSavedIsSaid) {
    // Yes to the save before a load; while the name is asked, the file to
    // load is removed. The old tune is saved, the load says why it cannot
    // go on, and the saved tune stays in memory under its saved name.
    WriteHostFile(Host("OTHER.MUZ"), MuzBytes(DistinctRun(4, 100)));
    Start([] {
        SetTune(DistinctRun(6));
        tune::Tune().saved = false;
        tune::Tune().file_name = "OLD.MUZ";
        dos::SetFileLimit(1);  // one handle: a load that kept one would leave none
        tune::LoadTune(nullptr);
        dos::Handle h = -1;
        g_seen.opened_after = dos::Open("OLD.MUZ", dos::kRead, h) == dos::kOk;
        g_seen.done = true;
    });
    TypeLine("other");
    vm::Run();
    ASSERT_EQ(Status(), "[R]eplace current melody or [A]dd to it? (R)");
    Enter();
    vm::Run();
    ASSERT_EQ(Status(), "Save current tune? [Y]");
    vm::Type("y");
    vm::Run();
    ASSERT_EQ(Status(), "What name? Use full path >> OLD.MUZ");
    ASSERT_EQ(std::remove(Host("OTHER.MUZ").c_str()), 0);
    Enter();
    vm::Run();
    EXPECT_EQ(Status(), "File not found");
    EXPECT_EQ(vm::AttrAt(1, 1), kHigh);
    vm::Type("x");
    vm::Run();
    ASSERT_TRUE(g_seen.done);
    EXPECT_EQ(File("OLD.MUZ").entries, DistinctRun(6));
    EXPECT_EQ(TuneEntries(), DistinctRun(6));
    EXPECT_TRUE(tune::Tune().saved);
    EXPECT_EQ(tune::Tune().file_name, "OLD.MUZ");
    EXPECT_TRUE(g_seen.opened_after);
}

TEST_F(SaveLoad, TypedNamesGetTheTuneExtension) {
    WriteHostFile(Host("SONG.MUZ"), MuzBytes(DistinctRun(3, 40)));
    Start([] {
        tune::LoadTune(nullptr);
        g_seen.done = true;
    });
    TypeLine("song.txt");
    vm::Run();
    // No tune is in memory, so the load finishes after the name without asking whether to replace
    // or add.
    ASSERT_TRUE(g_seen.done);
    EXPECT_EQ(TuneEntries(), DistinctRun(3, 40));
    EXPECT_EQ(tune::Tune().file_name, "SONG.MUZ");
    vm::Stop();

    g_seen = Seen{};
    Start([] {
        SetTune(DistinctRun(2));
        tune::LoadTune(nullptr);
        g_seen.done = true;
    });
    TypeLine("tune.txt");
    vm::Run();
    // SONG.TXT was found as SONG.MUZ, but when there is no such tune the message shows the name as
    // typed, in capitals.
    EXPECT_EQ(Status(), "File \"TUNE.TXT\" not found");
    vm::Type("q");
    vm::Run();
    ASSERT_TRUE(g_seen.done);
    EXPECT_EQ(TuneEntries(), DistinctRun(2));
}

TEST_F(SaveLoad, ATuneOpenedAtStartUpIsLoadedWithoutQuestions) {
    WriteHostFile(Host("START.MUZ"), MuzBytes(DistinctRun(7, 60)));
    Start([] {
        dos::Handle h = -1;
        // If the open fails, done stays false and the test stops at its first check.
        if (dos::Open("START.MUZ", dos::kRead, h) != dos::kOk) return;
        // No name is asked for when a handle is passed, so the name has to be set beforehand.
        tune::Tune().file_name = "START.MUZ";
        tune::LoadTune(nullptr, h);
        g_seen.done = true;
    });
    // No key was sent and vm::Run was not called, so any question would have left done false.
    ASSERT_TRUE(g_seen.done);
    EXPECT_EQ(TuneEntries(), DistinctRun(7, 60));
    EXPECT_TRUE(tune::Tune().saved);
}

}  // namespace
}  // namespace files_test
