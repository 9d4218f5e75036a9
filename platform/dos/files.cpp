#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/dos/dos.h"
#include "private/attributes.h"
#include "private/beneath.h"
#include "private/errors.h"
#include "private/image_drive.h"
#include "private/names.h"
#include "private/paths.h"
#include "private/state.h"

namespace dos {
namespace internal {

void CloseAllFiles() {
    for (OpenFile& f : S().files) {
        if (f.fd >= 0) close(f.fd);
        if (f.image >= 0) (void)ImageClose(f);
        f = OpenFile{};
    }
    S().files.clear();
}

namespace {

int OpenCount() {
    int n = 0;
    for (const OpenFile& f : S().files)
        if (InUse(f)) ++n;
    return n;
}

OpenFile* Lookup(Handle handle) {
    std::size_t slot = static_cast<std::size_t>(handle - kFirstHandle);
    if (handle < kFirstHandle || slot >= S().files.size() || !InUse(S().files[slot]))
        return nullptr;
    return &S().files[slot];
}

Handle AddFile(const OpenFile& file) {
    std::vector<OpenFile>& files = S().files;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!InUse(files[i])) {
            files[i] = file;
            return static_cast<Handle>(kFirstHandle + i);
        }
    }
    files.push_back(file);
    return static_cast<Handle>(kFirstHandle + files.size() - 1);
}

bool WritableByMode(unsigned mode) {
    return mode & (S_IWUSR | S_IWGRP | S_IWOTH);
}

int OpenFlags(OpenMode mode) {
    switch (mode) {
        case kWrite: return O_WRONLY;
        case kReadWrite: return O_RDWR;
        default: return O_RDONLY;
    }
}

uint16_t OpenNull(OpenMode mode, Handle& handle) {
    OpenFile f;
    if (uint16_t rc = OpenNullFile(mode, f)) return rc;
    handle = AddFile(f);
    return kOk;
}

// The attribute calls want a named file or folder that exists, and its status.
uint16_t ResolveForAttributes(const std::string& path, Resolved& r, struct stat& st) {
    if (uint16_t rc = Resolve(path, false, r)) return rc;
    if (r.name.empty()) return kPathNotFound;
    if (!r.exists || r.leaves) return kFileNotFound;
    if (!StatOf(r, st)) return FromErrno(errno, Op::kPath);
    return kOk;
}

}  // namespace

bool FileLimitReached() {
    return OpenCount() >= S().file_limit;
}

uint16_t OpenNullFile(OpenMode mode, OpenFile& file) {
    int fd = open("/dev/null", OpenFlags(mode) | O_CLOEXEC);
    if (fd < 0) return FromErrno(errno, Op::kPath);
    file = OpenFile{};
    file.fd = fd;
    file.device = true;
    file.mode = mode;
    return kOk;
}

}  // namespace internal

using namespace internal;

// Only plain files are files to a DOS program: a FIFO would hang the first
// read, a device would feed it without end.
bool IsPlainFile(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Opens without blocking (a FIFO that appeared after the check), then
// refuses whatever is not a plain file. O_NONBLOCK may stay on what is
// kept: it does nothing to a regular file's reads and writes.
uint16_t OpenPlain(const Resolved& r, int flags, mode_t mode, int& fd) {
    fd = OpenBeneath(RootOf(r), r.rel, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) {
        if (errno == EXDEV) return (flags & O_CREAT) ? kAccessDenied : kFileNotFound;
        return FromErrno(errno, Op::kPath);
    }
    if (!IsPlainFile(fd)) {
        close(fd);
        fd = -1;
        return kAccessDenied;
    }
    return kOk;
}

uint16_t Create(const std::string& path, uint8_t attributes, Handle& handle) {
    int drive = 0;
    std::string rest;
    if (OnImage(path, drive, rest)) {
        OpenFile f;
        if (uint16_t rc = ImageCreate(drive, rest, attributes, f)) return rc;
        handle = AddFile(f);
        return kOk;
    }
    Resolved r;
    if (uint16_t rc = Resolve(path, false, r)) return rc;
    if (r.name.empty() || r.leaves) return kAccessDenied;
    if (OpenCount() >= S().file_limit) return kTooManyOpenFiles;
    if (IsNullDevice(r.name)) return OpenNull(kReadWrite, handle);
    struct stat st;
    if (r.exists && StatOf(r, st)) {
        if (!S_ISREG(st.st_mode)) return kAccessDenied;
        // Root may write anything; DOS still refuses a read-only file.
        if (!WritableByMode(st.st_mode)) return kAccessDenied;
    }
    int fd = -1;
    bool made = false;  // a new file of this call's, plain without asking
    if (!r.exists) {
        const int flags = O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        fd = r.have_folder_id ? OpenInFolderBeneath(RootOf(r), r.dir_parts[0], r.folder_id,
                                                    r.host_name, flags, 0666)
                              : -2;
        if (fd == -2) fd = OpenBeneath(RootOf(r), r.rel, flags, 0666);
        made = fd >= 0;
        // Anything but a name that appeared meanwhile is the answer.
        if (!made && errno != EEXIST) {
            if (errno == EXDEV) return kAccessDenied;
            return FromErrno(errno, Op::kPath);
        }
    }
    if (!made) {
        // DOS's create empties a file of that name: this is that call, not
        // an output step. Callers that replace a file write a temporary and
        // swap it in, so a failure never costs the old one.
        if (uint16_t rc = OpenPlain(r, O_RDWR | O_CREAT | O_TRUNC, 0666, fd)) return rc;
    }
    if (attributes & kAttrReadOnly) {
        if (fstat(fd, &st) == 0)
            (void)fchmod(fd, st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    if (attributes & (kAttrHidden | kAttrSystem | kAttrArchive))
        StoreExtraAttributes(r.host, attributes);
    handle = AddFile({fd, false, kReadWrite});
    return kOk;
}

namespace {

// A plain file right in the drive's folder, read by its exact name: one
// open by its path that follows no link answers what the lookup's status
// call and the open beneath the root would, with one call fewer. Anything
// else (a link, a name only a case variant has, no such file, no plain
// file, a folder on the way) goes the whole way, which gives its answer.
bool OpenInDriveFolder(int drive, const std::string& rest, Handle& handle) {
    const Drive& d = S().drives[drive];
    if (!d.mapped || d.image || !d.cwd.empty() || rest.empty()) return false;
    if (rest.find_first_of("\\/") != std::string::npos) return false;
    std::string name83;
    if (!NormalizeComponent(rest, false, name83) || !IsVisibleHostName(name83) ||
        IsNullDevice(name83) || OpenCount() >= S().file_limit)
        return false;
    const int fd = open((d.root + "/" + name83).c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    if (!IsPlainFile(fd)) {
        close(fd);
        return false;
    }
    handle = AddFile({fd, false, kRead});
    return true;
}

}  // namespace

uint16_t Open(const std::string& path, OpenMode mode, Handle& handle) {
    int drive = 0;
    std::string rest;
    if (OnImage(path, drive, rest)) {
        OpenFile f;
        if (uint16_t rc = ImageOpen(drive, rest, mode, f)) return rc;
        handle = AddFile(f);
        return kOk;
    }
    if (mode == kRead && SplitDrive(path, drive, rest) && OpenInDriveFolder(drive, rest, handle))
        return kOk;
    Resolved r;
    if (uint16_t rc = Resolve(path, false, r)) return rc;
    if (r.name.empty()) return kAccessDenied;
    if (mode > kReadWrite) return kInvalidAccessCode;
    if (OpenCount() >= S().file_limit) return kTooManyOpenFiles;
    if (IsNullDevice(r.name)) return OpenNull(mode, handle);
    if (!r.exists || r.leaves) return kFileNotFound;
    struct stat st;
    if (!StatOf(r, st)) return FromErrno(errno, Op::kPath);
    if (!S_ISREG(st.st_mode)) return kAccessDenied;
    if (mode != kRead && !WritableByMode(st.st_mode)) return kAccessDenied;
    int fd = -1;
    if (mode == kRead && r.have_stat) {
        // Opening to read the very file the lookup found can only tell what
        // opening it by its path tells, whichever mount it is reached by.
        struct stat opened;
        fd = OpenKnownBeneath(RootOf(r), r.rel, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, r.st,
                              opened);
        if (fd < 0) return errno == EXDEV ? uint16_t{kFileNotFound} : FromErrno(errno, Op::kPath);
        if (!S_ISREG(opened.st_mode)) {
            close(fd);
            return kAccessDenied;
        }
    } else if (uint16_t rc = OpenPlain(r, OpenFlags(mode), 0, fd)) {
        return rc;
    }
    handle = AddFile({fd, false, mode});
    return kOk;
}

uint16_t Read(Handle handle, void* buffer, std::size_t count, std::size_t& done) {
    done = 0;
    OpenFile* f = Lookup(handle);
    if (!f) return kInvalidHandle;
    if (f->mode == kWrite) return kAccessDenied;
    if (f->image >= 0) return ImageRead(*f, buffer, count, done);
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = read(f->fd, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FromErrno(errno, Op::kRead);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return kOk;
}

uint16_t Write(Handle handle, const void* buffer, std::size_t count, std::size_t& done) {
    done = 0;
    OpenFile* f = Lookup(handle);
    if (!f) return kInvalidHandle;
    if (f->mode == kRead) return kAccessDenied;
    if (f->image >= 0) return ImageWrite(*f, buffer, count, done);
    if (count == 0) {
        if (f->device) return kOk;
        off_t at = lseek(f->fd, 0, SEEK_CUR);
        if (at < 0 || ftruncate(f->fd, at) != 0) return FromErrno(errno, Op::kWrite);
        return kOk;
    }
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = write(f->fd, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FromErrno(errno, Op::kWrite);
        }
        if (n == 0) return kWriteError;
        done += static_cast<std::size_t>(n);
    }
    return kOk;
}

namespace internal {
namespace {

// One pipe for the whole process: the kernel hands the source's pages to it
// and copies them once into the target, which beats a copy between files at
// offsets that are not page-aligned (members behind a library's table).
struct SplicePipe {
    int read_end = -1;
    int write_end = -1;
    std::size_t capacity = 0;
    bool failed = false;  // no pipe to be had: copy another way
};
SplicePipe g_pipe;

bool OpenSplicePipe() {
    if (g_pipe.read_end >= 0) return true;
    if (g_pipe.failed) return false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        g_pipe.failed = true;
        return false;
    }
    // As large as an unprivileged process may have it (1 MB by default).
    for (int size = 1 << 20; size >= 1 << 16; size /= 2) {
        if (fcntl(fds[1], F_SETPIPE_SZ, size) >= 0) break;
    }
    const int capacity = fcntl(fds[1], F_GETPIPE_SZ);
    g_pipe = {fds[0], fds[1], static_cast<std::size_t>(capacity > 0 ? capacity : 65536), false};
    return true;
}

// Bytes left in the pipe after the target refused them are thrown away,
// so the next copy starts with an empty pipe.
void DiscardPipe(std::size_t pending, void* buffer, std::size_t buffer_size) {
    while (pending > 0) {
        ssize_t n = read(g_pipe.read_end, buffer, std::min(pending, buffer_size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Should not happen; a fresh pipe next time is safe either way.
            close(g_pipe.read_end);
            close(g_pipe.write_end);
            g_pipe = SplicePipe{};
            return;
        }
        pending -= static_cast<std::size_t>(n);
    }
}

enum class Spliced { kDone, kFallBack };

// Moves up to count bytes through the pipe. kDone: rc is the answer;
// kFallBack: got == done and the rest is for the other ways of copying.
Spliced SpliceData(OpenFile& in, OpenFile& out, Handle to, void* buffer, std::size_t buffer_size,
                   std::size_t count, std::size_t& got, std::size_t& done, uint16_t& rc) {
    if (in.no_splice || out.no_kernel_copy || !OpenSplicePipe()) return Spliced::kFallBack;
    while (done < count) {
        ssize_t n = splice(in.fd, nullptr, g_pipe.write_end, nullptr,
                           std::min(count - done, g_pipe.capacity), SPLICE_F_MOVE);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            in.no_splice = true;
        // The source's end, or a source the pipe cannot take: the buffer
        // tells them apart as Read does.
        if (n <= 0) return Spliced::kFallBack;
        got += static_cast<std::size_t>(n);
        std::size_t pending = static_cast<std::size_t>(n);
        while (pending > 0) {
            ssize_t w = splice(g_pipe.read_end, nullptr, out.fd, nullptr, pending, SPLICE_F_MOVE);
            if (w < 0 && errno == EINTR) continue;
            if (w > 0) {
                pending -= static_cast<std::size_t>(w);
                done += static_cast<std::size_t>(w);
                continue;
            }
            // The target refused: what is in the pipe goes through Write,
            // whose answer (101 on a full disk) is the copy's.
            if (w < 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
                out.no_kernel_copy = true;
            while (pending > 0) {
                ssize_t r = read(g_pipe.read_end, buffer, std::min(pending, buffer_size));
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) {
                    DiscardPipe(pending, buffer, buffer_size);
                    rc = kWriteError;
                    return Spliced::kDone;
                }
                pending -= static_cast<std::size_t>(r);
                std::size_t written = 0;
                rc = Write(to, buffer, static_cast<std::size_t>(r), written);
                done += written;
                if (rc != kOk || written != static_cast<std::size_t>(r)) {
                    DiscardPipe(pending, buffer, buffer_size);
                    if (rc == kOk) rc = kWriteError;
                    return Spliced::kDone;
                }
            }
            // Write took what the pipe held: the rest goes the other ways.
            return Spliced::kFallBack;
        }
    }
    rc = kOk;
    return Spliced::kDone;
}

}  // namespace
}  // namespace internal

uint16_t CopyData(Handle from, Handle to, void* buffer, std::size_t count, std::size_t& got,
                  std::size_t& done) {
    return CopyData(from, to, buffer, count, count, got, done);
}

uint16_t CopyData(Handle from, Handle to, void* buffer, std::size_t buffer_size, std::size_t count,
                  std::size_t& got, std::size_t& done) {
    got = done = 0;
    OpenFile* in = Lookup(from);
    OpenFile* out = Lookup(to);
    if (!in || !out) return kInvalidHandle;
    if (in->mode == kWrite || out->mode == kRead) return kAccessDenied;
    // An empty copy is an empty write, which cuts the target where it stands.
    if (count == 0) return Write(to, buffer, 0, done);
    if (buffer_size == 0) return kInvalidHandle;
    // A file on a disk image goes through the buffer: Write knows what fits.
    const bool host_may_copy = !in->device && !out->device && in->image < 0 && out->image < 0;
    if (host_may_copy) {
        uint16_t rc = kOk;
        if (SpliceData(*in, *out, to, buffer, buffer_size, count, got, done, rc) == Spliced::kDone)
            return rc;
    }
    if (host_may_copy && !out->no_kernel_copy) {
        while (done < count) {
            ssize_t n = copy_file_range(in->fd, nullptr, out->fd, nullptr, count - done, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && got == 0 &&
                (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                 errno == EBADF))
                out->no_kernel_copy = true;
            // The source's end, a full disk or any failure: the rest goes
            // through the buffer, which tells them apart as Read and Write do
            // (some virtual files also claim an end they have not reached).
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
            got = done;
        }
        if (done == count) return kOk;
    }
    while (done < count) {
        const std::size_t piece = std::min(buffer_size, count - done);
        std::size_t read_now = 0;
        uint16_t rc = Read(from, buffer, piece, read_now);
        if (rc != kOk) return rc;
        got += read_now;
        if (read_now == 0) return kOk;
        std::size_t written_now = 0;
        rc = Write(to, buffer, read_now, written_now);
        done += written_now;
        if (rc != kOk) return rc;
        // Read stops short only at the source's end.
        if (read_now < piece) return kOk;
    }
    return kOk;
}

uint16_t Seek(Handle handle, int64_t offset, SeekFrom from, uint32_t& position) {
    OpenFile* f = Lookup(handle);
    if (!f) return kInvalidHandle;
    if (f->image >= 0) return ImageSeek(*f, offset, from, position);
    int whence = from == kFromCurrent ? SEEK_CUR : from == kFromEnd ? SEEK_END : SEEK_SET;
    off_t at = lseek(f->fd, static_cast<off_t>(offset), whence);
    if (at < 0) return errno == EINVAL ? uint16_t{kSeekError} : FromErrno(errno, Op::kRead);
    // A DOS file position is 32 bits wide.
    if (at > static_cast<off_t>(UINT32_MAX)) return kSeekError;
    position = static_cast<uint32_t>(at);
    return kOk;
}

uint16_t Commit(Handle handle) {
    OpenFile* f = Lookup(handle);
    if (!f) return kInvalidHandle;
    if (f->device || f->mode == kRead) return kOk;
    if (f->image >= 0) return ImageCommit(*f);
    if (fdatasync(f->fd) != 0 && errno != EINVAL) return FromErrno(errno, Op::kWrite);
    return kOk;
}

uint16_t Close(Handle handle) {
    OpenFile* f = Lookup(handle);
    if (!f) return kInvalidHandle;
    if (f->image >= 0) {
        const uint16_t rc = ImageClose(*f);
        *f = OpenFile{};
        return rc;
    }
    int fd = f->fd;
    f->fd = -1;
    // Some file systems report a failed delayed write only here.
    if (close(fd) != 0 && errno != EINTR) return FromErrno(errno, Op::kWrite);
    return kOk;
}

uint16_t Delete(const std::string& path) {
    int drive = 0;
    std::string rest;
    if (OnImage(path, drive, rest)) return ImageDelete(drive, rest);
    Resolved r;
    if (uint16_t rc = Resolve(path, false, r)) return rc;
    if (r.name.empty() || IsNullDevice(r.name)) return kAccessDenied;
    if (!r.exists) return kFileNotFound;
    // A link is removed itself, wherever it leads.
    struct stat st;
    if (r.have_stat)
        st = r.st;
    else if (lstat(r.host.c_str(), &st) != 0)
        return FromErrno(errno, Op::kPath);
    if (S_ISDIR(st.st_mode)) return kAccessDenied;
    if (S_ISREG(st.st_mode) && !WritableByMode(st.st_mode)) return kAccessDenied;
    if (unlink(r.host.c_str()) != 0) return FromErrno(errno, Op::kPath);
    return kOk;
}

uint16_t Rename(const std::string& from, const std::string& to) {
    int drive = 0, to_drive = 0;
    std::string rest, to_rest;
    if (OnImage(from, drive, rest)) {
        if (!SplitDrive(to, to_drive, to_rest) || !DriveExists(to_drive)) return kPathNotFound;
        if (drive != to_drive) {
            uint8_t attributes = 0;
            const uint16_t rc = ImageGetAttributes(drive, rest, attributes);
            return rc == kOk ? uint16_t{kNotSameDevice} : rc;
        }
        return ImageRename(drive, rest, to_rest);
    }
    Resolved a, b;
    if (uint16_t rc = Resolve(from, false, a)) return rc;
    if (a.name.empty()) return kAccessDenied;
    if (!a.exists) return kFileNotFound;
    if (OnImage(to, to_drive, to_rest)) return kNotSameDevice;
    if (uint16_t rc = Resolve(to, false, b)) return rc;
    if (b.name.empty() || IsNullDevice(b.name)) return kAccessDenied;
    if (a.drive != b.drive) return kNotSameDevice;
    // Renaming to itself with another case is a no-op on DOS.
    if (b.exists && a.host != b.host) return kAccessDenied;
    if (a.host == b.host) return kOk;
    if (rename(a.host.c_str(), b.host.c_str()) != 0) return FromErrno(errno, Op::kPath);
    return kOk;
}

uint16_t GetAttributes(const std::string& path, uint8_t& attributes) {
    int drive = 0;
    std::string rest;
    if (OnImage(path, drive, rest)) return ImageGetAttributes(drive, rest, attributes);
    Resolved r;
    struct stat st;
    if (uint16_t rc = ResolveForAttributes(path, r, st)) return rc;
    attributes = HostAttributes(r.host, st.st_mode);
    return kOk;
}

uint16_t SetAttributes(const std::string& path, uint8_t attributes) {
    int drive = 0;
    std::string rest;
    if (OnImage(path, drive, rest)) return ImageSetAttributes(drive, rest, attributes);
    Resolved r;
    struct stat st;
    if (uint16_t rc = ResolveForAttributes(path, r, st)) return rc;
    // The directory and volume bits cannot be set or cleared this way.
    if (attributes & (kAttrVolume | kAttrDirectory)) return kAccessDenied;
    if (!S_ISDIR(st.st_mode)) {
        mode_t mode = st.st_mode & 07777;
        mode_t wanted = attributes & kAttrReadOnly
                            ? mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)
                            : mode | S_IWUSR;
        if (wanted != mode && chmod(r.host.c_str(), wanted) != 0)
            return FromErrno(errno, Op::kPath);
    }
    StoreExtraAttributes(r.host, attributes);
    return kOk;
}

uint16_t CopyHostMode(const std::string& from, Handle to) {
    int drive = 0;
    std::string rest;
    // A disk image keeps no host permissions per file: nothing to carry.
    if (OnImage(from, drive, rest)) {
        uint8_t attributes = 0;
        if (uint16_t rc = ImageGetAttributes(drive, rest, attributes)) return rc;
        return Lookup(to) ? kOk : kInvalidHandle;
    }
    Resolved r;
    struct stat st;
    if (uint16_t rc = ResolveForAttributes(from, r, st)) return rc;
    OpenFile* f = Lookup(to);
    if (!f) return kInvalidHandle;
    if (f->device || f->image >= 0 || !S_ISREG(st.st_mode))
        return kOk;  // nothing of a file's to carry
    // Owner first: a change of owner clears set-id bits the mode then puts
    // back. Only root may give a file away; a group the user is not in is
    // refused too, and then the file keeps the user's own.
    if (fchown(f->fd, st.st_uid, st.st_gid) != 0) {
    }
    if (fchmod(f->fd, st.st_mode & 07777) != 0) return FromErrno(errno, Op::kPath);
    return kOk;
}

uint16_t FileSize(Handle handle, uint32_t& size) {
    OpenFile* f = Lookup(handle);
    if (!f) return kInvalidHandle;
    if (f->image >= 0) {
        size = ImageFileSize(*f);
        return kOk;
    }
    struct stat st;
    if (fstat(f->fd, &st) != 0) return FromErrno(errno, Op::kRead);
    size = S_ISREG(st.st_mode)
               ? static_cast<uint32_t>(st.st_size > UINT32_MAX ? UINT32_MAX : st.st_size)
               : 0;
    return kOk;
}

bool IsDevice(Handle handle) {
    OpenFile* f = Lookup(handle);
    return f && f->device;
}

void SetFileLimit(int handles) {
    S().file_limit = handles < 0 ? 0 : handles;
}
int FileLimit() {
    return S().file_limit;
}

}  // namespace dos
