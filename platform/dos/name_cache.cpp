#include "private/name_cache.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/dos/dos.h"
#include "private/names.h"
#include "private/state.h"

namespace dos::internal {
namespace {

// Bounds that keep the cache small whatever the folders hold; a folder
// past them is listed on each lookup, as without the cache.
constexpr std::size_t kMaxDirs = 16;
constexpr std::size_t kMaxNamesPerDir = 4096;
constexpr std::size_t kMaxNames = 8192;

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

unsigned char Fold(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Local file systems, where every change passes through this kernel and so
// raises its event here.
bool WatchableFileSystem(const std::string& dir_host) {
    struct statfs fs;
    if (statfs(dir_host.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53:      // ext2, ext3, ext4
        case 0x01021994:  // tmpfs
        case 0x858458F6:  // ramfs
        case 0x58465342:  // xfs
        case 0x9123683E:  // btrfs
        case 0xF2F52010:  // f2fs
        case 0x4D44:      // msdos, vfat
        case 0x2011BAB0:  // exfat
        case 0x794C7630:  // overlay
            return true;
        default: return false;
    }
}

bool FoldEqual(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(static_cast<unsigned char>(a[i])) != Fold(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

NameCache& C() {
    return S().name_cache;
}

void Forget(std::map<std::string, CachedDir>::iterator it, bool remove_watch) {
    NameCache& c = C();
    c.total_names -= it->second.names.size();
    c.by_watch.erase(it->second.wd);
    if (remove_watch) inotify_rm_watch(c.fd, it->second.wd);
    c.dirs.erase(it);
}

void ForgetAll(bool remove_watches) {
    NameCache& c = C();
    while (!c.dirs.empty()) Forget(c.dirs.begin(), remove_watches);
}

void Apply(const inotify_event& e) {
    NameCache& c = C();
    if (e.mask & IN_Q_OVERFLOW) {
        ForgetAll(true);
        return;
    }
    auto w = c.by_watch.find(e.wd);
    if (w == c.by_watch.end()) return;  // a folder already forgotten
    auto it = c.dirs.find(w->second);
    if (it == c.dirs.end()) {
        c.by_watch.erase(w);
        return;
    }
    if (e.mask & IN_IGNORED) {
        Forget(it, false);
        return;
    }
    if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        Forget(it, true);
        return;
    }
    if (e.len == 0) return;
    std::string name = e.name;
    if (!IsVisibleHostName(name)) return;
    CachedDir& d = it->second;
    if (e.mask & (IN_CREATE | IN_MOVED_TO)) {
        if (d.names.insert(name).second) ++c.total_names;
        if (d.names.size() > kMaxNamesPerDir || c.total_names > kMaxNames) Forget(it, true);
    } else if (e.mask & (IN_DELETE | IN_MOVED_FROM)) {
        c.total_names -= d.names.erase(name);
    }
}

// An event's fixed part and the longest name, padded, with room to spare.
constexpr std::size_t kLongestEvent = 2 * sizeof(inotify_event) + NAME_MAX + 1;

// Takes in every event queued so far.
void Drain() {
    NameCache& c = C();
    alignas(inotify_event) char buf[16384];
    for (;;) {
        ssize_t n = read(c.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Anything but "nothing queued" leaves us unsure of what changed.
            if (n == 0 || errno != EAGAIN) ForgetAll(true);
            return;
        }
        // Each event is its fixed part and its name, NUL-padded to len bytes.
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            Apply(*e);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
        // A read stops early only on an empty queue: with room left for
        // the longest event, there was no other (a change raises its
        // event before the call that made it returns).
        if (sizeof buf - static_cast<std::size_t>(n) >= kLongestEvent) return;
    }
}

void MarkInherited() {
    C().inherited = true;
}

// The kernel waits out a grace period when it tears down an instance that
// still has watches, 5 to 20 ms at every exit. Removed at the start of the
// exit handlers, the watches are gone by the time the process ends, and
// the lookups still to come list their folders.
void StopWatching() {
    NameCache& c = C();
    if (c.fd < 0 || c.inherited) return;
    ForgetAll(true);
    c.unavailable = true;
}

bool Ready() {
    NameCache& c = C();
    if (c.unavailable) return false;
    if (c.fd >= 0 && c.inherited) {
        // Inherited across fork: the parent's queue is not ours to read.
        ForgetAll(false);
        close(c.fd);
        c.fd = -1;
    }
    c.inherited = false;
    if (c.fd < 0) {
        static const bool registered = pthread_atfork(nullptr, nullptr, MarkInherited) == 0;
        c.fd = registered ? inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
        if (c.fd < 0) {
            c.unavailable = true;
            return false;
        }
        // Registered last, so it runs first.
        AddExitHandler(StopWatching);
    }
    return true;
}

void EvictOldest() {
    NameCache& c = C();
    auto oldest = c.dirs.begin();
    for (auto it = c.dirs.begin(); it != c.dirs.end(); ++it)
        if (it->second.last_use < oldest->second.last_use) oldest = it;
    if (oldest != c.dirs.end()) Forget(oldest, true);
}

// Watches the folder first and lists it after, so that no change falls
// between the two: an event for a change the listing already shows only
// repeats it.
std::map<std::string, CachedDir>::iterator Fill(const std::string& dir_host,
                                                const struct stat& st) {
    NameCache& c = C();
    if (!WatchableFileSystem(dir_host)) return c.dirs.end();
    while (c.dirs.size() >= kMaxDirs) EvictOldest();
    int wd = inotify_add_watch(c.fd, dir_host.c_str(), kWatchMask);
    if (wd < 0) return c.dirs.end();
    // The same folder by another path: the old entry describes it as well,
    // but keep one path per watch.
    if (auto w = c.by_watch.find(wd); w != c.by_watch.end()) Forget(c.dirs.find(w->second), false);
    CachedDir d;
    d.wd = wd;
    d.dev = st.st_dev;
    d.ino = st.st_ino;
    DIR* dir = opendir(dir_host.c_str());
    if (!dir) {
        inotify_rm_watch(c.fd, wd);
        return c.dirs.end();
    }
    bool fits = true;
    while (dirent* e = readdir(dir)) {
        if (!IsVisibleHostName(e->d_name)) continue;
        d.names.insert(e->d_name);
        if (d.names.size() > kMaxNamesPerDir || c.total_names + d.names.size() > kMaxNames) {
            fits = false;
            break;
        }
    }
    closedir(dir);
    if (!fits) {
        inotify_rm_watch(c.fd, wd);
        return c.dirs.end();
    }
    c.total_names += d.names.size();
    c.by_watch[wd] = dir_host;
    return c.dirs.insert_or_assign(dir_host, std::move(d)).first;
}

}  // namespace

bool FoldLess::operator()(const std::string& a, const std::string& b) const {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = Fold(static_cast<unsigned char>(a[i]));
        unsigned char y = Fold(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool CachedLookup(const std::string& dir_host, const std::string& name83, std::string& host_name,
                  const struct stat* dir_st) {
    if (!Ready()) return false;
    Drain();
    NameCache& c = C();
    struct stat st;
    if (dir_st)
        st = *dir_st;
    else if (stat(dir_host.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) return false;
    auto it = c.dirs.find(dir_host);
    // The path may lead to another folder now (a parent renamed or replaced).
    if (it != c.dirs.end() && (it->second.dev != st.st_dev || it->second.ino != st.st_ino)) {
        Forget(it, true);
        it = c.dirs.end();
    }
    if (it == c.dirs.end()) it = Fill(dir_host, st);
    if (it == c.dirs.end()) return false;
    CachedDir& d = it->second;
    d.last_use = ++c.clock;
    host_name.clear();
    // name83 is the first of its case variants, so the one wanted is the
    // first name at or after it, when it is a variant at all.
    auto found = d.names.lower_bound(name83);
    if (found != d.names.end() && FoldEqual(*found, name83)) host_name = *found;
    return true;
}

bool NameCacheKeeps(const std::string& dir_host) {
    const NameCache& c = C();
    return c.fd >= 0 && !c.inherited && !c.unavailable && c.dirs.count(dir_host) > 0;
}

void DropNameCache() {
    NameCache& c = C();
    if (c.fd >= 0) {
        ForgetAll(!c.inherited);
        close(c.fd);
    }
    c = NameCache{};
}

}  // namespace dos::internal
