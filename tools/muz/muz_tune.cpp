#include "tools/muz/muz_tune.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace muz {

namespace {

uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void PutWord(std::vector<uint8_t>& out, uint16_t w) {
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
}

constexpr size_t kHeaderBytes = sizeof(tune::marker) + sizeof(tune::FileInfo);

}  // namespace

bool DecodeMuz(const std::vector<uint8_t>& bytes, Tune& t, std::string& error) {
    if (bytes.size() < kHeaderBytes) {
        error = "not a MUZ tune: " + std::to_string(bytes.size()) +
                " bytes, a tune file has at least 36";
        return false;
    }
    const uint8_t* p = bytes.data();
    for (int m = 0; m < 10; ++m) t.markers.pos[m] = Word(p + 2 * m);
    t.info.count = Word(p + 20);
    t.info.field2 = Word(p + 22);
    std::memcpy(t.info.rest, p + 24, sizeof t.info.rest);
    const size_t n = (bytes.size() - kHeaderBytes) / 4;
    t.entries.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* e = p + kHeaderBytes + 4 * i;
        t.entries[i] = tune::MuzNote{e[0], e[1], Word(e + 2)};
    }
    return true;
}

std::vector<uint8_t> EncodeMuz(const Tune& t) {
    std::vector<uint8_t> out;
    out.reserve(kHeaderBytes + 4 * t.entries.size());
    for (int m = 0; m < 10; ++m) PutWord(out, t.markers.pos[m]);
    PutWord(out, t.info.count);
    PutWord(out, t.info.field2);
    out.insert(out.end(), t.info.rest, t.info.rest + sizeof t.info.rest);
    for (const tune::MuzNote& e : t.entries) {
        out.push_back(e.octave);
        out.push_back(e.pitch_staccato);
        PutWord(out, e.duration);
    }
    return out;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    out.clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    const bool failed = std::ferror(f) != 0;
    const int read_errno = errno;
    std::fclose(f);
    if (failed) {
        error = "cannot read " + path + ": " + std::strerror(read_errno);
        return false;
    }
    return true;
}

bool WrittenInPlace(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

namespace {

int WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(w);
    }
    return 0;
}

bool WriteInPlace(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    int err = fd < 0 ? errno : WriteAll(fd, bytes);
    if (fd >= 0 && ::close(fd) != 0 && err == 0) err = errno;
    if (err == 0) return true;
    error = "cannot write " + path + ": " + std::strerror(err);
    return false;
}

}  // namespace

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string& error) {
    if (WrittenInPlace(path)) return WriteInPlace(path, bytes, error);
    // A temporary beside the target, renamed over it once all is on disk:
    // a failed write never leaves a half file or loses the old one.
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string tmp = (slash == std::string::npos ? std::string("./") : dir) + ".muz-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    int err = WriteAll(fd, bytes);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0) {
        // mkstemp makes the file private; a tune gets the usual rights.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::chmod(tmp.c_str(), 0666 & ~mask) != 0) err = errno;
    }
    if (err == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        error = "cannot write " + path + ": " + std::strerror(err);
        return false;
    }
    return true;
}

bool ReadMuzFile(const std::string& path, Tune& t, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, error)) return false;
    if (!DecodeMuz(bytes, t, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool WriteMuzFile(const std::string& path, const Tune& t, std::string& error) {
    return WriteWholeFile(path, EncodeMuz(t), error);
}

bool MarkerValid(const Tune& t, int digit) {
    const uint16_t pos = t.markers.pos[digit];
    if (pos == tune::kMarkerUnset || pos >= t.entries.size()) return false;
    const tune::MuzNote& e = t.entries[pos];
    return tune::IsMarkerEntry(e) && e.octave == '0' + digit;
}

std::string FindTuneFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return path;
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path;
    for (const char* ext : {".MUZ", ".muz"})
        if (::stat((path + ext).c_str(), &st) == 0) return path + ext;
    return path;
}

}  // namespace muz
