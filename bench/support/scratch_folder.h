// A bench's own folder under $TMPDIR (or /tmp), made on first use and
// removed with everything in it when the bench ends.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

inline const std::string& ScratchFolder(const char* name) {
    struct Folder {
        std::string path;
        explicit Folder(const char* prefix) {
            const char* base = std::getenv("TMPDIR");
            path = std::string(base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
            if (!mkdtemp(path.data())) std::abort();
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Folder folder(name);
    return folder.path;
}

}  // namespace bench
