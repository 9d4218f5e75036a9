// mkpro: writes a show script from a readable description (see script_text.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "read_file.h"
#include "tools/showdump/script_text.h"

namespace {

// A description many times longer than any script it can make.
constexpr std::size_t kLongestDescription = 16u << 20;

// Writes the whole script and closes the file; false with the reason.
bool WriteScript(const std::string& path, const std::vector<uint8_t>& script, std::string& error) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st;
    // A partly written script is taken away again; a device is left alone.
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::size_t done = 0;
    while (done < script.size()) {
        const ssize_t n = write(fd, script.data() + done, script.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? std::strerror(errno) : "nothing written";
            close(fd);
            if (regular) unlink(path.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0) {
        error = std::strerror(errno);
        if (regular) unlink(path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkpro DESCRIPTION|- OUT.PRO\n");
        return 2;
    }
    const std::string source = argv[1];
    std::string text;
    if (source == "-") {
        std::stringstream in;
        in << std::cin.rdbuf();
        text = in.str();
    } else {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!showfiles::ReadFileUpTo(source, kLongestDescription, bytes, error)) {
            std::fprintf(stderr, "mkpro: cannot read %s\n", error.c_str());
            return 1;
        }
        text.assign(bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> script;
    std::string error;
    if (!showfiles::BuildScript(text, script, error)) {
        std::fprintf(stderr, "mkpro: %s: %s\n", source.c_str(), error.c_str());
        return 1;
    }
    if (!WriteScript(argv[2], script, error)) {
        std::fprintf(stderr, "mkpro: cannot write %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
