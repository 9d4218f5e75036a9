// gx2: make, read and describe GX2 pictures on a modern machine.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gx2_decode.h"
#include "gx2_info.h"
#include "tools/cli/cli.h"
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

using cli::Fail;
using cli::Usage;

// Far more than the largest picture the decoder takes, packed as badly as
// the format allows.
constexpr std::size_t kLargestFile = 64u << 20;

// The kind of file and then its size are checked before the buffer is made, so a directory, a FIFO
// or an oversized file costs no memory. The checks and the reading share one descriptor, so the
// file that was checked is the one that is read, and each return after a successful open closes
// it.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    // Without waiting on a FIFO; a directory or a device error must come back as a message.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    const bool stated = fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        // Built before close, which may change errno. For a directory fstat succeeded and errno
        // holds no reason, so EISDIR is named by hand.
        error = "cannot read " + path + ": " +
                (!stated               ? std::string(std::strerror(errno))
                 : S_ISDIR(st.st_mode) ? std::string(std::strerror(EISDIR))
                                       : std::string("not a regular file"));
        close(fd);
        return false;
    }
    // The size first: a huge file is refused before anything is read.
    if (static_cast<uint64_t>(st.st_size) > kLargestFile) {
        error = path + " is " + std::to_string(st.st_size) +
                " bytes, larger than any GX2 picture (" + std::to_string(kLargestFile) + ")";
        close(fd);
        return false;
    }
    out.assign(static_cast<std::size_t>(st.st_size), 0);
    std::size_t got = 0;
    // A read may give fewer bytes than asked for, so each pass goes on from got. Bytes appended
    // since fstat are left out, because the request ends at the size seen then.
    while (got < out.size()) {
        const ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read " + path + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    // Drops the zero filling that no read reached. If the file measured 1000 bytes but was cut to
    // 600 meanwhile, out ends with 600 bytes, and the decoder sees a short picture instead of one
    // padded with zeros.
    out.resize(got);
    return true;
}

// Accepts plain decimal digits only, so a sign or a space is refused. Five digits at most keep the
// value to 99999, which an int holds without overflow; "640" builds up as 6, 64, 640. A refused
// text can leave value partly changed, as "12x" leaves 12, so callers must not use it after false.
bool ParseNumber(const std::string& text, int& value) {
    if (text.empty() || text.size() > 5) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Options and file names may come in any order, and a repeated option takes its last value. A
// badly formed command line ends in Usage, while whatever EncodePngToGx2 refuses ends in Fail.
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
            // Steps i onto the value, so the loop does not take it for a file name. The reference
            // a still names the option in the message.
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

// ReadWhole's messages already name the path; the decoder is given only bytes, so its message gets
// the path put in front here.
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
    // The input's path goes along as one that must not be overwritten, so decoding a file onto
    // itself is refused.
    if (!gx2::WriteIndexedPng(args[1], picture.width, picture.height, picture.pixels,
                              picture.palette, error, {args[0]}))
        return Fail(error);
    return cli::kDone;
}

// Does not go through Load, which fails as a whole: here a readable header is described even if
// the pixels behind it turn out damaged.
int Info(const std::vector<std::string>& args) {
    if (args.size() != 1) return Usage("info needs IN.gx2");
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWhole(args[0], bytes, error)) return Fail(error);
    gx2::Gx2Picture picture;
    if (!gx2::ReadGx2Header(bytes.data(), bytes.size(), picture, error)) {
        return Fail(args[0] + ": " + error);
    }
    // The text is finished before DecodeGx2 is handed the same picture, so it shows what the
    // header reading gave.
    const std::string description = gx2::DescribePicture(picture, bytes.size());
    const bool written =
        std::fwrite(description.data(), 1, description.size(), stdout) == description.size();
    // The description is worth having even when the image data is damaged.
    const bool decoded = gx2::DecodeGx2(bytes.data(), bytes.size(), picture, error);
    const int status = cli::Finish(written ? cli::kDone : cli::kFailed, "the description");
    // A failed write is reported ahead of damage in the picture. A short fwrite gets its message
    // here; if fwrite took everything, the status from Finish is passed on.
    if (status != cli::kDone) return written ? status : Fail("cannot write the description");
    if (!decoded) return Fail(args[0] + ": " + error);
    return cli::kDone;
}

}  // namespace

int main(int argc, char** argv) {
    cli::Setup("gx2", kUsage);
    // A status of zero or more ends the program with that status; a negative one means there is
    // still a command to run.
    if (const int status = cli::StandardOptions(argc, argv, {}, false); status >= 0) return status;
    if (argc < 2) return Usage("no command");
    const std::string command = argv[1];
    // Relies on the argc check above: with a command alone, both ends are argv + 2 and the list is
    // empty.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "encode") return Encode(args);
    if (command == "decode") return Decode(args);
    if (command == "info") return Info(args);
    if (command == "--help" || command == "-h" || command == "help") return cli::ShowUsage();
    return Usage("unknown command " + command);
}
