#include "capture/library/capture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/dos/dos.h"
#include "platform/win16/win16.h"

namespace capture {

namespace {

FileState g_files;

// The picture being written through the system's DOS calls. One that is to
// take an old one's place is written under a free name beside it and swapped
// in; one under a new name is written there. Either way it is committed
// before it counts, and a failure leaves nothing of it.
struct Pending {
    FileHandle handle = -1;
    std::string name;
    std::string temporary;  // empty: written under its own name
    bool made = true;       // the name was free: it goes again on a failure
};
Pending g_pending;

std::string FolderPart(const std::string& name) {
    const std::size_t end = name.find_last_of("\\/:");
    return end == std::string::npos ? "" : name.substr(0, end + 1);
}

uint16_t FreeNameBeside(const std::string& name, const char* extension, std::string& free_name) {
    const std::string folder = FolderPart(name);
    for (int n = 0; n < 1000; ++n) {
        char base[16];
        std::snprintf(base, sizeof base, "SNAPT%03d.%s", n, extension);
        win16::WORD attributes = 0;
        const uint16_t rc = win16::DosGetAttributes((folder + base).c_str(), attributes);
        if (rc == dos::kFileNotFound) {
            free_name = folder + base;
            return dos::kOk;
        }
        if (rc != dos::kOk) return rc;
    }
    return dos::kAccessDenied;
}

// An empty file has nothing to keep: the picture goes straight into it.
bool HasBytes(const char* name) {
    int h = -1;
    if (win16::DosOpen(name, dos::kRead, h) != dos::kOk) return false;
    win16::DWORD size = 0;
    const bool some = win16::DosSeek(h, 0, dos::kFromEnd, size) == dos::kOk && size > 0;
    win16::DosClose(h);
    return some;
}

uint16_t SystemCreate(const char* name, FileHandle& handle) {
    win16::WORD attributes = 0;
    const bool exists = win16::DosGetAttributes(name, attributes) == dos::kOk;
    if (!exists || !HasBytes(name)) {
        const uint16_t rc = win16::DosCreate(name, 0, handle);  // normal attributes
        if (rc == dos::kOk) g_pending = Pending{handle, name, "", !exists};
        return rc;
    }
    // A read-only picture stays, as the create would have refused it.
    if (attributes & (dos::kAttrReadOnly | dos::kAttrDirectory)) return dos::kAccessDenied;
    Pending r;
    r.name = name;
    uint16_t rc = FreeNameBeside(r.name, "TMP", r.temporary);
    if (rc != dos::kOk) return rc;
    // The old picture's attributes and, on the host, its permissions.
    rc = win16::DosCreate(r.temporary.c_str(),
                          attributes & (dos::kAttrHidden | dos::kAttrSystem | dos::kAttrArchive),
                          r.handle);
    if (rc != dos::kOk) return rc;
    if ((rc = dos::CopyHostMode(r.name, r.handle)) != dos::kOk) {
        win16::DosClose(r.handle);
        win16::DosDelete(r.temporary.c_str());
        return rc;
    }
    handle = r.handle;
    g_pending = r;
    return dos::kOk;
}

uint16_t SystemWrite(FileHandle handle, const void* data, std::size_t size, std::size_t& done) {
    return win16::DosWrite(handle, data, size, done);
}

// The old picture steps aside, the new one takes its name, and only then
// is the old one deleted: DOS renames never replace a file.
uint16_t SwapIn(const Pending& r) {
    std::string aside;
    uint16_t rc = FreeNameBeside(r.name, "BAK", aside);
    if (rc == dos::kOk) rc = win16::DosRename(r.name.c_str(), aside.c_str());
    if (rc != dos::kOk) return rc;
    rc = win16::DosRename(r.temporary.c_str(), r.name.c_str());
    if (rc != dos::kOk) {
        win16::DosRename(aside.c_str(), r.name.c_str());
        return rc;
    }
    win16::DosDelete(aside.c_str());
    return dos::kOk;
}

// What a failure leaves: nothing of the new picture.
void Remove(const Pending& p) {
    if (!p.temporary.empty())
        win16::DosDelete(p.temporary.c_str());
    else if (p.made)
        win16::DosDelete(p.name.c_str());
}

uint16_t SystemClose(FileHandle handle) {
    if (handle != g_pending.handle || g_pending.handle < 0) return win16::DosClose(handle);
    const Pending p = g_pending;
    g_pending = Pending{};
    // On the disk before it counts, and before it takes an old one's name.
    uint16_t rc = win16::DosCommit(handle);
    const uint16_t closed = win16::DosClose(handle);
    if (rc == dos::kOk) rc = closed;
    if (rc == dos::kOk && !p.temporary.empty()) rc = SwapIn(p);
    if (rc != dos::kOk) Remove(p);
    return rc;
}

uint16_t SystemDiscard(FileHandle handle) {
    const uint16_t rc = win16::DosClose(handle);
    if (handle == g_pending.handle && g_pending.handle >= 0) {
        Remove(g_pending);
        g_pending = Pending{};
    }
    return rc;
}

const FileOps kSystemOps = {SystemCreate, SystemWrite, SystemClose, SystemDiscard};

uint16_t HostCreate(const char* name, FileHandle& handle) {
    // /dev/fd/N is how the host output step names an output written as it
    // stands (standard output, a pipe): the descriptor is written where it
    // is. Opened again by name it would empty a file standard output adds to.
    int open_fd = -1, end = 0;
    if (std::sscanf(name, "/dev/fd/%d%n", &open_fd, &end) == 1 && name[end] == '\0') {
        const int fd = ::fcntl(open_fd, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) return dos::HostError(errno, true);
        handle = fd;
        return dos::kOk;
    }
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno == ENOENT ? uint16_t{dos::kPathNotFound} : dos::HostError(errno, true);
    handle = fd;
    return dos::kOk;
}

uint16_t HostWrite(FileHandle handle, const void* data, std::size_t size, std::size_t& done) {
    done = 0;
    const auto* p = static_cast<const uint8_t*>(data);
    // A write may store only part of the data. If 4096 of 10000 bytes go out, the next call starts
    // at byte 4096 and asks for 5904.
    while (done < size) {
        const ssize_t n = ::write(handle, p + done, size - done);
        if (n < 0) {
            // A signal interrupted the call before anything was stored, so it is tried again.
            if (errno == EINTR) continue;
            return dos::HostError(errno, true);
        }
        if (n == 0) break;  // nothing more fits; the caller sees the short count
        done += static_cast<std::size_t>(n);
    }
    return dos::kOk;
}

uint16_t HostClose(FileHandle handle) {
    return ::close(handle) == 0 ? uint16_t{dos::kOk} : dos::HostError(errno, true);
}

const FileOps kHostOps = {HostCreate, HostWrite, HostClose};

const FileOps& Ops() {
    // With no set chosen, the system's calls are used.
    return g_files.ops ? *g_files.ops : kSystemOps;
}

}  // namespace

const FileOps& HostFileOps() {
    return kHostOps;
}

const FileOps& SystemFileOps() {
    return kSystemOps;
}

FileState& Files() {
    return g_files;
}
void ResetFiles() {
    g_files = FileState{};
}
// Keeps the pointer and not a copy, so the set has to outlive its use.
void SetFileOps(const FileOps* ops) {
    g_files.ops = ops;
}

uint16_t CreateFile(const char* name, FileHandle& handle) {
    return Ops().create(name, handle);
}

uint16_t WriteFile(FileHandle handle, const void* data, std::size_t size) {
    std::size_t done = 0;
    const uint16_t error = Ops().write(handle, data, size, done);
    if (error != dos::kOk) return error;
    // A write that stored less than asked lost data: the disk is full.
    if (done < size) return dos::kWriteError;
    return dos::kOk;
}

uint16_t CloseFile(FileHandle handle) {
    return Ops().close(handle);
}

uint16_t DiscardFile(FileHandle handle) {
    return Ops().discard ? Ops().discard(handle) : Ops().close(handle);
}

}  // namespace capture
