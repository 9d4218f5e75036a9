/*
 * Serves DOS drive letters that stand for floppy image files on the host. MountImage opens, locks
 * and checks or formats a file and keeps its FAT volume in g_images; the calls that take a path
 * then find the folder and entry through Resolve, and the calls on open files go through a
 * handle's index into the drive's nodes. Changes are written to the image as they are made, in an
 * order chosen so that a crash loses clusters rather than linking them twice, and reach the host's
 * disk by Flush or CloseImage. A write error kept in the volume's failed field makes later changes
 * fail until the image is closed.
 */
#include "private/image_drive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>

#include "platform/dos/console.h"
#include "private/beneath.h"
#include "private/errors.h"
#include "private/names.h"
#include "private/paths.h"

namespace fs = std::filesystem;

namespace dos {
namespace internal {
namespace {

using fat::kEntryBytes;

// The attribute bits a caller may set. The folder and volume label bits are left out, since
// setting them would change what kind of entry it is.
constexpr uint8_t kFileBits = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

// A file open through one handle or more: the handles share its size and
// first cluster, as they share its directory entry.
struct Node {
    bool used = false;
    uint32_t dir = 0;    // first cluster of its folder, 0 for the root
    // Together with dir this is the file's identity: NodeOf finds a node by the pair, so a move to
    // another folder must update both.
    uint32_t index = 0;  // its entry there
    // 0 while the file has no clusters; WriteAt sets it with the first cluster it allocates.
    uint32_t first = 0;
    uint32_t size = 0;
    // Kept in step with every growth and cut, so WriteAt knows what it must add without walking
    // the chain again.
    uint32_t clusters = 0;  // the chain's length
    // ImageClose frees the slot when this reaches zero, and OpenNode may then reuse it for another
    // file.
    int handles = 0;
};

// One drive letter. After a failed disk change it is mapped but not mounted: the letter still
// belongs to an image, and calls on it answer kDriveNotReady.
struct ImageDrive {
    bool mapped = false;     // the letter stands for an image
    bool mounted = false;    // an image is open (not after a failed disk change)
    std::string first_file;  // as mapped: show.img
    std::string file;        // the current disk's file: show.img, show-2.img, ...
    int disk = 1;
    const fat::FloppyFormat* format = nullptr;  // for further disks
    fat::Volume volume;
    // An open file holds an index into this list. Slots are reused but not erased while the image
    // is mounted, so the indexes stay good; a Node pointer or reference does not outlive a
    // push_back in OpenNode.
    std::vector<Node> nodes;
    // Cleared only after fdatasync has succeeded or the image is closed, so a failed flush is
    // tried again.
    bool unsynced = false;  // written since the last flush
};

struct ImagesState {
    std::array<ImageDrive, 26> drives;
    // Lets OnImage and the flushes return at once while no letter is mapped.
    bool any = false;
};

// Indexed by drive number, 0 for A: up to 25 for Z:. Callers of the functions below pass a number
// in that range; only the last functions of the file check it.
ImagesState g_images;

// Changes ASCII letters only, so the result does not depend on the locale and the bytes of UTF-8
// names stay as they are.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    // The length is compared first, as the subtraction would wrap around for a name shorter than
    // the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The file of disk n of a show: show.img, show-2.img, show-3.img, ...
std::string DiskFile(const std::string& first, int n) {
    if (n <= 1) return first;
    const std::size_t slash = first.rfind('/');
    const std::size_t dot = first.rfind('.');
    const std::string suffix = "-" + std::to_string(n);
    // A dot before the last slash belongs to a folder, not to an extension: disk 2 of
    // "/my.disks/show" is "/my.disks/show-2", not "/my-2.disks/show".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return first + suffix;
    return first.substr(0, dot) + suffix + first.substr(dot);
}

// Packs the local time as FAT stores it, in steps of two seconds: 13:45:30 gives 13 << 11 | 45 <<
// 5 | 15 = 28079. The year counts from 1980 and is held at 127, the most its seven bits take. A
// clock before 1980, or one that cannot be converted, gives the first day of 1980 at midnight.
void Now(uint16_t& time, uint16_t& date) {
    const time_t t = ::time(nullptr);
    struct tm tm;
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1;
        return;
    }
    time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    date = static_cast<uint16_t>(std::min(tm.tm_year - 80, 127) << 9 | (tm.tm_mon + 1) << 5 |
                                 tm.tm_mday);
}

uint16_t WriteCode(int error) {
    return FromErrno(error, Op::kWrite);
}

// ---- opening an image ----------------------------------------------------------

// An empty file that could not be made a disk is left empty, as it was.
void EmptyAgain(int fd) {
    if (ftruncate(fd, 0) != 0) {
        // Nothing more to do: the file never held anything.
    }
}

// Makes an empty file a formatted disk, every block of it taken from the
// host now, so no write to it can later find the host disk full. Host
// errno, with ENOSPC for a host disk without room.
int FormatFile(int fd, const fat::FloppyFormat& format) {
    const off_t bytes = static_cast<off_t>(format.sectors) * fat::kSectorBytes;
    // posix_fallocate returns its error instead of setting errno. A used-up quota is reported as a
    // full disk, so that MakeFailure words both the same way.
    if (int e = posix_fallocate(fd, 0, bytes)) return e == EDQUOT ? ENOSPC : e;
    std::random_device random;
    if (int e = fat::Format(fd, format, static_cast<uint32_t>(random()))) return e;
    return fdatasync(fd) == 0 ? 0 : errno;
}

std::string MakeFailure(const std::string& file, const fat::FloppyFormat& format, int e) {
    if (e == ENOSPC)
        return "no room on the host for " + file + " (" + std::to_string(format.kib) + " KB)";
    return "cannot make " + file + ": " + std::strerror(e);
}

// A new image, made whole under no name and then given its name at once,
// locked: a crash on the way leaves nothing behind. -1 with EEXIST when the
// name was taken meanwhile (or is a link that leads nowhere); -1 with
// EOPNOTSUPP where the host has no unnamed files.
int CreateImage(const std::string& file, const fat::FloppyFormat& format, std::string& error) {
    const std::string dir = fs::path(file).parent_path().string();
    // The unnamed file is opened in the folder where the name will go, because a hard link cannot
    // cross file systems.
    const int fd = open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Hosts without O_TMPFILE report this in different ways; they are folded into one code,
        // and error stays empty, so OpenImage knows to try the other way.
        if (errno == EISDIR || errno == EINVAL) errno = EOPNOTSUPP;
        if (errno != EOPNOTSUPP) error = "cannot make " + file + ": " + std::strerror(errno);
        return -1;
    }
    // The lock is taken before the file has a name, so no other program can open the image before
    // it is locked.
    if (int e = flock(fd, LOCK_EX) != 0 ? errno : FormatFile(fd, format)) {
        close(fd);
        error = MakeFailure(file, format, e);
        errno = e;
        return -1;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // linkat does not replace an existing name but fails with EEXIST. Following the link under
    // /proc/self/fd is what gives a name to the file behind the descriptor rather than to the link
    // itself.
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        const int e = errno;
        close(fd);
        if (e != EEXIST) error = "cannot make " + file + ": " + std::strerror(e);
        // close may change errno, and OpenImage chooses its next step by it, so the saved value is
        // put back.
        errno = e;
        return -1;
    }
    return fd;
}

// Opens, locks and checks (or formats) the image file; v is its volume.
bool OpenImage(const std::string& file, const fat::FloppyFormat* format, fat::Volume& v,
               std::string& error) {
    // Used only when the file is new or empty; the geometry of an existing image comes from the
    // image itself through Mount.
    if (!format) format = fat::FormatOfKib(1440);
    bool read_only = false, created = false;
    int fd = open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENOENT) {
        fd = CreateImage(file, *format, error);
        created = fd >= 0;
        if (fd < 0 && errno == EOPNOTSUPP) {
            // No unnamed files here: made under its name, formatted below.
            fd = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        }
        // Reached from both ways of creating: the name appeared after the first open, or it is a
        // link whose target is missing. lstat sees the link itself and stat its target, so only a
        // link that fails the second is refused here.
        if (fd < 0 && errno == EEXIST) {
            struct stat st;
            if (lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
                stat(file.c_str(), &st) != 0) {
                // Never made through a link that leads nowhere: the user
                // meant some other disk than a new one there.
                std::error_code ec;
                error = file + " is a link to " + fs::read_symlink(file, ec).string() +
                        ", which is not there";
                return false;
            }
            fd = open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);  // made by another meanwhile
        }
        // CreateImage has already worded this failure. An empty error means that one of the plain
        // opens failed, which is worded from errno below. The caller must therefore pass error in
        // empty.
        if (fd < 0 && !error.empty()) return false;
    } else if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A file that may not be written is still mounted, write-protected: Writable then refuses
        // changes, and ImageOpen refuses modes that write.
        fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        read_only = fd >= 0;
    }
    if (fd < 0) {
        error = "cannot open " + file + ": " + std::strerror(errno);
        return false;
    }
    // From here on the descriptor is open, so every refusal goes through this to close it, which
    // also gives up the lock.
    auto fail = [&](const std::string& why) {
        error = why;
        close(fd);
        return false;
    };
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(file + " is not a file");
    // One program, one letter at a time: what the other wrote would be lost.
    if (!created && flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? file + " is in use by another program"
                                         : "cannot lock " + file + ": " + std::strerror(errno));
    // The size is read again under the lock: between the open and the lock another program may
    // have formatted the file, and the old size of 0 would have it formatted a second time.
    if (fstat(fd, &st) != 0) return fail("cannot read " + file + ": " + std::strerror(errno));
    if (st.st_size == 0) {
        // An empty file is a new disk.
        if (read_only) return fail("cannot write " + file + ": " + std::strerror(EACCES));
        if (int e = FormatFile(fd, *format)) {
            EmptyAgain(fd);
            return fail(MakeFailure(file, *format, e));
        }
        // The size read above was 0; Mount needs the one the format has just given the file.
        st.st_size = static_cast<off_t>(format->sectors) * fat::kSectorBytes;
    }
    if (!fat::Mount(fd, static_cast<uint64_t>(st.st_size), read_only, v, error))
        return fail(file + " is not a FAT floppy image (" + error + ")");
    // An image brought from elsewhere may have holes; they are filled while
    // there is room, or the write that needs one reports the full host disk.
    if (!read_only && !created) (void)posix_fallocate(fd, 0, st.st_size);
    return true;
}

// Flushes and closes the drive's image; false when the flush failed.
bool CloseImage(ImageDrive& d, int& error) {
    error = 0;
    if (!d.mounted) return true;
    // A failed flush is reported before an older error. The image is closed in either case, so the
    // drive is unmounted even when this returns false.
    if (d.unsynced && !d.volume.read_only && fdatasync(d.volume.fd) != 0) error = errno;
    if (error == 0 && d.volume.failed) error = d.volume.failed;
    close(d.volume.fd);  // and the lock goes with it
    d.volume = fat::Volume{};
    d.nodes.clear();
    d.mounted = false;
    d.unsynced = false;
    return error == 0;
}

// The format a further disk gets: the first one's.
const fat::FloppyFormat* FormatOf(const fat::Geometry& g) {
    for (int kib : {360, 720, 1200, 1440}) {
        const fat::FloppyFormat* f = fat::FormatOfKib(kib);
        // Sector count and root size together decide. An image that matches none of the four gets
        // 1440 KB for its further disks.
        if (f->sectors == g.sectors && f->root_entries == g.root_entries) return f;
    }
    return fat::FormatOfKib(1440);
}

// ---- names -----------------------------------------------------------------------

// Where a DOS path leads on the image.
struct Place {
    uint32_t dir = 0;                    // the folder holding the last name
    std::vector<std::string> dir_parts;  // its names from the root
    std::string name;                    // the last name, 8.3; "" when the path is a folder
    int index = -1;                      // its entry, -1 when there is none
    uint8_t entry[kEntryBytes] = {};
};

// Takes a raw directory entry, in which byte 11 holds the attributes.
bool IsFolder(const uint8_t* e) {
    return e[11] & kAttrDirectory;
}

// The first cluster of the folder a folder entry names (".." of a folder
// in the root names the root with 0).
uint32_t FolderCluster(const uint8_t* e) {
    return fat::FirstCluster(e);
}

// Empty pieces are dropped, so doubled, leading and trailing separators do not count:
// "\GAMES\\SAVE\" gives GAMES and SAVE. Whether the path was absolute must be seen from the text
// before this.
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

// Walks a path from the root or from the drive's current directory and fills p. A last name that
// does not exist is still kOk with index -1, which is what creating needs; only a missing folder
// on the way is an error. From the current directory GAMES, "..\TOOLS\A.TXT" gives the folder
// TOOLS and the name A.TXT. p.entry is a copy, so it stays readable after the entry on the disk
// changes.
uint16_t Resolve(ImageDrive& d, int drive, const std::string& rest, bool wildcards, Place& p) {
    fat::Volume& v = d.volume;
    const bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
    std::vector<std::string> parts = absolute ? std::vector<std::string>{} : S().drives[drive].cwd;
    // One longer than parts throughout: clusters[0] is the root, and clusters[i + 1] is the folder
    // that parts[i] names. Both are pushed and popped together, which lets \"..\" go up without
    // reading the folder's own \"..\" entry.
    std::vector<uint32_t> clusters{0};
    // The current directory, found again from the root.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const fat::Dir* dir = fat::LoadDir(v, clusters.back());
        const int at = dir ? fat::FindEntry(*dir, fat::EntryName(parts[i])) : -1;
        if (at < 0 || !IsFolder(&dir->bytes[static_cast<std::size_t>(at) * kEntryBytes])) {
            // A folder that is gone ends the walk at the deepest one still there. The stored
            // current directory is not changed here.
            parts.resize(i);
            break;
        }
        clusters.push_back(FolderCluster(&dir->bytes[static_cast<std::size_t>(at) * kEntryBytes]));
    }
    const std::vector<std::string> comps = SplitComponents(rest);
    for (std::size_t i = 0; i < comps.size(); ++i) {
        const bool last = i + 1 == comps.size();
        std::string name83;
        // Wildcards pass only in the last name and only when the caller asked for them; a pattern
        // in the middle of a path is kPathNotFound.
        if (!NormalizeComponent(comps[i], last && wildcards, name83)) return kPathNotFound;
        if (name83 == ".") continue;
        if (name83 == "..") {
            if (parts.empty()) return kPathNotFound;
            parts.pop_back();
            clusters.pop_back();
            continue;
        }
        const fat::Dir* dir = fat::LoadDir(v, clusters.back());
        if (!dir) return FromErrno(errno, Op::kRead);
        const bool pattern = name83.find_first_of("*?") != std::string::npos;
        // A pattern names no single entry, so its index stays -1 and ImageFind does the matching
        // itself.
        const int at = pattern ? -1 : fat::FindEntry(*dir, fat::EntryName(name83));
        if (last) {
            p.dir = clusters.back();
            p.dir_parts = parts;
            p.name = name83;
            p.index = at;
            if (at >= 0)
                std::memcpy(p.entry, &dir->bytes[static_cast<std::size_t>(at) * kEntryBytes],
                            kEntryBytes);
            return kOk;
        }
        if (at < 0 || !IsFolder(&dir->bytes[static_cast<std::size_t>(at) * kEntryBytes]))
            return kPathNotFound;
        parts.push_back(name83);
        clusters.push_back(FolderCluster(&dir->bytes[static_cast<std::size_t>(at) * kEntryBytes]));
    }
    // Reached when the path has no names or ends in \".\" or \"..\". The name stays empty, and
    // callers read that as the folder itself.
    p.dir = clusters.back();
    p.dir_parts = parts;
    return kOk;
}

// The mounted drive of a letter, or the answer when it has none.
uint16_t DriveOf(int drive, ImageDrive*& d) {
    d = &g_images.drives[static_cast<std::size_t>(drive)];
    return d->mounted ? kOk : kDriveNotReady;
}

// Sets d even when the drive is not ready, but d and p may be used only after kOk.
uint16_t ResolveOn(int drive, const std::string& rest, bool wildcards, ImageDrive*& d, Place& p) {
    if (uint16_t rc = DriveOf(drive, d)) return rc;
    return Resolve(*d, drive, rest, wildcards, p);
}

// Asked before every change. An earlier write error is returned again for each later attempt, so
// nothing more is written to an image whose state on the disk is in doubt.
uint16_t Writable(const ImageDrive& d) {
    if (d.volume.read_only) return kWriteProtected;
    if (d.volume.failed) return WriteCode(d.volume.failed);
    return kOk;
}

// Null when no handle has the entry open. The pointer is good until OpenNode next adds to the
// list.
Node* NodeOf(ImageDrive& d, uint32_t dir, uint32_t index) {
    for (Node& n : d.nodes)
        if (n.used && n.dir == dir && n.index == index) return &n;
    return nullptr;
}

uint32_t OpenNode(ImageDrive& d, const Place& p) {
    // A second open of the same file shares the node, so a write through one handle shows its new
    // size to the other at once.
    if (Node* n = NodeOf(d, p.dir, static_cast<uint32_t>(p.index))) {
        ++n->handles;
        return static_cast<uint32_t>(n - d.nodes.data());
    }
    Node n;
    n.used = true;
    n.dir = p.dir;
    n.index = static_cast<uint32_t>(p.index);
    n.first = fat::FirstCluster(p.entry);
    n.size = fat::EntrySize(p.entry);
    n.clusters = fat::ChainLength(d.volume, n.first);
    n.handles = 1;
    // A free slot is taken before the list grows, which keeps it no longer than the largest number
    // of files open at one time.
    for (std::size_t i = 0; i < d.nodes.size(); ++i) {
        if (!d.nodes[i].used) {
            d.nodes[i] = n;
            return static_cast<uint32_t>(i);
        }
    }
    d.nodes.push_back(n);
    return static_cast<uint32_t>(d.nodes.size() - 1);
}

// The node's size and chain into its directory entry, stamped as written.
int PutNode(ImageDrive& d, const Node& n) {
    const fat::Dir* dir = fat::LoadDir(d.volume, n.dir);
    if (!dir) return errno ? errno : EIO;
    uint8_t e[kEntryBytes];
    // Starts from the entry as it stands in the folder, not from a copy made at open, so a rename
    // or a change of attributes made meanwhile is kept.
    std::memcpy(e, &dir->bytes[std::size_t{n.index} * kEntryBytes], kEntryBytes);
    fat::SetFirstCluster(e, n.first);
    fat::SetEntrySize(e, n.size);
    e[11] |= kAttrArchive;
    uint16_t time = 0, date = 0;
    Now(time, date);
    e[22] = static_cast<uint8_t>(time);
    e[23] = static_cast<uint8_t>(time >> 8);
    // The low byte goes first. The date is stored twice, at 24 as that of the last write and at 18
    // as that of the last access, which has no time of its own.
    e[24] = e[18] = static_cast<uint8_t>(date);
    e[25] = e[19] = static_cast<uint8_t>(date >> 8);
    d.unsynced = true;
    return fat::PutEntry(d.volume, n.dir, n.index, e);
}

// Gives up the clusters of a chain after keep of them; the entry has
// already stopped naming them.
int Shorten(ImageDrive& d, uint32_t first, uint32_t keep) {
    fat::CutChain(d.volume, first, keep);
    d.unsynced = true;
    return fat::WriteFat(d.volume);
}

// Rounds up: with clusters of 1024 bytes, 1025 bytes need 2 and 0 bytes need none. The sum is made
// in 64 bits, so a size close to 4 GB does not wrap.
uint32_t ClustersFor(const fat::Volume& v, uint64_t bytes) {
    return static_cast<uint32_t>((bytes + v.g.cluster_bytes - 1) / v.g.cluster_bytes);
}

// Writes count bytes at position: clusters taken as needed (what does not
// fit is left out, as on a full floppy), the data, the FATs, the entry.
uint16_t WriteAt(ImageDrive& d, Node& n, uint32_t position, const uint8_t* data, std::size_t count,
                 std::size_t& done) {
    done = 0;
    fat::Volume& v = d.volume;
    const uint64_t limit = uint64_t{UINT32_MAX};
    // A file's size has 32 bits in its entry, so what would lie beyond that is left out.
    uint64_t end = std::min<uint64_t>(uint64_t{position} + count, limit);
    const uint32_t have = n.clusters;
    uint32_t need = ClustersFor(v, end) > have ? ClustersFor(v, end) - have : 0;
    // With clusters of 512 bytes, 2 in the chain and 1 free, writing 2000 bytes at 1000 would need
    // 4 more. It gets 1, end becomes 3 * 512 = 1536, and done is 536 with kOk; the caller sees the
    // full disk from done being less than count.
    if (need > v.free_clusters) {
        need = v.free_clusters;
        end = std::min<uint64_t>(end, uint64_t{have + need} * v.g.cluster_bytes);
        if (end <= position) return kOk;
    }
    const std::size_t bytes = static_cast<std::size_t>(end - position);
    uint32_t added = 0;
    // The new clusters are linked behind the last one of the chain; 0 starts a new chain, for a
    // file that has none yet.
    const uint32_t last = have ? fat::ClusterAt(v, n.first, have - 1) : 0;
    if (!fat::Allocate(v, last, need, added)) return kWriteError;
    const uint32_t first = n.first ? n.first : added;
    int e = fat::WriteData(v, first, position, data, bytes);
    if (e) {
        // The clusters were never reached from the disk's FAT: they stay free.
        fat::CutChain(v, first, have);
        return WriteCode(e);
    }
    // Overwriting inside the existing chain does not change the FATs. When they do change, they go
    // out before the entry, so that the entry on the disk does not claim clusters the FATs still
    // call free.
    if (need > 0 && (e = fat::WriteFat(v))) return WriteCode(e);
    n.first = first;
    n.clusters = have + need;
    // Writing into the middle of a file must not make it shorter.
    n.size = std::max<uint32_t>(n.size, static_cast<uint32_t>(end));
    if ((e = PutNode(d, n))) return WriteCode(e);
    done = bytes;
    return kOk;
}

// A zero-byte write: the file ends at position, shorter or longer.
uint16_t CutAt(ImageDrive& d, Node& n, uint32_t position) {
    if (position > n.size) {
        // The gap is filled in pieces of at most 1 MB, so a far seek followed by a write does not
        // take a buffer as large as the gap.
        std::vector<uint8_t> zeros(std::min<uint32_t>(position - n.size, 1u << 20), 0);
        while (n.size < position) {
            const std::size_t piece = std::min<std::size_t>(zeros.size(), position - n.size);
            std::size_t done = 0;
            if (uint16_t rc = WriteAt(d, n, n.size, zeros.data(), piece, done)) return rc;
            // A disk that fills up on the way is an error here, unlike in a plain write. The zeros
            // that did fit stay in the file.
            if (done < piece) return kWriteError;
        }
        return kOk;
    }
    const uint32_t keep = ClustersFor(d.volume, position);
    // Kept aside because n.first becomes 0 when nothing is left, and Shorten still needs the start
    // of the chain. Cutting a file of 6 clusters of 512 bytes to 600 bytes keeps 2; PutNode writes
    // the smaller entry first, and then 4 are freed.
    const uint32_t first = n.first;
    n.size = position;
    if (keep == 0) n.first = 0;
    const uint32_t had = n.clusters;
    n.clusters = std::min(n.clusters, keep);
    if (int e = PutNode(d, n)) return WriteCode(e);
    if (keep < had)
        if (int e = Shorten(d, first, keep)) return WriteCode(e);
    return kOk;
}

// Flushes the drive's image when it holds writes not yet flushed.
uint16_t Flush(ImageDrive& d) {
    if (d.unsynced && !d.volume.read_only) {
        if (fdatasync(d.volume.fd) != 0) {
            // The first error is the one kept. It is returned by every later Flush, also when
            // there is nothing left to write.
            if (!d.volume.failed) d.volume.failed = errno;
        } else {
            d.unsynced = false;
        }
    }
    return d.volume.failed ? WriteCode(d.volume.failed) : uint16_t{kOk};
}

// Must come before the nodes are cleared: a handle left behind would index into the list of the
// next disk.
void DropHandlesOf(int drive) {
    for (OpenFile& f : S().files)
        if (f.image == drive) f = OpenFile{};
}

}  // namespace

// False means the text names a folder. True means an image, but also one with an unknown size:
// then format is null and error says why, so the caller must look at error as well. "show.img:720"
// gives the file show.img and the 720 KB format.
bool ParseImageMapping(const std::string& text, std::string& file, const fat::FloppyFormat*& format,
                       std::string& error) {
    file = text;
    format = fat::FormatOfKib(1440);
    std::string size;
    const std::size_t colon = text.rfind(':');
    // Only a colon right behind .img or .ima starts a size; any other stays part of the name.
    if (colon != std::string::npos && colon > 0) {
        const std::string before = text.substr(0, colon);
        if (EndsWith(Lower(before), ".img") || EndsWith(Lower(before), ".ima")) {
            file = before;
            size = Lower(text.substr(colon + 1));
        }
    }
    struct stat st;
    const bool exists = stat(file.c_str(), &st) == 0;
    const bool named_image = EndsWith(Lower(file), ".img") || EndsWith(Lower(file), ".ima");
    if (!named_image && !(exists && S_ISREG(st.st_mode))) return false;  // a folder
    if (!size.empty()) {
        if (size.back() == 'k') size.pop_back();
        int kib = 0;
        // A character that is not a digit makes the number negative, and the digits after it do
        // not bring it back: "1.44" runs 1, -1, -6, -56 and is refused.
        for (char c : size) kib = c >= '0' && c <= '9' && kib < 100000 ? kib * 10 + (c - '0') : -1;
        format = size.empty() || kib <= 0 ? nullptr : fat::FormatOfKib(kib);
        if (!format) {
            error =
                "\"" + text.substr(colon + 1) + "\" is not a floppy format (360, 720, 1200, 1440)";
            return true;
        }
    }
    return true;
}

// The drive must not hold an open image: its state is replaced without a flush. On failure the
// letter is left unmapped.
bool MountImage(int drive, const std::string& file, const fat::FloppyFormat* format,
                std::string& error) {
    ImageDrive& d = g_images.drives[static_cast<std::size_t>(drive)];
    d = ImageDrive{};
    // Made absolute so that a later change of the program's working folder does not change where
    // the further disks are looked for.
    d.first_file = fs::absolute(file).lexically_normal().string();
    d.file = d.first_file;
    if (!OpenImage(d.file, format, d.volume, error)) {
        d = ImageDrive{};
        return false;
    }
    d.format = FormatOf(d.volume.g);
    d.mapped = d.mounted = true;
    g_images.any = true;
    return true;
}

// A drive that cannot be flushed is only warned about, so the others are still closed. The name is
// needed for the warning, hence the reset at the end.
void FinishDiskImages() {
    if (!g_images.any) return;
    for (ImageDrive& d : g_images.drives) {
        if (!d.mapped) continue;
        int error = 0;
        if (!CloseImage(d, error))
            dos::Warn("dos: cannot write the disk image " + d.file + ": " + std::strerror(error) +
                      "\n");
        d = ImageDrive{};
    }
    g_images.any = false;
}

// The results are not lost: a failure stays in the drive's volume, where ResetDisks finds it.
void SyncDiskImages() {
    if (!g_images.any) return;
    for (ImageDrive& d : g_images.drives)
        if (d.mounted) Flush(d);
}

// Asks for mapped, not mounted, so that a letter without a disk still comes to the functions here
// and is answered with kDriveNotReady.
bool OnImage(const std::string& path, int& drive, std::string& rest) {
    if (!g_images.any || !SplitDrive(path, drive, rest)) return false;
    return g_images.drives[static_cast<std::size_t>(drive)].mapped;
}

uint16_t ImageCreate(int drive, const std::string& rest, uint8_t attributes, OpenFile& file) {
    ImageDrive* d = nullptr;
    Place p;
    if (uint16_t rc = ResolveOn(drive, rest, false, d, p)) return rc;
    if (p.name.empty()) return kAccessDenied;
    if (FileLimitReached()) return kTooManyOpenFiles;
    // Comes before the test for write protection, so the null device can be opened on a read-only
    // image too.
    if (IsNullDevice(p.name)) return OpenNullFile(kReadWrite, file);
    if (uint16_t rc = Writable(*d)) return rc;
    fat::Volume& v = d->volume;
    if (p.index >= 0) {
        // Only a file, and not a read-only one, is made empty.
        if (p.entry[11] & (kAttrDirectory | kAttrVolume | kAttrReadOnly)) return kAccessDenied;
        const uint32_t first = fat::FirstCluster(p.entry);
        uint8_t e[kEntryBytes];
        std::memcpy(e, p.entry, kEntryBytes);
        e[11] = static_cast<uint8_t>((attributes & kFileBits) | kAttrArchive);
        fat::SetFirstCluster(e, 0);
        fat::SetEntrySize(e, 0);
        // The entry is emptied first and the chain freed after it. In between, the clusters are
        // merely lost; the other way round the entry would name clusters that are free for other
        // files.
        d->unsynced = true;
        if (int err = fat::PutEntry(v, p.dir, static_cast<uint32_t>(p.index), e))
            return WriteCode(err);
        if (first != 0)
            if (int err = Shorten(*d, first, 0)) return WriteCode(err);
        // Handles already open on this file share the node, so they must see it empty rather than
        // go on using the freed chain.
        if (Node* n = NodeOf(*d, p.dir, static_cast<uint32_t>(p.index))) {
            n->first = n->size = n->clusters = 0;
        }
        // OpenNode below takes the first cluster and the size from p.entry, so it must hold the
        // emptied entry.
        std::memcpy(p.entry, e, kEntryBytes);
    } else {
        int err = 0;
        const int slot = fat::FreeSlot(v, p.dir, err);
        // No slot and no error means that the folder is full.
        if (slot < 0) return err ? WriteCode(err) : uint16_t{kAccessDenied};
        uint16_t time = 0, date = 0;
        Now(time, date);
        // A new file has no cluster; the first write gives it one.
        fat::MakeEntry(p.entry, fat::EntryName(p.name),
                       static_cast<uint8_t>((attributes & kFileBits) | kAttrArchive), 0, 0, time,
                       date);
        d->unsynced = true;
        if ((err = fat::PutEntry(v, p.dir, static_cast<uint32_t>(slot), p.entry)))
            return WriteCode(err);
        p.index = slot;
    }
    file = OpenFile{};
    file.image = drive;
    // The handle can write even when the new file is marked read-only; that mark counts for later
    // opens.
    file.mode = kReadWrite;
    file.node = OpenNode(*d, p);
    return kOk;
}

// The order of the tests decides which error is reported when several apply: a read-only file on a
// write-protected disk, opened for writing, is kAccessDenied.
uint16_t ImageOpen(int drive, const std::string& rest, OpenMode mode, OpenFile& file) {
    ImageDrive* d = nullptr;
    Place p;
    if (uint16_t rc = ResolveOn(drive, rest, false, d, p)) return rc;
    if (p.name.empty()) return kAccessDenied;
    if (mode > kReadWrite) return kInvalidAccessCode;
    if (FileLimitReached()) return kTooManyOpenFiles;
    if (IsNullDevice(p.name)) return OpenNullFile(mode, file);
    if (p.index < 0) return kFileNotFound;
    if (p.entry[11] & (kAttrDirectory | kAttrVolume)) return kAccessDenied;
    if (mode != kRead && (p.entry[11] & kAttrReadOnly)) return kAccessDenied;
    if (mode != kRead && d->volume.read_only) return kWriteProtected;
    file = OpenFile{};
    file.image = drive;
    file.mode = mode;
    file.node = OpenNode(*d, p);
    return kOk;
}

uint16_t ImageRead(OpenFile& f, void* buffer, std::size_t count, std::size_t& done) {
    done = 0;
    ImageDrive* d = nullptr;
    if (uint16_t rc = DriveOf(f.image, d)) return rc;
    const Node& n = d->nodes[f.node];
    if (f.position >= n.size || count == 0) return kOk;
    // A read across the end is cut short: at position 900 of a 1000-byte file, asking for 512
    // bytes gives 100, and the next read gives 0 with kOk. On an error the position stays where it
    // was.
    const std::size_t want = std::min<std::size_t>(count, n.size - f.position);
    if (int e = fat::ReadData(d->volume, n.first, f.position, buffer, want))
        return FromErrno(e, Op::kRead);
    f.position += static_cast<uint32_t>(want);
    done = want;
    return kOk;
}

uint16_t ImageWrite(OpenFile& f, const void* buffer, std::size_t count, std::size_t& done) {
    done = 0;
    ImageDrive* d = nullptr;
    if (uint16_t rc = DriveOf(f.image, d)) return rc;
    if (uint16_t rc = Writable(*d)) return rc;
    Node& n = d->nodes[f.node];
    // DOS uses a write of no bytes to set the file's size to the current position.
    if (count == 0) return CutAt(*d, n, f.position);
    // Writing past the end fills the gap with zeros first.
    if (f.position > n.size)
        if (uint16_t rc = CutAt(*d, n, f.position)) return rc;
    const uint16_t rc =
        WriteAt(*d, n, f.position, static_cast<const uint8_t*>(buffer), count, done);
    // Moves only by what was written, so on a full disk the position ends where the data does.
    f.position += static_cast<uint32_t>(done);
    return rc;
}

// The position may go past the end, where a read gives nothing and a write first fills the gap.
// The sum is made in 64 bits so that a result below 0 or above 32 bits is refused; then neither
// the file's position nor the output changes.
uint16_t ImageSeek(OpenFile& f, int64_t offset, SeekFrom from, uint32_t& position) {
    ImageDrive* d = nullptr;
    if (uint16_t rc = DriveOf(f.image, d)) return rc;
    const int64_t base = from == kFromCurrent ? int64_t{f.position}
                         : from == kFromEnd   ? int64_t{d->nodes[f.node].size}
                                              : 0;
    const int64_t at = base + offset;
    if (at < 0 || at > int64_t{UINT32_MAX}) return kSeekError;
    f.position = static_cast<uint32_t>(at);
    position = f.position;
    return kOk;
}

uint16_t ImageCommit(OpenFile& f) {
    ImageDrive* d = nullptr;
    if (uint16_t rc = DriveOf(f.image, d)) return rc;
    return Flush(*d);
}

uint16_t ImageClose(OpenFile& f) {
    ImageDrive* d = nullptr;
    if (uint16_t rc = DriveOf(f.image, d)) return rc;
    Node& n = d->nodes[f.node];
    // The last handle empties the slot. Until then the node stays, as the other handles still
    // index it.
    if (--n.handles <= 0) n = Node{};
    if (f.mode == kRead) return kOk;
    // What DOS has written is on the disk once the file is closed; in a run
    // of many files (a DriveFolderHold), once the run is over.
    if (FoldersHeld()) return d->volume.failed ? WriteCode(d->volume.failed) : uint16_t{kOk};
    return Flush(*d);
}

// The size comes from the shared node, so it includes what other handles have written.
uint32_t ImageFileSize(const OpenFile& f) {
    const ImageDrive& d = g_images.drives[static_cast<std::size_t>(f.image)];
    return d.mounted ? d.nodes[f.node].size : 0;
}

uint16_t ImageDelete(int drive, const std::string& rest) {
    ImageDrive* d = nullptr;
    Place p;
    if (uint16_t rc = ResolveOn(drive, rest, false, d, p)) return rc;
    if (p.name.empty() || IsNullDevice(p.name)) return kAccessDenied;
    if (p.index < 0) return kFileNotFound;
    if (p.entry[11] & (kAttrDirectory | kAttrVolume | kAttrReadOnly)) return kAccessDenied;
    if (uint16_t rc = Writable(*d)) return rc;
    // An open file keeps its clusters until it is closed: not deleted meanwhile.
    if (NodeOf(*d, p.dir, static_cast<uint32_t>(p.index))) return kAccessDenied;
    d->unsynced = true;
    // The entry goes first, then its clusters. p.entry is the copy from Resolve and still holds
    // the first cluster; an empty file has 0 there and no chain to free.
    if (int e = fat::DeleteEntry(d->volume, p.dir, static_cast<uint32_t>(p.index)))
        return WriteCode(e);
    if (const uint32_t first = fat::FirstCluster(p.entry))
        if (int e = Shorten(*d, first, 0)) return WriteCode(e);
    return kOk;
}

uint16_t ImageRename(int drive, const std::string& from, const std::string& to) {
    ImageDrive* d = nullptr;
    Place a, b;
    if (uint16_t rc = ResolveOn(drive, from, false, d, a)) return rc;
    if (a.name.empty()) return kAccessDenied;
    if (a.index < 0) return kFileNotFound;
    if (uint16_t rc = Resolve(*d, drive, to, false, b)) return rc;
    if (b.name.empty() || IsNullDevice(b.name)) return kAccessDenied;
    const bool same_entry = a.dir == b.dir && a.index == b.index;
    // Renaming a file to the name it already has succeeds without a write, and must be tested
    // before the refusal of a target that exists.
    if (same_entry) return kOk;
    if (b.index >= 0) return kAccessDenied;
    if (a.entry[11] & kAttrVolume) return kAccessDenied;
    // DOS renames a folder where it stands, never into another.
    if ((a.entry[11] & kAttrDirectory) && a.dir != b.dir) return kAccessDenied;
    if (uint16_t rc = Writable(*d)) return rc;
    fat::Volume& v = d->volume;
    uint8_t e[kEntryBytes];
    std::memcpy(e, a.entry, kEntryBytes);
    const std::string name11 = fat::EntryName(b.name);
    // Only the 11 bytes of the name are replaced; attributes, stamps, first cluster and size go
    // along unchanged.
    std::memcpy(e, name11.data(), 11);
    d->unsynced = true;
    Node* n = NodeOf(*d, a.dir, static_cast<uint32_t>(a.index));
    if (a.dir == b.dir) {
        // The new name in one write; the old long name, if any, after it.
        if (int err = fat::PutEntry(v, a.dir, static_cast<uint32_t>(a.index), e))
            return WriteCode(err);
        if (int err = fat::DeleteLongName(v, a.dir, static_cast<uint32_t>(a.index)))
            return WriteCode(err);
        // A folder on the way to the current one keeps it current under its
        // new name, so names without a path still go where the user is.
        std::vector<std::string>& cwd = S().drives[drive].cwd;
        const std::size_t at = a.dir_parts.size();
        // Only the one part of the current directory that was renamed changes: with GAMES\SAVE
        // current, renaming GAMES to OLD makes it OLD\SAVE.
        if ((a.entry[11] & kAttrDirectory) && cwd.size() > at &&
            std::equal(a.dir_parts.begin(), a.dir_parts.end(), cwd.begin()) && cwd[at] == a.name)
            cwd[at] = b.name;
        return kOk;
    }
    int err = 0;
    // The slot is found before the old entry is deleted, so a full target folder leaves the file
    // where it was.
    const int slot = fat::FreeSlot(v, b.dir, err);
    if (slot < 0) return err ? WriteCode(err) : uint16_t{kAccessDenied};
    // Gone from the old folder before it is in the new one: a crash between
    // loses the file's clusters, never links them twice.
    if ((err = fat::DeleteEntry(v, a.dir, static_cast<uint32_t>(a.index)))) return WriteCode(err);
    if ((err = fat::PutEntry(v, b.dir, static_cast<uint32_t>(slot), e))) return WriteCode(err);
    // An open file follows its entry; otherwise the next PutNode would write the size and chain
    // into the old place.
    if (n) {
        n->dir = b.dir;
        n->index = static_cast<uint32_t>(slot);
    }
    return kOk;
}

uint16_t ImageGetAttributes(int drive, const std::string& rest, uint8_t& attributes) {
    ImageDrive* d = nullptr;
    Place p;
    if (uint16_t rc = ResolveOn(drive, rest, false, d, p)) return rc;
    if (p.name.empty()) return kPathNotFound;
    if (p.index < 0) return kFileNotFound;
    attributes = p.entry[11] & 0x3F;
    return kOk;
}

uint16_t ImageSetAttributes(int drive, const std::string& rest, uint8_t attributes) {
    ImageDrive* d = nullptr;
    Place p;
    if (uint16_t rc = ResolveOn(drive, rest, false, d, p)) return rc;
    if (p.name.empty()) return kPathNotFound;
    if (p.index < 0) return kFileNotFound;
    if (attributes & (kAttrVolume | kAttrDirectory)) return kAccessDenied;
    if (uint16_t rc = Writable(*d)) return rc;
    uint8_t e[kEntryBytes];
    std::memcpy(e, p.entry, kEntryBytes);
    // The folder and label bits stay as they are on the disk; the rest is replaced, so bits the
    // caller leaves out are cleared.
    e[11] =
        static_cast<uint8_t>((e[11] & (kAttrDirectory | kAttrVolume)) | (attributes & kFileBits));
    d->unsynced = true;
    if (int err = fat::PutEntry(d->volume, p.dir, static_cast<uint32_t>(p.index), e))
        return WriteCode(err);
    return kOk;
}

// The new directory is stored as names, which Resolve looks up again on each call. A path that
// fails leaves the old one in place.
uint16_t ImageChangeDir(int drive, const std::string& rest) {
    ImageDrive* d = nullptr;
    Place p;
    if (uint16_t rc = ResolveOn(drive, rest, false, d, p)) return rc;
    std::vector<std::string> parts = p.dir_parts;
    if (!p.name.empty()) {
        if (p.index < 0 || !IsFolder(p.entry)) return kPathNotFound;
        parts.push_back(p.name);
    }
    S().drives[drive].cwd = parts;
    return kOk;
}

uint16_t ImageMakeDir(int drive, const std::string& rest) {
    ImageDrive* d = nullptr;
    Place p;
    if (uint16_t rc = ResolveOn(drive, rest, false, d, p)) return rc;
    if (p.name.empty() || p.index >= 0 || IsNullDevice(p.name)) return kAccessDenied;
    if (uint16_t rc = Writable(*d)) return rc;
    fat::Volume& v = d->volume;
    int err = 0;
    const int slot = fat::FreeSlot(v, p.dir, err);
    if (slot < 0) return err ? WriteCode(err) : uint16_t{kAccessDenied};
    uint32_t cluster = 0;
    // The slot was found first, so a full folder does not cost a cluster.
    if (!fat::Allocate(v, 0, 1, cluster)) return kAccessDenied;
    uint16_t time = 0, date = 0;
    Now(time, date);
    fat::Dir made;
    made.clusters = {cluster};
    // The zeros matter: a first byte of 0 ends a folder's listing, so what the cluster held before
    // is not read as entries.
    made.bytes.assign(v.g.cluster_bytes, 0);
    fat::MakeEntry(&made.bytes[0], fat::EntryName("."), kAttrDirectory, cluster, 0, time, date);
    fat::MakeEntry(&made.bytes[kEntryBytes], fat::EntryName(".."), kAttrDirectory, p.dir, 0, time,
                   date);
    d->unsynced = true;
    // The folder's cluster, then the FATs, then its entry.
    err = fat::WriteData(v, cluster, 0, made.bytes.data(), made.bytes.size());
    if (err) {
        fat::CutChain(v, cluster, 0);
        return WriteCode(err);
    }
    if ((err = fat::WriteFat(v))) return WriteCode(err);
    // Kept in memory only once the cluster and the FATs are written, so LoadDir does not find a
    // folder that was not made.
    v.dirs[cluster] = std::move(made);
    uint8_t e[kEntryBytes];
    fat::MakeEntry(e, fat::EntryName(p.name), kAttrDirectory, cluster, 0, time, date);
    if ((err = fat::PutEntry(v, p.dir, static_cast<uint32_t>(slot), e))) return WriteCode(err);
    return kOk;
}

uint16_t ImageRemoveDir(int drive, const std::string& rest) {
    ImageDrive* d = nullptr;
    Place p;
    if (uint16_t rc = ResolveOn(drive, rest, false, d, p)) return rc;
    if (p.name.empty()) return kAccessDenied;
    if (p.index < 0 || !IsFolder(p.entry)) return kPathNotFound;
    std::vector<std::string> target = p.dir_parts;
    target.push_back(p.name);
    const std::vector<std::string>& cwd = S().drives[drive].cwd;
    // Refuses the current directory and every folder above it: with A\B current, neither A nor A\B
    // can be removed. Whole names are compared, so AB does not count as lying under A.
    if (cwd.size() >= target.size() && std::equal(target.begin(), target.end(), cwd.begin()))
        return kCurrentDirectory;
    const uint32_t first = fat::FirstCluster(p.entry);
    const fat::Dir* dir = fat::LoadDir(d->volume, first);
    if (!dir) return FromErrno(errno, Op::kRead);
    for (std::size_t i = 0; i < dir->bytes.size() / kEntryBytes; ++i) {
        const uint8_t* e = &dir->bytes[i * kEntryBytes];
        if (e[0] == 0) break;
        if (!fat::IsFileEntry(e)) continue;
        const std::string name = fat::NameOf(e);
        // Any entry besides \".\" and \"..\" means that the folder is not empty; deleted ones were
        // passed over above.
        if (name != "." && name != "..") return kAccessDenied;
    }
    if (uint16_t rc = Writable(*d)) return rc;
    d->unsynced = true;
    if (int e = fat::DeleteEntry(d->volume, p.dir, static_cast<uint32_t>(p.index)))
        return WriteCode(e);
    // The folder's cluster may next go to another folder, which would then be read with these old
    // contents.
    d->volume.dirs.erase(first);
    if (int e = Shorten(*d, first, 0)) return WriteCode(e);
    return kOk;
}

// Fills found in the order of the names. Finding nothing is kOk with an empty list; the caller
// must tell the two apart by its size.
uint16_t ImageFind(int drive, const std::string& rest, uint8_t attributes,
                   std::vector<FindData>& found) {
    found.clear();
    ImageDrive* d = nullptr;
    Place p;
    if (uint16_t rc = ResolveOn(drive, rest, true, d, p)) return rc;
    const std::string pattern = p.name.empty() ? "*.*" : p.name;
    const fat::Dir* dir = fat::LoadDir(d->volume, p.dir);
    if (!dir) return kPathNotFound;
    std::map<std::string, FindData> names;
    for (std::size_t i = 0; i < dir->bytes.size() / kEntryBytes; ++i) {
        const uint8_t* e = &dir->bytes[i * kEntryBytes];
        if (e[0] == 0) break;
        if (!fat::IsFileEntry(e)) continue;
        FindData f;
        f.name = fat::NameOf(e);
        if (!MatchesMask(pattern, f.name)) continue;
        f.attributes = e[11] & 0x3F;
        const uint8_t special = f.attributes & (kAttrHidden | kAttrSystem | kAttrDirectory);
        // Hidden, system and folder entries appear only when each such bit they carry was asked
        // for: asking for folders does not show a hidden folder, and asking for 0 shows none of
        // the three kinds.
        if ((special & ~attributes) != 0) continue;
        f.size = IsFolder(e) ? 0 : fat::EntrySize(e);
        f.time = static_cast<uint16_t>(e[22] | e[23] << 8);
        f.date = static_cast<uint16_t>(e[24] | e[25] << 8);
        // emplace keeps the first of two entries with the same name, and the map gives the sorted
        // order.
        names.emplace(f.name, f);
    }
    for (auto& [name, f] : names) found.push_back(f);
    return kOk;
}

}  // namespace internal

using namespace internal;

// Every drive is flushed before the errors are looked at; the code returned is that of the first
// letter that failed.
uint16_t ResetDisks() {
    SyncDiskImages();
    for (const ImageDrive& d : g_images.drives)
        if (d.mounted && d.volume.failed) return WriteCode(d.volume.failed);
    return kOk;
}

// Gives the name also when that disk could not be opened, and an empty string for a letter without
// an image.
std::string DiskImageFile(int drive) {
    if (drive < 0 || drive >= 26) return "";
    const ImageDrive& d = g_images.drives[static_cast<std::size_t>(drive)];
    return d.mapped ? d.file : "";
}

// Puts the next disk of the show into the drive, making it if its file is not there. Files open on
// the old disk are dropped without a close of their own; what they wrote is flushed by CloseImage.
uint16_t ChangeDiskImage(int drive) {
    if (drive < 0 || drive >= 26) return kInvalidDrive;
    ImageDrive& d = g_images.drives[static_cast<std::size_t>(drive)];
    if (!d.mapped) return kOk;
    DropHandlesOf(drive);
    int error = 0;
    if (!CloseImage(d, error)) {
        dos::Warn("dos: cannot write the disk image " + d.file + ": " + std::strerror(error) +
                  "\n");
        // The old image is closed by now and the disk number has not moved, so the drive is not
        // ready until a later call goes on to the next disk.
        return kWriteError;
    }
    ++d.disk;
    d.file = DiskFile(d.first_file, d.disk);
    // The folders of the old disk need not exist on the new one, so the drive starts at the root.
    S().drives[drive].cwd.clear();
    std::string why;
    if (!OpenImage(d.file, d.format, d.volume, why)) {
        dos::Warn("dos: drive " + std::string(1, static_cast<char>('A' + drive)) + ": " + why +
                  "\n");
        // The number has already moved on, so another call tries the disk after this one.
        return kWriteError;
    }
    d.mounted = true;
    return kOk;
}

}  // namespace dos
