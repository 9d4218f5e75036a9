#include "private/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/dos/dos.h"
#include "private/beneath.h"
#include "private/name_cache.h"
#include "private/names.h"
#include "private/state.h"

namespace dos::internal {
namespace {

bool IsDir(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Join(const std::string& root, const std::vector<std::string>& parts) {
    std::string out = root;
    for (const std::string& p : parts) {
        out += '/';
        out += p;
    }
    return out;
}

std::string RelPath(const std::vector<std::string>& parts, const std::string& last) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    if (!last.empty()) {
        if (!out.empty()) out += '/';
        out += last;
    }
    return out;
}

// A folder on the way: a host folder, or a link to one that stays beneath
// the root.
bool IsFolderOnTheWay(const Drive& d, const std::vector<std::string>& parts,
                      const std::string& name, const HostLookup& found) {
    // LookUpHostName sets have_stat only for something that is not a link, so this status needs no
    // check of where it leads.
    if (found.have_stat) return S_ISDIR(found.st.st_mode);
    struct stat st;
    std::string host = Join(d.root, parts) + "/" + name;
    if (lstat(host.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return true;
    if (!S_ISLNK(st.st_mode)) return false;
    // The reach is tested before IsDir, whose stat would follow the link.
    return ReachOf(d.root, RelPath(parts, name)) == Reach::kInside && IsDir(host);
}

// Splits on '\' and '/', dropping empty pieces.
std::vector<std::string> SplitComponents(const std::string& rest) {
    // "\SUB\\X.TXT" gives "SUB" and "X.TXT". A leading separator leaves no trace in the list, so
    // the caller has to test for an absolute path itself.
    std::vector<std::string> out;
    std::string piece;
    for (char c : rest) {
        if (c == '\\' || c == '/') {
            if (!piece.empty()) out.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) out.push_back(piece);
    return out;
}

// True when host, upper-cased, is name83; checked before the costlier
// visibility test.
bool SameLetters(const char* host, const std::string& name83) {
    std::size_t i = 0;
    for (; host[i] != '\0'; ++i) {
        if (i == name83.size()) return false;
        char c = host[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != name83[i]) return false;
    }
    // The host name may have ended early, as "READ" does against "README", so the length decides.
    return i == name83.size();
}

}  // namespace

bool SplitDrive(const std::string& path, int& drive, std::string& rest) {
    // "c:X" gives drive 2 and rest "X", which stays relative to that drive's current directory
    // because no separator follows the colon.
    if (path.size() >= 2 && path[1] == ':') {
        char letter = path[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z') return false;
        drive = letter - 'A';
        rest = path.substr(2);
        return true;
    }
    drive = S().current;
    rest = path;
    return true;
}

void LookUpHostName(const std::string& dir_host, const std::string& name83, HostLookup& out,
                    const struct stat* dir_st, bool want_id) {
    out = HostLookup{};
    // A folder the cache keeps (a name was missing there before, as in a
    // folder being filled): its answer spares a status call that would fail.
    if (dir_st && NameCacheKeeps(dir_host) && CachedLookup(dir_host, name83, out.name, dir_st)) {
        out.dir_seen = true;
        return;
    }
    if (IsVisibleHostName(name83)) {
        const std::string path = dir_host + "/" + name83;
        if (want_id ? StatWithIdentity(path, out.st, out.id) : lstat(path.c_str(), &out.st) == 0) {
            out.name = name83;
            out.dir_seen = true;
            out.have_stat = !S_ISLNK(out.st.st_mode);
            out.have_id = want_id && out.have_stat;
            return;
        }
    }
    if (CachedLookup(dir_host, name83, out.name, dir_st)) {
        out.dir_seen = true;
        return;
    }
    DIR* dir = opendir(dir_host.c_str());
    if (!dir) return;
    out.dir_seen = true;
    while (dirent* e = readdir(dir)) {
        if (!SameLetters(e->d_name, name83) || !IsVisibleHostName(e->d_name)) continue;
        if (out.name.empty() || e->d_name < out.name) out.name = e->d_name;
    }
    closedir(dir);
}

std::string FindHostName(const std::string& dir_host, const std::string& name83) {
    HostLookup found;
    LookUpHostName(dir_host, name83, found);
    return found.name;
}

const std::string& RootOf(const Resolved& r) {
    return S().drives[r.drive].root;
}

bool StatOf(const Resolved& r, struct stat& st) {
    // A link, or a path that names a folder itself, has no kept status and goes to stat, which
    // follows links.
    if (r.have_stat) {
        st = r.st;
        return true;
    }
    return stat(r.host.c_str(), &st) == 0;
}

std::string CurrentDirHost(int drive) {
    const Drive& d = S().drives[drive];
    return Join(d.root, d.cwd);
}

namespace {

// Resolves the components below the drive's root; seen tells whether some
// lookup found the root in place, which spares checking it apart.
uint16_t ResolveBelowRoot(const Drive& d, const std::string& rest, bool wildcards_in_last,
                          Resolved& out, bool& seen) {
    bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
    std::vector<std::string> parts = absolute ? std::vector<std::string>{} : d.cwd;
    std::vector<std::string> comps = SplitComponents(rest);
    // The status of the folder parts names, when this walk took it itself.
    struct stat folder {};
    bool have_folder = false;
    // The identity of parts' only folder, when this walk found it so.
    Identity folder_id;
    bool have_folder_id = false;

    for (std::size_t i = 0; i < comps.size(); ++i) {
        bool last = i + 1 == comps.size();
        std::string name83;
        if (!NormalizeComponent(comps[i], last && wildcards_in_last, name83)) return kPathNotFound;
        if (name83 == ".") continue;
        if (name83 == "..") {
            // The root has no parent on DOS either.
            if (parts.empty()) return kPathNotFound;
            parts.pop_back();
            have_folder = false;
            have_folder_id = false;
            continue;
        }
        const struct stat* folder_st = have_folder ? &folder : nullptr;
        std::string dir_host = Join(d.root, parts);
        if (last) {
            out.name = name83;
            out.have_folder_id = have_folder_id && parts.size() == 1;
            out.folder_id = folder_id;
            if (name83.find_first_of("*?") == std::string::npos) {
                HostLookup found;
                LookUpHostName(dir_host, name83, found, folder_st);
                seen = found.dir_seen;
                out.exists = !found.name.empty();
                out.host_name = out.exists ? found.name : name83;
                out.have_stat = found.have_stat;
                out.st = found.st;
            } else {
                out.host_name = name83;
            }
            out.host = dir_host + "/" + out.host_name;
            out.rel = RelPath(parts, out.host_name);
            out.dir_host = std::move(dir_host);
            out.dir_parts = std::move(parts);
            if (out.exists && !out.have_stat) {
                // The cache names without a status; a link is followed only
                // when it stays beneath the root.
                struct stat st;
                if (lstat(out.host.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
                    out.have_stat = true;
                    out.st = st;
                } else if (ReachOf(d.root, out.rel) == Reach::kOutside) {
                    out.leaves = true;
                }
            }
            return kOk;
        }
        HostLookup found;
        LookUpHostName(dir_host, name83, found, folder_st, parts.empty());
        if (found.name.empty()) return kPathNotFound;
        if (!IsFolderOnTheWay(d, parts, found.name, found)) return kPathNotFound;
        seen = true;
        have_folder_id = parts.empty() && found.have_id;
        folder_id = found.id;
        parts.push_back(found.name);
        have_folder = found.have_stat;  // a folder itself, no link
        folder = found.st;
    }
    // The path names a folder itself ("C:", "\\", "..", "SUB\\").
    out.dir_parts = parts;
    out.dir_host = Join(d.root, parts);
    out.host = out.dir_host;
    out.rel = RelPath(parts, "");
    out.exists = true;
    if (!IsDir(out.host)) return kPathNotFound;
    seen = true;
    return kOk;
}

}  // namespace

uint16_t Resolve(const std::string& dos_path, bool wildcards_in_last, Resolved& out) {
    out = Resolved{};
    std::string rest;
    if (!SplitDrive(dos_path, out.drive, rest)) return kPathNotFound;
    const Drive& d = S().drives[out.drive];
    if (!d.mapped) return kPathNotFound;
    // Stays false for a mask directly under the root, for example, and the root is then checked
    // separately even though the walk succeeded.
    bool seen = false;
    uint16_t rc = ResolveBelowRoot(d, rest, wildcards_in_last, out, seen);
    // A drive whose folder is gone (a floppy not in) answers "not ready"
    // whatever the path.
    if ((rc != kOk || !seen) && !IsDir(d.root)) {
        // Drops whatever the walk had filled in, the drive number included, so no partial path
        // goes back with the error.
        out = Resolved{};
        return kDriveNotReady;
    }
    return rc;
}

}  // namespace dos::internal
