/*
 * Reads regular files into byte vectors, whole or in part, and reports failures as text that
 * starts with the path. The three public functions all open through OpenRegular, which hands back
 * a descriptor and the size, or -1 with nothing left open. After that the caller owns the
 * descriptor and closes it on each way out. The two that read content share ReadAll, which reports
 * how much it got and leaves it to them to judge a short count.
 */
#include "read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace showfiles {

namespace {

std::string Why(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

// Opens without waiting on a FIFO or a device, and only a regular file.
int OpenRegular(const std::string& path, uint64_t& size, std::string& error) {
    // Opening a FIFO for reading would otherwise block until a writer came. O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = Why(path, errno);
        return -1;
    }
    struct stat st;
    // Asks the open descriptor, not the path, so the file checked is the file read even if the
    // name is replaced meanwhile.
    if (fstat(fd, &st) != 0) {
        // The message is made before close, which may change errno.
        error = Why(path, errno);
        close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + (S_ISDIR(st.st_mode) ? ": is a folder" : ": not a regular file");
        close(fd);
        return -1;
    }
    size = static_cast<uint64_t>(st.st_size);
    return fd;
}

bool ReadAll(int fd, const std::string& path, uint8_t* out, std::size_t count, std::size_t& got,
             std::string& error) {
    got = 0;
    while (got < count) {
        const ssize_t n = read(fd, out + got, count - got);
        // A signal came before any byte did; nothing is lost, so try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = Why(path, errno);
            return false;
        }
        // End of file is no error: got stays below count and the result is true.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool RegularFileSize(const std::string& path, uint64_t& size, std::string& error) {
    const int fd = OpenRegular(path, size, error);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool ReadFileUpTo(const std::string& path, std::size_t limit, std::vector<uint8_t>& bytes,
                  std::string& error) {
    uint64_t size = 0;
    const int fd = OpenRegular(path, size, error);
    if (fd < 0) return false;
    if (size > limit) {
        error = path + ": " + std::to_string(size) + " bytes, more than the " +
                std::to_string(limit) + " this kind of file can hold";
        close(fd);
        return false;
    }
    // One byte more than the size, to see a file that grew meanwhile.
    bytes.assign(static_cast<std::size_t>(size) + 1, 0);
    std::size_t got = 0;
    const bool ok = ReadAll(fd, path, bytes.data(), bytes.size(), got, error);
    close(fd);
    if (!ok) return false;
    // For a size of 10 the buffer has 11 bytes, so got reaches 11 only if the file grew. One that
    // shrank gives a shorter vector instead.
    if (got > size) {
        error = path + ": changed while it was read";
        return false;
    }
    bytes.resize(got);
    return true;
}

bool ReadFileAt(const std::string& path, uint64_t offset, std::size_t count,
                std::vector<uint8_t>& bytes, std::string& error) {
    uint64_t size = 0;
    const int fd = OpenRegular(path, size, error);
    if (fd < 0) return false;
    bytes.assign(count, 0);
    // Seeking past the end succeeds on a regular file; the read then gets nothing.
    bool ok = lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
    if (!ok) error = Why(path, errno);
    std::size_t got = 0;
    ok = ok && ReadAll(fd, path, bytes.data(), count, got, error);
    close(fd);
    if (!ok) return false;
    // Near the end of the file this is fewer than count bytes, with a true result, so callers must
    // look at the vector's size.
    bytes.resize(got);
    return true;
}

}  // namespace showfiles
