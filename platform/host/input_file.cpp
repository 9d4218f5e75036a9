/*
 * Reads a named file or standard input into memory in pieces of 64 KiB, never keeping more than
 * the caller's bound. The size is checked twice: a named file is turned away by its stat size
 * before a byte is read, and the loop counts again as bytes arrive, for pipes and files that grow.
 * Failures put a message in `error`, and only a descriptor opened here is closed here.
 */
#include "platform/host/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

std::string Bytes(uint64_t n) {
    return std::to_string(n) + " bytes";
}

// `size` comes as text because only stat gives an exact figure; once the loop passes the bound it
// can say just "more than".
std::string TooLarge(const std::string& path, const std::string& what, uint64_t max_bytes,
                     const std::string& size) {
    return path + " is too large for " + what + " (" + size + ", at most " + Bytes(max_bytes) + ")";
}

}  // namespace

bool ReadInputFile(const std::string& path, uint64_t max_bytes, const std::string& what,
                   std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    const bool standard = path == "-" || path == "/dev/stdin";
    // Opened without blocking: a FIFO without a writer is refused below
    // rather than waited for.
    const int fd = standard ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        if (!standard) close(fd);
        return false;
    }
    if (!standard) {
        if (!S_ISREG(st.st_mode)) {
            error = "cannot read " + path + ": " +
                    (S_ISDIR(st.st_mode) ? std::string(std::strerror(EISDIR))
                                         : "not a plain file (" + what +
                                               " is read from a file "
                                               "or standard input)");
            close(fd);
            return false;
        }
        if (static_cast<uint64_t>(st.st_size) > max_bytes) {
            error = TooLarge(path, what, max_bytes, Bytes(static_cast<uint64_t>(st.st_size)));
            close(fd);
            return false;
        }
        // Non-blocking mode was needed only for the open, so it is taken off before the reads.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    if (S_ISREG(st.st_mode)) out.reserve(static_cast<std::size_t>(st.st_size));
    uint8_t buffer[65536];
    int err = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Kept at once, because close() below may change errno before the message is made.
            err = errno;
            break;
        }
        if (n == 0) break;
        // Reaching the bound exactly is allowed: with a bound of 5, a total of 5 passes and 6 is
        // refused.
        if (out.size() + static_cast<std::size_t>(n) > max_bytes) {
            if (!standard) close(fd);
            out.clear();
            out.shrink_to_fit();
            error = TooLarge(path, what, max_bytes, "more than " + Bytes(max_bytes));
            return false;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    if (!standard) close(fd);
    if (err != 0) {
        error = "cannot read " + path + ": " + std::strerror(err);
        return false;
    }
    return true;
}

}  // namespace host
