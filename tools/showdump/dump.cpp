/*
 * Prints show scripts, compiled scripts, list files and libraries as text, one function for each
 * format. KindOf picks the format from the file extension alone; the dump functions check the
 * contents themselves. Each of them sets ok at the start and clears it when the data breaks the
 * format. Where the next record can still be found, the dump goes on after a fault, so one run can
 * show several. Bytes from a file's text pass through Escape before they are printed.
 */
#include "dump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "mastering/command_table.h"
#include "mastering/script_record.h"

namespace showfiles {

using mastering::kParamBlockSize;
using mastering::kScriptRecordSize;
using mastering::kTextFieldSize;

namespace {

constexpr std::size_t kCompiledRecord = 22;

// Little-endian, with no bounds check: the caller must make sure that at + 1 lies inside the data.
uint32_t Get16(const std::vector<uint8_t>& b, std::size_t at) {
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8);
}

uint32_t Get32(const std::vector<uint8_t>& b, std::size_t at) {
    return Get16(b, at) | Get16(b, at + 2) << 16;
}

std::string Hex(const uint8_t* bytes, std::size_t count) {
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, "%s%02X", i == 0 ? "" : " ", bytes[i]);
        out += buf;
    }
    return out;
}

// As long as the format makes it: a fixed buffer cut the end off the
// longer lines.
std::string Number(const char* format, unsigned long value) {
    // The first call only measures the text and the second writes it. A format that fails gives an
    // empty string.
    const int n = std::snprintf(nullptr, 0, format, value);
    if (n <= 0) return "";
    std::string s(static_cast<std::size_t>(n), '\0');
    // The size + 1 leaves room for the closing NUL, which lands on the string's own terminator.
    std::snprintf(s.data(), s.size() + 1, format, value);
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

}  // namespace

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // The quote and the backslash are escaped as well, because texts are printed between
        // quotes and \x starts an escape. A quote comes out as \x27.
        if (u < 0x20 || u >= 0x7F || c == '\\' || c == '\'') {
            out += Number("\\x%02lX", u);
        } else {
            out += c;
        }
    }
    return out;
}

Kind KindOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    // Only what follows the last dot counts, in either case, so "a.b.pro" is a script. A name
    // without a dot has no known kind.
    const std::string ext = dot == std::string::npos ? "" : Upper(name.substr(dot));
    if (ext == ".PRO") return Kind::kScript;
    if (ext == ".PR2") return Kind::kCompiled;
    if (ext == ".FOF") return Kind::kList;
    if (ext == ".SLB") return Kind::kLibrary;
    return Kind::kUnknown;
}

std::string DumpScript(const std::vector<uint8_t>& bytes, bool& ok) {
    ok = true;
    std::string out = "show script, " + std::to_string(bytes.size()) + " bytes\n";
    std::size_t pos = 0;
    // The step sits in the loop header so that the continue statements below still move to the
    // next record.
    for (unsigned long n = 1;; ++n, pos += kScriptRecordSize) {
        if (pos >= bytes.size()) {
            out += "no end record\n";
            ok = false;
            break;
        }
        const uint8_t* r = bytes.data() + pos;
        // The first byte alone marks the end, so this test comes before the length test and the
        // end record need not be complete.
        if (r[0] == 0xFF) {
            out += Number("%4lu  end\n", n);
            // Comparing before subtracting keeps the unsigned difference from wrapping when the
            // end record is short.
            if (pos + kScriptRecordSize < bytes.size()) {
                out += std::to_string(bytes.size() - pos - kScriptRecordSize) +
                       " bytes follow the end record\n";
            }
            break;
        }
        if (pos + kScriptRecordSize > bytes.size()) {
            out += Number("%4lu  cut short\n", n);
            ok = false;
            break;
        }
        if (r[0] == 0xFE) {
            out += Number("%4lu  skipped\n", n);
            continue;
        }
        // The text may fill its field with no NUL, so the search stops at the field's end and the
        // length falls back to the full field.
        const void* nul = std::memchr(r, 0, kTextFieldSize);
        const std::size_t len = nul ? static_cast<const uint8_t*>(nul) - r : kTextFieldSize;
        out += Number("%4lu  code ", n) + Number("%2lu", r[37]) + "  text '" +
               Escape(std::string(reinterpret_cast<const char*>(r), len)) + "'" +
               (nul ? "" : " (no NUL)") + "  params " + Hex(r + kTextFieldSize, kParamBlockSize) +
               "\n";

        // What the mastering walk stops at, record by record.
        const int code = r[kTextFieldSize + mastering::kCodeInParams];
        if (code > mastering::kLastCommandCode) {
            out += Number("      diskwright refuses this record: code %lu is not a command\n",
                          static_cast<unsigned long>(code));
            ok = false;
            // Leaves before FlagsOf, which is asked only about codes up to the last command.
            continue;
        }
        const mastering::CommandFlags flags = mastering::FlagsOf(code);
        // A missing NUL matters only where the command uses the text or file name. A dropped
        // record, or a text that starts with a blank, is let through.
        if (!nul && code != mastering::kCodeDropped && (flags.text || flags.file) && r[0] != ' ') {
            out += "      diskwright refuses this record: its text has no NUL\n";
            ok = false;
        }
    }
    // The size of the whole file counts, including bytes after the end record. The test follows
    // the loop, so the records are still listed.
    if (bytes.size() > mastering::kScriptBufferSize) {
        out +=
            Number("diskwright refuses this script: %lu bytes, ", bytes.size()) +
            Number("more than its %lu-byte script buffer holds (", mastering::kScriptBufferSize) +
            Number("%lu records)\n", mastering::kScriptBufferSize / kScriptRecordSize);
        ok = false;
    }
    return out;
}

std::string DumpCompiled(const std::vector<uint8_t>& bytes, bool& ok) {
    ok = true;
    std::string out = "compiled script, " + std::to_string(bytes.size()) + " bytes\n";
    if (bytes.size() < 2 || bytes[0] != 0xF0 || bytes[1] != 0xF0) {
        ok = false;
        return out + "no F0 F0 header\n";
    }
    std::size_t pos = 2;
    struct Ref {
        uint32_t n, text;
        bool program;
    };
    // Text offsets are collected first and resolved later, because the text area starts only after
    // the end record.
    std::vector<Ref> refs;
    for (unsigned long n = 1;; ++n, pos += kCompiledRecord) {
        if (pos + kCompiledRecord > bytes.size()) {
            ok = false;
            return out + "no end record\n";
        }
        const uint8_t* r = bytes.data() + pos;
        bool end = true;
        // All 22 bytes must be FF. A record with FF in its first bytes only is still an ordinary
        // one.
        for (std::size_t i = 0; i < kCompiledRecord; ++i) end = end && r[i] == 0xFF;
        if (end) {
            out += Number("%4lu  end\n", n);
            break;
        }
        const uint32_t file = Get16(bytes, pos);
        const uint32_t text = Get16(bytes, pos + 2);
        out += Number("%4lu  code ", n) + Number("%2lu", r[17]) + Number("  file %lu", file) +
               Number("  text %lu", text) + "  params " + Hex(r + 4, kParamBlockSize) + "\n";
        // Codes 13 and 18 carry command lines, whose texts end differently from the others.
        refs.push_back({static_cast<uint32_t>(n), text, r[17] == 13 || r[17] == 18});
    }
    // Offsets count from the byte after the end record. The cast suits the signed iterator
    // arithmetic.
    const std::string area(bytes.begin() + static_cast<long>(pos + kCompiledRecord), bytes.end());
    out += "text area, " + std::to_string(area.size()) + " bytes: '" + Escape(area) + "'\n";
    for (const auto& [n, text, program] : refs) {
        if (text == 0) continue;
        if (text >= area.size()) {
            out += Number("%4lu  text offset outside the text area\n", n);
            ok = false;
            continue;
        }
        if (text == 1) continue;  // the word CLEAR
        // Command lines end with a blank and CR, other texts with a blank.
        std::size_t stop = program ? area.find(" \r", text) : area.find(' ', text);
        // With no terminator the text runs to the end of the area.
        if (stop == std::string::npos) stop = area.size();
        if (!program && area.substr(text, stop - text).find('"') != std::string::npos) {
            // A quoted text may hold blanks: it runs to the next record's
            // text, at most 20 characters and its blank.
            std::size_t next = std::min(area.size(), static_cast<std::size_t>(text) + 21);
            // Takes the nearest offset above this one. For a text at 10 and another at 25 the
            // limit falls from 31 to 25, and a blank at 24 is left out. Records that share the
            // offset do not shorten it.
            for (const Ref& other : refs) {
                if (other.text > text && other.text < next) next = other.text;
            }
            stop = next > text && area[next - 1] == ' ' ? next - 1 : next;
        }
        out += Number("%4lu  '", n) + Escape(area.substr(text, stop - text)) + "'\n";
    }
    return out;
}

std::string DumpList(const std::vector<uint8_t>& bytes, bool& ok) {
    // The size tests come first, so that bytes.size() - 2 cannot wrap on a file that is too short.
    ok = bytes.size() >= 2 && bytes.size() % 2 == 0 && Get16(bytes, bytes.size() - 2) == 0xFFFF;
    if (!ok) return Number("list file, %lu bytes, not ended by FFFF\n", bytes.size());
    // The closing FFFF is a word but not a file: 8 bytes hold 3 files.
    std::string out = Number("list file, %lu files:", bytes.size() / 2 - 1);
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 2) out += Number(" %lu", Get16(bytes, i));
    out += '\n';
    return out;
}

std::string DumpLibrary(const std::vector<uint8_t>& bytes, bool& ok) {
    return DumpLibraryTable(bytes, bytes.size(), ok);
}

// The head may be just the start of the file, as long as it covers the offset table; offsets are
// checked against file_size, not against head.
std::string DumpLibraryTable(const std::vector<uint8_t>& head, uint64_t file_size, bool& ok) {
    ok = true;
    std::string out = "show library, " + std::to_string(file_size) + " bytes\n";
    if (file_size < 8 || head.size() < 8 || Get32(head, 0) != 0) {
        ok = false;
        return out + "no offset table\n";
    }
    // The first member's start tells how long the table is.
    const uint32_t table_end = Get32(head, 4);
    // The table holds a zero word, one start per member and the end offset, so its size is 4 *
    // (members + 2). A first member at 16 means two members, and 8 means none.
    if (table_end < 8 || table_end % 4 != 0 || table_end > file_size) {
        ok = false;
        return out + "offset table does not fit\n";
    }
    // From here on the whole table is in memory, so the reads below stay inside head.
    if (table_end > head.size()) {
        ok = false;
        return out + "offset table of " + std::to_string(table_end / 4 - 2) +
               " members, more than a show library holds\n";
    }
    const std::size_t members = table_end / 4 - 2;
    out += std::to_string(members) + " members\n";
    for (std::size_t k = 1; k <= members; ++k) {
        const uint32_t start = Get32(head, 4 * k);
        const uint32_t end = Get32(head, 4 * (k + 1));
        // Equal offsets are allowed and give a member of size 0. A bad pair is reported and the
        // remaining members are still listed.
        if (end < start || end > file_size) {
            out += Number("%4lu  offsets out of order\n", k);
            ok = false;
            continue;
        }
        out += Number("%4lu  offset ", k) + Number("%lu", start) +
               Number("  size %lu", end - start) + "\n";
    }
    const uint32_t last = Get32(head, 4 * (members + 1));
    // The last word must equal the file length, so bytes added or cut off at the end show up here.
    if (last != file_size) {
        out += "end offset " + std::to_string(last) + " is not the file length\n";
        ok = false;
    }
    return out;
}

}  // namespace showfiles
