/*
 * Gives the capture code one way to create, write and close a file, over an exchangeable set of
 * three functions. One set goes through the Windows layer's DOS calls and the other straight to
 * the host's. Both report DOS error codes, and the wrappers at the end pick the set on each call,
 * so it should not change while a file is open.
 */
#include "capture/library/capture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/win16/win16.h"

namespace capture {

namespace {

FileState g_files;

uint16_t SystemCreate(const char* name, FileHandle& handle) {
    return win16::DosCreate(name, 0, handle);  // normal attributes
}

uint16_t SystemWrite(FileHandle handle, const void* data, std::size_t size, std::size_t& done) {
    return win16::DosWrite(handle, data, size, done);
}

uint16_t SystemClose(FileHandle handle) {
    return win16::DosClose(handle);
}

const FileOps kSystemOps = {SystemCreate, SystemWrite, SystemClose};

uint16_t HostCreate(const char* name, FileHandle& handle) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // With O_CREAT a missing file is no error, so ENOENT means that a directory in the path is
    // missing.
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

}  // namespace capture
