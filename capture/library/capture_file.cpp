#include "capture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"

namespace capture {

namespace {

FileState g_files;

uint16_t HostCreate(const char* name, FileHandle& handle) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return DosErrorFromErrno(errno);
    handle = fd;
    return dos::kOk;
}

uint16_t HostWrite(FileHandle handle, const void* data, std::size_t size, std::size_t& done) {
    done = 0;
    const auto* p = static_cast<const uint8_t*>(data);
    while (done < size) {
        const ssize_t n = ::write(handle, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return DosErrorFromErrno(errno);
        }
        if (n == 0) break;  // nothing more fits; the caller sees the short count
        done += static_cast<std::size_t>(n);
    }
    return dos::kOk;
}

uint16_t HostClose(FileHandle handle) {
    if (::close(handle) != 0) return DosErrorFromErrno(errno);
    return dos::kOk;
}

const FileOps kHostOps = {HostCreate, HostWrite, HostClose};

const FileOps& Ops() {
    return g_files.ops ? *g_files.ops : kHostOps;
}

}  // namespace

const FileOps& HostFileOps() {
    return kHostOps;
}

FileState& Files() {
    return g_files;
}
void ResetFiles() {
    g_files = FileState{};
}
void SetFileOps(const FileOps* ops) {
    g_files.ops = ops;
}

uint16_t DosErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG: return dos::kPathNotFound;
        case EMFILE:
        case ENFILE: return dos::kTooManyOpenFiles;
        case EBADF: return dos::kInvalidHandle;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
        case EIO: return dos::kWriteError;
        case EROFS: return dos::kWriteProtected;
        default: return dos::kAccessDenied;  // EACCES, EPERM, EISDIR, ...
    }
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

}  // namespace capture
