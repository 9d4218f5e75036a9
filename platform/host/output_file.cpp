#include "platform/host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "private/cleanup.h"

namespace host {

using internal::ForgetTemporary;
using internal::RememberTemporary;
using internal::SignalsHeld;

namespace {

std::string Problem(const std::string& target, int err) {
    return "cannot write " + target + ": " + std::strerror(err);
}

// Names that mean the program's own standard output, whatever it is.
bool IsStandardOutput(const std::string& target) {
    return target == "-" || target == "/dev/stdout" || target == "/dev/fd/1" ||
           target == "/proc/self/fd/1";
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The kernel's rule for links in a sticky folder anyone may write (/tmp):
// one is followed only when its owner is the folder's or the user's, or a
// link planted by another user would make the program write where that
// user chose. The program follows links itself, so it keeps the rule too.
bool MayFollow(const std::string& link, const struct stat& st) {
    struct stat folder;
    if (stat(FolderOf(link).c_str(), &folder) != 0) return true;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || st.st_uid == folder.st_uid || st.st_uid == geteuid();
}

// The file a chain of links ends at, the last one followed even when it
// dangles (the file is made where it points). False with errno (ELOOP)
// for a chain that never ends.
bool FollowLinks(const std::string& target, std::string& file) {
    file = target;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        if (!MayFollow(file, st)) {
            errno = EACCES;
            return false;
        }
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(file.c_str(), to.data(), to.size());
        if (n < 0) return false;
        to.resize(static_cast<std::size_t>(n));
        if (to.empty()) {
            errno = ENOENT;
            return false;
        }
        file = to[0] == '/' ? to : FolderOf(file) + "/" + to;
    }
    errno = ELOOP;
    return false;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The input that is the file `st` describes; empty when none is.
std::string InputThatIs(const struct stat& st, const std::vector<std::string>& inputs) {
    for (const std::string& in : inputs) {
        struct stat is;
        const bool known = (in == "-" || in == "/dev/stdin") ? fstat(STDIN_FILENO, &is) == 0
                                                             : stat(in.c_str(), &is) == 0;
        if (known && SameFile(st, is)) return in;
    }
    return "";
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool BeginInPlace(OutputFile& out, std::string& error) {
    out.fd = IsStandardOutput(out.target)
                 ? fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3)
                 : open(out.written.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (out.fd < 0) {
        error = Problem(out.target, errno);
        return false;
    }
    return true;
}

int CloseOutput(OutputFile& out) {
    int err = out.error;
    if (out.stream != nullptr) {
        if (std::fflush(out.stream) != 0 && err == 0) err = errno ? errno : EIO;
        if (std::ferror(out.stream) && err == 0) err = EIO;
    }
    const int fd = out.stream != nullptr ? fileno(out.stream) : out.fd;
    // A pipe or terminal cannot be synced, and needs not be.
    if (err == 0 && (out.synced || !out.temporary.empty()) && fsync(fd) != 0) err = errno;
    if (out.stream != nullptr) {
        if (std::fclose(out.stream) != 0 && err == 0) err = errno ? errno : EIO;
    } else if (fd >= 0 && close(fd) != 0 && err == 0 && errno != EINTR) {
        err = errno;
    }
    out.stream = nullptr;
    out.fd = -1;
    return err;
}

void SyncFolder(const std::string& file) {
    const int fd = open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);  // some file systems cannot sync a folder; the rename stands
    close(fd);
}

bool RenameOver(OutputFile& out, std::string& error) {
    int err = 0;
    {
        SignalsHeld held;
        if (rename(out.temporary.c_str(), out.written.c_str()) != 0) err = errno;
        ForgetTemporary(out.slot);
        out.slot = -1;
    }
    if (err != 0) {
        unlink(out.temporary.c_str());
        out.temporary.clear();
        error = Problem(out.target, err);
        return false;
    }
    out.temporary.clear();
    SyncFolder(out.written);
    return true;
}

}  // namespace

bool WrittenAsItStands(const std::string& target) {
    if (IsStandardOutput(target)) return true;
    struct stat st;
    return stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

namespace {

enum class Way { kRefused, kAsItStands, kNewFile, kOldFile };

// The checks every output passes before anything is made.
Way CheckTarget(const std::string& target, OutputFile& out, struct stat& st, std::string& error,
                const std::vector<std::string>& inputs) {
    out = OutputFile{};
    out.target = target;
    if (target.empty()) {
        error = "no output file named";
        return Way::kRefused;
    }
    // A name ending in a slash names a folder, never a file to make in it.
    if (target.back() == '/') {
        struct stat is;
        error = Problem(target,
                        stat(target.c_str(), &is) == 0 && S_ISDIR(is.st_mode) ? EISDIR : ENOENT);
        return Way::kRefused;
    }
    // A pipe or device is opened by the name given: /dev/fd/N of a shell's
    // pipe is a link whose text names no file.
    struct stat is;
    if (stat(target.c_str(), &is) == 0 && !S_ISREG(is.st_mode) && !S_ISDIR(is.st_mode)) {
        out.written = target;
        st = is;
        const std::string same = IsStandardOutput(target) ? InputThatIs(st, inputs) : "";
        if (!same.empty()) {
            error =
                "cannot write " + target + ": it is the input " + same + " (nothing was written)";
            return Way::kRefused;
        }
        return BeginInPlace(out, error) ? Way::kAsItStands : Way::kRefused;
    }
    if (!FollowLinks(target, out.written)) {
        error = Problem(target, errno);
        return Way::kRefused;
    }
    const bool exists = stat(out.written.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        error = Problem(target, errno);
        return Way::kRefused;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        error = Problem(target, EISDIR);
        return Way::kRefused;
    }
    if (exists) {
        const std::string same = InputThatIs(st, inputs);
        if (!same.empty() && (S_ISREG(st.st_mode) || IsStandardOutput(target))) {
            error =
                "cannot write " + target + ": it is the input " + same + " (nothing was written)";
            return Way::kRefused;
        }
    }
    if (IsStandardOutput(target) || (exists && !S_ISREG(st.st_mode))) {
        if (!BeginInPlace(out, error)) return Way::kRefused;
        return Way::kAsItStands;
    }
    // As cp: a file the user may not write is not replaced behind its back.
    if (exists && access(out.written.c_str(), W_OK) != 0) {
        error = Problem(target, errno);
        return Way::kRefused;
    }
    return exists ? Way::kOldFile : Way::kNewFile;
}

}  // namespace

bool BeginOutput(const std::string& target, OutputFile& out, std::string& error,
                 const std::vector<std::string>& inputs) {
    struct stat st {};
    const Way way = CheckTarget(target, out, st, error, inputs);
    if (way == Way::kRefused) return false;
    if (way == Way::kAsItStands) return true;
    const bool exists = way == Way::kOldFile;
    std::string name = BaseOf(out.written);
    if (name.size() > 200) name.resize(200);
    std::string temporary = FolderOf(out.written) + "/." + name + ".XXXXXX";
    {
        SignalsHeld held;
        out.fd = mkostemp(temporary.data(), O_CLOEXEC);
        if (out.fd >= 0) {
            out.slot = RememberTemporary(temporary);
            if (out.slot < 0) {
                unlink(temporary.c_str());
                close(out.fd);
                out.fd = -1;
                errno = ENAMETOOLONG;
            }
        }
    }
    if (out.fd < 0) {
        error = Problem(target, errno);
        return false;
    }
    out.temporary = temporary;
    // The old file's owner where the host lets us (root, or a group we are
    // in), then its mode: chown may clear the set-id bits. A file that
    // becomes the writer's loses them, as a file written by another user
    // does: nobody gets a set-id program of someone else's making.
    mode_t mode = exists ? st.st_mode & 07777 : NewFileMode();
    if (exists && fchown(out.fd, st.st_uid, st.st_gid) != 0) mode &= ~mode_t{S_ISUID | S_ISGID};
    if (fchmod(out.fd, mode) != 0) {
        const int err = errno;
        AbandonOutput(out);
        error = Problem(target, err);
        return false;
    }
    return true;
}

bool BeginRecording(const std::string& target, OutputFile& out, std::string& error,
                    const std::vector<std::string>& inputs) {
    struct stat st {};
    const Way way = CheckTarget(target, out, st, error, inputs);
    if (way == Way::kRefused) return false;
    if (way == Way::kAsItStands) return true;
    out.fd = open(out.written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (out.fd < 0) {
        error = Problem(target, errno);
        return false;
    }
    out.synced = true;
    return true;
}

bool WriteOutput(OutputFile& out, const void* data, std::size_t size) {
    if (out.error != 0) return false;
    if (out.stream != nullptr) {
        if (std::fwrite(data, 1, size, out.stream) == size) return true;
        out.error = errno ? errno : EIO;
        return false;
    }
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(out.fd, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.error = errno;
            return false;
        }
        if (n == 0) {
            out.error = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string NameForWriter(const OutputFile& out) {
    if (!out.temporary.empty()) return out.temporary;
    const int fd = out.stream != nullptr ? fileno(out.stream) : out.fd;
    return "/dev/fd/" + std::to_string(fd);
}

std::FILE* OutputStream(OutputFile& out) {
    if (out.stream == nullptr && out.fd >= 0) out.stream = fdopen(out.fd, "wb");
    return out.stream;
}

bool FinishOutput(OutputFile& out, std::string& error) {
    const int err = CloseOutput(out);
    if (err != 0) {
        AbandonOutput(out);
        error = Problem(out.target, err);
        return false;
    }
    if (out.temporary.empty()) return true;
    return RenameOver(out, error);
}

namespace {

// Two outputs of a set that are one file (a link from one name to the
// other): the second would silently take the first one's place.
bool OneFileTwice(const std::vector<OutputFile>& outs, std::string& error) {
    for (std::size_t i = 0; i < outs.size(); ++i) {
        struct stat a;
        const bool a_is = stat(outs[i].written.c_str(), &a) == 0;
        for (std::size_t j = i + 1; j < outs.size(); ++j) {
            struct stat b;
            if (outs[i].written == outs[j].written ||
                (a_is && stat(outs[j].written.c_str(), &b) == 0 && SameFile(a, b))) {
                error = "cannot write " + outs[j].target + ": it is the same file as " +
                        outs[i].target + " (nothing was written)";
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool FinishOutputs(std::vector<OutputFile>& outs, std::string& error) {
    if (OneFileTwice(outs, error)) {
        for (OutputFile& out : outs) AbandonOutput(out);
        return false;
    }
    bool ok = true;
    for (OutputFile& out : outs) {
        const int err = CloseOutput(out);
        if (err != 0 && ok) {
            error = Problem(out.target, err);
            ok = false;
        }
    }
    if (!ok) {
        for (OutputFile& out : outs) AbandonOutput(out);
        return false;
    }
    for (std::size_t i = 0; i < outs.size(); ++i) {
        if (outs[i].temporary.empty()) continue;
        if (!RenameOver(outs[i], error)) {
            for (std::size_t j = i + 1; j < outs.size(); ++j) AbandonOutput(outs[j]);
            if (i > 0) error += " (the files before it were replaced)";
            return false;
        }
    }
    return true;
}

void AbandonOutput(OutputFile& out) {
    if (out.stream != nullptr || out.fd >= 0) CloseOutput(out);
    if (!out.temporary.empty()) {
        SignalsHeld held;
        unlink(out.temporary.c_str());
        ForgetTemporary(out.slot);
        out.slot = -1;
        out.temporary.clear();
    }
}

bool WriteWholeFile(const std::string& target, const void* data, std::size_t size,
                    std::string& error, const std::vector<std::string>& inputs) {
    OutputFile out;
    if (!BeginOutput(target, out, error, inputs)) return false;
    WriteOutput(out, data, size);
    return FinishOutput(out, error);
}

}  // namespace host
