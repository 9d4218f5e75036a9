// The line editor's rules, one key at a time, without screen or keyboard.
#include "platform/kit/line_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kit::Key;

// Drives the line editor directly: StartLineEdit makes a state, ApplyEditKey changes it by one key
// and reports whether editing goes on, and the tests compare text, cursor and outcome. Ch and Ext
// build the two kinds of key, a character with scan 0 and a scan code with character 0; Typed and
// operator+ join them into the key lists of the table. The state lives wholly in the
// kit::LineEdit, so a fresh one is all a case needs.
Key Ch(uint8_t c) {
    return Key{c, 0};
}
// The zero character is what marks an extended key, so a scan code cannot be mistaken for a typed
// letter with the same number.
Key Ext(uint8_t scan) {
    return Key{0, scan};
}
std::vector<Key> Typed(const std::string& text) {
    std::vector<Key> keys;
    // The cast to uint8_t keeps the code of characters above 127 where char is signed: byte 0x84
    // stays 0x84 and does not become negative.
    for (char c : text) keys.push_back(Ch(static_cast<uint8_t>(c)));
    return keys;
}
// Takes the left list by value, so it can be extended and returned without touching the caller's.
// In the table the left side is spelled out as std::vector<Key>{...}, because a bare braced list
// cannot be an operand of +.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Case {
    const char* what;
    std::string start;
    // The limit for typing in characters; it does not shorten a start text.
    std::size_t max_length;
    std::vector<Key> keys;
    std::string want_text;
    // Counts from 0 as an offset into the text: 0 is before the first character, and the length of
    // the text is after the last.
    std::size_t want_cursor;
};

// The first key decides what becomes of the start text. A printable one replaces it, so 360 and
// then 5 gives 5; any other key keeps it, even one that does nothing itself. Left on 360 goes to
// offset 2, and a 5 inserted there gives 3650 with the cursor at 3.
TEST(LineEdit, KeysEditTheTextAsStated) {
    // Word moves stop where a run of digits, letters and _ begins. In "C:\TUNES\SONG" Ctrl-Left
    // goes from 13 to 9, the S of SONG; Ctrl-W from there removes "TUNES\", offsets 3 to 8, and
    // leaves the cursor at 3. The limit stops only keys that would lengthen the text: a full ABCD
    // refuses an inserted E but lets it overtype the A.
    const Case cases[] = {
        {"printable first key replaces", "360", 4, Typed("5"), "5", 1},
        {"End first keeps and appends", "360", 4, std::vector<Key>{Ext(kit::kScanEnd)} + Typed("5"),
         "3605", 4},
        {"Backspace first keeps", "360", 4, {Ch(kit::kCharBackspace)}, "36", 2},
        {"Left first keeps, inserts", "360", 4, std::vector<Key>{Ext(kit::kScanLeft)} + Typed("5"),
         "3650", 3},
        {"only the first key replaces", "AB", 9, Typed("xyz"), "xyz", 3},
        {"insert at Home", "ABCD", 9, std::vector<Key>{Ext(kit::kScanHome)} + Typed("x"), "xABCD",
         1},
        {"Ins turns to overtype", "ABCD", 9,
         std::vector<Key>{Ext(kit::kScanHome), Ext(kit::kScanIns)} + Typed("xy"), "xyCD", 2},
        {"Ins twice is insert again", "ABCD", 9,
         std::vector<Key>{Ext(kit::kScanHome), Ext(kit::kScanIns), Ext(kit::kScanIns)} + Typed("x"),
         "xABCD", 1},
        {"overtype at the end appends", "AB", 9,
         std::vector<Key>{Ext(kit::kScanIns)} + std::vector<Key>{Ext(kit::kScanEnd)} + Typed("CD"),
         "ABCD", 4},
        {"a full field takes no more", "ABCD", 4, std::vector<Key>{Ext(kit::kScanEnd)} + Typed("E"),
         "ABCD", 4},
        {"a full field still overtypes", "ABCD", 4,
         std::vector<Key>{Ext(kit::kScanHome), Ext(kit::kScanIns)} + Typed("E"), "EBCD", 1},
        {"Del at the cursor", "ABCD", 9, {Ext(kit::kScanHome), Ext(kit::kScanDel)}, "BCD", 0},
        {"Del at the end does nothing", "ABCD", 9, {Ext(kit::kScanDel)}, "ABCD", 4},
        {"Backspace at the start does nothing",
         "ABCD",
         9,
         {Ext(kit::kScanHome), Ch(kit::kCharBackspace)},
         "ABCD",
         0},
        {"Right stops at the end", "AB", 9, {Ext(kit::kScanRight), Ext(kit::kScanRight)}, "AB", 2},
        {"Left stops at the start",
         "AB",
         9,
         {Ext(kit::kScanLeft), Ext(kit::kScanLeft), Ext(kit::kScanLeft)},
         "AB",
         0},
        {"Ctrl-Left to the word start",
         "ONE TWO THREE",
         20,
         {Ext(kit::kScanCtrlLeft)},
         "ONE TWO THREE",
         8},
        {"Ctrl-Left twice",
         "ONE TWO THREE",
         20,
         {Ext(kit::kScanCtrlLeft), Ext(kit::kScanCtrlLeft)},
         "ONE TWO THREE",
         4},
        {"Ctrl-Right to the next word",
         "ONE TWO THREE",
         20,
         {Ext(kit::kScanHome), Ext(kit::kScanCtrlRight)},
         "ONE TWO THREE",
         4},
        {"digits, both cases and _ are one word",
         "X-09AZaz_",
         20,
         {Ext(kit::kScanCtrlLeft)},
         "X-09AZaz_",
         2},
        {"digits, both cases and _ are one word",
         "X-_zaZA90",
         20,
         {Ext(kit::kScanCtrlLeft)},
         "X-_zaZA90",
         2},
        {"words end at path signs",
         "C:\\TUNES\\SONG",
         20,
         {Ext(kit::kScanCtrlLeft)},
         "C:\\TUNES\\SONG",
         9},
        {"Ctrl-Backspace deletes the word before",
         "ONE TWO",
         20,
         {Ch(kit::kCharCtrlBackspace)},
         "ONE ",
         4},
        {"Ctrl-W deletes the word before",
         "C:\\TUNES\\SONG",
         20,
         {Ext(kit::kScanCtrlLeft), Ch(kit::kCharCtrlW)},
         "C:\\SONG",
         3},
        {"Ctrl-W skips blanks first", "ONE TWO  ", 20, {Ch(kit::kCharCtrlW)}, "ONE ", 4},
        {"Ctrl-U deletes everything before",
         "ABCD",
         9,
         {Ext(kit::kScanLeft), Ch(kit::kCharCtrlU)},
         "D",
         0},
        {"Ctrl-T deletes to the next word",
         "ONE TWO",
         20,
         {Ext(kit::kScanHome), Ch(kit::kCharCtrlT)},
         "TWO",
         0},
        {"Ctrl-Y deletes the line", "ONE TWO", 20, {Ch(kit::kCharCtrlY)}, "", 0},
        {"Ctrl-End deletes to the end",
         "ABCD",
         9,
         {Ext(kit::kScanHome), Ext(kit::kScanRight), Ext(kit::kScanCtrlEnd)},
         "A",
         1},
        {"Ctrl-Home deletes to the start",
         "ABCD",
         9,
         {Ext(kit::kScanHome), Ext(kit::kScanRight), Ext(kit::kScanRight), Ext(kit::kScanCtrlHome)},
         "CD",
         0},
        {"WordStar left and delete",
         "ABCD",
         9,
         {Ch(kit::kCharCtrlS), Ch(kit::kCharCtrlG)},
         "ABC",
         3},
        {"other control keys do nothing", "AB", 9, {Ch(9), Ch(0x1F)}, "AB", 2},
        {"a control key first still keeps the text", "AB", 9, std::vector<Key>{Ch(9)} + Typed("C"),
         "ABC", 3},
        {"code page characters are typed", "", 9, {Ch(0x84), Ch(0xE1)}, "\x84\xE1", 2},
    };
    for (const Case& c : cases) {
        kit::LineEdit edit = kit::StartLineEdit(c.start, c.max_length, false);
        for (Key k : c.keys) {
            // No key in the table may end the edit. The assertion stops the test at the first that
            // does, as the text compared afterwards would mean little; the case's description
            // names the culprit.
            ASSERT_EQ(kit::ApplyEditKey(edit, k), kit::EditOutcome::kEditing) << c.what;
        }
        EXPECT_EQ(edit.text, c.want_text) << c.what;
        EXPECT_EQ(edit.cursor, c.want_cursor) << c.what;
    }
}

TEST(LineEdit, StartsAfterTheTextInInsertModeAndKeepsALongText) {
    // Six characters with a limit of 4: the text is neither cut nor refused, and the cursor goes
    // behind all six.
    kit::LineEdit edit = kit::StartLineEdit("ABCDEF", 4, false);
    EXPECT_EQ(edit.text, "ABCDEF");
    EXPECT_EQ(edit.cursor, 6u);
    EXPECT_TRUE(edit.insert);
    EXPECT_EQ(kit::ApplyEditKey(edit, Ch(kit::kCharBackspace)), kit::EditOutcome::kEditing);
    // Deleting works above the limit as well, one character at a time; five characters are still
    // more than the limit.
    EXPECT_EQ(edit.text, "ABCDE");
}

TEST(LineEdit, UpperCasingAppliesToTypedLettersOnly) {
    kit::LineEdit on = kit::StartLineEdit("", 20, true);
    kit::LineEdit off = kit::StartLineEdit("", 20, false);
    // Both states get the same keys, so the setting alone accounts for the difference; the digit
    // and the dot come out alike in both.
    for (Key k : Typed("song1.muz")) {
        kit::ApplyEditKey(on, k);
        kit::ApplyEditKey(off, k);
    }
    EXPECT_EQ(on.text, "SONG1.MUZ");
    EXPECT_EQ(off.text, "song1.muz");
    kit::LineEdit kept = kit::StartLineEdit("abc", 20, true);  // the pre-filled text stays
    // Without this key the d would be the first one typed and replace abc, and nothing would be
    // left to show that the pre-filled letters keep their case.
    kit::ApplyEditKey(kept, Ext(kit::kScanEnd));
    kit::ApplyEditKey(kept, Ch('d'));
    EXPECT_EQ(kept.text, "abcD");
}

TEST(LineEdit, ReturnAndEscEndTheEdit) {
    kit::LineEdit edit = kit::StartLineEdit("X", 9, false);
    EXPECT_EQ(kit::ApplyEditKey(edit, Ch(kit::kCharReturn)), kit::EditOutcome::kAccepted);
    EXPECT_EQ(edit.text, "X");
    edit = kit::StartLineEdit("X", 9, false);
    // A change before Esc shows that an edited text can be left too. Only the outcome is checked
    // here; putting the old text back is tested with the line entry.
    kit::ApplyEditKey(edit, Ch('Y'));
    EXPECT_EQ(kit::ApplyEditKey(edit, Ch(kit::kCharEsc)), kit::EditOutcome::kEscaped);
}

}  // namespace
