// Build tool: turns the text art of the stored screens (dosui/images/*.txt)
// into the run-coded image format and writes them, back to back, as a C++
// source file.
//
// Art file:
//   # comment lines
//   window TOP LEFT BOTTOM RIGHT
//   fill N          background colour of the fill row of a 24-row image
//   spare N         header byte 7, unused by the painter
//   mode N          9 (bright backgrounds) or 41 (blinking)
//   colour L ATTR   palette: letter L in the colour rows stands for ATTR
//   text            then one row per window row: |cells|, UTF-8, each
//                   character one CP437 cell
//   colours         then one row per window row: |letters|
//   end
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc/cp437.h"

namespace {

struct Cell {
    uint8_t ch, attr;
    bool operator==(const Cell& o) const { return ch == o.ch && attr == o.attr; }
};

// The window is in screen rows and columns counted from 1, both ends included. cells holds it row
// by row from the top left, width times height entries once ReadArt returns.
struct Art {
    std::string name;
    int top = 0, left = 0, bottom = 0, right = 0;
    int fill = 0, spare = 0, mode = 9;
    std::vector<Cell> cells;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& why) {
    std::cerr << file << ":" << line << ": " << why << "\n";
    std::exit(1);
}

// The reverse of pc::Cp437ToUtf8, filled on the first call and shared by later ones. Code 0 is
// never entered, so no art character can produce it.
std::map<std::string, uint8_t>& Glyphs() {
    static std::map<std::string, uint8_t> map;
    if (map.empty()) {
        // Lowest code wins, so a blank is 0x20 and not 0x00 or 0xFF.
        for (int c = 255; c >= 1; --c)
            map[pc::Cp437ToUtf8(static_cast<uint8_t>(c))] = static_cast<uint8_t>(c);
    }
    return map;
}

// Splits a UTF-8 line into its characters.
std::vector<std::string> Chars(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xE2 starts a three-byte character, 0x41 stands alone.
        // substr stops at the end of the line, so a character cut short there yields a shorter
        // piece.
        std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// The row between the first and the last '|'.
std::vector<std::string> Row(const std::string& line, int width, const std::string& file, int n) {
    // Counted in characters and not bytes, since a box-drawing cell takes three bytes in UTF-8.
    // The size test comes first: it keeps front and back off an empty list and stops a lone | from
    // serving as both ends.
    auto chars = Chars(line);
    if (chars.size() < 2 || chars.front() != "|" || chars.back() != "|")
        Fail(file, n, "a row starts and ends with |");
    chars.erase(chars.begin());
    chars.pop_back();
    if (static_cast<int>(chars.size()) != width)
        Fail(file, n,
             "row is " + std::to_string(chars.size()) + " cells, window is " +
                 std::to_string(width));
    return chars;
}

// Base 0 lets the prefix choose: 0x1E gives 30 and 010 gives 8. Trailing characters, as in 12x,
// leave used short of the length and fail like a value too large for an int.
int Number(const std::string& s, const std::string& file, int n) {
    try {
        std::size_t used = 0;
        int v = std::stoi(s, &used, 0);
        if (used != s.size()) throw std::invalid_argument(s);
        return v;
    } catch (...) {
        Fail(file, n, "not a number: " + s);
    }
}

// Reads the file in one pass, with section telling header lines from picture rows, and joins text,
// colours and palette into cells only after the end line. Errors go to Fail, which ends the
// program, so no half-read Art is returned.
Art ReadArt(const std::string& path) {
    std::ifstream in(path);
    if (!in) Fail(path, 0, "cannot open");
    Art art;
    auto slash = path.find_last_of('/');
    // dosui/images/page01.txt becomes page01, the name that ends up in the table and that
    // ImageByName compares with.
    art.name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (art.name.size() > 4 && art.name.substr(art.name.size() - 4) == ".txt")
        art.name.resize(art.name.size() - 4);

    std::map<std::string, int> palette;
    std::vector<std::vector<std::string>> text, colours;
    std::string line;
    int n = 0, section = 0;  // 0 header, 1 text, 2 colours, 3 done
    int width = 0, height = 0;
    while (std::getline(in, line)) {
        ++n;
        // A carriage return left by CRLF line ends would otherwise count as the row's last
        // character and hide the closing |.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (section == 1 || section == 2) {
            if (line == "colours") {
                section = 2;
                continue;
            }
            if (line == "end") {
                section = 3;
                continue;
            }
            (section == 1 ? text : colours).push_back(Row(line, width, path, n));
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        auto need = [&](std::size_t k) {
            if (args.size() != k) Fail(path, n, key + " takes " + std::to_string(k) + " values");
        };
        if (key == "window") {
            need(4);
            art.top = Number(args[0], path, n);
            art.left = Number(args[1], path, n);
            art.bottom = Number(args[2], path, n);
            art.right = Number(args[3], path, n);
            // These limits match ReadImageHeader, which rejects an image outside them. They also
            // keep width and height at 1 or more, so a width of 0 can mean that no window line has
            // come yet.
            if (art.top < 1 || art.left < 1 || art.bottom > 25 || art.right > 80 ||
                art.top > art.bottom || art.left > art.right)
                Fail(path, n, "window off the 80 x 25 screen");
            width = art.right - art.left + 1;
            height = art.bottom - art.top + 1;
        } else if (key == "fill") {
            need(1);
            art.fill = Number(args[0], path, n);
        } else if (key == "spare") {
            need(1);
            art.spare = Number(args[0], path, n);
        } else if (key == "mode") {
            need(1);
            art.mode = Number(args[0], path, n);
        } else if (key == "colour") {
            need(2);
            if (Chars(args[0]).size() != 1) Fail(path, n, "a colour is named by one character");
            palette[args[0]] = Number(args[1], path, n);
        } else if (key == "text") {
            if (width == 0) Fail(path, n, "window comes before text");
            section = 1;
        } else {
            Fail(path, n, "unknown line: " + key);
        }
    }
    if (section != 3) Fail(path, n, "missing end");
    // Also catches a file that goes from text straight to end, as its colours are then empty while
    // height is at least 1.
    if (static_cast<int>(text.size()) != height || static_cast<int>(colours.size()) != height)
        Fail(path, n, "text and colours need " + std::to_string(height) + " rows each");
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            auto g = Glyphs().find(text[r][c]);
            if (g == Glyphs().end())
                Fail(path, r + 1, "no CP437 character for '" + text[r][c] + "'");
            auto p = palette.find(colours[r][c]);
            if (p == palette.end())
                Fail(path, r + 1, "colour letter '" + colours[r][c] + "' not in the palette");
            art.cells.push_back(Cell{g->second, static_cast<uint8_t>(p->second)});
        }
    }
    return art;
}

// Runs for repeats, single cells for the rest; a cell whose attribute reads
// as an item marker (0x00 or 0xFF) goes into a literal block or a run.
std::vector<uint8_t> Encode(const Art& art) {
    std::vector<uint8_t> out = {0x53,
                                3,
                                static_cast<uint8_t>(art.top),
                                static_cast<uint8_t>(art.left),
                                static_cast<uint8_t>(art.bottom),
                                static_cast<uint8_t>(art.right),
                                static_cast<uint8_t>(art.fill),
                                static_cast<uint8_t>(art.spare),
                                static_cast<uint8_t>(art.mode),
                                0,
                                0,
                                0};
    const auto& c = art.cells;
    const std::size_t n = c.size();
    // The painter tests the second byte of a pair first, so such a cell written as a plain pair
    // would be taken for the start of a run or a literal block.
    auto awkward = [](const Cell& x) { return x.attr == 0x00 || x.attr == 0xFF; };
    // Counts the equal cells from i on, the first included. The count has to fit one byte, so 600
    // equal cells become runs of 255, 255 and 90.
    auto run_at = [&](std::size_t i) {
        std::size_t r = 1;
        while (i + r < n && r < 255 && c[i + r] == c[i]) ++r;
        return r;
    };
    for (std::size_t i = 0; i < n;) {
        std::size_t r = run_at(i);
        // A run costs four bytes, the same as two plain cells, so it pays from three on. Two equal
        // awkward cells are better as a run too: four bytes against six for a literal block.
        if (r >= 3 || (r == 2 && awkward(c[i]))) {
            out.insert(out.end(), {static_cast<uint8_t>(r), 0xFF, c[i].ch, c[i].attr});
            i += r;
        } else if (!awkward(c[i])) {
            out.insert(out.end(), {c[i].ch, c[i].attr});
            ++i;
        } else {
            // k ends up at least 1, because an awkward cell with an equal neighbour was taken as a
            // run above. The block also stops before the next such pair. A and B in attribute 0x00
            // followed by C in 0x1E give 02 00 41 00 42 00 and then 43 1E.
            std::size_t k = 0;
            while (i + k < n && k < 255 && awkward(c[i + k]) && run_at(i + k) < 2) ++k;
            out.insert(out.end(), {static_cast<uint8_t>(k), 0x00});
            for (std::size_t j = 0; j < k; ++j) out.insert(out.end(), {c[i + j].ch, c[i + j].attr});
            i += k;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: imagegen OUTPUT.cpp ART.txt...\n";
        return 2;
    }
    std::vector<uint8_t> store;
    std::ostringstream table;
    for (int i = 2; i < argc; ++i) {
        Art art = ReadArt(argv[i]);
        auto bytes = Encode(art);
        // The offset is the size of the store before this image is added, so the table row has to
        // be made before the insert.
        table << "    {\"" << art.name << "\", " << store.size() << ", " << bytes.size() << "},\n";
        store.insert(store.end(), bytes.begin(), bytes.end());
    }
    std::ostringstream src;
    // A const object at namespace scope is local to its source file unless declared extern, so
    // these declarations let images.cpp link to the data.
    src << "// Made by imagegen from dosui/images/*.txt; edit those, not this.\n"
        << "#include \"dosui/images.h\"\n\nnamespace dosui::generated {\n\n"
        << "extern const uint8_t kImageStore[];\nextern const std::size_t kImageStoreSize;\n"
        << "extern const StoredImage kImageTable[];\nextern const std::size_t kImageCount;\n\n"
        << "const uint8_t kImageStore[] = {";
    for (std::size_t i = 0; i < store.size(); ++i) {
        if (i % 16 == 0) src << "\n   ";
        char hex[8];
        std::snprintf(hex, sizeof hex, " 0x%02X,", store[i]);
        src << hex;
    }
    src << "\n};\nconst std::size_t kImageStoreSize = " << store.size() << ";\n\n"
        << "const StoredImage kImageTable[] = {\n"
        << table.str() << "};\nconst std::size_t kImageCount = " << (argc - 2)
        << ";\n\n}  // namespace dosui::generated\n";

    // Written only when it changed, so a rebuild does not recompile it.
    std::string text = src.str();
    {
        // The inner block closes the old file before the same path is opened for writing. A
        // missing file leaves old in a failed state, and the output is then written as well.
        std::ifstream old(argv[1], std::ios::binary);
        std::stringstream had;
        had << old.rdbuf();
        if (old && had.str() == text) return 0;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << text;
    return out ? 0 : 1;
}
