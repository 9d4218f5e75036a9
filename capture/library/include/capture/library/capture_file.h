// The file service the writer uses: the DOS create, write and close calls
// of the Windows stand-in (a picture in place of an old one is written
// beside it and takes its name only when whole, so a failure keeps the old
// one), each answering with the system's
// error number (0 = success; the DOS numbers: 3 path not found, 4 too many
// open files, 5 access denied, 6 invalid handle, 101 disk full). The
// operations sit behind a table so tests can put in a disk that fills up or
// a close that fails.
#pragma once

#include <cstddef>
#include <cstdint>

namespace capture {

using FileHandle = int;

struct FileOps {
    uint16_t (*create)(const char* name, FileHandle& handle);
    // done is how many bytes were stored; it may be less than size with no
    // error (a full disk on DOS does that).
    uint16_t (*write)(FileHandle handle, const void* data, std::size_t size, std::size_t& done);
    uint16_t (*close)(FileHandle handle);
    // After a failed write: the file is given up. nullptr: closed as it is.
    uint16_t (*discard)(FileHandle handle);
};

// The system's files, through the stand-in's drive letters.
const FileOps& SystemFileOps();

// Host files by host name, for the tools that write GX2 files on the host;
// host errors become the same DOS numbers.
const FileOps& HostFileOps();

struct FileState {
    const FileOps* ops = nullptr;  // nullptr = the system's
};
FileState& Files();
void ResetFiles();
void SetFileOps(const FileOps* ops);

uint16_t CreateFile(const char* name, FileHandle& handle);
// Stores all of size bytes or fails: a short write is a full disk.
uint16_t WriteFile(FileHandle handle, const void* data, std::size_t size);
uint16_t CloseFile(FileHandle handle);
// Closes a file whose writing failed: an old picture it was to replace
// stays as it was.
uint16_t DiscardFile(FileHandle handle);

}  // namespace capture
