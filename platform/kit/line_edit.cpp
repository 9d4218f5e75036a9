/*
 * Edits one line of text held as plain state, one key at a time, without drawing anything.
 * ReadWholeKey joins one or two ReadKey bytes into a Key, StartLineEdit sets up the state, and
 * ApplyEditKey changes it and returns an outcome that tells the caller whether to go on. Extended
 * keys go on to ApplyExtended, and several control letters are mapped to the same scan codes
 * there, so both sets share one action. The cursor is a byte offset from 0 to the text's length.
 */
#include "platform/kit/line_edit.h"

#include "platform/kit/kit.h"
#include "platform/kit/strings.h"

namespace kit {
namespace {

// Bytes from 0x80 up count as letters, so code page characters do not split a word; the unsigned
// cast makes that comparison work where char is signed.
bool IsWordChar(char c) {
    auto ch = static_cast<uint8_t>(c);
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
           ch == '_' || ch >= 0x80;
}

// Skips the gap first, then the word: from 9 in "ONE TWO  " it backs up to 7, then to 4.
std::size_t WordLeft(const std::string& text, std::size_t pos) {
    while (pos > 0 && !IsWordChar(text[pos - 1])) --pos;
    while (pos > 0 && IsWordChar(text[pos - 1])) --pos;
    return pos;
}

// Leaves the current word, then the gap, and so lands on a word start: from 0 in "ONE TWO" it
// passes 3 and stops at 4.
std::size_t WordRight(const std::string& text, std::size_t pos) {
    while (pos < text.size() && IsWordChar(text[pos])) ++pos;
    while (pos < text.size() && !IsWordChar(text[pos])) ++pos;
    return pos;
}

void TypeChar(LineEdit& edit, uint8_t ch) {
    char c = static_cast<char>(ch);
    if (edit.upper_case) c = UpCase(c);
    // Overtyping at the end has nothing to replace, so it inserts. Only inserting is bound by
    // max_length; a full field can still be overtyped.
    if (edit.insert || edit.cursor >= edit.text.size()) {
        // Leaves before the cursor moves, and also holds for a starting text longer than
        // max_length.
        if (edit.text.size() >= edit.max_length) return;
        edit.text.insert(edit.cursor, 1, c);
    } else {
        edit.text[edit.cursor] = c;
    }
    ++edit.cursor;
}

void EraseRange(LineEdit& edit, std::size_t from, std::size_t to) {
    if (to > from) edit.text.erase(from, to - from);
    edit.cursor = from;
}

EditOutcome ApplyExtended(LineEdit& edit, uint8_t scan) {
    switch (scan) {
        case kScanLeft:
            if (edit.cursor > 0) --edit.cursor;
            break;
        case kScanRight:
            if (edit.cursor < edit.text.size()) ++edit.cursor;
            break;
        case kScanHome: edit.cursor = 0; break;
        case kScanEnd: edit.cursor = edit.text.size(); break;
        case kScanCtrlLeft: edit.cursor = WordLeft(edit.text, edit.cursor); break;
        case kScanCtrlRight: edit.cursor = WordRight(edit.text, edit.cursor); break;
        case kScanIns: edit.insert = !edit.insert; break;
        case kScanDel:
            if (edit.cursor < edit.text.size()) edit.text.erase(edit.cursor, 1);
            break;
        case kScanCtrlEnd: EraseRange(edit, edit.cursor, edit.text.size()); break;
        case kScanCtrlHome: EraseRange(edit, 0, edit.cursor); break;
        default: break;
    }
    return EditOutcome::kEditing;
}

}  // namespace

Key ReadWholeKey() {
    Key key;
    key.ch = ReadKey();
    // A zero byte announces an extended key; its scan code must be read now, or it would pass for
    // the next character.
    if (key.ch == 0) key.scan = ReadKey();
    return key;
}

bool IsPrintable(uint8_t ch) {
    return ch >= 32 && ch != 127;
}

LineEdit StartLineEdit(const std::string& text, std::size_t max_length, bool upper_case) {
    LineEdit edit;
    edit.text = text;
    edit.cursor = text.size();
    edit.max_length = max_length;
    edit.upper_case = upper_case;
    return edit;
}

EditOutcome ApplyEditKey(LineEdit& edit, Key key) {
    // Cleared for any key, even an ignored one, so only a printable very first key replaces the
    // text.
    bool first = edit.first_key;
    edit.first_key = false;
    if (key.ch == 0) return ApplyExtended(edit, key.scan);
    if (IsPrintable(key.ch)) {
        if (first) {
            edit.text.clear();
            edit.cursor = 0;
        }
        TypeChar(edit, key.ch);
        return EditOutcome::kEditing;
    }
    switch (key.ch) {
        case kCharReturn: return EditOutcome::kAccepted;
        case kCharEsc: return EditOutcome::kEscaped;
        case kCharBackspace:
            if (edit.cursor > 0) EraseRange(edit, edit.cursor - 1, edit.cursor);
            break;
        case kCharCtrlBackspace:
        case kCharCtrlW: EraseRange(edit, WordLeft(edit.text, edit.cursor), edit.cursor); break;
        // The cursor stays put, as the text after it closes up.
        case kCharCtrlT:
            edit.text.erase(edit.cursor, WordRight(edit.text, edit.cursor) - edit.cursor);
            break;
        case kCharCtrlY: EraseRange(edit, 0, edit.text.size()); break;
        case kCharCtrlU: return ApplyExtended(edit, kScanCtrlHome);
        case kCharCtrlG: return ApplyExtended(edit, kScanDel);
        case kCharCtrlS: return ApplyExtended(edit, kScanLeft);
        case kCharCtrlD: return ApplyExtended(edit, kScanRight);
        case kCharCtrlA: return ApplyExtended(edit, kScanCtrlLeft);
        case kCharCtrlF: return ApplyExtended(edit, kScanCtrlRight);
        case kCharCtrlV: return ApplyExtended(edit, kScanIns);
        default: break;  // other control characters do nothing
    }
    return EditOutcome::kEditing;
}

}  // namespace kit
