// gx2: make, read and describe GX2 pictures on a modern machine.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gx2_decode.h"
#include "gx2_info.h"
#include "tools/gx2/gx2_encode.h"
#include "tools/gx2/png_io.h"

namespace {

const char kUsage[] =
    "usage:\n"
    "  gx2 encode --mode ID [--windows 2|3] [--colours 8|16] IN.png OUT.gx2\n"
    "  gx2 decode IN.gx2 OUT.png\n"
    "  gx2 info IN.gx2\n"
    "mode ids: 4 CGA (320x200), 5 MCGA (640x480), 7 AT&T (640x400), 8 Hercules (720x348),\n"
    "          9 EGA two-colour (640x350), 11 EGA (640x200), 13 EGA (640x350), 14 VGA (640x480)\n";

int Usage(const std::string& problem) {
    std::fprintf(stderr, "gx2: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "gx2: %s\n", message.c_str());
    return 1;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    // Plain stdio: a directory or a device error must come back as a message.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    out.clear();
    uint8_t buf[65536];
    std::size_t n;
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

bool ParseNumber(const std::string& text, int& value) {
    if (text.empty() || text.size() > 5) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

int Encode(const std::vector<std::string>& args) {
    gx2::EncodeOptions options;
    bool have_mode = false;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        int* target = nullptr;
        if (a == "--mode")
            target = &options.mode_id;
        else if (a == "--windows")
            target = &options.windows;
        else if (a == "--colours" || a == "--colors")
            target = &options.colours;
        if (target != nullptr) {
            if (i + 1 >= args.size()) return Usage(a + " needs a number");
            if (!ParseNumber(args[++i], *target))
                return Usage(a + " needs a number, not " + args[i]);
            if (target == &options.mode_id) have_mode = true;
            if (target == &options.colours && *target != 8 && *target != 16) {
                return Usage("--colours takes 8 or 16");
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage("unknown option " + a);
        } else {
            files.push_back(a);
        }
    }
    if (!have_mode) return Usage("encode needs --mode ID");
    if (files.size() != 2) return Usage("encode needs IN.png and OUT.gx2");
    std::string error;
    if (!gx2::EncodePngToGx2(files[0], files[1], options, error)) return Fail(error);
    return 0;
}

bool Load(const std::string& path, std::vector<uint8_t>& bytes, gx2::Gx2Picture& picture,
          std::string& error) {
    if (!ReadWhole(path, bytes, error)) return false;
    if (!gx2::DecodeGx2(bytes.data(), bytes.size(), picture, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

int Decode(const std::vector<std::string>& args) {
    if (args.size() != 2) return Usage("decode needs IN.gx2 and OUT.png");
    std::vector<uint8_t> bytes;
    gx2::Gx2Picture picture;
    std::string error;
    if (!Load(args[0], bytes, picture, error)) return Fail(error);
    if (!gx2::WriteIndexedPng(args[1], picture.width, picture.height, picture.pixels,
                              picture.palette, error)) {
        return Fail(error);
    }
    return 0;
}

int Info(const std::vector<std::string>& args) {
    if (args.size() != 1) return Usage("info needs IN.gx2");
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWhole(args[0], bytes, error)) return Fail(error);
    gx2::Gx2Picture picture;
    if (!gx2::ReadGx2Header(bytes.data(), bytes.size(), picture, error)) {
        return Fail(args[0] + ": " + error);
    }
    std::fputs(gx2::DescribePicture(picture, bytes.size()).c_str(), stdout);
    // The description is worth having even when the image data is damaged.
    if (!gx2::DecodeGx2(bytes.data(), bytes.size(), picture, error)) {
        return Fail(args[0] + ": " + error);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("no command");
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "encode") return Encode(args);
    if (command == "decode") return Decode(args);
    if (command == "info") return Info(args);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return Usage("unknown command " + command);
}
