// The key, yes/no, line and number entries, driven through the virtual
// machine as a user types them; the screen, cursor and tones are checked.
#include "platform/kit/entries.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/backends/virtual/vm.h"
#include "platform/kit/kit.h"
#include "platform/pc/keymap.h"
#include "platform/pc/pc.h"

namespace {

// Runs the kit's entries as small programs inside the virtual machine and checks what they leave
// on screen, in the cursor, in the tones and in their results. A test sets its inputs, hands
// vm::Start a lambda that calls PrepareScreen, one entry and then Finish, queues keys with
// vm::Type or vm::Tap, and calls vm::Run to have them handled. The lambdas capture nothing, so
// inputs and results travel through file-level variables such as g_out, which must be reset before
// a start and not after it. vm::Run also comes back while an entry still waits for a key, so
// g_out.done tells a finished entry from a waiting one. A loop that starts several programs calls
// vm::Stop before the next start.
constexpr uint8_t kPromptAttr = 0x1E;
constexpr uint8_t kTextAttr = 0x71;
constexpr uint8_t kLineAttr = 0x42;  // what the row held before the entry

// What a program run left behind for the test to look at.
struct Outcome {
    // Set last, by Finish, so it stays false as long as the entry has not returned.
    bool done = false;
    bool escaped = false;
    bool yes = false;
    uint8_t key = 0;
    // Both the start value and the result of a number entry, which edits it in place; text plays
    // the same part for a line entry.
    uint16_t value = 0;
    std::string text;
    pc::CursorState cursor_after;
};
Outcome g_out;

void PrepareScreen() {
    kit::Init();
    kit::ResetEntries();
    // Row 1 gets dots in an attribute of its own, so a cell the entry should have left alone can
    // be told from one it wrote, by character and by colour.
    for (int col = 1; col <= pc::kCols; ++col) pc::CellAt(1, col) = pc::Cell{'.', kLineAttr};
    pc::SetCursor(pc::CursorState{12, 34, 6, 7, false});
}

// Must follow the entry in the program: it records the cursor as the entry left it, before the
// program ends.
void Finish() {
    g_out.cursor_after = pc::GetCursor();
    g_out.done = true;
}

class EntriesTest : public ::testing::Test {
   protected:
    void SetUp() override { g_out = Outcome{}; }
    void TearDown() override { vm::Stop(); }
};

// Screen columns count from 1 and string positions from 0, hence the minus 1: Row1(71, 10) reads
// positions 70 to 79, the last ten cells of the row.
std::string Row1(int from_col, int count) {
    return vm::RowText(1).substr(from_col - 1, count);
}

// A recorded tone of 0 Hz means silence, so only other values count as sound. With want_beep false
// the list may be empty or hold nothing but zeros.
void ExpectTones(bool want_beep) {
    bool sounded = false;
    for (const vm::Tone& t : vm::Tones()) {
        sounded = sounded || t.hz != 0;
        if (t.hz != 0) {
            EXPECT_EQ(t.hz, 880u);  // the kit's beep
        }
    }
    EXPECT_EQ(sounded, want_beep);
    if (!vm::Tones().empty()) {
        // Whatever was recorded has to end in silence; a beep that was never switched off would
        // fail here.
        EXPECT_EQ(vm::Tones().back().hz, 0u);
    }
}

// ---- key entry -----------------------------------------------------------------------

TEST_F(EntriesTest, KeyEntryShowsPromptAndCursorAndTakesOnlyAcceptedKeys) {
    vm::Start([](const std::vector<std::string>&) {
        PrepareScreen();
        kit::KeySet keys = kit::KeysOf("ab") | kit::KeysOf("\x1b");
        // Extended keys have no character, so they enter the set by their code, next to the plain
        // characters from KeysOf.
        keys.set(kit::ExtendedKey(pc::kScanF1));
        g_out.key = kit::KeyEntry("Which?", 1, 3, kPromptAttr, keys);
        Finish();
        return 0;
    });
    vm::Run();
    // The prompt starts at column 3 and its six characters take columns 3 to 8; the added blank is
    // column 9, and the dot in column 10 must survive.
    EXPECT_EQ(Row1(1, 10), "..Which? .");
    EXPECT_EQ(vm::AttrAt(1, 2), kLineAttr);
    EXPECT_EQ(vm::AttrAt(1, 3), kPromptAttr);
    EXPECT_EQ(vm::AttrAt(1, 9), kPromptAttr);  // the blank after the prompt
    EXPECT_EQ(vm::AttrAt(1, 10), kLineAttr);
    pc::CursorState waiting = pc::GetCursor();
    EXPECT_EQ(waiting.row, 1);
    EXPECT_EQ(waiting.col, 9);
    EXPECT_TRUE(waiting.visible);

    // None of these characters is in the set, so the entry must swallow them and go on waiting;
    // the check of done below relies on that.
    vm::Type("xC9");
    vm::Tap(pc::kScanUp);  // extended, not in the set
    vm::Run();
    EXPECT_FALSE(g_out.done);
    vm::Type("b");
    vm::Run();
    ASSERT_TRUE(g_out.done);
    EXPECT_EQ(g_out.key, 'B');             // letters come back as capitals
    EXPECT_EQ(Row1(1, 10), "..Which? .");  // not echoed
    EXPECT_EQ(g_out.cursor_after.row, 12);
    EXPECT_EQ(g_out.cursor_after.col, 34);
    EXPECT_FALSE(g_out.cursor_after.visible);
}

TEST_F(EntriesTest, KeyEntryGivesExtendedKeysAs128PlusScan) {
    vm::Start([](const std::vector<std::string>&) {
        PrepareScreen();
        kit::KeySet keys;
        keys.set(kit::ExtendedKey(pc::kScanF1));
        keys.set(kit::ExtendedKey(pc::kScanDel));
        g_out.key = kit::KeyEntry("", 1, 1, kPromptAttr, keys);
        Finish();
        return 0;
    });
    // The scan code right after F1 is not in the set, so it shows that the entry compares the
    // exact code and does not take just any function key.
    vm::Tap(pc::kScanF1 + 1);  // F2
    // 128 + 0x84 is 260, too large for the uint8_t that g_out.key is; cut to a byte it would turn
    // into 4.
    vm::Keystroke(0, 0x84);    // Ctrl+PgUp: above any code, passed over
    vm::Tap(pc::kScanDel);
    vm::Run();
    ASSERT_TRUE(g_out.done);
    EXPECT_EQ(g_out.key, 128 + pc::kScanDel);
}

// ---- yes/no entry ----------------------------------------------------------------------

TEST_F(EntriesTest, YesNoEntryShowsTheDefaultAndReturnTakesIt) {
    struct Case {
        char default_answer;
        const char* keys;  // typed; "\r" is Return
        const char* shown;
        bool want;
    };
    // A default of Y or N in either case is shown as a capital in brackets and is what Return
    // gives. With any other default, here X and a blank, the brackets are left out and Return is
    // passed over: in "q\rY" only the third key answers.
    const Case cases[] = {
        {'Y', "\r", "Really quit? [Y] ", true},  {'y', "\r", "Really quit? [Y] ", true},
        {'N', "\r", "Really quit? [N] ", false}, {'n', "\r", "Really quit? [N] ", false},
        {'N', "qy", "Really quit? [N] ", true},  {'Y', "n", "Really quit? [Y] ", false},
        {'X', "\rn", "Really quit? ", false},  // no default: Return is not an answer
        {' ', "q\rY", "Really quit? ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("default '") + c.default_answer + "' keys " + c.keys);
        g_out = Outcome{};
        // Static, so the lambda can read it without a capture. It is assigned separately on the
        // next line because a static initializer would run for the first case only.
        static char answer;
        answer = c.default_answer;
        vm::Start([](const std::vector<std::string>&) {
            PrepareScreen();
            g_out.yes = kit::YesNoEntry("Really quit?", 1, 1, kPromptAttr, answer);
            Finish();
            return 0;
        });
        std::string shown = c.shown;
        // The dot added to the expected text proves that the entry wrote nothing beyond its
        // trailing blank.
        EXPECT_EQ(Row1(1, static_cast<int>(shown.size()) + 1), shown + ".");
        // The cursor waits on the trailing blank: "Really quit? [Y] " has 17 characters, so column
        // 17; without a default it is column 13.
        EXPECT_EQ(pc::GetCursor().col, static_cast<int>(shown.size()));
        const std::string keys = c.keys;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == '\r') {
                vm::Tap(pc::kScanEnter);
            } else {
                vm::Type(std::string(1, keys[i]));
            }
            vm::Run();
            // Run after each key, so an entry that ends too early is caught at that very key; only
            // the last key of a case may finish it.
            EXPECT_EQ(g_out.done, i + 1 == keys.size()) << "after key " << i;
        }
        EXPECT_EQ(g_out.yes, c.want);
        EXPECT_EQ(Row1(1, static_cast<int>(shown.size()) + 1), shown + ".");  // not echoed
        vm::Stop();
    }
}

// ---- line entry ------------------------------------------------------------------------

struct LineRun {
    const char* prompt = "Name:";
    int col = 1;
    int max_length = 10;
    std::string start;
    bool upper = false;
};
// The arguments of the running line entry, kept outside the function because the program's lambda
// captures nothing.
LineRun g_line;

// Starts a line entry with g_out.text pre-filled, as the entry reads its start text from there and
// writes the result back. A caller that resets g_out has to do so before this call, or the start
// text is lost. The tests look at the layout straight after it, without a vm::Run.
void StartLineEntry(const LineRun& run) {
    g_line = run;
    g_out.text = run.start;
    vm::Start([](const std::vector<std::string>&) {
        PrepareScreen();
        kit::SetLineEntryUpperCase(g_line.upper);
        kit::LineEntry(g_line.prompt, 1, g_line.col, g_line.max_length, kPromptAttr, kTextAttr,
                       g_out.escaped, g_out.text);
        Finish();
        return 0;
    });
}

TEST_F(EntriesTest, LineEntryLaysOutPromptAndPaddedField) {
    StartLineEntry({.prompt = "Name:", .col = 3, .max_length = 8, .start = "SONG"});
    // Two dots, five prompt cells in columns 3 to 7, the eight-cell field in columns 8 to 15 with
    // blanks behind SONG, then two untouched dots.
    EXPECT_EQ(Row1(1, 17), "..Name:SONG    ..");
    EXPECT_EQ(vm::AttrAt(1, 2), kLineAttr);
    EXPECT_EQ(vm::AttrAt(1, 3), kPromptAttr);
    EXPECT_EQ(vm::AttrAt(1, 7), kPromptAttr);
    EXPECT_EQ(vm::AttrAt(1, 8), kTextAttr);
    EXPECT_EQ(vm::AttrAt(1, 15), kTextAttr);
    EXPECT_EQ(vm::AttrAt(1, 16), kLineAttr);
    pc::CursorState cursor = pc::GetCursor();
    EXPECT_EQ(cursor.row, 1);
    // The field starts at column 8 and SONG fills four cells, so the cursor stands at 8 + 4 = 12.
    EXPECT_EQ(cursor.col, 12);  // after the last character
    EXPECT_TRUE(cursor.visible);
    // Kept to compare with the shape after Ins; the test asks only that the two modes look
    // different, not for particular scan lines.
    uint8_t insert_start = cursor.start_line;
    vm::Tap(pc::kScanIns);
    vm::Run();
    EXPECT_NE(pc::GetCursor().start_line, insert_start);  // overtype shows another shape
    vm::Tap(pc::kScanEnter);
    vm::Run();
    ASSERT_TRUE(g_out.done);
    EXPECT_FALSE(g_out.escaped);
    EXPECT_EQ(g_out.text, "SONG");
    EXPECT_EQ(g_out.cursor_after.row, 12);
    EXPECT_EQ(g_out.cursor_after.col, 34);
    EXPECT_FALSE(g_out.cursor_after.visible);
    EXPECT_EQ(g_out.cursor_after.start_line, 6);
}

TEST_F(EntriesTest, LineEntryFullFieldShowsAllOfItsText) {
    StartLineEntry({.prompt = "Name:", .col = 3, .max_length = 8, .start = "SONGBOOK"});
    EXPECT_EQ(Row1(1, 17), "..Name:SONGBOOK..");
    // With all eight cells used, the cursor goes to 8 + 8 = 16, one cell outside the field, and
    // the text does not scroll to make room for it.
    EXPECT_EQ(pc::GetCursor().col, 16);  // just after the field
    vm::Tap(pc::kScanEnter);
    vm::Run();
    ASSERT_TRUE(g_out.done);
    EXPECT_EQ(g_out.text, "SONGBOOK");
}

TEST_F(EntriesTest, LineEntryReturnTrimsAndEscKeepsTheOldText) {
    struct Case {
        const char* what;
        bool upper;
        const char* typed;
        bool esc;
        const char* want;
    };
    // The start text is OLD in each case, so the first typed character also has to replace it.
    // Trimming happens on Return: "  a b  " loses its outer blanks but keeps the inner one, and
    // three blanks become an empty text that still counts as accepted. Esc gives back OLD even
    // after typing.
    const Case cases[] = {
        {"typing replaces", false, "tune", false, "tune"},
        {"upper-casing on", true, "tune 2", false, "TUNE 2"},
        {"blanks at both ends go", false, "  a b  ", false, "a b"},
        {"Esc after typing keeps the text", true, "other", true, "OLD"},
        {"only blanks give an empty text", false, "   ", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_out = Outcome{};
        StartLineEntry({.max_length = 12, .start = "OLD", .upper = c.upper});
        vm::Type(c.typed);
        vm::Tap(c.esc ? pc::kScanEsc : pc::kScanEnter);
        vm::Run();
        ASSERT_TRUE(g_out.done);
        EXPECT_EQ(g_out.escaped, c.esc);
        EXPECT_EQ(g_out.text, c.want);
        vm::Stop();
    }
}

TEST_F(EntriesTest, LineEntryFieldPastTheRowEndScrollsInsideTheRow) {
    // The field begins at column 71 and 64 cells would reach column 134, so only ten of them fit
    // in the row and the entry has to scroll.
    StartLineEntry({.prompt = ">", .col = 70, .max_length = 64, .start = ""});
    // Row 2 is marked after the start, since PrepareScreen fills row 1 only; text running past
    // column 80 would overwrite these marks.
    for (int col = 1; col <= pc::kCols; ++col) pc::CellAt(2, col) = pc::Cell{'#', kLineAttr};
    vm::Type("abcdefghijklmnop");
    vm::Run();
    EXPECT_EQ(vm::CharAt(1, 70), '>');
    std::string visible = Row1(71, 10);
    // After 16 characters the cursor is at position 17, so the ten cells show positions 8 to 17: h
    // to p, then the blank under the cursor.
    EXPECT_EQ(visible, "hijklmnop ");  // the cursor stands on the last cell
    EXPECT_EQ(pc::GetCursor().col, 80);
    EXPECT_EQ(vm::RowText(2), std::string(80, '#'));  // nothing spilled onto row 2
    vm::Tap(pc::kScanHome);
    vm::Run();
    EXPECT_EQ(Row1(71, 10), "abcdefghij");
    EXPECT_EQ(pc::GetCursor().col, 71);
    vm::Tap(pc::kScanEnter);
    vm::Run();
    ASSERT_TRUE(g_out.done);
    EXPECT_EQ(g_out.text, "abcdefghijklmnop");
}

// ---- number entry -----------------------------------------------------------------------

struct NumberRun {
    const char* prompt = "";
    int width = 4;
    // Low and high both 0 switch the range check off; the result is then cut to 16 bits instead.
    int32_t low = 0;
    int32_t high = 0;
    uint16_t start = 0;
};
NumberRun g_number;

// Works as StartLineEntry does: g_out.value is both start value and result, so g_out is reset
// before the call. The prompt is kept as a pointer only, so its characters must stay valid while
// the program runs.
void StartNumberEntry(const NumberRun& run) {
    g_number = run;
    g_out.value = run.start;
    vm::Start([](const std::vector<std::string>&) {
        PrepareScreen();
        kit::NumberEntry(g_number.prompt, 1, 1, g_number.width, kPromptAttr, kTextAttr,
                         g_number.low, g_number.high, g_out.escaped, g_out.value);
        Finish();
        return 0;
    });
}

const char* const kQuarter = "Quarter Note Length: (64-8191)";  // 30 + 4 + 1 = 35 cells

TEST_F(EntriesTest, NumberEntryRefusesOutOfRangeWithTheMessageAndKeepsEditing) {
    // One below and one above the range, two texts with a character that is no digit, a lone sign,
    // and a number too long for the field. The field holds four characters, so the last is judged
    // as 9999, which is still above 8191.
    for (const char* bad : {"63", "8192", "12A", "64/", "-", "99999999999"}) {
        SCOPED_TRACE(bad);
        g_out = Outcome{};
        StartNumberEntry({.prompt = kQuarter, .width = 4, .low = 64, .high = 8191, .start = 360});
        EXPECT_EQ(Row1(1, 35), std::string(kQuarter) + "360 .");
        vm::Type(bad);
        vm::Tap(pc::kScanEnter);
        vm::Run();
        EXPECT_FALSE(g_out.done);
        std::string message = " Invalid number. Press any key...";
        // The message has 33 characters and is padded with blanks to the 35 cells of prompt, field
        // and the one cell behind it; the dot in column 36 must stay.
        message.resize(35, ' ');
        EXPECT_EQ(Row1(1, 36), message + ".");
        EXPECT_EQ(vm::AttrAt(1, 1), kTextAttr);
        EXPECT_EQ(vm::AttrAt(1, 35), kTextAttr);
        EXPECT_EQ(vm::AttrAt(1, 36), kLineAttr);
        ExpectTones(false);
        // This key only dismisses the message and is not typed into the field, as the check of the
        // field below shows.
        vm::Tap(pc::kScanSpace);
        vm::Run();
        // Characters beyond the width were never accepted, so the field shows at most the first
        // four.
        std::string typed = std::string(bad).substr(0, 4);
        std::string field = typed + std::string(4 - typed.size(), ' ');
        EXPECT_EQ(Row1(1, 35), std::string(kQuarter) + field + ".");
        EXPECT_EQ(vm::AttrAt(1, 31), kTextAttr);
        EXPECT_EQ(vm::AttrAt(1, 30), kPromptAttr);
        EXPECT_EQ(vm::AttrAt(1, 35), kLineAttr);  // the cell after the field is put back
        vm::Tap(pc::kScanEsc);
        vm::Run();
        ASSERT_TRUE(g_out.done);
        EXPECT_TRUE(g_out.escaped);
        // A refused number leaves the value alone; together with Esc the caller still has 360.
        EXPECT_EQ(g_out.value, 360);
        EXPECT_EQ(Row1(1, 34), std::string(kQuarter) + "360 ");  // the old value again
        vm::Stop();
    }
}

// After a refusal the rule that the first key replaces the text must not apply again: 63 followed
// by 0 has to give 630. Replacing would leave 0, which is below 64 and would be refused.
TEST_F(EntriesTest, NumberEntryEditingResumesWithTheTypedText) {
    StartNumberEntry({.prompt = kQuarter, .width = 4, .low = 64, .high = 8191, .start = 360});
    vm::Type("63");
    vm::Tap(pc::kScanEnter);
    vm::Tap(pc::kScanSpace);  // after the message
    vm::Type("0");            // appends: the typed text is kept
    vm::Tap(pc::kScanEnter);
    vm::Run();
    ASSERT_TRUE(g_out.done);
    EXPECT_FALSE(g_out.escaped);
    EXPECT_EQ(g_out.value, 630);
}

TEST_F(EntriesTest, NumberEntryAcceptsTheRangeEnds) {
    struct Case {
        const char* typed;
        bool end_first;
        uint16_t want;
    };
    const Case cases[] = {
        {"64", false, 64},  {"8191", false, 8191}, {" 100 ", false, 100},
        {"+77", false, 77}, {"1", true, 3601},  // End first keeps the value and appends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        g_out = Outcome{};
        // Five cells instead of four, so that " 100 " fits with both its blanks.
        StartNumberEntry({.prompt = kQuarter, .width = 5, .low = 64, .high = 8191, .start = 360});
        // Moving first counts as the first key, so the typed 1 is added to 360 and gives 3601.
        if (c.end_first) vm::Tap(pc::kScanEnd);
        vm::Type(c.typed);
        vm::Tap(pc::kScanEnter);
        vm::Run();
        ASSERT_TRUE(g_out.done);
        EXPECT_FALSE(g_out.escaped);
        EXPECT_EQ(g_out.value, c.want);
        ExpectTones(false);
        vm::Stop();
    }
}

TEST_F(EntriesTest, NumberEntryShortFieldOnlyBeeps) {
    // 27 + 4 + 1 = 32 cells: a beep; one more prompt character gives the message.
    for (int prompt_length : {0, 27, 28}) {
        SCOPED_TRACE(prompt_length);
        g_out = Outcome{};
        // Static, so the pointer in g_number.prompt stays valid for the whole run; it gets its
        // next value only after vm::Stop.
        static std::string prompt;
        prompt = std::string(static_cast<std::size_t>(prompt_length), 'P');
        StartNumberEntry(
            {.prompt = prompt.c_str(), .width = 4, .low = 1, .high = 8191, .start = 10});
        // Drops tones recorded up to here, so that ExpectTones judges the refusal alone.
        vm::ClearTones();
        vm::Type("0");
        vm::Tap(pc::kScanEnter);
        vm::Run();
        EXPECT_FALSE(g_out.done);
        bool message = prompt_length == 28;
        EXPECT_EQ(Row1(1, 16) == " Invalid number.", message);
        ExpectTones(!message);
        // Only the message waits for a key. After a beep the entry is already editing again, and
        // this blank would land in the field.
        if (message) vm::Tap(pc::kScanSpace);
        // The refused 0 is still in the field and has to go before the 5 is typed.
        vm::Tap(pc::kScanBackspace);
        vm::Type("5");
        vm::Tap(pc::kScanEnter);
        vm::Run();
        ASSERT_TRUE(g_out.done);
        EXPECT_EQ(g_out.value, 5);
        vm::Stop();
    }
}

TEST_F(EntriesTest, NumberEntryWithoutRangeKeepsTheLow16Bits) {
    struct Case {
        const char* typed;
        uint16_t want;
    };
    // The number is read as 32 bits and its low half kept: -5 is 0xFFFFFFFB and gives 0xFFFB,
    // 70000 gives 70000 - 65536 = 4464, and -2147483648 is 0x80000000 and gives 0.
    const Case cases[] = {{"-5", 0xFFFB},         {"70000", 70000 & 0xFFFF}, {"0", 0},
                          {"65535", 65535},       {"2147483647", 0xFFFF},    {"-2147483648", 0},
                          {"+2147483647", 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        g_out = Outcome{};
        StartNumberEntry({.prompt = "Jump:", .width = 12, .low = 0, .high = 0, .start = 12});
        vm::Type(c.typed);
        vm::Tap(pc::kScanEnter);
        vm::Run();
        ASSERT_TRUE(g_out.done);
        EXPECT_EQ(g_out.value, c.want);
        vm::Stop();
    }
    // Past 32 bits either way the number is refused, range or not.
    for (const char* typed : {"2147483648", "-2147483649"}) {
        SCOPED_TRACE(typed);
        g_out = Outcome{};
        StartNumberEntry({.prompt = "Jump:", .width = 12, .low = 0, .high = 0, .start = 12});
        vm::Type(typed);
        vm::Tap(pc::kScanEnter);
        vm::Run();
        EXPECT_FALSE(g_out.done);
        // "Jump:" with 12 cells and the one behind them makes 18, well under the 33 the message
        // needs.
        ExpectTones(true);  // a field too short for the message beeps
        vm::Stop();
    }
}

TEST_F(EntriesTest, TheRefusalOverAWholeRowPutsTheWholeRowBack) {
    const std::string prompt(75, 'P');  // prompt, a field of 4 and its cell: all 80 columns
    g_out = Outcome{};
    StartNumberEntry({.prompt = prompt.c_str(), .width = 4, .low = 1, .high = 9, .start = 5});
    // Taken before typing; position 79 is column 80, the dot behind the field in columns 76 to 79.
    const std::string before = Row1(1, 80);
    vm::Type("77");
    vm::Tap(pc::kScanEnter);
    vm::Run();
    EXPECT_FALSE(g_out.done);
    // The text of the message ends long before this column, so it is the padding blank that covers
    // the dot here.
    EXPECT_NE(vm::CharAt(1, 80), before[79]);  // the message reaches the last column
    vm::Tap(pc::kScanSpace);
    vm::Run();
    EXPECT_EQ(vm::CharAt(1, 80), before[79]);
    EXPECT_EQ(vm::AttrAt(1, 80), kLineAttr);
    vm::Tap(pc::kScanEsc);
    vm::Run();
    ASSERT_TRUE(g_out.done);
}

}  // namespace
