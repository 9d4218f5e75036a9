// The file chooser: the column list's moves as a model, JoinPath, and
// ChooseFile on real folders through the virtual PC.
#include "file_chooser.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/temp_dir.h"
#include "tune/files/tests/files_support.h"

namespace files_test {
namespace {

using tune::PickCursor;

enum : uint8_t {
    kHomeK = 0x47,
    kUpK = 0x48,
    kPgUpK = 0x49,
    kLeftK = 0x4B,
    kRightK = 0x4D,
    kEndK = 0x4F,
    kDownK = 0x50,
    kPgDnK = 0x51
};

// StartPick works out the layout for n, then entry and page_top are set by hand. Nothing checks
// them here, so a case must give a top whose page holds the entry's row.
PickCursor At(int n, int entry, int top = 1) {
    PickCursor c = tune::StartPick(n);
    c.entry = entry;
    c.page_top = top;
    return c;
}

// Rows are the entries over five, rounded up: 23 gives 5, so column 5 holds only 21 to 23 and End
// lands on its row 3. With 500 entries the layout has 100 rows, but a page stops at the default
// limit of 17.
TEST(PickModel, LayoutFillsFiveColumnsTopToBottom) {
    PickCursor c = tune::StartPick(23);
    EXPECT_EQ(c.rows, 5);
    EXPECT_EQ(c.page_rows, 5);
    EXPECT_EQ(tune::ColumnOf(c, 6), 2);
    EXPECT_EQ(tune::RowOf(c, 6), 1);
    tune::MovePick(c, kEndK);
    EXPECT_EQ(c.entry, 23);
    EXPECT_EQ(tune::ColumnOf(c, 23), 5);
    EXPECT_EQ(tune::RowOf(c, 23), 3);
    EXPECT_EQ(tune::StartPick(500).page_rows, 17);
    EXPECT_EQ(tune::StartPick(500).rows, 100);
}

TEST(PickModel, KeysMoveAsTheListIsLaidOut) {
    struct Case {
        const char* what;
        int n, entry, top;
        uint8_t key;
        int want_entry, want_top;
    };
    // 200 entries make 40 rows, so a 17-row page can start no lower than row 24; 203 make 41, with
    // 39 in the last column and a lowest start of 25. PgDn from 186 (row 22) reaches row 39, entry
    // 203, and the page start is held at 25. From 189 (row 25) it would pass row 39, so it takes
    // 203 on the bottom row: 39 - 16 = 23. With 7 entries in two rows, Right from 6 finds no entry
    // 8 and wraps to 2.
    const Case cases[] = {
        {"7 entries: Right from 6 to column 1 row 2", 7, 6, 1, kRightK, 2, 1},
        {"7 entries: Left from 2 to the rightmost in row 2", 7, 2, 1, kLeftK, 6, 1},
        {"7 entries: Right from 7 back to 1", 7, 7, 1, kRightK, 1, 1},
        {"23 entries: Right from 2 to the same row of column 2", 23, 2, 1, kRightK, 7, 1},
        {"23 entries: Right onto the very last entry", 23, 18, 1, kRightK, 23, 1},
        {"one row: Left wraps to the last", 3, 1, 1, kLeftK, 3, 1},
        {"one row: Right wraps to the first", 3, 3, 1, kRightK, 1, 1},
        {"Up from the first stays", 23, 1, 1, kUpK, 1, 1},
        {"Down from the last stays", 23, 23, 1, kDownK, 23, 1},
        {"Down from a column bottom to the next top", 23, 5, 1, kDownK, 6, 1},
        {"Up from a column top to the left bottom", 200, 41, 1, kUpK, 40, 24},
        {"Down at the bottom page row scrolls", 200, 17, 1, kDownK, 18, 2},
        {"Up at the top page row scrolls", 200, 20, 20, kUpK, 19, 19},
        {"Up inside the page only moves", 200, 30, 20, kUpK, 29, 20},
        {"PgDn a page down, at the top", 200, 1, 1, kPgDnK, 18, 18},
        {"PgDn near the bottom goes to the bottom", 200, 23, 10, kPgDnK, 40, 24},
        {"PgDn in the last partial column to its last", 203, 189, 9, kPgDnK, 203, 23},
        {"PgDn exactly onto the last entry, at the top", 203, 186, 10, kPgDnK, 203, 25},
        {"PgUp a page up, at the top", 200, 30, 20, kPgUpK, 13, 13},
        {"PgUp near the top goes to the column top", 200, 50, 5, kPgUpK, 41, 1},
        {"Home", 200, 77, 20, kHomeK, 1, 1},
        {"End shows the last on the bottom row", 200, 3, 1, kEndK, 200, 24},
        {"End in a short last column", 203, 3, 1, kEndK, 203, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PickCursor p = At(c.n, c.entry, c.top);
        // True means the key is a move key, even where the entry stays put, as with Up on entry 1.
        EXPECT_TRUE(tune::MovePick(p, c.key));
        EXPECT_EQ(p.entry, c.want_entry);
        EXPECT_EQ(p.page_top, c.want_top);
    }
    PickCursor p = At(23, 4);
    EXPECT_FALSE(tune::MovePick(p, 0x3B));  // F1 is no move
    EXPECT_EQ(p.entry, 4);
}

TEST(PickModel, EveryWalkKeepsAWholePageAroundAnExistingEntry) {
    const uint8_t keys[] = {kHomeK, kUpK, kPgUpK, kLeftK, kRightK, kEndK, kDownK, kPgDnK};
    // The fixed seed repeats the same walk on each run. One generator serves all sizes, so adding
    // or moving a size changes the keys of those after it.
    std::mt19937 rng(12345);
    // 85 entries fill 17 rows of five exactly, so 84 to 87 straddle the point where the list
    // outgrows one page: 86 needs an 18th row and scrolling. Likewise 5 and 6 straddle the step
    // from one row to two.
    for (int n : {1, 2, 4, 5, 6, 7, 23, 84, 85, 86, 87, 90, 200, 203, 499, 500}) {
        PickCursor c = tune::StartPick(n);
        for (int step = 0; step < 3000; ++step) {
            const uint8_t key = keys[rng() % 8];
            const int before = c.entry;
            tune::MovePick(c, key);
            const int row = tune::RowOf(c, c.entry);
            ASSERT_GE(c.entry, 1) << n;
            ASSERT_LE(c.entry, n) << n;
            ASSERT_GE(c.page_top, 1) << n;
            ASSERT_LE(c.page_top + c.page_rows - 1, c.rows)
                << n << " key " << int(key) << " from " << before;
            ASSERT_GE(row, c.page_top) << n << " key " << int(key) << " from " << before;
            ASSERT_LE(row, c.page_top + c.page_rows - 1)
                << n << " key " << int(key) << " from " << before;
        }
    }
}

TEST(JoinPath, JoinsAndGoesUp) {
    struct Case {
        const char* dir;
        const char* entry;
        const char* want;
    };
    // Going up cuts the last directory name. An empty directory, a bare drive and "..\" have no
    // name to cut, so "..\" is appended. A missing backslash is put in before a name, except after
    // a drive's colon, where it would turn the drive's current directory into its root.
    const Case cases[] = {
        {"", "A.MUZ", "A.MUZ"},
        {"C:", "A.MUZ", "C:A.MUZ"},
        {"C:\\TUNES\\", "A.MUZ", "C:\\TUNES\\A.MUZ"},
        {"C:\\TUNES", "A.MUZ", "C:\\TUNES\\A.MUZ"},
        {"C:\\TUNES\\SUB\\", "..\\", "C:\\TUNES\\"},
        {"C:\\TUNES\\", "..\\", "C:\\"},
        {"TUNES\\", "..\\", ""},
        {"AB\\", "..\\", ""},
        {"A\\", "..\\", "A\\..\\"},  // two characters: appended
        {"..\\", "..\\", "..\\..\\"},
        {"", "..\\", "..\\"},
        {"C:", "..\\", "C:..\\"},
        {"TUNES\\", "SUB\\", "TUNES\\SUB\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tune::JoinPath(c.dir, c.entry), c.want) << c.dir << " + " << c.entry;
}

// No test here expects 99 or "unchanged", so a result that ChooseFile did not set shows up.
struct Chosen {
    bool done = false;
    uint16_t rc = 99;
    std::string path = "unchanged";
};
Chosen g_chosen;

class Chooser : public FilesTest {
   protected:
    void SetUp() override {
        FilesTest::SetUp();
        g_chosen = Chosen{};
        for (const char* d : {"TUNES", "TUNES/SUB", "TUNES/EMPTY", "ZOO"})
            mkdir(Host(d).c_str(), 0777);
        for (const char* f : {"ROOT.MUZ", "TUNES/A.MUZ", "TUNES/BB.MUZ", "TUNES/B1.MUZ",
                              "TUNES/X.TXT", "TUNES/SUB/C.MUZ", "ZOO/NOTE.TXT"})
            WriteHostFile(Host(f), "x");
    }
    // Returns with the chooser either waiting for a key, done still false, or finished. The
    // function given to Start captures nothing, so the pattern and the results pass through static
    // storage.
    void Choose(const std::string& pattern) {
        static std::string p;
        p = pattern;
        Start([] {
            g_chosen.rc = tune::ChooseFile(p, g_chosen.path, kSecondary, kNormal, kHigh, "MUZ");
            g_chosen.done = true;
        });
    }
    // The 13 characters of the entry at a list position on screen.
    static std::string Shown(int page_row, int column) {
        // Text starts at index 3 of the row string, which is screen column 4, and columns are 15
        // apart. Page row 2, column 3 is screen row 4 from index 33.
        return vm::RowText(2 + page_row)
            .substr(static_cast<std::size_t>(3 + (column - 1) * 15), 13);
    }
    // An unused cell is all blanks and trims to an empty string, which is how the tests check that
    // no entry is there.
    static std::string Trim(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

TEST_F(Chooser, ListsDirectoriesFirstThenTheTunesInFiveColumns) {
    Choose("");
    EXPECT_FALSE(g_chosen.done);
    EXPECT_EQ(Trim(Shown(1, 1)), "TUNES\\");
    EXPECT_EQ(Trim(Shown(1, 2)), "ZOO\\");
    EXPECT_EQ(Trim(Shown(1, 3)), "ROOT.MUZ");
    EXPECT_EQ(Trim(Shown(1, 4)), "");
    EXPECT_EQ(vm::CharAt(3, 3), ' ');          // a blank before each text
    EXPECT_EQ(vm::AttrAt(3, 4), kHigh);        // entry 1 highlighted
    EXPECT_EQ(vm::AttrAt(3, 19), kSecondary);  // a directory
    EXPECT_EQ(vm::AttrAt(3, 34), kNormal);     // a file
    // The list stays inside its frame: the first and last columns are not its own.
    for (int row = 3; row <= 19; ++row) {
        EXPECT_EQ(vm::AttrAt(row, 80), vm::AttrAt(row, 1)) << row;
        EXPECT_EQ(vm::CharAt(row, 80), vm::CharAt(row, 1)) << row;
    }
    vm::Tap(kRightK);
    vm::Run();
    // Entry 1 falls back to the directory colour, not to the plain file colour.
    EXPECT_EQ(vm::AttrAt(3, 4), kSecondary);
    EXPECT_EQ(vm::AttrAt(3, 19), kHigh);
    // Into TUNES: the parent first, then the directories, then the tunes
    // (X.TXT not); six entries make two rows, filled column by column.
    vm::Tap(kLeftK);
    FilesTest::Enter();
    vm::Run();
    EXPECT_EQ(Trim(Shown(1, 1)), "{parent}\\");
    EXPECT_EQ(Trim(Shown(2, 1)), "EMPTY\\");
    EXPECT_EQ(Trim(Shown(1, 2)), "SUB\\");
    EXPECT_EQ(Trim(Shown(2, 2)), "A.MUZ");
    EXPECT_EQ(Trim(Shown(1, 3)), "B1.MUZ");
    EXPECT_EQ(Trim(Shown(2, 3)), "BB.MUZ");
    EXPECT_EQ(Trim(Shown(1, 4)), "");
    vm::Tap(kEndK);
    FilesTest::Enter();
    vm::Run();
    ASSERT_TRUE(g_chosen.done);
    EXPECT_EQ(g_chosen.rc, 0);
    EXPECT_EQ(g_chosen.path, "TUNES\\BB.MUZ");
}

// The pattern is in lower case and has no extension, yet finds the upper-case .MUZ names. Parent,
// two directories and two tunes make five entries, which fit one row, so the second row is blank.
TEST_F(Chooser, APatternListsOnlyMatchingTunes) {
    Choose("tunes\\b*");  // parent, EMPTY, SUB, then only the B tunes
    EXPECT_EQ(Trim(Shown(1, 4)), "B1.MUZ");
    EXPECT_EQ(Trim(Shown(1, 5)), "BB.MUZ");
    EXPECT_EQ(Trim(Shown(2, 1)), "");
    EXPECT_EQ(vm::RowText(3).find("A.MUZ"), std::string::npos);
    EXPECT_EQ(Status(), "");
}

TEST_F(Chooser, TheParentOfAnAbsoluteDirectoryIsTheOneAbove) {
    Choose("C:\\TUNES\\SUB\\");
    EXPECT_EQ(Trim(Shown(1, 1)), "{parent}\\");
    EXPECT_EQ(Trim(Shown(1, 2)), "C.MUZ");
    FilesTest::Enter();  // {parent}\ -> C:\TUNES\ .
    vm::Run();
    EXPECT_EQ(Trim(Shown(1, 2)), "SUB\\");
    vm::Tap(kEndK);
    FilesTest::Enter();
    vm::Run();
    EXPECT_EQ(g_chosen.path, "C:\\TUNES\\BB.MUZ");
}

TEST_F(Chooser, TheParentOfARelativeParentGoesFurtherUp) {
    ASSERT_EQ(chdir(Host("TUNES/SUB").c_str()), 0);  // C:\TUNES\SUB is current
    // Maps C: onto the test folder, so the host's current directory counts as C:\TUNES\SUB and two
    // steps up reach the root.
    setenv("DOS_DRIVES", ("C=" + dir_).c_str(), 1);
    Choose("..\\");
    EXPECT_EQ(Trim(Shown(1, 2)), "SUB\\");
    FilesTest::Enter();  // {parent}\ of ..\ is ..\..\ .
    vm::Run();
    EXPECT_EQ(Trim(Shown(1, 1)), "TUNES\\");
    vm::Tap(kEndK);
    FilesTest::Enter();
    vm::Run();
    // The steps up stay in the path and are not resolved to an absolute directory.
    EXPECT_EQ(g_chosen.path, "..\\..\\ROOT.MUZ");
    unsetenv("DOS_DRIVES");
}

TEST_F(Chooser, AnEmptyDirectoryStillShowsItsParent) {
    Choose("TUNES\\EMPTY\\");
    EXPECT_EQ(Trim(Shown(1, 1)), "{parent}\\");
    EXPECT_EQ(Trim(Shown(1, 2)), "");
    vm::Tap(0x01);  // Esc
    vm::Run();
    ASSERT_TRUE(g_chosen.done);
    // Leaving with Esc is no error: code 0 comes with an empty path, which sets it apart from a
    // pick.
    EXPECT_EQ(g_chosen.rc, 0);
    EXPECT_EQ(g_chosen.path, "");
}

TEST_F(Chooser, ARootWithNothingToListEndsWithTwo) {
    Choose("ZOO\\");  // has a parent entry: listed
    EXPECT_FALSE(g_chosen.done);
    // The first chooser still waits for a key and has to end before another starts.
    vm::Stop();
    // The same folder as the root of D: has no parent entry, and its one .TXT file does not match,
    // so the list is empty.
    setenv("DOS_DRIVES", ("C=" + dir_ + ";D=" + Host("ZOO")).c_str(), 1);
    g_chosen = Chosen{};
    Choose("D:\\");
    // Cleared before the assertions, since a failed ASSERT_TRUE leaves the test and would keep the
    // mapping for later ones.
    unsetenv("DOS_DRIVES");
    ASSERT_TRUE(g_chosen.done);
    EXPECT_EQ(g_chosen.rc, 2);
    EXPECT_EQ(g_chosen.path, "");
}

// A missing folder gives 2, the same as no match, not DOS error 3 for a path not found. No parent
// entry is offered either.
TEST_F(Chooser, AFolderThatIsNotThereHasNothingToList) {
    Choose("NOPE\\*.MUZ");
    ASSERT_TRUE(g_chosen.done);
    EXPECT_EQ(g_chosen.rc, 2);
    EXPECT_EQ(g_chosen.path, "");
}

// The layout cases on screen: the list in a folder of n entries after some
// keys, and where the highlight stands (page row and column) with its text.
TEST_F(Chooser, TheHighlightLandsWhereTheLayoutPutsTheEntry) {
    struct Case {
        const char* what;
        int dirs, files;  // besides the parent entry
        std::vector<uint8_t> keys;
        int row, column;
        const char* text;
    };
    // The parent is entry 1, then come folders, then files: 4 and 18 give 23 entries in five rows,
    // with F01 as entry 6. With six files and no folder there are two rows, and Right, Right,
    // Down, Right goes 1, 3, 5, 6 and wraps to 2, which is F01.
    const Case cases[] = {
        {"23 entries: the first", 4, 18, {}, 1, 1, "{parent}\\"},
        {"23 entries: entry 6 heads column 2",
         4,
         18,
         {kDownK, kDownK, kDownK, kDownK, kDownK},
         1,
         2,
         "F01.MUZ"},
        {"23 entries: End is column 5, row 3", 4, 18, {kEndK}, 3, 5, "F18.MUZ"},
        {"7 entries: Right from entry 6 is entry 2",
         0,
         6,
         {kRightK, kRightK, kDownK, kRightK},
         2,
         1,
         "F01.MUZ"},
        {"7 entries: Left from entry 2 is entry 6", 0, 6, {kDownK, kLeftK}, 2, 3, "F05.MUZ"},
        {"one row: Left from the first wraps", 1, 2, {kLeftK}, 1, 4, "F02.MUZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_chosen = Chosen{};
        // Each case counts on an exact number of entries, so nothing of the last case may remain.
        test_support::RemoveTree(Host("MANY"));
        mkdir(Host("MANY").c_str(), 0777);
        // Directories named to sort after the files by bytes: the sort
        // must still put them first.
        for (int d = 0; d < c.dirs; ++d) mkdir(Host("MANY/Z" + std::to_string(d)).c_str(), 0777);
        for (int f = 1; f <= c.files; ++f) {
            // Two digits keep name order and number order alike; without the zero F10 would sort
            // before F2.
            const std::string n = std::to_string(f);
            WriteHostFile(Host("MANY/F" + std::string(n.size() < 2 ? "0" : "") + n + ".MUZ"), "x");
        }
        Choose("MANY\\");
        for (uint8_t k : c.keys) vm::Tap(k);
        vm::Run();
        int hits = 0, row = 0, column = 0;
        // Scans all 85 list cells and not just the expected one, so a highlight left behind counts
        // as a second hit.
        for (int r = 1; r <= 17; ++r)
            for (int col = 1; col <= 5; ++col)
                if (vm::AttrAt(2 + r, 4 + (col - 1) * 15) == kHigh) {
                    ++hits;
                    row = r;
                    column = col;
                }
        EXPECT_EQ(hits, 1);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(Trim(Shown(row, column)), c.text);
        if (c.dirs > 0) {  // entry 2, after the parent
            // The parent makes one entry more than this sum, so dividing and adding one rounds the
            // full count up: 23 entries give 5 rows, 4 give 1. Entry 2 is then in row 2 of column
            // 1, or in row 1 of column 2.
            const int rows = (c.dirs + c.files) / 5 + 1;
            EXPECT_EQ(Trim(Shown(1 % rows + 1, 1 / rows + 1)), "Z0\\");
        }
        // Return takes a tune; a directory would be walked into, so Esc.
        const bool tune_file = std::string(c.text).find('\\') == std::string::npos;
        vm::Tap(tune_file ? 0x1C : 0x01);
        vm::Run();
        ASSERT_TRUE(g_chosen.done);
        EXPECT_EQ(g_chosen.path, tune_file ? std::string("MANY\\") + c.text : std::string());
        vm::Stop();
    }
}

TEST_F(Chooser, TheListHoldsWhatFreeMemoryAllowsAndGivesItBack) {
    // Room for three names (14 bytes each, 2000 kept free): the three tunes
    // of TUNES fill it and nothing else is listed; two tunes leave room for
    // one folder, the parent, and the other folders of the search are given
    // up. No room at all: nothing to list.
    struct Case {
        const char* pattern;
        uint32_t free_bytes;
        std::vector<std::string> shown;  // the first row; empty: ends with 2
    };
    // 55 bytes above the reserve hold three 14-byte names with 13 over, one short of a fourth.
    // 1999 is under the reserve itself. The blank at the end of a row checks that a fourth entry
    // is absent.
    const Case cases[] = {
        {"TUNES\\", 2000u + 14 * 3 + 13, {"A.MUZ", "B1.MUZ", "BB.MUZ", ""}},
        {"TUNES\\B*", 2000u + 14 * 3 + 13, {"{parent}\\", "B1.MUZ", "BB.MUZ", ""}},
        {"TUNES\\", 1999u, {}},
    };
    static uint32_t free_before, free_after;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.free_bytes));
        g_chosen = Chosen{};
        // Static so that the captureless function can reach it, and assigned separately because a
        // static's initialiser runs only once, not on each pass.
        static const Case* now;
        now = &c;
        Start([] {
            dos::SetFreeMemory(now->free_bytes);
            // Taken after the limit is set, so the comparison measures just what ChooseFile holds
            // on to.
            free_before = dos::LargestFreeBlock();
            g_chosen.rc =
                tune::ChooseFile(now->pattern, g_chosen.path, kSecondary, kNormal, kHigh, "MUZ");
            free_after = dos::LargestFreeBlock();
            g_chosen.done = true;
        });
        if (!c.shown.empty()) {
            ASSERT_FALSE(g_chosen.done);
            for (std::size_t col = 0; col < c.shown.size(); ++col)
                EXPECT_EQ(Trim(Shown(1, static_cast<int>(col + 1))), c.shown[col]) << col;
            EXPECT_EQ(Trim(Shown(2, 1)), "");
            FilesTest::Esc();
            vm::Run();
            ASSERT_TRUE(g_chosen.done);
            EXPECT_EQ(g_chosen.rc, 0);
        } else {
            ASSERT_TRUE(g_chosen.done);
            EXPECT_EQ(g_chosen.rc, 2);
        }
        // Checked for both ways out, Esc and nothing to list; the second figure is set only once
        // ChooseFile has returned.
        EXPECT_EQ(free_after, free_before);
        vm::Stop();
    }
}

}  // namespace
}  // namespace files_test
