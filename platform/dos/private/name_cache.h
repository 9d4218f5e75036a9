// Case-blind name lookups without listing a folder every time: the visible
// host names of recently searched folders, kept exact by inotify (every
// create, delete and rename in a watched folder, ours or anyone's, arrives
// as an event before the next lookup). Folders on file systems whose
// changes may come from elsewhere (network, FUSE) are never kept.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace dos::internal {

// Orders names by their ASCII upper-case form, then byte by byte. Of names
// that differ only in case the all-upper-case one comes first, then the
// lowest: the one a lookup picks.
struct FoldLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct CachedDir {
    int wd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    uint64_t last_use = 0;
    std::set<std::string, FoldLess> names;  // visible host names
};

struct NameCache {
    int fd = -1;             // the inotify instance, opened on first use
    bool inherited = false;  // set in a forked child, which opens its own
    bool unavailable = false;
    std::map<std::string, CachedDir> dirs;  // by host path
    std::map<int, std::string> by_watch;
    std::size_t total_names = 0;
    uint64_t clock = 0;
};

// Host name in dir_host that DOS sees as name83 ("" when none). False when
// the folder is not kept; the caller lists it itself. dir_st, when given,
// is the folder's status the caller took a moment ago (a folder, no link),
// which spares taking it again.
bool CachedLookup(const std::string& dir_host, const std::string& name83, std::string& host_name,
                  const struct stat* dir_st = nullptr);

// Whether the cache keeps dir_host already: a lookup there asks the cache
// before the host, which then needs no call for a name that is not there.
bool NameCacheKeeps(const std::string& dir_host);

// Forgets every folder and closes the instance (start-up, tests).
void DropNameCache();

}  // namespace dos::internal
