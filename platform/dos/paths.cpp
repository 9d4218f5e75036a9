#include "platform/dos/private/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/dos/dos.h"
#include "platform/dos/private/names.h"
#include "platform/dos/private/state.h"

namespace dos::internal {
namespace {

bool IsDir(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Join(const std::string& root, const std::vector<std::string>& parts) {
    std::string out = root;
    for (const std::string& p : parts) out += "/" + p;
    return out;
}

// Splits on '\' and '/', dropping empty pieces.
std::vector<std::string> SplitComponents(const std::string& rest) {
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

}  // namespace

bool SplitDrive(const std::string& path, int& drive, std::string& rest) {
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

std::string FindHostName(const std::string& dir_host, const std::string& name83) {
    struct stat st;
    if (IsVisibleHostName(name83) && lstat((dir_host + "/" + name83).c_str(), &st) == 0)
        return name83;
    DIR* dir = opendir(dir_host.c_str());
    if (!dir) return "";
    std::string best;
    while (dirent* e = readdir(dir)) {
        std::string host = e->d_name;
        if (!IsVisibleHostName(host) || Upper(host) != name83) continue;
        if (best.empty() || host < best) best = host;
    }
    closedir(dir);
    return best;
}

std::string CurrentDirHost(int drive) {
    const Drive& d = S().drives[drive];
    return Join(d.root, d.cwd);
}

uint16_t Resolve(const std::string& dos_path, bool wildcards_in_last, Resolved& out) {
    out = Resolved{};
    std::string rest;
    if (!SplitDrive(dos_path, out.drive, rest)) return kPathNotFound;
    const Drive& d = S().drives[out.drive];
    if (!d.mapped) return kPathNotFound;
    if (!IsDir(d.root)) return kDriveNotReady;

    bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
    std::vector<std::string> parts = absolute ? std::vector<std::string>{} : d.cwd;
    std::vector<std::string> comps = SplitComponents(rest);

    for (std::size_t i = 0; i < comps.size(); ++i) {
        bool last = i + 1 == comps.size();
        std::string name83;
        if (!NormalizeComponent(comps[i], last && wildcards_in_last, name83)) return kPathNotFound;
        if (name83 == ".") continue;
        if (name83 == "..") {
            // The root has no parent on DOS either.
            if (parts.empty()) return kPathNotFound;
            parts.pop_back();
            continue;
        }
        std::string dir_host = Join(d.root, parts);
        if (last) {
            out.name = name83;
            out.dir_host = dir_host;
            out.dir_parts = parts;
            bool wild = name83.find_first_of("*?") != std::string::npos;
            std::string host = wild ? "" : FindHostName(dir_host, name83);
            out.exists = !host.empty();
            out.host_name = out.exists ? host : name83;
            out.host = dir_host + "/" + out.host_name;
            return kOk;
        }
        std::string host = FindHostName(dir_host, name83);
        if (host.empty() || !IsDir(dir_host + "/" + host)) return kPathNotFound;
        parts.push_back(host);
    }
    // The path names a folder itself ("C:", "\", "..", "SUB\").
    out.dir_parts = parts;
    out.dir_host = Join(d.root, parts);
    out.host = out.dir_host;
    out.exists = true;
    if (!IsDir(out.host)) return kPathNotFound;
    return kOk;
}

}  // namespace dos::internal
