// The file dialogs: error words and the file alarm, the input and output
// name questions, and output files that undo themselves on a write error.
#include "tune/dialogs/file_dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/close_fault.h"
#include "tests/support/read_fault.h"
#include "tests/support/rename_fault.h"
#include "tests/support/sync_fault.h"
#include "tune/files/tests/files_support.h"

namespace files_test {
namespace {

struct Outcome {
    bool done = false;
    bool ok = false;
    std::string name;
    std::string text;
    std::string read;                               // what the opened file held
    dos::Handle free_before = -1, free_after = -2;  // the handle an open gets
};
Outcome g_out;

// The handle the next open gets: DOS gives the lowest free one, so a handle
// left open shows as a higher number.
dos::Handle FreeHandle() {
    dos::Handle h = -1;
    if (dos::Open("NUL", dos::kRead, h) != dos::kOk) return -1;
    dos::Close(h);
    return h;
}

class Dialogs : public FilesTest {
   protected:
    void SetUp() override {
        FilesTest::SetUp();
        g_out = Outcome{};
    }
    void OpenInput(const std::string& start_name) {
        static std::string n;
        n = start_name;
        Start([] {
            g_out.free_before = FreeHandle();
            dos::Handle h = -1;
            g_out.name = n;
            g_out.ok = tune::OpenInputFile(h, g_out.name, "MUZ", false, "Tune name:");
            if (g_out.ok) {
                char buf[64];
                std::size_t done = 0;
                dos::Read(h, buf, sizeof buf, done);
                g_out.read.assign(buf, done);
                dos::Close(h);
            }
            g_out.free_after = FreeHandle();
            g_out.done = true;
        });
    }
    void AskOutput(const std::string& start_name) {
        static std::string n;
        n = start_name;
        Start([] {
            g_out.free_before = FreeHandle();
            g_out.name = n;
            g_out.ok = tune::AskOutputFile(g_out.name);
            g_out.free_after = FreeHandle();
            g_out.done = true;
        });
    }
    // Once the program has gone on: nothing it opened is left open.
    static void ExpectNothingOpen() { EXPECT_EQ(g_out.free_after, g_out.free_before); }
};

TEST_F(Dialogs, FileErrorTextHasTheWholeTableAndSoundsTheAlarm) {
    // Codes 150 to 162 without words of their own are numbered from 150, so 153 is Device Error
    // #3. 149 and 163 stand just outside that range and get the general text with the full code.
    const std::pair<uint16_t, const char*> table[] = {
        {2, "File not found"},
        {3, "Path not found"},
        {4, "Too many open files (see documentation)"},
        {5, "File access denied"},
        {100, "Disk read error"},
        {101, "Disk write error (full?)"},
        {150, "Disk is write-protected"},
        {152, "Drive not ready (door open?)"},
        {156, "Disk seek error"},
        {158, "Sector not found"},
        {151, "DOS Device Error #1"},
        {153, "DOS Device Error #3"},
        {154, "DOS Device Error #4"},
        {155, "DOS Device Error #5"},
        {157, "DOS Device Error #7"},
        {159, "DOS Device Error #9"},
        {160, "DOS Device Error #10"},
        {161, "DOS Device Error #11"},
        {162, "DOS Device Error #12"},
        {1, "I/O error #1"},
        {106, "I/O error #106"},
        {0, "I/O error #0"},
        {149, "I/O error #149"},
        {163, "I/O error #163"},
        {65535, "I/O error #65535"},
    };
    // The first run asks for one code only, so the tone record holds a single alarm to measure.
    Start([] { g_out.text = tune::FileErrorText(153); });
    EXPECT_EQ(g_out.text, "DOS Device Error #3");
    // Each pair is a frequency and how long it lasts; the times add up to 270 ms.
    const std::vector<std::pair<uint32_t, uint64_t>> alarm = {
        {500, 20}, {1000, 50}, {500, 40}, {1000, 50}, {500, 40}, {1000, 50}, {500, 20}};
    const auto& tones = vm::Tones();
    // A tone's length is the time until the next record, so the final silence must be recorded as
    // well. This has to be an ASSERT, since the loop reads one record past the alarm's last tone.
    ASSERT_EQ(tones.size(), alarm.size() + 1);
    for (std::size_t i = 0; i < alarm.size(); ++i) {
        EXPECT_EQ(tones[i].hz, alarm[i].first) << i;
        EXPECT_EQ(tones[i + 1].at_ms - tones[i].at_ms, alarm[i].second) << i;
    }
    EXPECT_EQ(tones.back().hz, 0u);
    vm::Stop();
    static std::vector<std::string> got;
    got.clear();
    Start([] {
        // The codes are in the order of the table above, because the texts are compared by
        // position.
        for (uint16_t code : {2,   3,   4,   5,   100, 101, 150, 152, 156, 158, 151, 153,  154,
                              155, 157, 159, 160, 161, 162, 1,   106, 0,   149, 163, 65535})
            got.push_back(tune::FileErrorText(code));
    });
    ASSERT_EQ(got.size(), std::size(table));
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], table[i].second) << table[i].first;
}

TEST_F(Dialogs, TypedNamesOpenWithTheExtensionAndMissingOnesAreQuotedAsTyped) {
    WriteHostFile(Host("SONG.MUZ"), "song bytes");
    OpenInput("");
    EXPECT_EQ(Status(), "Tune name:");
    // The extension typed is replaced by MUZ and the letters become capitals, so song.txt opens
    // SONG.MUZ.
    TypeLine("song.txt");
    vm::Run();
    ASSERT_TRUE(g_out.done);
    EXPECT_TRUE(g_out.ok);
    EXPECT_EQ(g_out.name, "SONG.MUZ");
    EXPECT_EQ(g_out.read, "song bytes");
    vm::Stop();

    g_out = Outcome{};
    // The field starts with SONG.MUZ, but the first character typed replaces it, so the name asked
    // for is TUNE.TXT alone.
    OpenInput("SONG.MUZ");
    TypeLine("tune.txt");
    vm::Run();
    // The message shows the extension as it was typed, not the MUZ that was looked for, though the
    // letters are capitals.
    EXPECT_EQ(Status(), "File \"TUNE.TXT\" not found");
    vm::Type("x");
    vm::Run();
    ASSERT_TRUE(g_out.done);
    EXPECT_FALSE(g_out.ok);
    EXPECT_EQ(Status(), "");
}

// Text typed before Esc is dropped and the caller keeps the name it passed in.
TEST_F(Dialogs, EscAtTheInputPromptKeepsTheName) {
    OpenInput("OLD.MUZ");
    vm::Type("new");
    Esc();
    vm::Run();
    ASSERT_TRUE(g_out.done);
    EXPECT_FALSE(g_out.ok);
    EXPECT_EQ(g_out.name, "OLD.MUZ");
}

TEST_F(Dialogs, WildcardsAndEmptyNamesGoThroughTheChooser) {
    WriteHostFile(Host("ONE.MUZ"), "one");
    WriteHostFile(Host("TWO.MUZ"), "two");
    // An empty name and three wildcard forms must all lead to the chooser. TWO.MUZ is the last
    // entry for each of them, so the same keys pick it every time.
    for (const char* typed : {"", "*", "*.*", "t*"}) {
        SCOPED_TRACE(typed);
        g_out = Outcome{};
        OpenInput("");
        TypeLine(typed);
        vm::Run();
        ASSERT_FALSE(g_out.done);
        // The chooser on its backdrop: the frame and the key help below it.
        EXPECT_NE(vm::RowText(2).find(" TUNES "), std::string::npos);
        EXPECT_NE(vm::ScreenText().find("To exit without selecting, press <Esc>"),
                  std::string::npos);
        std::string first;
        // Fourteen cells: the blank before the text and the 13 of the name field. The tests run in
        // a root, so a tune and not a parent entry comes first.
        for (int col = 3; col < 17; ++col) first += static_cast<char>(vm::CharAt(3, col));
        EXPECT_EQ(first, std::string(typed) == "t*" ? " TWO.MUZ      " : " ONE.MUZ      ");
        vm::Tap(0x4F);  // End: the last entry, TWO.MUZ
        Enter();
        vm::Run();
        ASSERT_TRUE(g_out.done);
        EXPECT_TRUE(g_out.ok);
        EXPECT_EQ(g_out.name, "TWO.MUZ");
        EXPECT_EQ(g_out.read, "two");
        vm::Stop();
    }
    // Leaving the chooser: false and an empty name for the next time.
    g_out = Outcome{};
    OpenInput("ONE.MUZ");
    TypeLine("*");
    vm::Run();
    Esc();
    vm::Run();
    ASSERT_TRUE(g_out.done);
    EXPECT_FALSE(g_out.ok);
    EXPECT_EQ(g_out.name, "");
}

TEST_F(Dialogs, OutputNameQuestions) {
    // A new name: created empty, true.
    AskOutput("");
    EXPECT_EQ(Status(), "OUTPUT file name:");
    TypeLine("mix");
    vm::Run();
    ASSERT_TRUE(g_out.done);
    EXPECT_TRUE(g_out.ok);
    EXPECT_EQ(g_out.name, "MIX.MUZ");
    EXPECT_TRUE(HostExists(Host("MIX.MUZ")));
    EXPECT_EQ(ReadHostFile(Host("MIX.MUZ")), "");
    ExpectNothingOpen();
    vm::Stop();

    // An existing one: N asks again with the full name, Y takes it.
    WriteHostFile(Host("MIX.MUZ"), "keep");
    g_out = Outcome{};
    AskOutput("");
    TypeLine("mix");
    vm::Run();
    EXPECT_EQ(Status(), "File MIX.MUZ already exists.  Overwrite? [Y]");
    vm::Type("n");
    vm::Run();
    EXPECT_EQ(Status(), "OUTPUT file name:MIX.MUZ");
    Enter();
    vm::Run();
    Enter();  // the default, Y
    vm::Run();
    ASSERT_TRUE(g_out.done);
    EXPECT_TRUE(g_out.ok);
    EXPECT_EQ(ReadHostFile(Host("MIX.MUZ")), "keep");  // the caller writes it
    ExpectNothingOpen();
    vm::Stop();

    // Esc: false, the old name with the extension put on.
    g_out = Outcome{};
    AskOutput("voices");
    vm::Type("other");
    Esc();
    vm::Run();
    ASSERT_TRUE(g_out.done);
    EXPECT_FALSE(g_out.ok);
    EXPECT_EQ(g_out.name, "voices.MUZ");  // as it came, with the extension
    vm::Stop();

    // A name that cannot be created.
    g_out = Outcome{};
    AskOutput("");
    TypeLine("nodir\\x");
    vm::Run();
    EXPECT_EQ(Status(), "Sorry, \"NODIR\\X.MUZ\" is not a valid filename.");
    vm::Type("k");
    vm::Run();
    ASSERT_TRUE(g_out.done);
    EXPECT_FALSE(g_out.ok);
}

// Output files, driven directly; each failure is answered with a key.
struct OutputRun {
    bool ok = false;
    bool finished = false;
    uint16_t create_rc = 99;
};
// SetUp does not reset this one, so a test must assign each field that it checks.
OutputRun g_run;

// Follows a replacement from start to end: the old file can still be read in full after the first
// write, and the new content appears under the name only after FinishOutput.
TEST_F(Dialogs, ReplacingWritesBesideTheOldFileUntilItIsWhole) {
    WriteHostFile(Host("OLD.MUZ"), "old tune");
    Start([] {
        tune::OutputFile out;
        g_run.create_rc = tune::CreateOutput("OLD.MUZ", out);
        // A result of 0 passes straight through, without tone or message; the check for an empty
        // tone record at the end relies on this.
        tune::CheckWriteResult(tune::WriteOutput(out, "new", 3), out);
        g_out.read = ReadHostFile("OLD.MUZ");  // still the old one while writing
        g_run.ok = tune::CheckWriteResult(tune::WriteOutput(out, " tune!", 6), out);
        g_run.finished = tune::FinishOutput(out);
        g_out.done = true;
    });
    ASSERT_TRUE(g_out.done);
    EXPECT_EQ(g_run.create_rc, 0);
    EXPECT_EQ(g_out.read, "old tune");
    EXPECT_TRUE(g_run.ok);
    EXPECT_TRUE(g_run.finished);
    EXPECT_EQ(ReadHostFile(Host("OLD.MUZ")), "new tune!");
    // A single name in the directory shows that the temporary file is gone too.
    EXPECT_EQ(Listing(), std::vector<std::string>{"OLD.MUZ"});
    EXPECT_TRUE(vm::Tones().empty());
}

// The kinds of output and what a failed one leaves: nothing new, the old
// file as it was, an append cut back with its partial record.
struct UndoCase {
    const char* what;
    bool existing, append;
    std::string want_after;  // "" = no file
};
// The old file has 11 bytes: one whole record of 8 and a partial one of 3, "89" and the byte 1. An
// append starts at offset 8, over the partial record, so undoing it must cut the file to 8 bytes
// and put those 3 back.
const UndoCase kUndoCases[] = {
    {"new file: deleted", false, false, ""},
    {"replacement: the old file stays", true, false, "0123456789\x01"},
    {"append: cut back with its partial record", true, true, "0123456789\x01"},
};

class OutputUndo : public Dialogs {
   protected:
    // Runs the program: output T.MUZ of the case's kind, eight bytes into it,
    // then `rest`.
    void StartWriting(const UndoCase& c, void (*rest)(tune::OutputFile&)) {
        std::remove(Host("T.MUZ").c_str());
        if (c.existing) WriteHostFile(Host("T.MUZ"), "0123456789\x01");
        static bool append;
        static void (*then)(tune::OutputFile&);
        append = c.append;
        then = rest;
        g_out = Outcome{};
        Start([] {
            g_out.free_before = FreeHandle();
            tune::OutputFile out;
            if (append)
                tune::OpenAppendOutput("T.MUZ", out);
            else
                tune::CreateOutput("T.MUZ", out);
            tune::CheckWriteResult(tune::WriteOutput(out, "abcdefgh", 8), out);
            then(out);
            g_out.free_after = FreeHandle();
            g_out.done = true;
        });
    }

    void ExpectUndone(const UndoCase& c) {
        if (c.want_after.empty())
            EXPECT_FALSE(HostExists(Host("T.MUZ")));
        else
            EXPECT_EQ(ReadHostFile(Host("T.MUZ")), c.want_after);
        EXPECT_EQ(Listing(), c.want_after.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{"T.MUZ"});
    }
};

TEST_F(OutputUndo, AWriteErrorIsUndoneBeforeItsMessageWaits) {
    for (const UndoCase& c : kUndoCases) {
        SCOPED_TRACE(c.what);
        StartWriting(c, [](tune::OutputFile& out) {
            g_out.ok = tune::CheckWriteResult(dos::kWriteError, out);
        });
        EXPECT_EQ(Status(), "Disk write error (full?)");
        EXPECT_EQ(vm::AttrAt(1, 1), kHigh);
        ExpectUndone(c);  // while the message waits
        vm::Type("q");
        vm::Run();
        ASSERT_TRUE(g_out.done);
        EXPECT_FALSE(g_out.ok);
        EXPECT_EQ(Status(), "");
        ExpectUndone(c);
        ExpectNothingOpen();
        vm::Stop();
    }
}

TEST_F(OutputUndo, AWrittenFileThatCannotTakeTheNameIsAFailureAndTheOldFileStays) {
    // The old file has stepped aside when the written one fails to take its
    // name: it comes back, and the save says it failed.
    // The same when the old file cannot step aside (MDTMP000.BAK, the first
    // free name beside it).
    const UndoCase& c = kUndoCases[1];
    for (const char* fails : {"T.MUZ", "MDTMP000.BAK"}) {
        SCOPED_TRACE(fails);
        ASSERT_TRUE(test_support::FailNextRenameOnto(Host(fails)));
        StartWriting(c, [](tune::OutputFile& out) { g_out.ok = tune::FinishOutput(out); });
        EXPECT_EQ(Status(), "Disk read error");  // EIO, as a bad disk gives it
        vm::Type("q");
        vm::Run();
        ASSERT_TRUE(g_out.done);
        EXPECT_FALSE(g_out.ok);
        ExpectUndone(c);
        ExpectNothingOpen();
        vm::Stop();
        test_support::ClearRenameFault();
    }
}

TEST_F(OutputUndo, AWriteTheDiskCannotCommitIsUndone) {
    // The commit fails, or the close reports a delayed write that failed.
    // The new file and the append are T.MUZ itself; a replacement is
    // written as MDTMP000.TMP beside it.
    for (const bool at_close : {false, true}) {
        for (const UndoCase& c : kUndoCases) {
            SCOPED_TRACE(std::string(c.what) + (at_close ? ", at the close" : ", at the commit"));
            if (at_close) {
                const bool beside = c.existing && !c.append;
                ASSERT_TRUE(test_support::FailNextCloseOf(Host(beside ? "MDTMP000.TMP" : "T.MUZ")));
            } else {
                test_support::FailNextSync();
            }
            StartWriting(c, [](tune::OutputFile& out) { g_out.ok = tune::FinishOutput(out); });
            EXPECT_EQ(Status(), "Disk write error (full?)");
            vm::Type("q");
            vm::Run();
            ASSERT_TRUE(g_out.done);
            EXPECT_FALSE(g_out.ok);
            ExpectUndone(c);
            ExpectNothingOpen();
            vm::Stop();
            test_support::ClearSyncFault();
            test_support::ClearCloseFault();
        }
    }
}

TEST_F(OutputUndo, AnAppendWhosePartialRecordCannotBeReadLeavesTheFileAlone) {
    // The bytes past the last whole record are read to be put back on a
    // failure; when they cannot be, nothing is added, and nothing is cut
    // off later either, also when the program is broken off.
    WriteHostFile(Host("T.MUZ"), "0123456789\x01");
    ASSERT_TRUE(test_support::FailReadsAfter(Host("T.MUZ"), 0));
    static uint16_t rc;
    rc = 0;
    Start([] {
        g_out.free_before = FreeHandle();
        tune::OutputFile out;
        rc = tune::OpenAppendOutput("T.MUZ", out);
        g_out.free_after = FreeHandle();
        tune::WaitKey();
    });
    test_support::ClearReadFault();
    EXPECT_EQ(rc, dos::kReadError);
    ExpectNothingOpen();
    vm::Break();
    vm::Run();
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(ReadHostFile(Host("T.MUZ")), "0123456789\x01");
}

TEST_F(OutputUndo, ABreakWhileWritingUndoesTheOutput) {
    // The program ends at a wait with the output still open, as a break or
    // a signal ends it: the exit takes the output back.
    for (const UndoCase& c : kUndoCases) {
        SCOPED_TRACE(c.what);
        // Nothing here finishes or cancels the output, so it is still open when the break arrives.
        StartWriting(c, [](tune::OutputFile&) { tune::WaitKey(); });
        ASSERT_FALSE(vm::Ended());
        vm::Break();
        vm::Run();
        ASSERT_TRUE(vm::Ended());
        EXPECT_EQ(vm::ExitCode(), 255);
        // The line after the wait never ran, so the undoing came from the program's exit and not
        // from the code under test going on.
        EXPECT_FALSE(g_out.done);
        ExpectUndone(c);
        vm::Stop();
    }
}

TEST_F(OutputUndo, AFinishedOrCancelledOutputIsLeftAloneAtTheEnd) {
    // Once written whole (or given up unwritten), the end of the program
    // must not touch the file again.
    struct Case {
        const char* what;
        bool existing, append, cancel;
        std::string want_after;
    };
    const Case cases[] = {
        {"new file finished", false, false, false, "abcdefgh"},
        {"replacement finished", true, false, false, "abcdefgh"},
        {"append finished", true, true, false, "01234567abcdefgh"},
        {"append cancelled", true, true, true, "0123456789\x01"},
        {"replacement cancelled", true, false, true, "0123456789\x01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(Host("T.MUZ").c_str());
        if (c.existing) WriteHostFile(Host("T.MUZ"), "0123456789\x01");
        static Case now;
        now = c;
        g_out = Outcome{};
        Start([] {
            g_out.free_before = FreeHandle();
            tune::OutputFile out;
            if (now.append)
                tune::OpenAppendOutput("T.MUZ", out);
            else
                tune::CreateOutput("T.MUZ", out);
            if (now.cancel) {
                tune::CancelOutput(out);
            } else {
                tune::CheckWriteResult(tune::WriteOutput(out, "abcdefgh", 8), out);
                g_out.ok = tune::FinishOutput(out);
            }
            g_out.free_after = FreeHandle();
            tune::WaitKey();
        });
        ExpectNothingOpen();
        vm::Break();
        vm::Run();
        ASSERT_TRUE(vm::Ended());
        EXPECT_EQ(ReadHostFile(Host("T.MUZ")), c.want_after);
        EXPECT_EQ(Listing(), std::vector<std::string>{"T.MUZ"});
        vm::Stop();
    }
}

TEST_F(Dialogs, AReplacementKeepsTheOldFilesModeAndAttributes) {
    struct Case {
        mode_t mode;
        uint8_t attributes;  // hidden, system, archive
    };
    // All modes let the owner write, since a read-only file would be refused. 0664 shows that the
    // mode is set outright: under the common umask of 022 a file merely created with it would lose
    // the group's write permission.
    const Case cases[] = {
        {0600, 0},
        {0640, dos::kAttrArchive},
        {0604, dos::kAttrHidden | dos::kAttrSystem},
        {0664, dos::kAttrHidden | dos::kAttrArchive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        WriteHostFile(Host("OLD.MUZ"), "old tune");
        ASSERT_EQ(chmod(Host("OLD.MUZ").c_str(), c.mode), 0);
        // The case without attributes does not set any, so it runs on every file system; the
        // others are skipped where attributes cannot be stored.
        if (c.attributes && dos::SetAttributes("OLD.MUZ", c.attributes) != dos::kOk)
            GTEST_SKIP() << "this file system keeps no DOS attributes";
        static uint8_t after;
        // No case expects this value, so a failed GetAttributes that leaves it alone shows up in
        // the comparison.
        after = 0xFF;
        Start([] {
            tune::OutputFile out;
            g_run.create_rc = tune::CreateOutput("OLD.MUZ", out);
            tune::CheckWriteResult(tune::WriteOutput(out, "new", 3), out);
            g_run.finished = tune::FinishOutput(out);
            dos::GetAttributes("OLD.MUZ", after);
        });
        EXPECT_TRUE(g_run.finished);
        EXPECT_EQ(ReadHostFile(Host("OLD.MUZ")), "new");
        struct stat st;
        ASSERT_EQ(stat(Host("OLD.MUZ").c_str(), &st), 0);
        // The mask removes the file type bits that stat puts in the same field and keeps the
        // permissions.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(after, c.attributes);
        EXPECT_EQ(Listing(), std::vector<std::string>{"OLD.MUZ"});
        vm::Stop();
    }
}

TEST_F(Dialogs, ANameInTheWayThatCannotBeCheckedStopsTheReplacement) {
    // MDTMP000.TMP, the first free name beside the tune, is a link through
    // a file: it is neither free nor known, so the save stops with why and
    // the old tune stays as it was.
    WriteHostFile(Host("OLD.MUZ"), "old tune");
    ASSERT_EQ(symlink("OLD.MUZ/x", Host("MDTMP000.TMP").c_str()), 0);
    Start([] {
        tune::OutputFile out;
        g_run.create_rc = tune::CreateOutput("OLD.MUZ", out);
        g_out.done = true;
    });
    ASSERT_TRUE(g_out.done);
    EXPECT_EQ(g_run.create_rc, dos::kPathNotFound);
    EXPECT_EQ(ReadHostFile(Host("OLD.MUZ")), "old tune");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"MDTMP000.TMP", "OLD.MUZ"}));
}

TEST_F(Dialogs, AddingToATuneThatIsNotThereIsFileNotFound) {
    Start([] {
        tune::OutputFile out;
        g_run.create_rc = tune::OpenAppendOutput("NONE.MUZ", out);
        g_out.done = true;
    });
    ASSERT_TRUE(g_out.done);
    EXPECT_EQ(g_run.create_rc, dos::kFileNotFound);
    EXPECT_EQ(Listing(), std::vector<std::string>{});
}

// The refusal must come from CreateOutput itself, before any byte is written, so the program
// neither writes nor finishes.
TEST_F(Dialogs, AReadOnlyTuneIsNotReplaced) {
    WriteHostFile(Host("RO.MUZ"), "mine");
    ASSERT_EQ(chmod(Host("RO.MUZ").c_str(), 0444), 0);
    Start([] {
        tune::OutputFile out;
        g_run.create_rc = tune::CreateOutput("RO.MUZ", out);
        g_out.done = true;
    });
    ASSERT_TRUE(g_out.done);
    EXPECT_EQ(g_run.create_rc, dos::kAccessDenied);
    EXPECT_EQ(ReadHostFile(Host("RO.MUZ")), "mine");
    // A refused replacement must not leave its temporary file behind either.
    EXPECT_EQ(Listing(), std::vector<std::string>{"RO.MUZ"});
}

}  // namespace
}  // namespace files_test
