/*
 * Sets up the DOS drive table from environment variables and answers drive and folder calls from
 * it. Init drops the previous setup, reads DOS_DRIVES, picks the current drive and then applies
 * the memory and handle limits; the other calls read or change the one State that S() hands out. A
 * folder call asks OnImage first and goes to the image functions if that claims the path;
 * otherwise Resolve turns it into a host path. Current directories are lists of name parts in that
 * State, so changing one makes no chdir call.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "private/beneath.h"
#include "private/errors.h"
#include "private/image_drive.h"
#include "private/names.h"
#include "private/paths.h"
#include "private/state.h"

namespace dos {
namespace internal {

// Built on the first call, so it is ready whatever the order of static construction. Init assigns
// over this same object, so references taken earlier still point at the live state.
State& S() {
    static State state;
    return state;
}

namespace {

void WarnOf(const std::string& text) {
    dos::Warn("dos: " + text + "\n");
}

// realpath also resolves links, which matters because PlaceStartDirectory compares roots with
// getcwd as plain text. The fallback only prefixes the working directory and strips end slashes:
// "floppy/" under /home/u becomes /home/u/floppy.
std::string Absolute(const std::string& path) {
    char buf[PATH_MAX];
    if (realpath(path.c_str(), buf)) return buf;
    // A folder that is not there yet (an unmounted floppy): keep it as given.
    std::string out = path;
    if (out.empty() || out[0] != '/') {
        if (getcwd(buf, sizeof buf)) out = std::string(buf) + "/" + out;
    }
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// Each bad entry is warned about and skipped, so one slip does not cost the user the other drives.
void ParseDrives(const char* mapping) {
    std::string text = mapping;
    std::size_t start = 0;
    // With "<=" a trailing ';' yields one last empty entry, which is skipped. After the final
    // entry start is size + 1, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string entry = text.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue;
        char letter = entry[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        // Three characters are the least that can work: letter, '=' and one character of folder,
        // so "C=" is refused.
        if (entry.size() < 3 || entry[1] != '=' || letter < 'A' || letter > 'Z') {
            WarnOf("DOS_DRIVES: ignoring \"" + entry + "\" (expected a letter, '=' and a folder)");
            continue;
        }
        Drive& d = S().drives[letter - 'A'];
        // A second folder for one letter is a typing slip; taking either
        // silently would put files where the user does not look.
        if (d.mapped) {
            WarnOf("DOS_DRIVES: ignoring \"" + entry + "\" (" + std::string(1, letter) +
                   ": is already " + d.root + ")");
            continue;
        }
        std::string file, error;
        const fat::FloppyFormat* format = nullptr;
        // A true result means the entry is for an image, even a malformed one; error then tells
        // the two apart. The drive is marked mapped only after a successful mount, so a later
        // entry may still use the letter.
        if (ParseImageMapping(entry.substr(2), file, format, error)) {
            if (!error.empty() || !MountImage(letter - 'A', file, format, error)) {
                WarnOf("DOS_DRIVES: drive " + std::string(1, letter) + ": left out: " + error);
                continue;
            }
            d.mapped = true;
            d.image = true;
            d.root = DiskImageFile(letter - 'A');
            continue;
        }
        d.mapped = true;
        d.root = Absolute(entry.substr(2));
    }
}

// Takes the whole text or nothing: "12k" fails because end stops at the k. On failure value is
// left alone.
bool ParseNumber(const char* text, unsigned long long max, unsigned long long& value) {
    if (!text || !*text) return false;
    // strtoull sets errno on overflow but does not clear it, so an old error would otherwise count
    // as a failure.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || v > max || text[0] == '-') return false;
    value = v;
    return true;
}

// The current drive is the one whose folder holds the start folder most
// closely, with the rest of the way as its current directory, when every
// step of that way is a name DOS can see.
// A C: that stands in for the start folder only counts when no mapped
// drive holds it.
void PlaceStartDirectory(const std::string& cwd, int implicit_drive) {
    std::size_t best_len = 0;
    bool found = false;
    for (int i = 0; i < 26; ++i) {
        Drive& d = S().drives[i];
        if (!d.mapped || d.image || i == implicit_drive) continue;
        // A root of "/" becomes empty, or the prefix below would be "//" and match nothing.
        std::string root = d.root == "/" ? "" : d.root;
        // The added slash keeps /home/us from claiming /home/user.
        if (cwd != d.root && cwd.rfind(root + "/", 0) != 0) continue;
        std::vector<std::string> parts;
        std::string rel = cwd == d.root ? "" : cwd.substr(root.size() + 1);
        bool visible = true;
        std::size_t pos = 0;
        while (pos < rel.size()) {
            std::size_t slash = rel.find('/', pos);
            if (slash == std::string::npos) slash = rel.size();
            std::string part = rel.substr(pos, slash - pos);
            pos = slash + 1;
            if (part.empty()) continue;
            // One hidden step rules the drive out altogether; the path is not cut short at that
            // step.
            if (!IsVisibleHostName(part)) visible = false;
            parts.push_back(part);
        }
        if (!visible) continue;
        if (found && root.size() <= best_len) continue;  // the deepest, then the first letter
        found = true;
        best_len = root.size();
        // With C=/src, D=/src/game and a start in /src/game/maps, C: is found first and gets game,
        // maps; D: then wins with maps. C: keeps the directory it was given.
        d.cwd = parts;
        S().current = i;
    }
    if (!found && implicit_drive >= 0) S().current = implicit_drive;
}

}  // namespace
}  // namespace internal

using namespace internal;

// The closing calls run while the old state is still in place, because the assignment below wipes
// the drive table and the limits.
void Init() {
    CloseAllFiles();
    FinishDiskImages();
    DropNameCache();
    ReleaseRoots();
    State& s = S();
    s = State{};

    char buf[PATH_MAX];
    std::string cwd = getcwd(buf, sizeof buf) ? buf : "/";
    if (const char* mapping = std::getenv("DOS_DRIVES")) ParseDrives(mapping);
    int implicit_drive = -1;
    // Index 2 is C:, so C: exists after every Init. When the user mapped C: himself,
    // implicit_drive stays -1 and a start folder outside all drives leaves State's default current
    // drive.
    if (!s.drives[2].mapped) {
        s.drives[2].mapped = true;
        s.drives[2].root = cwd;
        implicit_drive = 2;
    }
    PlaceStartDirectory(cwd, implicit_drive);

    unsigned long long v = 0;
    if (const char* mem = std::getenv("DOS_MEMORY")) {
        // Two tries tell "too large" from "not a number": 5000000000 fails the first and passes
        // the second, so it is capped, while "abc" fails both.
        if (ParseNumber(mem, 0xFFFFFFFFull, v) && v <= kMaxFreeMemory) {
            s.free_memory = static_cast<uint32_t>(v);
        } else if (ParseNumber(mem, ULLONG_MAX, v)) {
            // Conventional memory ends at 640 KB; a larger figure would not
            // fit the programs' six-digit fields either.
            s.free_memory = kMaxFreeMemory;
            WarnOf(std::string("DOS_MEMORY: \"") + mem + "\" is more than DOS has; using " +
                   std::to_string(kMaxFreeMemory));
        } else {
            WarnOf(std::string("DOS_MEMORY: \"") + mem +
                   "\" is not a number of bytes; using the default");
        }
    }
    if (const char* files = std::getenv("DOS_FILES")) {
        if (ParseNumber(files, 255, v))
            s.file_limit = static_cast<int>(v);
        else
            WarnOf(std::string("DOS_FILES: \"") + files +
                   "\" is not a handle count from 0 to 255; using the default");
    }
}

int CurrentDrive() {
    return S().current;
}

// An unmapped number is ignored without an error; a caller sees the outcome through CurrentDrive.
void SelectDrive(int drive) {
    if (DriveExists(drive)) S().current = drive;
}

bool DriveExists(int drive) {
    return drive >= 0 && drive < 26 && S().drives[drive].mapped;
}

// Gives the directory without drive letter or leading backslash, such as GAME\MAPS, and an empty
// string for the root. On a bad drive dir is not touched.
uint16_t GetCurrentDir(int drive, std::string& dir) {
    if (!DriveExists(drive)) return kInvalidDrive;
    dir.clear();
    for (const std::string& part : S().drives[drive].cwd) {
        if (!dir.empty()) dir += '\\';
        dir += Upper(part);
    }
    return kOk;
}

// Changes the directory of the drive named in the path and does not select that drive. The parts
// are stored last, so a failed call keeps the old directory.
uint16_t ChangeDir(const std::string& path) {
    int drive = 0;
    std::string rest;
    if (OnImage(path, drive, rest)) return ImageChangeDir(drive, rest);
    Resolved r;
    if (uint16_t rc = Resolve(path, false, r)) return rc;
    std::vector<std::string> parts = r.dir_parts;
    if (!r.name.empty()) {
        struct stat st;
        if (!r.exists || r.leaves || !StatOf(r, st) || !S_ISDIR(st.st_mode)) return kPathNotFound;
        parts.push_back(r.host_name);
    }
    S().drives[r.drive].cwd = parts;
    return kOk;
}

uint16_t MakeDir(const std::string& path) {
    int drive = 0;
    std::string rest;
    if (OnImage(path, drive, rest)) return ImageMakeDir(drive, rest);
    Resolved r;
    if (uint16_t rc = Resolve(path, false, r)) return rc;
    // An empty name means the path ends at a folder already resolved, such as the root. The null
    // device is refused because DOS sees it in every folder.
    if (r.name.empty() || r.exists || IsNullDevice(r.name)) return kAccessDenied;
    if (mkdir(r.host.c_str(), 0777) != 0) return FromErrno(errno, Op::kPath);
    return kOk;
}

uint16_t RemoveDir(const std::string& path) {
    int drive = 0;
    std::string rest;
    if (OnImage(path, drive, rest)) return ImageRemoveDir(drive, rest);
    Resolved r;
    if (uint16_t rc = Resolve(path, false, r)) return rc;
    if (r.name.empty()) return kAccessDenied;
    if (!r.exists || r.leaves) return kPathNotFound;
    struct stat st;
    if (!StatOf(r, st) || !S_ISDIR(st.st_mode)) return kPathNotFound;
    // DOS refuses to remove a drive's current directory.
    std::vector<std::string> target = r.dir_parts;
    target.push_back(r.host_name);
    // Compared as a prefix, so parents of the current directory are protected too: with GAME\MAPS
    // current, removing GAME is refused. The size test must come first, since std::equal reads as
    // many parts of cwd as target has.
    const std::vector<std::string>& cwd = S().drives[r.drive].cwd;
    if (cwd.size() >= target.size() && std::equal(target.begin(), target.end(), cwd.begin()))
        return kCurrentDirectory;
    if (rmdir(r.host.c_str()) != 0) return FromErrno(errno, Op::kPath);
    return kOk;
}

// Bit 0 says there are floppies and bits 6 and 7 hold their number less one: A: and B: together
// give 0x41, either one alone 0x01.
uint16_t EquipmentWord() {
    int floppies = (DriveExists(0) ? 1 : 0) + (DriveExists(1) ? 1 : 0);
    if (floppies == 0) return 0;
    return static_cast<uint16_t>(0x0001 | ((floppies - 1) << 6));
}

// The file need not exist, since only leaves is checked. host_path is written only on kOk.
uint16_t HostPath(const std::string& dos_path, std::string& host_path) {
    int drive = 0;
    std::string rest;
    if (OnImage(dos_path, drive, rest)) return kAccessDenied;  // inside an image: no host path
    Resolved r;
    if (uint16_t rc = Resolve(dos_path, false, r)) return rc;
    if (r.leaves) return kAccessDenied;
    host_path = r.host;
    return kOk;
}

}  // namespace dos
