// MDSETUP run whole under the virtual machine on crafted executables: the
// questions and what they offer, the file afterwards, the messages of every
// way out, the open-file test and the exit report.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "capture_key.h"
#include "exit_report.h"
#include "installer/mdsetup.h"
#include "installer/tests/target_file.h"
#include "platform/backends/virtual/vm.h"
#include "platform/pc/scan_codes.h"
#include "tests/support/folder_write_fault.h"
#include "tests/support/pty_child.h"
#include "tests/support/read_fault.h"
#include "tests/support/wait.h"

namespace installer_test {
namespace {

constexpr uint8_t kEsc = pc::kScanEsc, kY = pc::kScanY, kEnter = pc::kScanEnter,
                  kLeftShift = pc::kScanLeftShift, kBackquote = pc::kScanBackquote,
                  kBackslash = pc::kScanBackslash, kN = pc::kScanN, kSpace = pc::kScanSpace;
// Longer than a step of the key capture, so each key arrives on its own.
constexpr uint32_t kGapMs = 500;

void Key(uint8_t scan) {
    vm::Tap(scan);
    vm::Wait(kGapMs);
}

// One full run of replies, in the order the questions come. The defaults give every edited field a
// value other than the one BlockValues puts in the file, so a successful write shows in all four.
struct Answers {
    uint8_t monochrome_key = kY;
    std::string number = "60";  // typed, then Return
    // Esc is an ordinary key to the capture and is stored as scan code 1; in the number field it
    // drops the edit instead.
    uint8_t key_left_of_one = kEsc;
    uint8_t key_left_of_z = kBackslash;
    uint8_t write_key = kY;
};

// The program must be standing at its first question. The number needs a Return to close it, while
// the two captures and the Y/N questions take a single key, so one key too many or too few would
// shift every later answer.
void Answer(const Answers& a) {
    Key(a.monochrome_key);
    vm::Type(a.number);
    Key(kEnter);
    Key(a.key_left_of_one);
    Key(a.key_left_of_z);
    Key(a.write_key);
}

// The fields as the default answers leave them: Y, 60, Esc and backslash.
BlockValues DefaultAnswersBlock() {
    BlockValues b;
    b.monochrome = 1;
    b.quarter_note_length = 60;
    b.key_left_of_one = 1;
    b.key_left_of_z = pc::kScanBackslash;
    return b;
}

bool ScreenHas(const std::string& text) {
    return vm::ScreenText().find(text) != std::string::npos;
}

// Fixture for a whole run: Put lays down the target, Start launches the program, keys and vm::Run
// carry it along, and Finish closes the result box. Tests that loop over a table call vm::Stop
// themselves at the end of a case, before the next Put and Start.
class Session : public ::testing::Test {
   protected:
    void SetUp() override {
        scratch = MakeScratch();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // build paths from an empty folder name.
        ASSERT_FALSE(scratch.dir.empty());
    }
    void TearDown() override {
        // The program is stopped before its drive C: folder is removed, because a failed assertion
        // may have left it waiting for a key with the target still in use.
        vm::Stop();
        RemoveScratch(scratch);
    }
    std::string Path(const std::string& name) { return scratch.dir + "/" + name; }
    void Put(const std::vector<uint8_t>& bytes, const std::string& name = "MELODECK.EXE") {
        // A failing ASSERT leaves only this helper, not the test that called it; the same holds
        // for Finish.
        ASSERT_TRUE(WriteFile(Path(name), bytes));
    }
    // Tests look at the screen, and even at vm::Ended(), straight after this call, so they rely on
    // vm::Start having brought the program to its first wait or to its end.
    void Start() { vm::Start(installer::MdsetupMain); }
    // After the answers: the result box is up; a key ends the program.
    void Finish() {
        // Checked before the key is sent, so a program that closes without waiting at the result
        // box fails here. The exit code is 0 after a refused write as well.
        ASSERT_FALSE(vm::Ended());
        Key(kSpace);
        vm::Run();
        ASSERT_TRUE(vm::Ended());
        EXPECT_EQ(vm::ExitCode(), 0);
    }
    Scratch scratch;
};

TEST_F(Session, AnswersLandInTheFourFieldsAndNowhereElse) {
    const std::size_t at = 1234;
    std::vector<uint8_t> before = TargetFile(40000, at);
    Put(before);
    Start();
    // The main image in black and white, the first question offering N.
    EXPECT_EQ(TextAt(5, 3, 48), "Do you have a Black-and-White composite monitor:");
    EXPECT_EQ(TextAt(5, 52, 5), " [N] ");
    EXPECT_EQ(vm::AttrAt(2, 1), 0x70);
    EXPECT_EQ(vm::AttrAt(5, 3), 0x07);
    EXPECT_EQ(vm::AttrAt(11, 11), 0x0F);  // a key label, yellow on blue in colour
    EXPECT_EQ(TextAt(1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(vm::AttrAt(1, 1), 0x07);

    Answer({});
    vm::Run();
    EXPECT_EQ(TextAt(9, 51, 13), "Scan code = 1");
    EXPECT_EQ(TextAt(14, 43, 14), "Scan code = 43");
    // Each key was caught on its own question's row, where the block ran.
    for (int row : {11, 16}) {
        int blocks = 0;
        for (int col = installer::kCaptureFirstCol; col < installer::kCaptureFirstCol + 3; ++col)
            blocks += vm::CharAt(row, col) == 0xDB;
        EXPECT_EQ(blocks, 1) << "row " << row;
    }
    EXPECT_TRUE(ScreenHas("OKAY!")) << vm::ScreenText();
    Finish();

    const BlockValues after = DefaultAnswersBlock();
    std::vector<uint8_t> expected = before;
    PutBlock(expected, at, after);
    std::vector<uint8_t> now = ReadFile(Path("MELODECK.EXE"));
    EXPECT_EQ(now.size(), before.size());
    EXPECT_EQ(Differences(expected, now), std::vector<std::size_t>{});
    FieldOffsets f = FieldsFor(at);
    EXPECT_EQ(
        Differences(before, now),
        (std::vector<std::size_t>{f.monochrome, f.quarter_note_length, f.quarter_note_length + 1,
                                  f.key_left_of_one, f.key_left_of_z}));
}

TEST_F(Session, TheWriteGoesBackToThePieceTheBlockWasFoundIn) {
    // The block's last byte is 51 bytes after the notice's first.
    const std::size_t kTail = 51;
    struct Case {
        const char* what;
        std::size_t file_size, notice_at;
    };
    // Each notice sits where a position counted within one piece differs from the file offset, or
    // where the block meets a boundary: 32768 - 20 is 32748, so the notice starts 20 bytes before
    // the boundary and the fields fall behind it. A write to the wrong piece would show up in
    // Differences as bytes missing at one place and changed at another.
    const Case table[] = {
        {"across offset 32768, second pass", 80000, 32768 - 20},
        {"too near the first piece's end, second pass", 80000, 32768 - 200},
        {"in the third piece", 100000, 70000},
        {"across offset 65536", 100000, 65536 - 30},
        {"the fields end the file", 50000, 50000 - kTail},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> before = TargetFile(c.file_size, c.notice_at);
        Put(before);
        Start();
        Answer({});
        vm::Run();
        Finish();
        const BlockValues after = DefaultAnswersBlock();
        std::vector<uint8_t> expected = before;
        PutBlock(expected, c.notice_at, after);
        std::vector<uint8_t> now = ReadFile(Path("MELODECK.EXE"));
        EXPECT_EQ(now.size(), before.size());
        EXPECT_EQ(Differences(expected, now), std::vector<std::size_t>{});
        vm::Stop();
    }
}

TEST_F(Session, QuestionsOfferTheValuesInTheFile) {
    BlockValues v;
    v.monochrome = 1;
    v.quarter_note_length = 4321;
    std::vector<uint8_t> before = TargetFile(3000, 500, v);
    Put(before);
    Start();
    EXPECT_EQ(TextAt(5, 52, 5), " [Y] ");
    // Return takes the offered Y; Esc keeps the offered length.
    Key(kEnter);
    vm::Run();
    EXPECT_EQ(TextAt(7, 32, 4), "4321");
    Key(kEsc);
    Key(kLeftShift);
    Key(kBackquote);
    Key(kEnter);
    vm::Run();
    EXPECT_EQ(TextAt(9, 51, 14), "Scan code = 42");
    EXPECT_EQ(TextAt(14, 43, 14), "Scan code = 41");
    Finish();
    BlockValues after = v;
    after.key_left_of_one = pc::kScanLeftShift;
    after.key_left_of_z = pc::kScanBackquote;
    std::vector<uint8_t> expected = before;
    PutBlock(expected, 500, after);
    EXPECT_EQ(Differences(expected, ReadFile(Path("MELODECK.EXE"))), std::vector<std::size_t>{});
}

TEST_F(Session, NoToWriteLeavesTheFileAsItWas) {
    std::vector<uint8_t> before = TargetFile(40000, 32768 - 20);
    Put(before);
    Start();
    Key(kN);
    // 100 and the two keys differ from the 777, 0x29 and 0x2A in the file, so it is the N to the
    // write question that keeps the file unchanged, not answers that happen to match it.
    vm::Type("100");
    Key(kEnter);
    Key(kEsc);
    Key(kBackslash);
    vm::Run();
    EXPECT_EQ(TextAt(1, 1, 27), "Write changes to file? [Y] ");
    EXPECT_EQ(vm::AttrAt(1, 1), 0x70);
    Key(kN);
    vm::Run();
    // The question has to be wiped from row one, text and attribute, once it is answered.
    EXPECT_EQ(TextAt(1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(vm::AttrAt(1, 1), 0x07);
    EXPECT_TRUE(ScreenHas("OKAY!"));
    Finish();
    EXPECT_EQ(ReadFile(Path("MELODECK.EXE")), before);
}

TEST_F(Session, KeysTypedForTheCaptureDoNotAnswerTheWriteQuestion) {
    std::vector<uint8_t> before = TargetFile(3000, 100);
    Put(before);
    Start();
    Key(kN);
    // Return on the untouched number field keeps the 777 from the file. The next two keys then go
    // to the captures.
    Key(kEnter);
    Key(kEnter);  // Return and Y, captured as keys, also sit in the keyboard input
    Key(kY);
    vm::Run();
    EXPECT_EQ(TextAt(9, 51, 14), "Scan code = 28");
    EXPECT_EQ(TextAt(14, 43, 14), "Scan code = 21");
    EXPECT_EQ(TextAt(1, 1, 27), "Write changes to file? [Y] ");
    // Had the Return or the Y left in the keyboard input reached the write question, it would have
    // been taken as yes and the result box would already be up.
    EXPECT_FALSE(ScreenHas("OKAY!"));
    Key(kN);
    vm::Run();
    Finish();
    EXPECT_EQ(ReadFile(Path("MELODECK.EXE")), before);
}

TEST_F(Session, QuarterNoteLengthIsKeptWithinItsRange) {
    struct Case {
        const char* typed;
        bool accepted;
        uint16_t stored;
    };
    const Case table[] = {
        {"60", true, 60},
        {"8191", true, 8191},
        {"59", false, 777},
        {"8192", false, 777},
        {"6x", false, 777},
        {"", true, 777},
        // Four digits fill the field: a fifth is not taken.
        {"12345", true, 1234},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.typed);
        std::vector<uint8_t> before = TargetFile(2000, 300);
        Put(before);
        Start();
        Key(kN);
        vm::ClearTones();
        vm::Type(c.typed);
        Key(kEnter);
        if (!c.accepted) {
            // Refused with a beep only (the field is short); still editing.
            vm::Run();
            EXPECT_FALSE(vm::Tones().empty());
            EXPECT_EQ(TextAt(7, 32, 4).substr(0, std::string(c.typed).size()), c.typed);
            Key(kEsc);
        }
        Key(kBackquote);
        Key(kLeftShift);
        Key(kY);
        vm::Run();
        if (!c.accepted) {
            EXPECT_EQ(TextAt(7, 32, 4), "777 ");
        }
        EXPECT_EQ(!vm::Tones().empty(), !c.accepted);
        Finish();
        std::vector<uint8_t> now = ReadFile(Path("MELODECK.EXE"));
        std::size_t q = FieldsFor(300).quarter_note_length;
        EXPECT_EQ(now[q] | (now[q + 1] << 8), c.stored);
        vm::Stop();
    }
}

TEST_F(Session, AnotherVersionIsReportedAndLeftAlone) {
    struct Case {
        std::array<uint8_t, 6> field;
        const char* shown;
    };
    // The field is a length byte, the text and a closing zero. The third row shows that the length
    // byte is compared too: its text reads 1.00, yet it is refused with a message that names the
    // same version twice.
    const Case table[] = {
        {{5, '1', '.', '0', '1', 0}, "1.01"},
        {{5, '2', '.', '0', '0', 0}, "2.00"},
        {{4, '1', '.', '0', '0', 0}, "1.00"},  // the right text under the wrong length
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.shown);
        BlockValues v;
        v.version = c.field;
        std::vector<uint8_t> before = TargetFile(5000, 700, v);
        Put(before);
        Start();
        std::string expected =
            std::string("ERROR: MDSETUP version is 1.00 and Melodeck version is ") + c.shown;
        EXPECT_EQ(TextAt(1, 1, static_cast<int>(expected.size())), expected);
        EXPECT_EQ(vm::AttrAt(1, 1), 0x70);
        // The message waits for a key, after which the program ends with code 0, showing neither
        // the main image nor the open-file test.
        EXPECT_FALSE(vm::Ended());
        Key(kY);
        vm::Run();
        EXPECT_TRUE(vm::Ended());
        EXPECT_EQ(vm::ExitCode(), 0);
        EXPECT_FALSE(ScreenHas("Now checking files"));
        EXPECT_FALSE(ScreenHas("Melodeck Installation Program"));
        EXPECT_EQ(ReadFile(Path("MELODECK.EXE")), before);
        vm::Stop();
    }
}

TEST_F(Session, NoNoticeOrACutOffBlockEndsWithTheErrorLine) {
    std::vector<uint8_t> cut = Filler(5000);
    // PutBlock stops at the end of the vector, so from offset 4955 only 45 bytes are laid down.
    // Finding the notice is not enough; the block has to be complete.
    PutBlock(cut, 5000 - 37 - 8);  // the fields after the version are missing
    for (const auto& bytes : {Filler(70000), cut}) {
        Put(bytes);
        Start();
        // Unlike the version message, this one waits for no key: the program is over as soon as
        // Start returns, and the line is on standard output.
        EXPECT_TRUE(vm::Ended());
        EXPECT_EQ(vm::ExitCode(), 0);
        EXPECT_EQ(vm::Stdout(), "ERROR: Could not find target string in MELODECK.EXE\n");
        EXPECT_EQ(ReadFile(Path("MELODECK.EXE")), bytes);
        vm::Stop();
    }
}

TEST_F(Session, AMissingTargetIsAskedForByPath) {
    std::filesystem::create_directories(Path("GAMES/TUNES"));
    std::vector<uint8_t> before = TargetFile(9000, 4000);
    Put(before, "GAMES/TUNES/MELO.EXE");
    Start();
    const std::string prompt = "MELODECK.EXE not found.  Press a key to enter full path";
    EXPECT_EQ(TextAt(1, 1, static_cast<int>(prompt.size())), prompt);
    EXPECT_EQ(vm::AttrAt(1, 1), 0x70);
    Key(kSpace);
    vm::Run();
    EXPECT_EQ(TextAt(1, 1, 14), ">MELODECK.EXE ");
    // A wrong path brings the prompt back; the right one goes on.
    vm::Type("C:\\GAMES\\NOPE.EXE");
    Key(kEnter);
    vm::Run();
    EXPECT_EQ(TextAt(1, 1, static_cast<int>(prompt.size())), prompt);
    Key(kSpace);
    // The path is typed in lower case while the folders and the file were created in upper case,
    // so the lookup must ignore case.
    vm::Type("c:\\games\\tunes\\melo.exe");
    Key(kEnter);
    vm::Run();
    EXPECT_TRUE(ScreenHas("Melodeck Installation Program"));
    Answer({});
    vm::Run();
    Finish();
    std::vector<uint8_t> expected = before;
    const BlockValues after = DefaultAnswersBlock();
    PutBlock(expected, 4000, after);
    EXPECT_EQ(Differences(expected, ReadFile(Path("GAMES/TUNES/MELO.EXE"))),
              std::vector<std::size_t>{});
}

TEST_F(Session, ThePathTakesSixtyFourCharacters) {
    Start();
    Key(kSpace);
    vm::Type(std::string(65, 'P'));
    vm::Run();
    EXPECT_EQ(TextAt(1, 1, 66), ">" + std::string(64, 'P') + " ");
    Key(kEsc);
    vm::Run();
    EXPECT_TRUE(vm::Ended());
}

TEST_F(Session, EscAtThePathPromptEndsQuietly) {
    Start();
    Key(kSpace);
    Key(kEsc);
    vm::Run();
    EXPECT_TRUE(vm::Ended());
    EXPECT_EQ(vm::ExitCode(), 0);
    // Finish does not fit here, as no result box comes up. The empty folder shows that asking for
    // a path created nothing.
    EXPECT_EQ(vm::Stdout(), "");
    EXPECT_TRUE(std::filesystem::is_empty(scratch.dir));
}

TEST_F(Session, TheOpenFileTestShowsItsBox) {
    struct Case {
        const char* files;
        uint8_t write_key;
        const char* box;
    };
    // 4 and 5 lie on either side of the limit: with 4 the box asks for FILES=20, with 5 it says
    // OKAY!, whether or not the changes were written.
    const Case table[] = {
        {"4", kY, "FILES=20"}, {"4", kN, "FILES=20"},
        {"5", kY, "OKAY!"},    {"5", kN, "OKAY!"},  // the target is closed before the test
        {"0", kN, "FILES=20"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(std::string(c.files) + (c.write_key == kY ? " write" : " no write"));
        // Set before Start so that the program runs under it; the last argument lets a case
        // replace the value of the one before.
        setenv("DOS_FILES", c.files, 1);
        std::vector<uint8_t> before = TargetFile(3000, 100);
        Put(before);
        Start();
        if (std::string(c.files) == "0") {
            // Not even the target opens; the prompt is all there is.
            EXPECT_NE(TextAt(1, 1, 23), "Melodeck Installation P");
            vm::Stop();
            continue;
        }
        Answers a;
        a.write_key = c.write_key;
        Answer(a);
        vm::Run();
        EXPECT_TRUE(ScreenHas(c.box)) << vm::ScreenText();
        EXPECT_EQ(vm::AttrAt(18, 3), 0x70);
        Finish();
        vm::Stop();
    }
}

TEST_F(Session, AnUnexpectedFailureOfTheFileTestHasItsOwnBox) {
    std::filesystem::create_directory(Path("c"));
    // Drive C: is moved to a subfolder that can be deleted during the run while the scratch folder
    // itself stays for TearDown.
    setenv("DOS_DRIVES", ("C=" + Path("c")).c_str(), 1);
    Put(TargetFile(3000, 100), "c/MELODECK.EXE");
    Start();
    // The main image shows that the target has been found. Removing the drive any earlier would
    // lead to the path prompt instead.
    ASSERT_TRUE(ScreenHas("Melodeck Installation Program"));
    // The drive goes away under the running program (the open file stays).
    std::filesystem::remove_all(Path("c"));
    Answers a;
    // With N the write step is passed over, so the file test is the first to meet the missing
    // drive.
    a.write_key = kN;
    Answer(a);
    vm::Run();
    EXPECT_TRUE(ScreenHas("UNEXPECTED ERROR")) << vm::ScreenText();
    EXPECT_FALSE(ScreenHas("OKAY!"));
    Finish();
}

TEST_F(Session, AReadOnlyTargetIsReportedAndUnchanged) {
    std::vector<uint8_t> before = TargetFile(3000, 100);
    Put(before);
    ASSERT_EQ(chmod(Path("MELODECK.EXE").c_str(), 0444), 0);
    Start();
    Answer({});
    vm::Run();
    const std::string msg = "ERROR: MELODECK.EXE is read-only; nothing changed.  Press a key.";
    // The message has 64 characters and is padded with 16 blanks to the full row, so leftovers of
    // the write question would be caught. It must not exceed 80, or the unsigned subtraction would
    // wrap.
    EXPECT_EQ(TextAt(1, 1, 80), msg + std::string(80 - msg.size(), ' '));
    Key(kSpace);
    vm::Run();
    // A refused write does not end the run; the open-file test still follows and shows its box.
    EXPECT_TRUE(ScreenHas("OKAY!"));
    Finish();
    EXPECT_EQ(ReadFile(Path("MELODECK.EXE")), before);
}

TEST_F(Session, ARefusalNamesTheFileWholeOnRowOne) {
    // A path that fits is named as typed; a long one by its last part, so
    // the sentence and the key prompt still stand on the row.
    struct Case {
        const char* folder;  // host folder under drive C:
        const char* typed;
        const char* named;
    };
    // The sentence around the name takes 52 characters. The first path has 17, which makes 69 and
    // fits; the second has 60, which would make 112, so the bare MELODECK.EXE is named and the row
    // needs 64.
    const Case table[] = {
        {"T", "C:\\T\\MELODECK.EXE", "C:\\T\\MELODECK.EXE"},
        {"A2345678/B2345678/C2345678/D2345678/E2345678",
         "C:\\A2345678\\B2345678\\C2345678\\D2345678\\E2345678\\MELODECK.EXE", "MELODECK.EXE"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.typed);
        std::filesystem::create_directories(Path(c.folder));
        std::string file = Path(std::string(c.folder) + "/MELODECK.EXE");
        std::vector<uint8_t> before = TargetFile(3000, 100);
        ASSERT_TRUE(WriteFile(file, before));
        ASSERT_EQ(chmod(file.c_str(), 0444), 0);
        Start();
        Key(kSpace);
        vm::Type(c.typed);
        Key(kEnter);
        vm::Run();
        ASSERT_TRUE(ScreenHas("Melodeck Installation Program")) << vm::ScreenText();
        Answer({});
        vm::Run();
        const std::string msg =
            std::string("ERROR: ") + c.named + " is read-only; nothing changed.  Press a key.";
        EXPECT_EQ(TextAt(1, 1, 80), msg + std::string(80 - msg.size(), ' '));
        Key(kSpace);
        vm::Run();
        Finish();
        EXPECT_EQ(ReadFile(file), before);
        vm::Stop();
    }
}

TEST_F(Session, ARunningTargetIsReportedAndUnchanged) {
    // A real program with a block at its end, running while MDSETUP works.
    std::vector<uint8_t> bytes = ReadFile("/bin/sleep");
    ASSERT_FALSE(bytes.empty());
    std::size_t at = bytes.size() + 64;
    bytes.resize(bytes.size() + 400, 0);
    PutBlock(bytes, at);
    Put(bytes);
    ASSERT_EQ(chmod(Path("MELODECK.EXE").c_str(), 0755), 0);
    const std::string exe = Path("MELODECK.EXE");
    test_support::PtyChild running;
    ASSERT_TRUE(test_support::StartOnPty(
        running, [&] { execl(exe.c_str(), "sleep", "30", static_cast<char*>(nullptr)); }));
    // Running once the child is the program, not the fork that starts it.
    ASSERT_TRUE(test_support::WaitFor([&] {
        std::error_code ignored;
        return std::filesystem::read_symlink("/proc/" + std::to_string(running.pid) + "/exe",
                                             ignored) == std::filesystem::path(exe);
    }));

    Start();
    Answer({});
    vm::Run();
    const std::string msg =
        "ERROR: MELODECK.EXE is running or not writable; nothing changed.  Press a key.";
    std::string row = TextAt(1, 1, 80);
    Key(kSpace);
    vm::Run();
    Finish();
    test_support::Close(running);
    EXPECT_EQ(row, msg + std::string(80 - msg.size(), ' '));
    EXPECT_EQ(ReadFile(Path("MELODECK.EXE")), bytes);
}

TEST_F(Session, AFileChangedUnderneathIsNotWritten) {
    // Between the search and the write the file is altered on disk; the
    // fields would land on whatever now stands there, so nothing is written.
    struct Case {
        const char* what;
        void (*alter)(std::vector<uint8_t>&);
        std::size_t zero_tail;  // bytes of zero padding that end the file
    };
    const Case table[] = {
        {"a byte of the piece", [](std::vector<uint8_t>& b) { b[20] ^= 0xFF; }, 0},
        {"the block moved", [](std::vector<uint8_t>& b) { b.insert(b.begin(), 0x11); }, 0},
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(120); }, 0},
        // What is gone reads as the zeros that stood there.
        {"its padding cut off", [](std::vector<uint8_t>& b) { b.resize(2000); }, 1000},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> target = TargetFile(3000, 100);
        std::fill(target.end() - static_cast<long>(c.zero_tail), target.end(), 0);
        Put(target);
        Start();
        ASSERT_TRUE(ScreenHas("Melodeck Installation Program"));
        std::vector<uint8_t> altered = ReadFile(Path("MELODECK.EXE"));
        c.alter(altered);
        Put(altered);
        Answer({});
        vm::Run();
        const std::string msg =
            "ERROR: MELODECK.EXE changed while MDSETUP ran; nothing changed.  Press a key.";
        EXPECT_EQ(TextAt(1, 1, 80), msg + std::string(80 - msg.size(), ' '));
        Key(kSpace);
        vm::Run();
        Finish();
        EXPECT_EQ(ReadFile(Path("MELODECK.EXE")), altered);
        vm::Stop();
    }
}

// A bad sector met by the search, in the first piece or a later one: the
// error line names the file and the DOS error, and nothing is written.
TEST_F(Session, AReadErrorInTheSearchEndsWithTheErrorLine) {
    struct Case {
        std::size_t size, notice_at, good_bytes;
    } table[] = {{3000, 100, 0}, {70000, 50000, 40000}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.good_bytes);
        const std::vector<uint8_t> before = TargetFile(c.size, c.notice_at);
        Put(before);
        ASSERT_TRUE(test_support::FailReadsAfter(Path("MELODECK.EXE"), c.good_bytes));
        Start();
        EXPECT_TRUE(vm::Ended());
        EXPECT_EQ(vm::ExitCode(), 0);
        EXPECT_EQ(vm::Stdout(), "ERROR: Could not read MELODECK.EXE (DOS error 100)\n");
        test_support::ClearReadFault();
        EXPECT_EQ(ReadFile(Path("MELODECK.EXE")), before);
        vm::Stop();
    }
}

// The file fails under MDSETUP after the questions: a read error when the
// piece is read again, a disk that is full, one that fills up halfway
// through the piece. Each is reported on row 1, and the file keeps every
// byte but, at most, the four fields.
TEST_F(Session, AFailingReadOrWriteAtTheEndIsReported) {
    const std::size_t at = 1000;
    const FieldOffsets f = FieldsFor(at);
    const std::vector<std::size_t> fields = {f.monochrome, f.quarter_note_length,
                                             f.quarter_note_length + 1, f.key_left_of_one,
                                             f.key_left_of_z};
    struct Case {
        const char* what;
        bool read;
        std::size_t good_bytes;
        const char* message;
    } table[] = {
        {"read again", true, 0, "ERROR: MELODECK.EXE changed while MDSETUP ran; nothing changed."},
        {"full", false, 0, "ERROR: MELODECK.EXE writing failed (error 101)."},
        // The new colour choice and half the quarter-note length reach the disk.
        {"full halfway", false, f.quarter_note_length + 1,
         "ERROR: MELODECK.EXE writing failed (error 101)."},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> before = TargetFile(3000, at);
        Put(before);
        Start();
        ASSERT_TRUE(ScreenHas("Melodeck Installation Program"));
        const std::string file = Path("MELODECK.EXE");
        if (c.read) {
            ASSERT_TRUE(test_support::FailReadsAfter(file, c.good_bytes));
        } else {
            // MELODECK.EXE is the one file of its folder that MDSETUP writes.
            ASSERT_TRUE(test_support::FailWritesIn(scratch.dir, c.good_bytes));
        }
        Answer({});
        vm::Run();
        const std::string msg = std::string(c.message) + "  Press a key.";
        EXPECT_EQ(TextAt(1, 1, 80), msg + std::string(80 - msg.size(), ' '));
        Key(kSpace);
        vm::Run();
        Finish();
        test_support::ClearReadFault();
        test_support::ClearFolderWriteFault();
        const std::vector<uint8_t> now = ReadFile(file);
        EXPECT_EQ(now.size(), before.size());
        for (std::size_t d : Differences(before, now)) {
            EXPECT_NE(std::find(fields.begin(), fields.end(), d), fields.end()) << "offset " << d;
        }
        if (c.good_bytes == 0) {
            EXPECT_EQ(now, before);
        } else {
            EXPECT_EQ(Differences(before, now),
                      (std::vector<std::size_t>{f.monochrome, f.quarter_note_length}));
        }
        vm::Stop();
    }
}

TEST_F(Session, ABreakRestoresAndReports) {
    Put(TargetFile(3000, 100));
    Start();
    vm::Break();
    vm::Run();
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(vm::ExitCode(), 255);
    // rfind with position 0 tests for a prefix, so the address that follows may be anything.
    EXPECT_EQ(vm::Stdout().rfind("\a\nUSER BREAK\nAT PROGRAM LOCATION ", 0), 0u) << vm::Stdout();
}

TEST(ExitReport, BreakAndFaultLines) {
    struct Case {
        int code;
        uint32_t address;
        const char* text;
    };
    // Code 255 selects the break wording and other codes are printed in decimal. The address is
    // split into its high and low 16 bits, each as four upper-case hex digits: 0x0000ABCD gives
    // 0000:ABCD.
    const Case table[] = {
        {255, 0x12345678, "\a\nUSER BREAK\nAT PROGRAM LOCATION 1234:5678\n"},
        {200, 0x0000ABCD, "\a\nCritical Error # 200\nAT PROGRAM LOCATION 0000:ABCD\n"},
        {7, 0xFFFF0001, "\a\nCritical Error # 7\nAT PROGRAM LOCATION FFFF:0001\n"},
    };
    for (const Case& c : table) EXPECT_EQ(installer::FaultReport(c.code, c.address), c.text);
}

}  // namespace
}  // namespace installer_test
