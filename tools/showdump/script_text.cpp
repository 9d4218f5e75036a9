/*
 * Turns a line-based description into the bytes of a show script. BuildScript picks the kind of
 * record from the first word of a line, lets ParseQuoted and ParseHex read what follows, and has
 * AppendRecord lay out text and parameters; DefaultParams fills the block when the line gives
 * none. A position in the line is handed from step to step, so the quoted text has to be read
 * before the rest is examined. The first bad line ends the work, with the records built before it
 * still in script.
 */
#include "tools/showdump/script_text.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "mastering/script_record.h"

namespace showfiles {

using mastering::kParamBlockSize;
using mastering::kScriptRecordSize;
using mastering::kTextFieldSize;

namespace {

// Counted from the start of the parameter block, not of the record.
constexpr std::size_t kCodeAt = 13;

// Gives -1 for anything that is not a hex digit, so callers must test before combining two digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends to out without clearing it. Whitespace is dropped first, so "01 02" and "0102" give the
// same two bytes; no digits at all give true and no bytes, an odd number is refused.
bool ParseHex(const std::string& text, std::vector<uint8_t>& out) {
    std::string digits;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) digits += c;
    }
    if (digits.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int hi = HexDigit(digits[i]);
        const int lo = HexDigit(digits[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

// Reads '<text>' at pos; pos ends behind the closing quote.
bool ParseQuoted(const std::string& line, std::size_t& pos, std::string& text) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos >= line.size() || line[pos] != '\'') return false;
    ++pos;
    while (pos < line.size() && line[pos] != '\'') {
        char c = line[pos++];
        if (c == '\\') {
            if (pos >= line.size()) return false;
            const char e = line[pos++];
            if (e == 'x') {
                // Both digits must lie inside the line before they are looked at.
                if (pos + 2 > line.size()) return false;
                const int hi = HexDigit(line[pos]);
                const int lo = HexDigit(line[pos + 1]);
                if (hi < 0 || lo < 0) return false;
                // For \x41 this is 4 * 16 + 1 = 65, the letter A.
                c = static_cast<char>(hi * 16 + lo);
                pos += 2;
            } else if (e == '\\' || e == '\'') {
                c = e;
            } else {
                return false;
            }
        }
        // An escaped quote arrives here with pos already behind it, so it joins the text and does
        // not end the loop.
        text += c;
    }
    // The loop ran to the end of the line without meeting the closing quote.
    if (pos >= line.size()) return false;
    ++pos;
    return true;
}

// Works on its own copy of pos, so a caller can peek at the remainder and still parse from the
// same place. Trimming the end also drops the \r of a line ended by CR LF.
std::string Rest(const std::string& line, std::size_t pos) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    std::string rest = line.substr(pos);
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
    return rest;
}

// params must hold a full block, as it is indexed without a check. A text that fills its field
// exactly is accepted and leaves no NUL behind it.
bool AppendRecord(const std::string& text, const std::vector<uint8_t>& params,
                  std::vector<uint8_t>& script) {
    if (text.size() > kTextFieldSize) return false;
    std::vector<uint8_t> record(kScriptRecordSize, 0);
    for (std::size_t i = 0; i < text.size(); ++i) record[i] = static_cast<uint8_t>(text[i]);
    for (std::size_t i = 0; i < kParamBlockSize; ++i) record[kTextFieldSize + i] = params[i];
    script.insert(script.end(), record.begin(), record.end());
    return true;
}

}  // namespace

// With 18-byte blocks, index 1 gives 19 to 36, and index 14 starts at 253 and wraps to 0 after
// 255. The code then replaces the byte at kCodeAt.
std::vector<uint8_t> DefaultParams(std::size_t index, uint8_t code) {
    std::vector<uint8_t> params(kParamBlockSize);
    for (std::size_t i = 0; i < kParamBlockSize; ++i)
        params[i] = static_cast<uint8_t>(index * kParamBlockSize + i + 1);
    params[kCodeAt] = code;
    return params;
}

bool BuildScript(const std::string& description, std::vector<uint8_t>& script, std::string& error) {
    script.clear();
    std::istringstream in(description);
    std::string line;
    int number = 0;
    std::size_t index = 0;  // records so far, for the default parameters
    // Sees number by reference, so the message names the current line; returning false lets
    // callers write return fail(...).
    auto fail = [&](const char* what) {
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        std::size_t pos = 0;
        while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
        // Such lines count for the line number but not for index.
        if (pos >= line.size() || line[pos] == '#') continue;
        std::size_t word_end = pos;
        while (word_end < line.size() && !std::isspace(static_cast<unsigned char>(line[word_end])))
            ++word_end;
        const std::string word = line.substr(pos, word_end - pos);
        pos = word_end;
        if (word == "end") {
            std::vector<uint8_t> record(kScriptRecordSize, 0);
            // The other bytes stay zero. Reading goes on after this record, so further lines still
            // add bytes.
            record[0] = 0xFF;
            script.insert(script.end(), record.begin(), record.end());
        } else if (word == "skip") {
            std::string text;
            // Rest only peeks here: a bare skip has no text and must not reach ParseQuoted, which
            // would refuse it.
            if (!Rest(line, pos).empty() && !ParseQuoted(line, pos, text)) return fail("bad text");
            // The 0xFE byte takes the first place in the field, so one character less fits than in
            // an ordinary record.
            if (text.size() >= kTextFieldSize) return fail("text too long");
            std::vector<uint8_t> params = DefaultParams(index, 0);
            if (!AppendRecord("\xFE" + text, params, script)) return fail("text too long");
        } else if (word == "raw") {
            std::vector<uint8_t> bytes;
            if (!ParseHex(Rest(line, pos), bytes)) return fail("bad hex");
            script.insert(script.end(), bytes.begin(), bytes.end());
            // Leaves index alone, so raw bytes do not shift the default parameters of the records
            // after them.
            continue;  // not a record of its own
        } else {
            for (char c : word) {
                if (!std::isdigit(static_cast<unsigned char>(c)))
                    return fail("expected a code, skip, end or raw");
            }
            // Digits only, so at most three of them (after leading zeros) fit a byte.
            const std::size_t first = std::min(word.find_first_not_of('0'), word.size());
            if (word.size() - first > 3) return fail("code above 255");
            // For "000" no other digit is found, first equals the word's length and the code is 0;
            // stoi would throw on the empty rest.
            const int code = first == word.size() ? 0 : std::stoi(word.substr(first));
            if (code > 255) return fail("code above 255");
            std::string text;
            if (!ParseQuoted(line, pos, text)) return fail("bad text");
            std::vector<uint8_t> params = DefaultParams(index, static_cast<uint8_t>(code));
            const std::string rest = Rest(line, pos);
            if (!rest.empty()) {
                if (rest.rfind("params=", 0) != 0) return fail("unexpected text after the record");
                // ParseHex appends, so the default block has to go first or the size check would
                // fail.
                params.clear();
                if (!ParseHex(rest.substr(7), params) || params.size() != kParamBlockSize) {
                    return fail("params= needs 36 hex digits");
                }
                // The code at the start of the line wins over the byte written in params=.
                params[kCodeAt] = static_cast<uint8_t>(code);
            }
            if (!AppendRecord(text, params, script)) return fail("text longer than 24 characters");
        }
        ++index;
    }
    return true;
}

}  // namespace showfiles
