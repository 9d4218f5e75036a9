/*
 * Gives a writer a path to fill and then moves the result into place. BeginOutput chooses the
 * path, the caller writes to it, and FinishOutput or AbandonOutput ends the work. The temporary
 * sits in the target's own folder because rename cannot cross file systems. Once direct is set,
 * the two ending calls leave the files alone.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gx2 {

namespace {

// umask can be read only by setting it, so it is put back at once. The mask belongs to the whole
// process, so no other thread should create files meanwhile. A mask of 022 gives 0644.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool BeginOutput(const std::string& target, OutputFile& out, std::string& error) {
    // Until a temporary exists, path is the target itself. After a false return the caller must
    // not call AbandonOutput, which would unlink the target.
    out = OutputFile{target, target, false};
    struct stat st;
    mode_t mode = NewFileMode();
    if (stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = "cannot write " + target + ": " + std::strerror(EISDIR);
            return false;
        }
        // A device or a FIFO is written as it stands (/dev/stdout, /dev/full).
        if (!S_ISREG(st.st_mode)) {
            out.direct = true;
            return true;
        }
        mode = st.st_mode & 07777;
    }
    // "small/OUT.GX2" splits into "small/" and "OUT.GX2" and gives the pattern
    // "small/.OUT.GX2.XXXXXX".
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = folder + "." + name + ".XXXXXX";
    // mkstemp writes the chosen name into its argument, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) {
        error = "cannot write " + target + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp creates the file as 0600, which would otherwise become the picture's mode after the
    // rename.
    fchmod(fd, mode);
    close(fd);
    out.path = buffer.data();
    return true;
}

bool FinishOutput(OutputFile& out, std::string& error) {
    if (out.direct) return true;
    if (rename(out.path.c_str(), out.target.c_str()) != 0) {
        error = "cannot write " + out.target + ": " + std::strerror(errno);
        AbandonOutput(out);
        return false;
    }
    out.path = out.target;
    // Keeps a later AbandonOutput from deleting the finished picture.
    out.direct = true;
    return true;
}

void AbandonOutput(OutputFile& out) {
    if (!out.direct) unlink(out.path.c_str());
    out.direct = true;
}

}  // namespace gx2
