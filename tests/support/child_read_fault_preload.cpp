// Loaded with LD_PRELOAD into a program a test starts (never linked): the
// reads of one file, ZEN_READ_FAULT="DEV:INO:GOOD:KIND", go well for GOOD
// bytes and then fail with EIO (KIND 0, a bad sector) or find the end of
// the file (KIND 1, a file cut while it is read).
// <unistd.h> stays out: with fortified builds it defines read() inline.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct ChildReadFault {
    bool parsed = false;
    bool armed = false;
    unsigned long long dev = 0, ino = 0, budget = 0;
    int kind = 0;
    ssize_t (*real_read)(int, void*, size_t) = nullptr;
};
ChildReadFault g_child_fault;

bool Matches(int fd) {
    ChildReadFault& f = g_child_fault;
    if (!f.parsed) {
        f.parsed = true;
        const char* spec = std::getenv("ZEN_READ_FAULT");
        f.armed = spec != nullptr &&
                  std::sscanf(spec, "%llu:%llu:%llu:%d", &f.dev, &f.ino, &f.budget, &f.kind) == 4;
    }
    struct stat st;
    return f.armed && fstat(fd, &st) == 0 && st.st_dev == f.dev && st.st_ino == f.ino;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    ChildReadFault& f = g_child_fault;
    if (f.real_read == nullptr) {
        void* next = dlsym(RTLD_NEXT, "read");
        std::memcpy(&f.real_read, &next, sizeof next);
    }
    if (!Matches(fd)) return f.real_read(fd, buffer, count);
    if (f.budget == 0) {
        if (f.kind == 1) return 0;
        errno = EIO;
        return -1;
    }
    const ssize_t got = f.real_read(fd, buffer, count < f.budget ? count : f.budget);
    if (got > 0) f.budget -= static_cast<unsigned long long>(got);
    return got;
}

extern "C" ssize_t __read_chk(int fd, void* buffer, size_t count, size_t) {
    return read(fd, buffer, count);
}
