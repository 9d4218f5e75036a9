/*
 * Translates between DOS attribute bits and what the host stores for a file. Directory and
 * read-only come from the file mode; hidden, system and archive come from the FAT directory entry,
 * or elsewhere from an extended attribute. HostAttributes reads and StoreExtraAttributes writes,
 * both preferring FAT's own bits where the ioctl works, so that what is stored is found again.
 * ParseDosAttrib understands both the text written here and Samba's binary records.
 */
#include "private/attributes.h"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/dos.h"

namespace dos::internal {
namespace {

constexpr const char* kXattrName = "user.DOSATTRIB";
// The bits the host has no place for of its own.
constexpr uint8_t kExtraBits = kAttrHidden | kAttrSystem | kAttrArchive;

// O_NONBLOCK keeps a FIFO without a writer from blocking the open, and O_NOCTTY keeps a terminal
// from becoming the controlling one.
int OpenForAttributes(const std::string& host) {
    return open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

// Asks about the open descriptor, so the answer concerns the very file the ioctls will act on.
bool FdOnFat(int fd) {
    struct statfs fs;
    return fstatfs(fd, &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC;
}

// Each byte goes through uint8_t first: a signed char of 0x80 would otherwise spread ones over the
// higher bits. Callers check that four bytes are there.
uint32_t Le32(const std::string& v, std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(v[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(v[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(v[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(v[at + 3])) << 24;
}

uint16_t Le16(const std::string& v, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(v[at]) | static_cast<uint8_t>(v[at + 1])
                                                                   << 8);
}

// Wants 0x, at least one digit and nothing after the digits; keeps the low byte.
bool ParseHex(const std::string& text, uint8_t& attributes) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str() + 2, &end, 16);
    if (end == text.c_str() + 2 || *end != '\0') return false;
    attributes = static_cast<uint8_t>(v & 0xFF);
    return true;
}

// A value longer than the buffer makes getxattr fail and counts as none.
bool ReadXattr(const std::string& host, uint8_t& bits) {
    char buf[256];
    ssize_t n = getxattr(host.c_str(), kXattrName, buf, sizeof buf);
    if (n <= 0) return false;
    return ParseDosAttrib(std::string(buf, static_cast<std::size_t>(n)), bits);
}

}  // namespace

// The attributes are written only when the result is true.
bool ParseDosAttrib(const std::string& value, uint8_t& attributes) {
    std::size_t nul = value.find('\0');
    std::string text = value.substr(0, nul);
    if (!text.empty()) return ParseHex(text, attributes);
    if (nul == std::string::npos) return false;
    // Samba's binary form: an empty hex text, then (aligned as NDR aligns)
    // the version, the union level and the info record, whose attribute
    // word follows a flags word in every version but the first.
    std::size_t at = (nul + 2) & ~std::size_t{1};
    // The NUL is at 0 here, so the version starts at offset 2 and the union level at 4.
    if (at + 4 > value.size()) return false;
    uint16_t version = Le16(value, at);
    if (Le16(value, at + 2) != version) return false;
    // Rounds up to a multiple of four: 2 + 4 = 6 becomes 8. The attribute word is then at 8 in
    // version 1 and at 12 in the later ones.
    at = (at + 4 + 3) & ~std::size_t{3};
    std::size_t attrib_at;
    if (version == 1) {
        attrib_at = at;
    } else if (version >= 2 && version <= 5) {
        if (at + 4 > value.size()) return false;
        // From the third version on, a validity word says whether the attributes count.
        if (version >= 3 && !(Le32(value, at) & 1)) return false;
        attrib_at = at + 4;
    } else {
        return false;
    }
    if (attrib_at + 4 > value.size()) return false;
    attributes = static_cast<uint8_t>(Le32(value, attrib_at) & 0xFF);
    return true;
}

bool OnFat(const std::string& host) {
    struct statfs fs;
    return statfs(host.c_str(), &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC;
}

// A negative on_fat means the caller does not know, 0 means no and a positive value yes.
uint8_t HostAttributes(const std::string& host, unsigned mode, int on_fat) {
    uint8_t attr = 0;
    if (S_ISDIR(mode)) attr |= kAttrDirectory;
    // Read-only requires that owner, group and others all lack write permission; directories are
    // never reported so.
    if (!(mode & (S_IWUSR | S_IWGRP | S_IWOTH)) && !S_ISDIR(mode)) attr |= kAttrReadOnly;

    uint8_t bits = 0;
    if (on_fat < 0) {
        // FAT keeps no extended attributes, so an answer about one (even
        // "there is none") means another file system; only a refusal asks.
        char probe[256];
        ssize_t n = getxattr(host.c_str(), kXattrName, probe, sizeof probe);
        if (n > 0 && ParseDosAttrib(std::string(probe, static_cast<std::size_t>(n)), bits))
            return static_cast<uint8_t>(attr | (bits & kExtraBits));
        // An unreadable value, a missing one and one too long for the buffer each prove that
        // extended attributes work here, which spares the statfs call.
        if (n >= 0 || errno == ENODATA || errno == ERANGE) return attr;
        on_fat = OnFat(host) ? 1 : 0;
    }
    int fd = on_fat ? OpenForAttributes(host) : -1;
    if (fd >= 0) {
        uint32_t fat = 0;
        bool got = ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &fat) == 0;
        close(fd);
        // If the open or the ioctl fails, the extended attribute is still tried below.
        if (got) return static_cast<uint8_t>(attr | (fat & kExtraBits));
    }
    if (ReadXattr(host, bits)) attr |= static_cast<uint8_t>(bits & kExtraBits);
    return attr;
}

void StoreExtraAttributes(const std::string& host, uint8_t attributes) {
    uint8_t wanted = attributes & kExtraBits;
    int fd = OpenForAttributes(host);
    if (fd >= 0) {
        uint32_t fat = 0;
        if (FdOnFat(fd) && ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &fat) == 0) {
            // Replaces only the three extra bits and keeps the rest of the entry: 0x21 with just
            // hidden wanted becomes 0x03.
            fat = (fat & ~static_cast<uint32_t>(kExtraBits)) | wanted;
            // Failure leaves the bits as they were: nowhere else to keep them.
            (void)ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &fat);
            close(fd);
            return;
        }
        close(fd);
    }
    // A missing attribute reads back as none of the three bits, so a zero is kept by removing the
    // value.
    if (wanted == 0) {
        uint8_t old = 0;
        if (ReadXattr(host, old)) (void)removexattr(host.c_str(), kXattrName);
        return;
    }
    char text[8];
    // At most four characters and a NUL, such as 0x22. The NUL is not stored; ParseDosAttrib then
    // takes the whole value as text.
    std::snprintf(text, sizeof text, "0x%x", wanted);
    (void)setxattr(host.c_str(), kXattrName, text, std::char_traits<char>::length(text), 0);
}

}  // namespace dos::internal
