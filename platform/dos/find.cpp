/*
 * Answers DOS file searches by gathering the whole set of matches up front and handing them out
 * one at a time. FindFirst builds the list from a disk image, a single lookup or a folder listing,
 * and hangs it on the caller's FindData; Deliver then copies out one entry per call. That FindData
 * is the only state between calls, so changes to the folder after FindFirst do not alter which
 * names come back. The list is freed with its last match, or by FindClose when a caller stops
 * early.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <map>

#include "platform/dos/dos.h"
#include "private/attributes.h"
#include "private/beneath.h"
#include "private/image_drive.h"
#include "private/names.h"
#include "private/paths.h"
#include "private/state.h"

namespace dos {
namespace internal {
namespace {

// The 11-character form DOS compares: name padded to 8, extension to 3,
// a '*' filling the rest of its field with '?'.
std::string Fcb(const std::string& name) {
    std::string base = name, ext;
    // Splitting at the first dot would leave the base of "." and ".." empty, so both stay whole in
    // the name field.
    if (name != "." && name != "..") {
        std::size_t dot = name.find('.');
        if (dot != std::string::npos) {
            base = name.substr(0, dot);
            ext = name.substr(dot + 1);
        }
    }
    auto field = [](const std::string& text, std::size_t width) {
        std::string out;
        for (char c : text) {
            if (out.size() == width) break;
            if (c == '*') {
                out.append(width - out.size(), '?');
                break;
            }
            out += c;
        }
        out.append(width - out.size(), ' ');
        return out;
    };
    return field(base, 8) + field(ext, 3);
}

void PackTime(time_t t, uint16_t& time, uint16_t& date) {
    struct tm tm;
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1;  // 1 January 1980, the first day DOS knows
        return;
    }
    // The year has seven bits, so it stops at 127, which is 2107.
    int year = std::min(tm.tm_year - 80, 127);
    // Seconds are kept in steps of two to fit five bits: 15:30:45 packs as 15, 30 and 22, and
    // reads back as 15:30:44.
    time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    date = static_cast<uint16_t>(year << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

// The asked bits widen a search and never narrow it: plain files always pass, and an entry both
// hidden and system needs both bits asked. Read-only and archive play no part.
bool Wanted(uint8_t entry, uint8_t asked) {
    uint8_t special = entry & (kAttrHidden | kAttrSystem | kAttrDirectory);
    return (special & ~asked) == 0;
}

FindData Entry(const std::string& name, const std::string& host, const struct stat& st,
               int on_fat) {
    FindData d;
    d.name = name;
    d.attributes = HostAttributes(host, st.st_mode, on_fat);
    // Sizes have 32 bits, so a 5 GB file reports 4294967295.
    d.size =
        S_ISREG(st.st_mode) ? static_cast<uint32_t>(std::min<off_t>(st.st_size, UINT32_MAX)) : 0;
    PackTime(st.st_mtime, d.time, d.date);
    return d;
}

uint16_t Deliver(FindData& data) {
    std::vector<FindData>* list = data.matches;
    if (!list || data.next >= list->size()) {
        FindClose(data);
        return kNoMoreFiles;
    }
    // The entry is a reference into the list, so its fields must be copied before the list is
    // deleted below.
    const FindData& e = (*list)[data.next++];
    data.name = e.name;
    data.attributes = e.attributes;
    data.size = e.size;
    data.time = e.time;
    data.date = e.date;
    // The last match frees the search at once, so a caller that stops
    // there leaks nothing.
    if (data.next >= list->size()) {
        delete list;
        data.matches = nullptr;
        data.next = 0;
    }
    return kOk;
}

// A mask without wildcards names one file: the one a lookup opens, found
// without listing the folder.
uint16_t FindOne(const Resolved& r, uint8_t attributes, FindData& data) {
    if (!r.exists || r.leaves) return kNoMoreFiles;
    struct stat st;
    if (!StatOf(r, st)) return kNoMoreFiles;  // a dangling link or a race
    FindData d = Entry(r.name, r.host, st, -1);
    if (!Wanted(d.attributes, attributes)) return kNoMoreFiles;
    // A list of one lets Deliver fill the result as for any search; it frees the list again before
    // returning.
    auto* list = new std::vector<FindData>{d};
    data.matches = list;
    data.next = 0;
    return Deliver(data);
}

}  // namespace
}  // namespace internal

using namespace internal;

// A '?' also matches the padding, so "A?.TXT" finds "A.TXT".
bool MatchesMask(const std::string& mask, const std::string& name) {
    std::string m = Fcb(Upper(mask)), n = Fcb(Upper(name));
    for (std::size_t i = 0; i < m.size(); ++i)
        if (m[i] != '?' && m[i] != n[i]) return false;
    return true;
}

uint16_t FindFirst(const std::string& mask, uint8_t attributes, FindData& data) {
    // Frees what an earlier search left, so the caller's FindData must hold either a null list or
    // one set here.
    FindClose(data);
    int drive = 0;
    std::string rest;
    if (OnImage(mask, drive, rest)) {
        std::vector<FindData> found;
        if (uint16_t rc = ImageFind(drive, rest, attributes, found)) return rc;
        if (found.empty()) return kNoMoreFiles;
        data.matches = new std::vector<FindData>(std::move(found));
        data.next = 0;
        return Deliver(data);
    }
    Resolved r;
    if (uint16_t rc = Resolve(mask, true, r)) return rc;
    std::string pattern = r.name.empty() ? "*.*" : r.name;
    if (pattern.find_first_of("*?") == std::string::npos) return FindOne(r, attributes, data);

    // One entry per DOS name; of host names that differ only in case, the
    // one a lookup would open.
    std::map<std::string, std::string> names;
    std::map<std::string, bool> maybe_link;  // by host name
    DIR* dir = opendir(r.dir_host.c_str());
    if (!dir) return kPathNotFound;
    while (dirent* e = readdir(dir)) {
        std::string host = e->d_name;
        if (!IsVisibleHostName(host)) continue;
        std::string name = Upper(host);
        if (!MatchesMask(pattern, name)) continue;
        // Some file systems do not report a type, so an unknown one is checked like a link.
        maybe_link[host] = e->d_type == DT_LNK || e->d_type == DT_UNKNOWN;
        auto it = names.find(name);
        if (it == names.end())
            names.emplace(name, host);
        else if (it->second != name && (host == name || host < it->second))
            it->second = host;
    }
    closedir(dir);

    int on_fat = OnFat(r.dir_host) ? 1 : 0;
    auto* list = new std::vector<FindData>;
    // Subdirectories list "." and ".." first, as DOS keeps them.
    if (!r.dir_parts.empty() && (attributes & kAttrDirectory)) {
        for (const char* dots : {".", ".."}) {
            struct stat st;
            if (MatchesMask(pattern, dots) && stat((r.dir_host + "/" + dots).c_str(), &st) == 0) {
                FindData d = Entry(dots, r.dir_host, st, on_fat);
                d.attributes = kAttrDirectory;
                list->push_back(d);
            }
        }
    }
    // The map is sorted, so matches come out in order of their DOS names.
    for (const auto& [name, host] : names) {
        std::string full = r.dir_host + "/" + host;
        struct stat st;
        if (stat(full.c_str(), &st) != 0) continue;  // a dangling link or a race
        // A link that leads out of the drive is no name of this drive.
        if (maybe_link[host]) {
            std::string rel;
            for (const std::string& part : r.dir_parts) rel += part + "/";
            rel += host;
            if (ReachOf(RootOf(r), rel) != Reach::kInside) continue;
        }
        FindData d = Entry(name, full, st, on_fat);
        if (Wanted(d.attributes, attributes)) list->push_back(d);
    }
    if (list->empty()) {
        delete list;
        return kNoMoreFiles;
    }
    data.matches = list;
    data.next = 0;
    return Deliver(data);
}

uint16_t FindNext(FindData& data) {
    return Deliver(data);
}

void FindClose(FindData& data) {
    delete data.matches;
    data.matches = nullptr;
    data.next = 0;
}

}  // namespace dos
