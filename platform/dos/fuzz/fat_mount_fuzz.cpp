// Any bytes as the start of a 360 KB image (boot sector, FATs, root): the
// check before use refuses what it cannot trust without a fault, and on
// whatever it takes, a file made, written, cut and deleted leaves a disk
// that passes the same check again, with the free space it counted.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "private/fat_image.h"

namespace fat = dos::internal::fat;

namespace {

int Image() {
    static int fd = -1;
    if (fd < 0) fd = memfd_create("fat-fuzz", 0);
    if (fd < 0) std::abort();
    return fd;
}

// Every folder of the tree read, every file read through its chain.
void ReadTree(fat::Volume& v, uint32_t first, int depth) {
    fat::Dir* d = fat::LoadDir(v, first);
    if (!d || depth > 8) return;
    const std::vector<uint8_t> bytes = d->bytes;
    std::vector<uint8_t> data;
    for (std::size_t i = 0; i + fat::kEntryBytes <= bytes.size(); i += fat::kEntryBytes) {
        const uint8_t* e = &bytes[i];
        if (e[0] == 0) break;
        if (!fat::IsFileEntry(e)) continue;
        const std::string name = fat::NameOf(e);
        if (name == "." || name == "..") continue;
        if (e[11] & 0x10) {
            ReadTree(v, fat::FirstCluster(e), depth + 1);
        } else {
            data.resize(fat::EntrySize(e));
            if (fat::ReadData(v, fat::FirstCluster(e), 0, data.data(), data.size()) != 0)
                std::abort();  // a checked chain holds its file
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, std::size_t size) {
    const fat::FloppyFormat& f = *fat::FormatOfKib(360);
    const int fd = Image();
    const std::size_t bytes = std::size_t{f.sectors} * fat::kSectorBytes;
    if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) std::abort();
    if (fat::Format(fd, f, 1) != 0) std::abort();
    if (pwrite(fd, input, size, 0) != static_cast<ssize_t>(size)) std::abort();

    fat::Volume v;
    std::string error;
    if (!fat::Mount(fd, bytes, false, v, error)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    ReadTree(v, 0, 0);

    // A file made in the root, written over three clusters, cut, deleted.
    int err = 0;
    const int slot = fat::FreeSlot(v, 0, err);
    uint32_t first = 0;
    const uint32_t want = 3;
    if (slot >= 0 && fat::Allocate(v, 0, want, first)) {
        const std::vector<uint8_t> data(std::size_t{want} * v.g.cluster_bytes, 0x5A);
        if (fat::WriteData(v, first, 0, data.data(), data.size()) != 0) std::abort();
        if (fat::WriteFat(v) != 0) std::abort();
        uint8_t e[fat::kEntryBytes];
        fat::MakeEntry(e, fat::EntryName("FUZZ.BIN"), 0x20, first,
                       static_cast<uint32_t>(data.size()), 0, 0x21);
        if (fat::PutEntry(v, 0, static_cast<uint32_t>(slot), e) != 0) std::abort();
        fat::SetEntrySize(e, 10);
        if (fat::PutEntry(v, 0, static_cast<uint32_t>(slot), e) != 0) std::abort();
        fat::CutChain(v, first, 1);
        if (fat::WriteFat(v) != 0) std::abort();

        fat::Volume again;
        if (!fat::Mount(fd, bytes, false, again, error)) std::abort();
        if (again.free_clusters != v.free_clusters) std::abort();

        if (fat::DeleteEntry(v, 0, static_cast<uint32_t>(slot)) != 0) std::abort();
        fat::CutChain(v, first, 0);
        if (fat::WriteFat(v) != 0) std::abort();
    }
    fat::Volume after;
    if (!fat::Mount(fd, bytes, false, after, error)) std::abort();
    if (after.free_clusters != v.free_clusters) std::abort();
    return 0;
}
