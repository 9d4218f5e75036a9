/*
 * Lets the user walk through directories and pick a file. ChooseFile turns the pattern into a
 * mask, and for each directory Collect gathers the names, ShellSort orders them and PickFromList
 * shows them until Enter or Esc. Choosing a directory rebuilds the mask through JoinPath and
 * starts the round again; choosing a file ends it. A directory is known throughout by the
 * backslash at the end of its entry. PickCursor carries the position between MovePick, which
 * changes it, and DrawPick, which shows it.
 */
#include "file_chooser.h"

#include <algorithm>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/kit/kit.h"
#include "platform/kit/line_edit.h"
#include "platform/kit/strings.h"
#include "tune/dialogs/status_line.h"

namespace tune {
namespace {

constexpr int kMaxNames = 500;
// Memory that the list leaves to the rest of the program.
constexpr uint32_t kKeepFree = 2000;
constexpr uint32_t kNameCost = 14;  // 13 characters and the length byte
constexpr int kColumns = 5;
// A cell takes a leading space and 13 characters, which leaves one column between neighbours.
constexpr int kColumnStep = 15;
constexpr int kEntryCells = 13;
const std::string kParent = "..\\";

// Collect adds the backslash, which can't occur within a DOS name, so it marks directories without
// a separate flag.
bool IsDirectoryEntry(const std::string& e) {
    return !e.empty() && e.back() == '\\';
}

// Directories first, then byte order.
bool Before(const std::string& a, const std::string& b) {
    const bool da = IsDirectoryEntry(a), db = IsDirectoryEntry(b);
    if (da != db) return da;
    return a < b;
}

// For each gap, passes are repeated until one makes no exchange; the last gap is 1, which leaves
// the list fully sorted. This ends only because Before is false for equal names: otherwise two of
// them would be exchanged forever. Lists of 0 or 1 names start with gap 0 and are left alone.
void ShellSort(std::vector<std::string>& list) {
    const std::size_t n = list.size();
    for (std::size_t gap = n / 2; gap > 0; gap /= 2) {
        bool exchanged = true;
        while (exchanged) {
            exchanged = false;
            for (std::size_t i = 0; i + gap < n; ++i) {
                if (Before(list[i + gap], list[i])) {
                    std::swap(list[i], list[i + gap]);
                    exchanged = true;
                }
            }
        }
    }
}

// These codes mean that there is nothing more to find, so Collect treats them as a normal end and
// not as an error.
bool SearchEnded(uint16_t rc) {
    return rc == dos::kNoMoreFiles || rc == dos::kFileNotFound || rc == dos::kPathNotFound;
}

// Files matching the mask, then the directories beside them. 0 or the DOS
// error that stopped the search.
uint16_t Collect(const std::string& mask, const std::string& dir, std::size_t capacity,
                 std::vector<std::string>& list) {
    list.clear();
    dos::FindData f;
    uint16_t rc = dos::FindFirst(mask, 0, f);
    while (rc == dos::kOk && list.size() < capacity) {
        if (!(f.attributes &
              (dos::kAttrDirectory | dos::kAttrHidden | dos::kAttrSystem | dos::kAttrVolume)))
            list.push_back(f.name);
        rc = dos::FindNext(f);
    }
    // rc is still kOk only when the list filled up first, which leaves the search open.
    if (rc == dos::kOk) dos::FindClose(f);
    if (!SearchEnded(rc) && rc != dos::kOk) return rc;

    // Directories are searched with *.* because the mask describes files and would hide them. Such
    // a search returns plain files too, hence the attribute test. "." is dropped since it leads
    // nowhere, while ".." stays as the way up. Files were added first, so a full list has no room
    // for directories.
    rc = dos::FindFirst(dir + "*.*", dos::kAttrDirectory, f);
    while (rc == dos::kOk && list.size() < capacity) {
        if ((f.attributes & dos::kAttrDirectory) && f.name != ".") list.push_back(f.name + "\\");
        rc = dos::FindNext(f);
    }
    if (rc == dos::kOk) dos::FindClose(f);
    if (!SearchEnded(rc) && rc != dos::kOk) return rc;
    return dos::kOk;
}

// With 3400 bytes free, 1400 remain after the reserve, enough for 100 names. The limit of 500
// names is reached at 9000 bytes.
std::size_t ListCapacity() {
    const uint32_t free_bytes = dos::LargestFreeBlock();
    if (free_bytes < kKeepFree) return 0;
    return std::min<std::size_t>(kMaxNames, (free_bytes - kKeepFree) / kNameCost);
}

// Entries run down the columns. With 12 entries in 3 rows, row 2 shows entries 2, 5, 8 and 11, and
// its fifth cell would be 14, past the end, so it is blanked to remove what an earlier page left
// there.
void DrawPick(const std::function<std::string(int)>& text, const PickCursor& c, int left, int top,
              uint8_t secondary, uint8_t normal, uint8_t highlight) {
    for (int pr = 0; pr < c.page_rows; ++pr) {
        const int row = c.page_top + pr;
        for (int col = 1; col <= kColumns; ++col) {
            const int k = (col - 1) * c.rows + row;
            const int screen_col = left + 1 + (col - 1) * kColumnStep;
            if (k > c.n) {
                kit::WriteAt(top + pr, screen_col, normal, std::string(kEntryCells, ' '));
                continue;
            }
            std::string shown = text(k);
            // Looks at the shown text, so "{parent}\" gets the directory colour as well.
            const uint8_t attr = k == c.entry                            ? highlight
                                 : shown.find('\\') != std::string::npos ? secondary
                                                                         : normal;
            if (shown.size() < kEntryCells) shown.resize(kEntryCells, ' ');
            kit::WriteAt(top + pr, screen_col, attr, " " + shown);
        }
    }
}

}  // namespace

std::string JoinPath(const std::string& directory, const std::string& entry) {
    const std::size_t n = directory.size();
    // Going up removes the last component: "C:\TUNES\" becomes "C:\". A directory ending in ".\"
    // has no name to remove, so "..\" is appended to it instead, giving "..\..\".
    if (entry == kParent && n > 2 && directory[n - 1] == '\\' && directory[n - 2] != '.') {
        std::string up = directory.substr(0, n - 1);
        while (!up.empty() && up.back() != ':' && up.back() != '\\') up.pop_back();
        return up;
    }
    // The separator is added only where it is missing; after a colon it would change "C:A",
    // relative to the drive's current directory, into a path from the root.
    if (!directory.empty() && directory.back() != ':' && directory.back() != '\\')
        return directory + "\\" + entry;
    return directory + entry;
}

// Rows are rounded up: 12 entries need (12 - 1) / 5 + 1 = 3. An empty list still gets one row, so
// RowOf and ColumnOf never divide by zero.
PickCursor StartPick(int n, int page_limit) {
    PickCursor c;
    c.n = n;
    c.rows = n > 0 ? (n - 1) / kColumns + 1 : 1;
    c.page_rows = std::min(c.rows, page_limit);
    return c;
}

// Each move keeps the entry within 1..n and its row on the page. page_top stays between 1 and rows
// - page_rows + 1, so the page doesn't run past the last row.
bool MovePick(PickCursor& c, uint8_t scan) {
    if (c.n <= 0) return false;
    const int r = c.rows, p = c.page_rows;
    // Taken before the move; the cases below compare the old row with the page.
    const int row = RowOf(c, c.entry), col = ColumnOf(c, c.entry);
    auto show_on_bottom = [&](int k) { c.page_top = std::max(1, RowOf(c, k) - p + 1); };
    switch (scan) {
        case kit::kScanHome:
            c.entry = 1;
            c.page_top = 1;
            break;
        case kit::kScanUp:
            if (c.entry == 1) break;
            --c.entry;
            // From the top row the previous entry is at the bottom of the column to the left, so
            // the last page is shown. Down does the reverse from the bottom row.
            if (row == 1)
                c.page_top = r - p + 1;
            else if (row - 1 < c.page_top)
                c.page_top = row - 1;
            break;
        case kit::kScanDown:
            if (c.entry == c.n) break;
            ++c.entry;
            if (row == r)
                c.page_top = 1;
            else if (row + 1 > c.page_top + p - 1)
                c.page_top = row + 1 - p + 1;
            break;
        case kit::kScanLeft:
            // A single row goes round through its entries. Otherwise the row is kept and the
            // column wraps: with 11 entries in 3 rows, Left from entry 3 goes to (11 - 3) / 3 * 3
            // + 3 = 9, because entry 12 doesn't exist, and Right from 9 returns to 3.
            if (r == 1)
                c.entry = c.entry == 1 ? c.n : c.entry - 1;
            else if (col > 1)
                c.entry -= r;
            else
                c.entry = (c.n - row) / r * r + row;  // rightmost column with this row
            break;
        case kit::kScanRight:
            if (r == 1)
                c.entry = c.entry == c.n ? 1 : c.entry + 1;
            else if (c.entry + r <= c.n)
                c.entry += r;
            else
                c.entry = row;
            break;
        case kit::kScanPgUp:
            // Paging stays in the column: when less than a page lies above, it goes to the
            // column's first entry.
            if (row > p) {
                c.entry -= p;
                c.page_top = row - p;
            } else {
                c.entry -= row - 1;
                c.page_top = 1;
            }
            break;
        case kit::kScanPgDn:
            // With 40 rows and 17 on the page, row 10 moves to row 27, but the page starts at
            // min(27, 24) = 24 to stay full. Near the end, or where the column is too short, the
            // column's last entry is taken.
            if (row < r - p && c.entry + p <= c.n) {
                c.entry += p;
                c.page_top = std::min(row + p, r - p + 1);
            } else {
                c.entry = std::min(col * r, c.n);
                show_on_bottom(c.entry);
            }
            break;
        case kit::kScanEnd:
            c.entry = c.n;
            show_on_bottom(c.entry);
            break;
        default: return false;
    }
    return true;
}

PickResult PickFromList(const std::function<std::string(int)>& text, int n,
                        const PickWindow& window, uint8_t secondary, uint8_t normal,
                        uint8_t highlight, const kit::KeySet& exit_keys) {
    // The list lies one cell inside the window on each side. The default window gives rows 3 to
    // 19, which are the 17 that StartPick takes by default.
    const int left = window.left + 1, top = window.top + 1;
    const int right = window.right - 1, bottom = window.bottom - 1;
    kit::Window(left, top, right, bottom);
    kit::SetTextColour(normal);
    kit::ClearScreen();
    PickCursor c = StartPick(n, bottom - top + 1);
    PickResult result;
    for (;;) {
        DrawPick(text, c, left, top, secondary, normal, highlight);
        kit::Key key = kit::ReadWholeKey();
        // Character 0 marks an extended key, whose scan code tells the move.
        if (key.ch == 0) {
            MovePick(c, key.scan);
            continue;
        }
        if (exit_keys.test(key.ch)) {
            result.entry = c.entry;
            result.key = key.ch;
            break;
        }
    }
    kit::FullWindow();
    return result;
}

uint16_t ChooseFile(const std::string& pattern, std::string& path, uint8_t secondary,
                    uint8_t normal, uint8_t highlight, const std::string& extension) {
    std::string mask = pattern.empty() ? "*.*" : pattern;
    if (mask.back() == '\\') mask += "*." + extension;
    mask = kit::UpperCase(kit::SetExtension(mask, extension));
    path.clear();

    const std::size_t capacity = ListCapacity();
    // The names themselves live in the vector; this block only books their cost in DOS memory
    // while the chooser runs. If it can't be had, the capacity is 0 and the result is the same as
    // for no match.
    const auto taken = static_cast<uint32_t>(capacity * kNameCost);
    const bool have_memory = capacity > 0 && dos::AllocateMemory(taken);
    std::vector<std::string> list;
    list.reserve(have_memory ? capacity : 0);

    uint16_t result = dos::kOk;
    for (;;) {
        ClearStatusLine(highlight);
        kit::Write(" One moment please ...");
        // "C:\TUNES\*.MUZ" splits into "C:\TUNES\" and "*.MUZ". The separator stays with the
        // directory, and the name part is carried into each directory visited.
        const std::size_t cut = mask.find_last_of(":\\");
        const std::string dir = cut == std::string::npos ? "" : mask.substr(0, cut + 1);
        const std::string name = mask.substr(dir.size());

        if (uint16_t rc = Collect(mask, dir, have_memory ? capacity : 0, list); rc != dos::kOk) {
            result = rc;
            break;
        }
        if (list.empty()) {
            result = dos::kFileNotFound;
            break;
        }
        ShellSort(list);
        ClearStatusLine(highlight);
        // Only the display is changed: the list keeps "..\", which JoinPath compares with.
        auto shown = [&list](int k) {
            const std::string& e = list[static_cast<std::size_t>(k - 1)];
            return e == kParent ? std::string("{parent}\\") : e;
        };
        PickResult pick = PickFromList(shown, static_cast<int>(list.size()), PickWindow{},
                                       secondary, normal, highlight, kit::KeysOf("\r\x1b"));
        // Esc leaves the result at 0 and the path empty, which is how the caller tells it from a
        // choice.
        if (pick.key == 27) break;
        const std::string& chosen = list[static_cast<std::size_t>(pick.entry - 1)];
        if (IsDirectoryEntry(chosen)) {
            mask = JoinPath(dir, chosen) + name;
            continue;
        }
        path = JoinPath(dir, chosen);
        break;
    }
    if (have_memory) dos::ReleaseMemory(taken);
    return result;
}

}  // namespace tune
