#include "platform/state/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/host/output_file.h"

namespace state {
namespace {

constexpr auto kInterval = std::chrono::seconds(1);

struct Held {
    std::string key;
    int fd = -1;  // its lock, held
};

struct Store {
    std::string folder;
    std::string key;
    int lock_fd = -1;

    std::mutex mutex;  // everything below
    std::condition_variable wake;
    std::thread writer;
    bool stop = false;
    bool pending = false;  // data and note not on the disk yet
    bool writing = false;  // the writer has taken them and is writing
    std::vector<uint8_t> data;
    std::string note;
    std::chrono::steady_clock::time_point last_write{};
    std::mutex disk;           // one write or removal at a time
    std::string note_on_disk;  // under `disk`; a note that stays is not written again
    bool note_written = false;

    std::vector<Held> held;  // left copies this run has locked
};
Store g_store;

std::string PathOf(const std::string& key, const char* ext) {
    return g_store.folder + "/" + key + ext;
}

// Each component made as needed; the last one private to the user.
bool MakeFolders(const std::string& path, std::string& error) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), at == path.size() ? 0700 : 0755) != 0 && errno != EEXIST) {
            error = "cannot make " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    return true;
}

// Data first: a note is only ever there with the data it describes.
void WriteFiles(const std::vector<uint8_t>& data, const std::string& note) {
    std::lock_guard<std::mutex> disk(g_store.disk);
    std::string error;
    if (!host::WriteWholeFile(PathOf(g_store.key, ".MUZ"), data.data(), data.size(), error))
        return;  // the copy before this one stays
    if (g_store.note_written && note == g_store.note_on_disk) return;
    g_store.note_written =
        host::WriteWholeFile(PathOf(g_store.key, ".txt"), note.data(), note.size(), error);
    g_store.note_on_disk = note;
}

void RemoveFiles(const std::string& key) {
    unlink(PathOf(key, ".txt").c_str());
    unlink(PathOf(key, ".MUZ").c_str());
}

// A run killed in the middle of a write leaves the write's temporary
// (".<key>.MUZ.XXXXXX" beside the copy); the run that clears its key clears
// those too.
void RemoveTemporaries(const std::string& key) {
    DIR* dir = opendir(g_store.folder.c_str());
    if (!dir) return;
    const std::string start = "." + key + ".";
    std::vector<std::string> gone;
    while (const dirent* e = readdir(dir))
        if (std::string(e->d_name).starts_with(start)) gone.push_back(e->d_name);
    closedir(dir);
    for (const std::string& name : gone) unlink((g_store.folder + "/" + name).c_str());
}

void WriterLoop() {
    Store& s = g_store;
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] { return s.stop || s.pending; });
        if (s.stop) return;
        // At most one write a second; what comes meanwhile waits for it.
        const auto due = s.last_write + kInterval;
        if (std::chrono::steady_clock::now() < due) {
            s.wake.wait_until(lock, due, [&] { return s.stop; });
            if (s.stop) return;
            if (!s.pending) continue;
        }
        std::vector<uint8_t> data = s.data;
        std::string note = s.note;
        s.pending = false;
        s.writing = true;
        s.last_write = std::chrono::steady_clock::now();
        lock.unlock();
        WriteFiles(data, note);
        lock.lock();
        s.writing = false;
        s.wake.notify_all();
    }
}

bool ReadWhole(const std::string& path, std::string& out) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
}

}  // namespace

bool OpenRecovery(const std::string& program, std::string& error) {
    Store& s = g_store;
    // A run in this process that ended by a fault never closed its store:
    // what it wrote stays, its writer stops.
    if (!s.folder.empty()) CloseRecovery(true);
    std::string base;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        base = std::string(home) + "/.local/state";
    } else {
        error = "no state folder: neither XDG_STATE_HOME nor HOME is set";
        return false;
    }
    const std::string folder = base + "/" + program;
    if (!MakeFolders(folder, error)) return false;
    // The process and the moment it started: a number the system gives
    // again to a later process still gets a key of its own.
    const auto started = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    const std::string key = std::to_string(getpid()) + "-" + std::to_string(started);
    const std::string lock = folder + "/" + key + ".lock";
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = "cannot lock " + lock + ": " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    s.folder = folder;
    s.key = key;
    s.lock_fd = fd;
    s.stop = false;
    s.pending = false;
    s.last_write = {};
    s.note_written = false;
    s.writer = std::thread(WriterLoop);
    return true;
}

std::string RecoveryFolder() {
    return g_store.folder;
}

void KeepCopy(std::vector<uint8_t> data, const std::string& note) {
    Store& s = g_store;
    if (s.folder.empty()) return;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.data = std::move(data);
        s.note = note;
        s.pending = true;
    }
    s.wake.notify_all();
}

void WriteCopyNow() {
    Store& s = g_store;
    if (s.folder.empty()) return;
    std::vector<uint8_t> data;
    std::string note;
    {
        // A write the writer has under way is the newest copy, or the one
        // before it: it ends first either way.
        std::unique_lock<std::mutex> lock(s.mutex);
        s.wake.wait(lock, [&] { return !s.writing; });
        if (!s.pending) return;
        data = s.data;
        note = s.note;
        s.pending = false;
        s.last_write = std::chrono::steady_clock::now();
    }
    WriteFiles(data, note);
}

void DropCopy() {
    Store& s = g_store;
    if (s.folder.empty()) return;
    {
        // After a write under way, not before it.
        std::unique_lock<std::mutex> lock(s.mutex);
        s.pending = false;
        s.wake.wait(lock, [&] { return !s.writing; });
    }
    std::lock_guard<std::mutex> disk(s.disk);
    RemoveFiles(s.key);
    s.note_written = false;
}

void CloseRecovery(bool keep) {
    Store& s = g_store;
    if (s.folder.empty()) return;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stop = true;
    }
    s.wake.notify_all();
    if (s.writer.joinable()) s.writer.join();
    if (!keep) {
        RemoveFiles(s.key);
        unlink(PathOf(s.key, ".lock").c_str());
    }
    close(s.lock_fd);
    for (const Held& h : s.held) close(h.fd);
    s.held.clear();
    s.folder.clear();
    s.key.clear();
    s.lock_fd = -1;
}

std::vector<LeftCopy> FindLeftCopies() {
    Store& s = g_store;
    std::vector<LeftCopy> found;
    if (s.folder.empty()) return found;
    DIR* dir = opendir(s.folder.c_str());
    if (!dir) return found;
    std::vector<std::string> keys;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() > 5 && name.ends_with(".lock"))
            keys.push_back(name.substr(0, name.size() - 5));
    }
    closedir(dir);
    std::vector<std::pair<time_t, LeftCopy>> dated;
    for (const std::string& key : keys) {
        if (key == s.key) continue;
        if (std::any_of(s.held.begin(), s.held.end(), [&](const Held& h) { return h.key == key; }))
            continue;
        const int fd = open(PathOf(key, ".lock").c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {  // its run is still going
            close(fd);
            continue;
        }
        LeftCopy copy;
        copy.key = key;
        std::string data;
        struct stat st;
        if (!ReadWhole(PathOf(key, ".MUZ"), data) || !ReadWhole(PathOf(key, ".txt"), copy.note) ||
            stat(PathOf(key, ".MUZ").c_str(), &st) != 0) {
            // No copy (its run ended before it wrote one, or it is spoilt):
            // nothing to offer, and the lock goes.
            RemoveFiles(key);
            RemoveTemporaries(key);
            unlink(PathOf(key, ".lock").c_str());
            close(fd);
            continue;
        }
        copy.data.assign(data.begin(), data.end());
        std::tm local{};
        localtime_r(&st.st_mtime, &local);
        copy.year = local.tm_year + 1900;
        copy.month = local.tm_mon + 1;
        copy.day = local.tm_mday;
        copy.hour = local.tm_hour;
        copy.minute = local.tm_min;
        s.held.push_back(Held{key, fd});
        dated.emplace_back(st.st_mtime, std::move(copy));
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& d : dated) found.push_back(std::move(d.second));
    return found;
}

void RemoveLeftCopy(const LeftCopy& copy) {
    Store& s = g_store;
    auto it = std::find_if(s.held.begin(), s.held.end(),
                           [&](const Held& h) { return h.key == copy.key; });
    if (it == s.held.end()) return;  // not ours to remove
    RemoveFiles(copy.key);
    RemoveTemporaries(copy.key);
    unlink(PathOf(copy.key, ".lock").c_str());
    close(it->fd);
    s.held.erase(it);
}

}  // namespace state
