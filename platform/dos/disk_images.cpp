/*
 * Lets a drive work on a FAT floppy image as if it were a plain host folder. MountImage unpacks
 * the image into a staging folder beside it with the mtools programs, and WriteImage later builds
 * a whole new image from that folder. The table g_images, indexed by drive number, ties these
 * steps together, and DriveOfHost and DriveOfFd find the slot again from a path or an open
 * descriptor. The host folder has no floppy limits of its own, so BytesThatFit and RoomForEntry
 * work them out from what staging holds at that moment.
 */
#include "private/disk_images.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "private/attributes.h"

extern char** environ;

namespace fs = std::filesystem;

namespace dos {
namespace internal {
namespace {

// The four PC floppy formats as DOS formats them: 512-byte sectors, one
// reserved sector, two FATs; what is left after the FATs and the root
// directory is data.
constexpr std::array<FloppyFormat, 4> kFormats{{
    {360, 720, 354, 1024, 112},
    {720, 1440, 713, 1024, 112},
    {1200, 2400, 2371, 512, 224},
    {1440, 2880, 2847, 512, 224},
}};
constexpr uint32_t kSectorBytes = 512;
// A FAT directory entry takes 32 bytes, so a 1024-byte cluster holds 32 of them and a 512-byte
// cluster 16.
constexpr uint32_t kEntryBytes = 32;

// One slot of the drive table. file follows from first_file and disk through DiskFile, so the
// three must change together; staging stays the same folder across disk changes.
struct ImageDrive {
    bool mounted = false;
    std::string first_file;  // as mapped: show.img
    std::string file;        // the current disk's file: show.img, show-2.img, ...
    int disk = 1;
    const FloppyFormat* format = nullptr;
    std::string staging;  // absolute, no trailing '/'
};

struct ImagesState {
    std::array<ImageDrive, 26> drives;
    // Lets the lookups return at once, without a scan of the drives or a readlink, while no image
    // is mounted.
    bool any = false;
};

ImagesState g_images;

// The inner call is qualified because a plain Warn would find this function again and never
// return.
void Warn(const std::string& text) {
    dos::Warn("dos: " + text + "\n");
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The length test comes first: without it the subtraction would wrap for a string shorter than the
// tail.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs an mtools command (no shell: the argument vector goes to the
// program as it is). out receives its standard output; err its error text.
int RunTool(const std::vector<std::string>& args, std::string* out, std::string& err) {
    int out_pipe[2], err_pipe[2];
    // Close-on-exec keeps the pipe ends themselves out of the tool; the copies made below as
    // descriptors 1 and 2 do not inherit the flag and stay open.
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return -1;
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With no input to read, a tool that asks a question gets end of file instead of taking keys
    // meant for the running program.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Images made here have no partition table or geometry for mtools to
    // check against a drive.
    std::vector<std::string> env_text{"MTOOLS_SKIP_CHECK=1"};
    // Inherited variables that begin with MTOOLS are dropped, so a user's own settings can neither
    // contradict nor repeat the one set above.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "MTOOLS", 6) != 0) env_text.emplace_back(*e);
    std::vector<char*> env;
    // The pointers are taken only once env_text is complete, since growing the vector could move
    // the strings they point into.
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends before reading: a pipe reports end of file only when
    // no writer is left, so drain would otherwise wait forever.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (rc != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        err = std::string(args[0]) + ": " + std::strerror(rc) + " (is mtools installed?)";
        return -1;
    }
    // Both pipes to the end; the error text of these tools is short.
    auto drain = [](int fd, std::string* into) {
        char buf[4096];
        for (;;) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            // Unwanted output is still read and thrown away, so that the tool does not block on a
            // full pipe.
            if (into) into->append(buf, static_cast<std::size_t>(n));
        }
        close(fd);
    };
    drain(out_pipe[0], out);
    err.clear();
    drain(err_pipe[0], &err);
    while (!err.empty() && (err.back() == '\n' || err.back() == '\r')) err.pop_back();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A tool ended by a signal has no exit code and counts as -1; callers treat whatever is not 0
    // as failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The file of disk n of a show: show.img, show-2.img, show-3.img, ...
std::string DiskFile(const std::string& first, int n) {
    if (n <= 1) return first;
    const std::size_t slash = first.rfind('/');
    const std::size_t dot = first.rfind('.');
    const std::string suffix = "-" + std::to_string(n);
    // A dot counts as the start of an extension only after the last slash: for disk 2, /a.b/show
    // becomes /a.b/show-2, while /a.b/show.img becomes /a.b/show-2.img.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return first + suffix;
    return first.substr(0, dot) + suffix + first.substr(dot);
}

ImageDrive* DriveOfHost(const std::string& host) {
    if (!g_images.any) return nullptr;
    for (ImageDrive& d : g_images.drives) {
        if (!d.mounted) continue;
        // The slash added to the prefix keeps a neighbour whose name merely starts like the
        // staging folder from matching.
        if (host == d.staging || host.rfind(d.staging + "/", 0) == 0) return &d;
    }
    return nullptr;
}

// The image drive an open file is on, from the path the kernel keeps for it.
ImageDrive* DriveOfFd(int fd) {
    if (!g_images.any) return nullptr;
    char link[PATH_MAX];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
    if (n <= 0) return nullptr;
    // readlink writes no terminating zero, so the string is built from the length it returned.
    return DriveOfHost(std::string(link, static_cast<std::size_t>(n)));
}

uint32_t EntriesIn(const std::string& dir) {
    uint32_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

// Clusters in use on the disk, and root directory entries.
struct Usage {
    uint32_t clusters = 0;
    uint32_t root_entries = 0;
};

// Adds up the clusters of everything below dir, calling itself for each subfolder. The root
// directory has a fixed area outside the data clusters, so it costs slots instead of clusters. A
// subfolder also stores the entries . and .., hence the 2 added: 15 files make 17 entries, which
// take two clusters of 512 bytes.
void AddUsage(const std::string& dir, bool root, const FloppyFormat& f, Usage& u) {
    uint32_t entries = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        ++entries;
        struct stat st;
        const std::string path = it->path().string();
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            AddUsage(path, false, f, u);
        else
            u.clusters += FileClusters(static_cast<uint64_t>(st.st_size), f);
    }
    if (root)
        u.root_entries = entries;
    else
        u.clusters += DirClusters(entries + 2, f);
}

Usage UsageOf(const ImageDrive& d) {
    Usage u;
    AddUsage(d.staging, true, *d.format, u);
    return u;
}

// Measured afresh by walking the staging tree on each call, so no running count has to be kept in
// step with the files. The comparison avoids an unsigned wrap when staging already holds more than
// the disk can.
uint32_t FreeClusters(const ImageDrive& d) {
    const Usage u = UsageOf(d);
    return u.clusters >= d.format->clusters ? 0 : d.format->clusters - u.clusters;
}

// The DOS attributes the staging copy holds, as mattrib letters.
void StageAttributes(const std::string& image, const std::string& staging, std::string& err) {
    std::string listing;
    if (RunTool({"mattrib", "-i", image, "-/", "::"}, &listing, err) != 0) return;
    std::size_t pos = 0;
    while (pos < listing.size()) {
        std::size_t end = listing.find('\n', pos);
        if (end == std::string::npos) end = listing.size();
        const std::string line = listing.substr(pos, end - pos);
        pos = end + 1;
        // Flags in fixed columns (A at 2, S at 5, H at 6, R at 7), then "::/path".
        const std::size_t at = line.find("::/");
        // The path must start at column 8 or later so that the flag columns read below exist, and
        // a line with nothing after ::/ names no entry to change.
        if (at == std::string::npos || at < 8 || line.size() <= at + 3) continue;
        uint8_t attributes = 0;
        if (line[2] == 'A') attributes |= kAttrArchive;
        if (line[5] == 'S') attributes |= kAttrSystem;
        if (line[6] == 'H') attributes |= kAttrHidden;
        const std::string host = staging + "/" + line.substr(at + 3);
        // Hidden and system have no counterpart in the host's mode bits and are stored apart. The
        // archive flag is passed along with them but is not a reason to store anything by itself.
        if (attributes & (kAttrHidden | kAttrSystem)) StoreExtraAttributes(host, attributes);
        // Read-only is kept as missing write permission on the host file.
        if (line[7] == 'R') {
            struct stat st;
            if (stat(host.c_str(), &st) == 0)
                (void)chmod(host.c_str(), st.st_mode & ~static_cast<mode_t>(0222));
        }
    }
}

// Every host path below dir (relative, '/' separated), folders first.
void ListTree(const std::string& dir, const std::string& rel, std::vector<std::string>& out) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // Directory iteration has no fixed order; sorting gives the same list, and so the same order
    // of arguments to mcopy, for the same names.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string r = rel.empty() ? n : rel + "/" + n;
        out.push_back(r);
        struct stat st;
        // lstat does not follow links, so a link to a folder is listed but not descended into, and
        // a link cycle cannot trap the recursion.
        if (lstat((dir + "/" + n).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            ListTree(dir + "/" + n, r, out);
    }
}

bool NeedsRawShortName(const std::string& name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return c == 0x7F; });
}

// Writes the drive's disk to its image file: a fresh image in a temporary
// file beside it, renamed over the old one only when complete.
bool WriteImage(const ImageDrive& d, std::string& err) {
    const fs::path target(d.file);
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    // mkstemp replaces the XXXXXX in place, so tmp holds the real name afterwards.
    std::string tmp =
        (target.parent_path() / ("." + target.filename().string() + "-XXXXXX")).string();
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        err = std::string("cannot create a file beside it: ") + std::strerror(errno);
        return false;
    }
    // The image keeps the mode the old one had, or gets a new file's.
    struct stat old;
    mode_t mode = 0;
    if (stat(d.file.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is set to 0 and put back at once. With a
        // mask of 022 a new image gets mode 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool sized = fchmod(fd, mode) == 0 &&
                 ftruncate(fd, static_cast<off_t>(d.format->sectors) * kSectorBytes) == 0;
    // Saved here because the close below may overwrite errno.
    int sized_error = errno;
    if (close(fd) != 0 && sized) {  // closed whatever went wrong before
        sized = false;
        sized_error = errno;
    }
    // Failures from here on leave through this helper, which removes the temporary file; the old
    // image is not touched before the rename.
    auto fail = [&](const std::string& why) {
        err = why;
        unlink(tmp.c_str());
        return false;
    };
    if (!sized) return fail(std::strerror(sized_error));
    if (RunTool({"mformat", "-i", tmp, "-f", std::to_string(d.format->kib), "::"}, nullptr, err) !=
        0)
        return fail(err);
    std::vector<std::string> tree;
    ListTree(d.staging, "", tree);
    // mcopy -s descends into folders itself and so gets only the top-level names; the full tree is
    // still needed for the attributes.
    std::vector<std::string> top;
    for (const std::string& r : tree)
        if (r.find('/') == std::string::npos) top.push_back(r);
    if (!top.empty()) {
        std::vector<std::string> args{"mcopy", "-i", tmp, "-s", "-m", "-Q"};
        for (const std::string& r : top) args.push_back(d.staging + "/" + r);
        args.push_back("::/");
        if (RunTool(args, nullptr, err) != 0) return fail(err);
    }
    // The attributes, one mattrib per set of flags.
    std::map<std::string, std::vector<std::string>> by_flags;
    for (const std::string& r : tree) {
        const std::string host = d.staging + "/" + r;
        struct stat st;
        if (lstat(host.c_str(), &st) != 0) continue;
        const uint8_t a = HostAttributes(host, st.st_mode, 0);
        std::string flags;
        if (a & kAttrHidden) flags += "+h";
        if (a & kAttrSystem) flags += "+s";
        if (a & kAttrReadOnly) flags += "+r";
        if (!flags.empty()) by_flags[flags].push_back("::/" + r);
    }
    // The key is a run of two-character flags that is cut up again here: a hidden, read-only file
    // has the key +h+r and adds the arguments +h and +r. Grouping by key saves starting mattrib
    // once per file.
    for (const auto& [flags, paths] : by_flags) {
        std::vector<std::string> args{"mattrib", "-i", tmp};
        for (std::size_t i = 0; i < flags.size(); i += 2) args.push_back(flags.substr(i, 2));
        args.insert(args.end(), paths.begin(), paths.end());
        if (RunTool(args, nullptr, err) != 0) return fail(err);
    }
    // This step has to come last: mattrib above looks the entries up by names whose long-name
    // entries SetRawShortNames removes.
    std::vector<std::string> raw;
    for (const std::string& r : top)
        if (NeedsRawShortName(r)) raw.push_back(r);
    if (!raw.empty() && !SetRawShortNames(tmp, raw))
        return fail("cannot set the short names of " + std::to_string(raw.size()) + " entries");
    if (rename(tmp.c_str(), d.file.c_str()) != 0) return fail(std::strerror(errno));
    return true;
}

bool Finish(ImageDrive& d) {
    std::string err;
    if (WriteImage(d, err)) return true;
    Warn("cannot write the disk image " + d.file + ": " + err + " (the file is left as it was)");
    return false;
}

// Empties the folder but keeps the folder itself, since its path is the drive root that MountImage
// handed out. Each removal has its own error code, so one that fails does not end the loop.
void ClearStaging(const std::string& staging) {
    std::error_code ec;
    for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) {
        // Read-only entries go too: permissions of the folder decide.
        std::error_code rm;
        fs::remove_all(it->path(), rm);
    }
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

const FloppyFormat* FormatOfKib(int kib) {
    for (const FloppyFormat& f : kFormats)
        if (f.kib == kib) return &f;
    return nullptr;
}

// Only an exact size matches: 2880 sectors of 512 bytes are 1474560 bytes and give the 1440
// format, while one byte more gives nullptr.
const FloppyFormat* FormatOfImageBytes(uint64_t bytes) {
    for (const FloppyFormat& f : kFormats)
        if (static_cast<uint64_t>(f.sectors) * kSectorBytes == bytes) return &f;
    return nullptr;
}

// False means the text names a folder and not an image. True means an image, but the caller must
// still look at format: it is null, with error filled in, when the size after the colon is not a
// known one.
bool ParseImageMapping(const std::string& text, std::string& file, const FloppyFormat*& format,
                       std::string& error) {
    file = text;
    format = FormatOfKib(1440);
    std::string size;
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos && colon > 0) {
        const std::string before = text.substr(0, colon);
        // The colon splits off a size only after an image name, so show.img:720k gives show.img
        // and 720, while a colon elsewhere stays part of the name.
        if (EndsWith(Lower(before), ".img") || EndsWith(Lower(before), ".ima")) {
            file = before;
            size = Lower(text.substr(colon + 1));
        }
    }
    struct stat st;
    const bool exists = stat(file.c_str(), &st) == 0;
    const bool named_image = EndsWith(Lower(file), ".img") || EndsWith(Lower(file), ".ima");
    // An existing regular file is accepted under whatever name it has; one that does not exist yet
    // must end in .img or .ima to be told from a folder.
    if (!named_image && !(exists && S_ISREG(st.st_mode))) return false;  // a folder
    if (!size.empty()) {
        if (size.back() == 'k') size.pop_back();
        int kib = 0;
        for (char c : size) kib = c >= '0' && c <= '9' && kib < 100000 ? kib * 10 + (c - '0') : -1;
        format = size.empty() || kib <= 0 ? nullptr : FormatOfKib(kib);
        if (!format) {
            error =
                "\"" + text.substr(colon + 1) + "\" is not a floppy format (360, 720, 1200, 1440)";
            return true;
        }
    }
    return true;
}

bool MountImage(int drive, const std::string& file, const FloppyFormat* format, std::string& root,
                std::string& error) {
    // The slot is filled in a local copy and stored only at the end, so a mount that fails leaves
    // the drive table as it was. drive indexes the table directly and must be 0 to 25.
    ImageDrive d;
    // Made absolute now, so that a later change of the current directory does not move the image
    // or its staging folder.
    d.first_file = fs::absolute(file).lexically_normal().string();
    d.file = d.first_file;
    struct stat st;
    const bool exists = stat(d.file.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode)) {
            error = d.file + " is not a file";
            return false;
        }
        // For an existing file its own size decides, and the format passed in is ignored.
        format = FormatOfImageBytes(static_cast<uint64_t>(st.st_size));
        std::string err;
        if (!format || RunTool({"minfo", "-i", d.file, "::"}, nullptr, err) != 0) {
            error = d.file + " is not a FAT floppy image (360 KB, 720 KB, 1.2 MB or 1.44 MB)";
            return false;
        }
    }
    if (!format) {
        error = "no floppy format for " + d.file;
        return false;
    }
    d.format = format;
    const fs::path target(d.file);
    std::string staging =
        (target.parent_path() / ("." + target.filename().string() + "-disk-XXXXXX")).string();
    if (!mkdtemp(staging.data())) {
        error = "cannot make a working folder beside " + d.file + ": " + std::strerror(errno);
        return false;
    }
    d.staging = staging;
    if (exists) {
        std::string listing, err;
        RunTool({"mdir", "-i", d.file, "-b", "-a", "::"}, &listing, err);
        if (!listing.empty() &&
            RunTool({"mcopy", "-i", d.file, "-s", "-m", "-n", "-Q", "::/*", d.staging + "/"},
                    nullptr, err) != 0) {
            fs::remove_all(d.staging);
            error = "cannot read " + d.file + ": " + err;
            return false;
        }
        // Has to follow the copy, as it sets permissions and attributes on host files that must
        // already be there.
        StageAttributes(d.file, d.staging, err);
    }
    d.mounted = true;
    g_images.drives[static_cast<std::size_t>(drive)] = d;
    g_images.any = true;
    root = d.staging;
    return true;
}

void FinishDiskImages() {
    if (!g_images.any) return;
    for (ImageDrive& d : g_images.drives) {
        if (!d.mounted) continue;
        Finish(d);
        std::error_code ec;
        fs::remove_all(d.staging, ec);
        d = ImageDrive{};
    }
    g_images.any = false;
}

// Rounds up to whole clusters: with 512-byte clusters, 0 bytes take none, 512 take one and 513
// take two.
uint32_t FileClusters(uint64_t bytes, const FloppyFormat& f) {
    return static_cast<uint32_t>((bytes + f.cluster_bytes - 1) / f.cluster_bytes);
}

// Rounds up likewise, but a folder takes at least one cluster even when empty.
uint32_t DirClusters(uint32_t entries, const FloppyFormat& f) {
    const uint32_t per_cluster = f.cluster_bytes / kEntryBytes;
    return std::max<uint32_t>(1, (entries + per_cluster - 1) / per_cluster);
}

bool AnyDiskImage() {
    return g_images.any;
}

bool OnDiskImage(int fd) {
    return DriveOfFd(fd) != nullptr;
}

// Returns how many of count bytes can be written at the descriptor's current position before the
// disk is full. Where the drive, position or size cannot be found, count comes back unchanged.
std::size_t BytesThatFit(int fd, std::size_t count) {
    if (!g_images.any || count == 0) return count;
    const ImageDrive* d = DriveOfFd(fd);
    if (!d) return count;
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0) return count;
    const uint64_t position = static_cast<uint64_t>(at);
    struct stat st;
    if (fstat(fd, &st) != 0) return count;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    const uint64_t end = std::max<uint64_t>(size, position + count);
    const uint32_t have = FileClusters(size, *d->format);
    // Only growth costs clusters. end is never below size, so the subtraction cannot wrap, and
    // overwriting inside the file needs 0.
    const uint32_t need = FileClusters(end, *d->format) - have;
    const uint32_t free = FreeClusters(*d);
    if (need <= free) return count;
    // The file may fill its own last cluster and all free ones. With 512-byte clusters, a
    // 1000-byte file at its end has 2 clusters; if 1 is free, room ends at 3 * 512 = 1536, so 536
    // of 1000 bytes fit.
    const uint64_t room_end = static_cast<uint64_t>(have + free) * d->format->cluster_bytes;
    return room_end > position ? static_cast<std::size_t>(room_end - position) : 0;
}

bool RoomForEntry(const std::string& host_dir, bool folder) {
    const ImageDrive* d = DriveOfHost(host_dir);
    if (!d) return true;
    const Usage u = UsageOf(*d);
    uint32_t need = folder ? 1 : 0;
    if (host_dir == d->staging) {
        if (u.root_entries >= d->format->root_slots) return false;
    } else {
        const uint32_t entries = EntriesIn(host_dir) + 2;
        // A subfolder needs another cluster only when the new entry spills over. With 16 entries
        // to a cluster, 14 files plus . and .. fill the first one, so the next file adds 1. A new
        // folder also needs a cluster of its own, counted above.
        need += DirClusters(entries + 1, *d->format) - DirClusters(entries, *d->format);
    }
    return u.clusters + need <= d->format->clusters;
}

// Writes the given names byte for byte into the 8.3 fields of the root directory and drops their
// long-name entries. The directory is changed in memory and written back in one piece. True needs
// every distinct name to have been replaced, so a missing one or one that does not fit 8.3 makes
// WriteImage give up the new image.
bool SetRawShortNames(const std::string& image, const std::vector<std::string>& names) {
    const int fd = open(image.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    uint8_t boot[kSectorBytes];
    bool ok = pread(fd, boot, sizeof boot, 0) == static_cast<ssize_t>(sizeof boot);
    const uint32_t sector = ok ? Le16(boot + 11) : 0;
    const uint32_t reserved = ok ? Le16(boot + 14) : 0;
    const uint32_t fats = ok ? boot[16] : 0;
    const uint32_t slots = ok ? Le16(boot + 17) : 0;
    const uint32_t fat_sectors = ok ? Le16(boot + 22) : 0;
    if (!ok || sector == 0 || slots == 0) {
        close(fd);
        return false;
    }
    // The root directory follows the reserved sectors and the FATs. On a 1440 KB disk that is 1 +
    // 2 * 9 = 19 sectors, or byte 9728.
    const off_t root_at = (static_cast<off_t>(reserved) + off_t{fats} * fat_sectors) * sector;
    std::vector<uint8_t> root(static_cast<std::size_t>(slots) * kEntryBytes);
    ok = pread(fd, root.data(), root.size(), root_at) == static_cast<ssize_t>(root.size());
    const std::set<std::string> wanted(names.begin(), names.end());
    std::size_t done = 0;
    std::vector<std::size_t> run;  // the long-name entries before a short one
    std::string long_name(260, '\0');
    for (std::size_t i = 0; ok && i < slots; ++i) {
        uint8_t* e = root.data() + i * kEntryBytes;
        // A first byte of 0 marks the end of the used entries, whereas 0xE5 marks a single deleted
        // one that is stepped over.
        if (e[0] == 0) break;
        if (e[0] == 0xE5) {
            run.clear();
            continue;
        }
        if (e[11] == 0x0F) {
            // A long name is stored last piece first, and bit 0x40 marks that piece, so a new name
            // starts here.
            if (e[0] & 0x40) {
                run.clear();
                std::fill(long_name.begin(), long_name.end(), '\0');
            }
            run.push_back(i);
            // The low five bits number the pieces from 1, with 13 characters in each: piece 2
            // fills positions 13 to 25.
            const std::size_t base = static_cast<std::size_t>((e[0] & 0x1F) - 1) * 13;
            static constexpr int kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
            for (int k = 0; k < 13 && base + k < long_name.size(); ++k) {
                const uint16_t c = Le16(e + kOffsets[k]);
                long_name[base + k] = c == 0xFFFF || c > 0x7F ? '\0' : static_cast<char>(c);
            }
            continue;
        }
        const std::string name = long_name.c_str();
        if (!run.empty() && wanted.count(name)) {
            // The 8.3 form: name padded to 8, extension to 3.
            const std::size_t dot = name.find('.');
            const std::string stem = name.substr(0, dot);
            const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
            if (stem.size() <= 8 && ext.size() <= 3) {
                std::memset(e, ' ', 11);
                std::memcpy(e, stem.data(), stem.size());
                std::memcpy(e + 8, ext.data(), ext.size());
                // Once its long-name entries are marked deleted, the file is known by the short
                // name alone.
                for (std::size_t j : run) root[j * kEntryBytes] = 0xE5;
                ++done;
            }
        }
        run.clear();
        // Cleared after each short entry, so that a following one without a long name does not
        // inherit this one.
        std::fill(long_name.begin(), long_name.end(), '\0');
    }
    ok = ok && pwrite(fd, root.data(), root.size(), root_at) == static_cast<ssize_t>(root.size());
    // close stands first in the expression so that it runs even when an earlier step failed.
    ok = close(fd) == 0 && ok;
    return ok && done == wanted.size();
}

}  // namespace internal

using namespace internal;

std::string DiskImageFile(int drive) {
    if (drive < 0 || drive >= 26) return "";
    const ImageDrive& d = g_images.drives[static_cast<std::size_t>(drive)];
    return d.mounted ? d.file : "";
}

// The current disk must be written before staging is emptied; if that fails, the files, the disk
// number and the file name stay as they are. After the first change of show.img the drive writes
// to show-2.img. A drive without an image has nothing to change and reports success.
uint16_t ChangeDiskImage(int drive) {
    if (drive < 0 || drive >= 26) return kInvalidDrive;
    ImageDrive& d = g_images.drives[static_cast<std::size_t>(drive)];
    if (!d.mounted) return kOk;
    if (!Finish(d)) return kWriteError;
    ClearStaging(d.staging);
    ++d.disk;
    d.file = DiskFile(d.first_file, d.disk);
    return kOk;
}

}  // namespace dos
