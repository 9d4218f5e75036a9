/*
 * Turns a terminal's screen text into rows of code points, each with a background number beside
 * it, and reads the tune grid from them. ParseScreen walks the text once, carrying the current
 * background from cell to cell as colour codes change it. CellText and LitCell then look up fixed
 * positions in its result, and ReadGrid decodes what CellText returns. MuzFile goes the other way,
 * from notes to file bytes.
 */
#include "tests/melodeck/editor_screen.h"

#include <cstring>

namespace melodeck_e2e {
namespace {

// The lead byte gives the length and, masked, the top bits; each following byte adds six more. E2
// 95 94 gives 2, then 0x95, then 0x2554. A sequence cut off by the end of the text still moves i
// by its full length, which ends ParseScreen's loop.
std::u32string Decode(const std::string& s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len && i + k < s.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += static_cast<std::size_t>(len);
    return std::u32string(1, cp);
}

// SGR parameters: the background colour they leave.
void ApplySgr(const std::string& params, int& bg) {
    if (params.empty()) {
        bg = -1;
        return;
    }
    std::size_t pos = 0;
    std::vector<int> v;
    // The <= lets a trailing separator yield one more, empty field, which counts as 0: "47;" sets
    // 47 and then resets.
    while (pos <= params.size()) {
        const std::size_t end = params.find_first_of(";:", pos);
        const std::string field = params.substr(pos, end == std::string::npos ? end : end - pos);
        v.push_back(field.empty() ? 0 : std::atoi(field.c_str()));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    for (std::size_t k = 0; k < v.size(); ++k) {
        const int p = v[k];
        if (p == 0 || p == 49) bg = -1;
        if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) bg = p;
        if ((p == 38 || p == 48) && k + 1 < v.size()) {
            // Steps over the arguments of an extended colour, so that a 47 among them is not taken
            // for a code of its own. 48;5;7 is kept as 1007, distinct from the plain 47 LitCell
            // looks for.
            const int skip = v[k + 1] == 5 ? 2 : 4;
            if (p == 48 && v[k + 1] == 5 && k + 2 < v.size()) bg = 1000 + v[k + 2];
            k += static_cast<std::size_t>(skip);
        }
    }
}

// Character k (0 or 1) of the two-character name of a pitch from 1 to 12. Pitch 2 starts at index
// 3, "C#", and pitch 12 at index 23, "B ".
char NameLetter(int pitch, int k) {
    static const char kNames[] = " C C#D D#E F F#G G#A A#B ";
    return kNames[2 * pitch - 1 + k];
}

}  // namespace

std::string Show(const std::vector<GridNote>& notes) {
    std::string out;
    for (const GridNote& n : notes)
        out += "{" + std::to_string(n.octave) + "," + std::to_string(n.pitch_staccato >> 4) + "," +
               std::to_string(n.pitch_staccato & 15) + "," + std::to_string(n.duration) + "} ";
    return out;
}

ScreenGrid ParseScreen(const std::string& text) {
    ScreenGrid g;
    g.rows.emplace_back();
    g.background.emplace_back();
    int bg = -1;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\n') {
            g.rows.emplace_back();
            g.background.emplace_back();
            ++i;
            continue;
        }
        if (text[i] == '\x1b') {
            // CSI ... final; only SGR matters; OSC and others are skipped.
            if (i + 1 < text.size() && text[i + 1] == '[') {
                std::size_t j = i + 2;
                while (j < text.size() && !(text[j] >= 0x40 && text[j] <= 0x7E)) ++j;
                if (j < text.size() && text[j] == 'm') ApplySgr(text.substr(i + 2, j - i - 2), bg);
                i = j + 1;
            } else if (i + 1 < text.size() && text[i + 1] == ']') {
                // An OSC ends at BEL or at ESC backslash, whichever comes first; without either,
                // it swallows the rest of the text.
                std::size_t j = text.find('\x07', i);
                const std::size_t st = text.find("\x1b\\", i + 1);
                if (st != std::string::npos && (j == std::string::npos || st < j)) j = st + 1;
                i = j == std::string::npos ? text.size() : j + 1;
            } else {
                i += 2;
            }
            continue;
        }
        if (text[i] == '\r') {
            ++i;
            continue;
        }
        g.rows.back() += Decode(text, i);
        // One number per code point keeps background the same shape as rows, so the same indexes
        // serve both.
        g.background.back().push_back(bg);
    }
    return g;
}

std::string PlainText(const std::string& screen) {
    const ScreenGrid g = ParseScreen(screen);
    std::string out;
    for (const std::u32string& row : g.rows) {
        for (char32_t c : row) {
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        out += '\n';
    }
    return out;
}

std::string CellText(const ScreenGrid& s, int k) {
    // Positions count from 1 here. Cell 23 starts at row 9, column 23, so it is read from rows[8]
    // and rows[9], indexes 22 to 27. Positions off the screen read as spaces, so the result is
    // always 13 characters long, as ReadGrid's fixed offsets need.
    const int row = 3 * (k / 10) + 3, col = 7 * (k % 10) + 2;
    std::string out;
    for (int r = 0; r < 2; ++r) {
        if (r == 1) out += '|';
        const std::size_t ri = static_cast<std::size_t>(row + r - 1);
        for (int c = col; c < col + 6; ++c) {
            const std::size_t ci = static_cast<std::size_t>(c - 1);
            char32_t ch = ri < s.rows.size() && ci < s.rows[ri].size() ? s.rows[ri][ci] : U' ';
            out += ch < 0x80 ? static_cast<char>(ch) : '?';
        }
    }
    return out;
}

int LitCell(const ScreenGrid& s) {
    for (int k = 0; k < 60; ++k) {
        const int row = 3 * (k / 10) + 3, col = 7 * (k % 10) + 2;
        bool lit = true;
        for (int r = 0; r < 2 && lit; ++r) {
            const std::size_t ri = static_cast<std::size_t>(row + r - 1);
            for (int c = col; c < col + 6 && lit; ++c) {
                const std::size_t ci = static_cast<std::size_t>(c - 1);
                lit = ri < s.background.size() && ci < s.background[ri].size() &&
                      s.background[ri][ci] == 47;
            }
        }
        if (lit) return k;
    }
    return -1;
}

// A blank first cell gives true with no notes. On false, notes still holds the entries read before
// the bad cell.
bool ReadGrid(const ScreenGrid& s, std::vector<GridNote>& notes) {
    notes.clear();
    for (int k = 0; k < 60; ++k) {
        const std::string c = CellText(s, k);
        if (c == "      |      ") return true;
        const std::string a = c.substr(0, 6), b = c.substr(7, 6);
        GridNote n;
        if (a == "MARKER") {
            n.octave = static_cast<uint8_t>(b[2]);
            n.pitch_staccato = 0xF0;
        } else if (a == "Rest  ") {
            n.octave = 1;
            n.pitch_staccato = 0xD0;
            n.duration = static_cast<uint16_t>(std::atoi(b.c_str() + 1));
        } else {
            int pitch = 0;
            // Both characters must match, or "C " and "C#" would be confused. "C# 4  |2360  "
            // gives pitch 2 and staccato 2, packed as 0x22, with octave 4 and duration 360.
            for (int p = 1; p <= 12; ++p)
                if (a[0] == NameLetter(p, 0) && a[1] == NameLetter(p, 1)) pitch = p;
            if (pitch == 0 || b[0] < '0' || b[0] > '9') return false;
            n.octave = static_cast<uint8_t>(std::atoi(a.c_str() + 2));
            n.pitch_staccato = static_cast<uint8_t>((pitch << 4) | (b[0] - '0'));
            n.duration = static_cast<uint16_t>(std::atoi(b.c_str() + 1));
        }
        notes.push_back(n);
    }
    return true;
}

std::string MuzFile(const std::vector<GridNote>& notes) {
    // The header takes 36 bytes and each note 4, so two notes make 44. Words go low byte first: a
    // count of 300 is written as 2C 01.
    std::string b(20, '\xFF');
    const auto count = static_cast<uint16_t>(notes.size());
    b += static_cast<char>(count & 0xFF);
    b += static_cast<char>(count >> 8);
    b += std::string("\x01\x00", 2);  // a fresh tune's second word
    b += std::string(12, '\0');
    for (const GridNote& n : notes) {
        b += static_cast<char>(n.octave);
        b += static_cast<char>(n.pitch_staccato);
        b += static_cast<char>(n.duration & 0xFF);
        b += static_cast<char>(n.duration >> 8);
    }
    return b;
}

}  // namespace melodeck_e2e
