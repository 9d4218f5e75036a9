/*
 * Reads and changes FAT12 and FAT16 volumes held in an image file. Mount checks the boot sector,
 * loads the first FAT into memory and walks the whole folder tree, which also fills the folder
 * cache. Allocate and CutChain then change only the FAT in memory, and WriteFat must follow to
 * store it, while file data and folder entries go straight to the file. Folders are known by their
 * first cluster, with 0 for the root. A failed FAT or entry write is kept in v.failed, and later
 * data, entry and changed-FAT writes return it instead of writing.
 */
#include "private/fat_image.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace dos::internal::fat {
namespace {

// As DOS formats them; mformat lays them out the same.
constexpr std::array<FloppyFormat, 4> kFormats{{
    {360, 720, 2, 112, 0xFD, 2, 9},
    {720, 1440, 2, 112, 0xF9, 3, 9},
    {1200, 2400, 1, 224, 0xF9, 7, 15},
    {1440, 2880, 1, 224, 0xF0, 9, 18},
}};

// Fewer clusters than this make a FAT12, fewer than the second a FAT16.
constexpr uint32_t kFat16Clusters = 4085;
constexpr uint32_t kFat32Clusters = 65525;

// Read-only, hidden, system and volume bits together mark a piece of a long name, so a test for
// this must compare the whole byte.
constexpr uint8_t kAttrLongName = 0x0F;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kDeleted = 0xE5;

// Built from single bytes because FAT12 entries can start at odd offsets and the disk is
// little-endian whatever the host: 0x34 0x12 gives 0x1234.
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// Only the low 16 bits are stored; Put32 depends on that for its lower half.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// Returns 0 or an errno value. pread may deliver less than asked, so it goes on until count is
// used up; the descriptor's own position does not move.
int ReadAll(int fd, void* buffer, std::size_t count, uint64_t at) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = pread(fd, p, count, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;  // the file ends inside the disk
        p += n;
        at += static_cast<uint64_t>(n);
        count -= static_cast<std::size_t>(n);
    }
    return 0;
}

// On an error the pieces already written stay in the file, so a failure does not mean that nothing
// changed.
int WriteAll(int fd, const void* buffer, std::size_t count, uint64_t at) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = pwrite(fd, p, count, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // Without this a write that takes nothing would loop for ever.
        if (n == 0) return ENOSPC;
        p += n;
        at += static_cast<uint64_t>(n);
        count -= static_cast<std::size_t>(n);
    }
    return 0;
}

// The mark to write; when reading, use IsChainEnd, which accepts a range of marks.
uint32_t EndMark(const Volume& v) {
    return v.g.fat16 ? 0xFFFF : 0x0FFF;
}

// Changes the FAT in memory and widens the dirty range. It does not touch free_clusters, so
// callers keep that count themselves.
void SetNext(Volume& v, uint32_t cluster, uint32_t value) {
    uint32_t at = 0;
    if (v.g.fat16) {
        at = cluster * 2;
        Put16(&v.fat[at], value);
    } else {
        // Two FAT12 entries share three bytes. Cluster 5 sits at byte 7 in the upper 12 bits of
        // the pair, and the low four bits belong to cluster 4, so the neighbour's bits must be
        // kept.
        at = cluster + cluster / 2;
        uint16_t pair = Le16(&v.fat[at]);
        if (cluster & 1)
            pair = static_cast<uint16_t>((pair & 0x000F) | (value & 0x0FFF) << 4);
        else
            pair = static_cast<uint16_t>((pair & 0xF000) | (value & 0x0FFF));
        Put16(&v.fat[at], pair);
    }
    // The range is half open. Both entry widths touch two bytes, hence at + 2.
    v.dirty_first = std::min(v.dirty_first, at);
    v.dirty_end = std::max(v.dirty_end, at + 2);
}

// Clusters are numbered from 2, as the first two FAT entries stand for no data: 100 clusters are 2
// to 101.
bool InRange(const Volume& v, uint32_t cluster) {
    return cluster >= 2 && cluster < v.g.clusters + 2;
}

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// Every chain of the tree below directory first, each cluster claimed once.
bool CheckTree(Volume& v, uint32_t first, const std::string& path, std::vector<uint8_t>& owned,
               std::string& error) {
    Dir* d = LoadDir(v, first);
    if (!d) {
        error = "cannot read the folder " + Quoted(path.empty() ? "\\" : path);
        return false;
    }
    const uint32_t entries = static_cast<uint32_t>(d->bytes.size() / kEntryBytes);
    for (uint32_t i = 0; i < entries; ++i) {
        // LoadDir may read further folders into the map; the entry is copied.
        uint8_t e[kEntryBytes];
        std::memcpy(e, &v.dirs[first].bytes[i * kEntryBytes], kEntryBytes);
        // A zero first byte ends the folder; whatever follows it is not part of it.
        if (e[0] == 0) break;
        if (!IsFileEntry(e)) continue;
        const std::string name = NameOf(e);
        if (name == "." || name == "..") continue;
        const std::string full = path + "\\" + name;
        const uint32_t start = FirstCluster(e);
        const bool folder = e[11] & kAttrDirectory;
        // Start 0 is right for an empty file. Any other start must be in range before it is used
        // as an index into owned.
        if (start != 0 && !InRange(v, start)) {
            error =
                Quoted(full) + " starts at cluster " + std::to_string(start) + ", outside the disk";
            return false;
        }
        uint32_t length = 0;
        // Claiming clusters also ends loops: in 5, 6, 5 the second visit to 5 finds it taken. A
        // link to a free (0) or bad cluster fails the range test below.
        for (uint32_t c = start; c != 0;) {
            if (owned[c]) {
                error = "cluster " + std::to_string(c) + " of " + Quoted(full) +
                        " is also in another file or in a loop";
                return false;
            }
            owned[c] = 1;
            ++length;
            const uint32_t next = Next(v, c);
            if (IsChainEnd(v, next)) break;
            if (!InRange(v, next)) {
                error = "the chain of " + Quoted(full) + " goes from cluster " + std::to_string(c) +
                        " to " + std::to_string(next);
                return false;
            }
            c = next;
        }
        if (folder) {
            // LoadDir takes 0 for the root, so going on here would walk the root again without
            // end.
            if (start == 0) {
                error = "the folder " + Quoted(full) + " has no cluster";
                return false;
            }
            // The depth is bounded, because each level has claimed at least one cluster that no
            // other may claim.
            if (!CheckTree(v, start, full, owned, error)) return false;
        } else if (static_cast<uint64_t>(length) * v.g.cluster_bytes < EntrySize(e)) {
            // Only too short a chain is an error: three clusters of 1024 bytes hold 3072, so a
            // size of 3073 is refused, while spare clusters at the end are accepted.
            error = Quoted(full) + " is " + std::to_string(EntrySize(e)) + " bytes, its clusters " +
                    "hold only " +
                    std::to_string(static_cast<uint64_t>(length) * v.g.cluster_bytes);
            return false;
        }
    }
    return true;
}

}  // namespace

// The result points into the constant table and need not be freed; a size not listed gives null.
const FloppyFormat* FormatOfKib(int kib) {
    for (const FloppyFormat& f : kFormats)
        if (f.kib == kib) return &f;
    return nullptr;
}

// Fields not set here stay zero, among them the 32-bit sector count, which is not needed as these
// sizes fit the 16-bit one.
void MakeBootSector(const FloppyFormat& f, uint32_t serial, uint8_t s[kSectorBytes]) {
    std::memset(s, 0, kSectorBytes);
    // The short jump goes 0x3C bytes on from byte 2 and lands on byte 62, where the boot code
    // below starts.
    const uint8_t jump[3] = {0xEB, 0x3C, 0x90};
    std::memcpy(s, jump, 3);
    std::memcpy(s + 3, "MSDOS5.0", 8);
    Put16(s + 11, kSectorBytes);
    s[13] = f.cluster_sectors;
    Put16(s + 14, 1);  // reserved: the boot sector
    s[16] = 2;         // FATs
    Put16(s + 17, f.root_entries);
    Put16(s + 19, f.sectors);
    s[21] = f.media;
    Put16(s + 22, f.fat_sectors);
    Put16(s + 24, f.track_sectors);
    Put16(s + 26, 2);  // heads
    s[38] = 0x29;      // the extended fields below are there
    Put32(s + 39, serial);
    std::memcpy(s + 43, "NO NAME    ", 11);
    std::memcpy(s + 54, "FAT12   ", 8);
    // No system on the disk: hand the boot back to the BIOS.
    s[62] = 0xCD;
    s[63] = 0x18;
    s[510] = 0x55;
    s[511] = 0xAA;
}

// Each field is checked before later sums divide by it or build offsets from it. On false, g may
// be half filled and error names the field and its value, such as "FAT copies 3".
bool ReadGeometry(const uint8_t s[kSectorBytes], uint64_t file_bytes, Geometry& g,
                  std::string& error) {
    auto bad = [&](const std::string& field, uint64_t value) {
        error = field + " " + std::to_string(value);
        return false;
    };
    const uint32_t sector_bytes = Le16(s + 11);
    if (sector_bytes != kSectorBytes) return bad("bytes per sector", sector_bytes);
    g = Geometry{};
    g.cluster_sectors = s[13];
    // The second test lets only powers of two through: 4 & 3 is 0, but 6 & 5 is 4.
    if (g.cluster_sectors == 0 || (g.cluster_sectors & (g.cluster_sectors - 1)) != 0)
        return bad("sectors per cluster", g.cluster_sectors);
    g.reserved_sectors = Le16(s + 14);
    if (g.reserved_sectors == 0) return bad("reserved sectors", 0);
    g.fats = s[16];
    if (g.fats < 1 || g.fats > 2) return bad("FAT copies", g.fats);
    g.root_entries = Le16(s + 17);
    // The root must fill whole sectors, or the start of the data worked out below would be off.
    if (g.root_entries == 0 || g.root_entries % (kSectorBytes / kEntryBytes) != 0)
        return bad("root entries", g.root_entries);
    g.sectors = Le16(s + 19);
    // Volumes with too many sectors for the 16-bit field leave it zero and use the 32-bit one.
    if (g.sectors == 0) g.sectors = Le32(s + 32);
    if (g.sectors == 0) return bad("total sectors", 0);
    // A file longer than the volume is accepted, a shorter one is not.
    if (static_cast<uint64_t>(g.sectors) * kSectorBytes > file_bytes)
        return bad("total sectors", g.sectors);
    g.media = s[21];
    if (g.media < 0xF0) return bad("media byte", g.media);
    g.fat_sectors = Le16(s + 22);
    if (g.fat_sectors == 0) return bad("sectors per FAT", 0);
    // For the 1440 KB format the FATs end at sector 19 and the root takes 14 sectors, so data
    // starts at 33. That leaves 2847 clusters, which makes a FAT12.
    const uint64_t root_sectors = g.root_entries * kEntryBytes / kSectorBytes;
    const uint64_t fat_end = g.reserved_sectors + uint64_t{g.fats} * g.fat_sectors;
    if (fat_end >= g.sectors) return bad("sectors per FAT", g.fat_sectors);
    const uint64_t data_start = fat_end + root_sectors;
    if (data_start >= g.sectors) return bad("root entries", g.root_entries);
    g.clusters = static_cast<uint32_t>((g.sectors - data_start) / g.cluster_sectors);
    if (g.clusters == 0) return bad("sectors per cluster", g.cluster_sectors);
    if (g.clusters >= kFat32Clusters) return bad("clusters (FAT32 is not read)", g.clusters);
    // The cluster count alone decides the width; the type text in the boot sector is not looked
    // at.
    g.fat16 = g.clusters >= kFat16Clusters;
    // The FAT must have an entry for every cluster.
    const uint64_t fat_bytes_needed =
        g.fat16 ? (uint64_t{g.clusters} + 2) * 2 : ((uint64_t{g.clusters} + 2) * 3 + 1) / 2;
    // FAT12 needs one and a half bytes an entry, rounded up: 2849 entries take 4274 bytes, and 9
    // sectors give 4608. Next and SetNext do no bounds check and rely on this.
    if (uint64_t{g.fat_sectors} * kSectorBytes < fat_bytes_needed)
        return bad("sectors per FAT", g.fat_sectors);
    g.cluster_bytes = g.cluster_sectors * kSectorBytes;
    g.fat_at = uint64_t{g.reserved_sectors} * kSectorBytes;
    g.root_at = fat_end * kSectorBytes;
    g.data_at = data_start * kSectorBytes;
    return true;
}

// Writes only the boot sector, both FATs and an empty root, 33 sectors for 1440 KB. It does not
// set the file's length, and Mount refuses a file shorter than the volume.
int Format(int fd, const FloppyFormat& f, uint32_t serial) {
    const std::size_t fat_bytes = std::size_t{f.fat_sectors} * kSectorBytes;
    std::vector<uint8_t> start(kSectorBytes + 2 * fat_bytes +
                               std::size_t{f.root_entries} * kEntryBytes);
    MakeBootSector(f, serial, start.data());
    for (int copy = 0; copy < 2; ++copy) {
        uint8_t* fat = start.data() + kSectorBytes + copy * fat_bytes;
        // These three bytes are the first two FAT entries: media 0xF0 gives 0xFF0 and 0xFFF. The
        // zeros after them mean free clusters.
        fat[0] = f.media;
        fat[1] = 0xFF;
        fat[2] = 0xFF;
    }
    return WriteAll(fd, start.data(), start.size(), 0);
}

// The volume is ready for use only when this returns true. The descriptor is kept in v for later
// calls and is not closed here on failure.
bool Mount(int fd, uint64_t file_bytes, bool read_only, Volume& v, std::string& error) {
    v = Volume{};
    v.fd = fd;
    v.read_only = read_only;
    uint8_t boot[kSectorBytes];
    if (file_bytes < kSectorBytes || ReadAll(fd, boot, sizeof boot, 0) != 0) {
        error = "no boot sector";
        return false;
    }
    if (!ReadGeometry(boot, file_bytes, v.g, error)) return false;
    v.fat.resize(std::size_t{v.g.fat_sectors} * kSectorBytes);
    if (int e = ReadAll(fd, v.fat.data(), v.fat.size(), v.g.fat_at)) {
        error = std::string("cannot read the FAT: ") + std::strerror(e);
        return false;
    }
    // Indexed by cluster number, so two places are added for the numbers 0 and 1.
    std::vector<uint8_t> owned(v.g.clusters + 2, 0);
    if (!CheckTree(v, 0, "", owned, error)) return false;
    // Counted from the FAT and not from owned, so a chain that no file leads to still counts as
    // used.
    for (uint32_t c = 2; c < v.g.clusters + 2; ++c)
        if (Next(v, c) == 0) ++v.free_clusters;
    return true;
}

// The cluster must be in range. For FAT12 cluster 3, bytes 4 and 5 holding 0x40 0x00 give 0x0040,
// and the shift makes that 4.
uint32_t Next(const Volume& v, uint32_t cluster) {
    if (v.g.fat16) return Le16(&v.fat[cluster * 2]);
    const uint16_t pair = Le16(&v.fat[cluster + cluster / 2]);
    return (cluster & 1) ? pair >> 4 : pair & 0x0FFF;
}

bool IsChainEnd(const Volume& v, uint32_t value) {
    return value >= (v.g.fat16 ? 0xFFF8u : 0x0FF8u);
}

// The bound on n stops the walk if the chain loops. A first cluster of 0 gives 0.
uint32_t ChainLength(const Volume& v, uint32_t first) {
    uint32_t n = 0;
    for (uint32_t c = first; InRange(v, c) && n <= v.g.clusters; c = Next(v, c)) ++n;
    return n;
}

// The from pair is an optional known place in the chain: for index 10 with index 7 known, three
// steps are enough. Chains cannot be walked backwards, so a place beyond index is ignored. Returns
// 0 when the chain is too short.
uint32_t ClusterAt(const Volume& v, uint32_t first, uint32_t index, uint32_t from_index,
                   uint32_t from_cluster) {
    uint32_t c = first, i = 0;
    if (from_cluster != 0 && from_index <= index) {
        c = from_cluster;
        i = from_index;
    }
    for (; i < index && InRange(v, c); ++i) c = Next(v, c);
    return InRange(v, c) ? c : 0;
}

// Appends count clusters after last, or starts a new chain when last is 0. If there are too few
// free clusters it returns false before changing anything.
bool Allocate(Volume& v, uint32_t last, uint32_t count, uint32_t& first_new) {
    first_new = 0;
    if (count > v.free_clusters) return false;
    uint32_t prev = last, c = v.next_free;
    for (uint32_t taken = 0; taken < count; ++c) {
        // Wraps round to search the lower clusters too. The free count checked above is what
        // guarantees that the loop ends.
        if (!InRange(v, c)) c = 2;
        if (Next(v, c) != 0) continue;
        if (prev != 0) SetNext(v, prev, c);
        if (first_new == 0) first_new = c;
        // Marked at once, so the chain is closed after each step and a wrapped search does not
        // take the same cluster twice.
        SetNext(v, c, EndMark(v));
        prev = c;
        ++taken;
    }
    v.free_clusters -= count;
    // This may point past the last cluster; the range test in the next search handles that.
    if (count > 0) v.next_free = prev + 1;
    return true;
}

// Keeps the first keep clusters and frees the rest: cutting 5, 6, 9 to one ends the chain at 5 and
// frees 6 and 9. With keep 0 everything is freed and the caller must clear the first cluster in
// the entry. A chain shorter than keep is left as it is.
void CutChain(Volume& v, uint32_t first, uint32_t keep) {
    uint32_t c = first;
    if (keep > 0) {
        const uint32_t last = ClusterAt(v, first, keep - 1);
        if (last == 0) return;
        c = Next(v, last);
        if (IsChainEnd(v, c)) return;
        SetNext(v, last, EndMark(v));
    }
    while (InRange(v, c)) {
        // Read before the entry is cleared, or the rest of the chain would be lost.
        const uint32_t next = Next(v, c);
        if (next == 0) break;  // already free: a chain we did not make
        SetNext(v, c, 0);
        ++v.free_clusters;
        // Lowered so that the next search starts at or before the freed space.
        v.next_free = std::min(v.next_free, c);
        c = next;
    }
}

int WriteFat(Volume& v) {
    if (v.dirty_first == UINT32_MAX) return 0;
    if (v.failed) return v.failed;
    // From the first changed sector of the first copy to the last changed
    // sector of the last: one write, so the copies never disagree.
    const std::size_t fat_bytes = v.fat.size();
    // With 4608-byte FATs and bytes 700 to 701 changed, from is 512 and to is 1024. Two copies
    // then give 4096 bytes of the first and 1024 of the second, which lie end to end on the disk.
    const std::size_t from = v.dirty_first / kSectorBytes * kSectorBytes;
    const std::size_t to = std::min<std::size_t>(
        fat_bytes, (v.dirty_end + kSectorBytes - 1) / kSectorBytes * kSectorBytes);
    std::vector<uint8_t> span;
    span.reserve(fat_bytes * v.g.fats);
    for (uint32_t copy = 0; copy < v.g.fats; ++copy) {
        const std::size_t a = copy == 0 ? from : 0;
        const std::size_t b = copy + 1 == v.g.fats ? to : fat_bytes;
        span.insert(span.end(), v.fat.begin() + static_cast<std::ptrdiff_t>(a),
                    v.fat.begin() + static_cast<std::ptrdiff_t>(b));
    }
    const int e = WriteAll(v.fd, span.data(), span.size(), v.g.fat_at + from);
    if (e) {
        v.failed = e;
        return e;
    }
    // Reset only after success, since UINT32_MAX here means nothing is waiting to be written.
    v.dirty_first = UINT32_MAX;
    v.dirty_end = 0;
    return 0;
}

// The cluster must be at least 2, or the subtraction wraps round. Cluster 2 is the first one of
// the data area.
uint64_t ClusterOffset(const Volume& v, uint32_t cluster) {
    return v.g.data_at + uint64_t{cluster - 2} * v.g.cluster_bytes;
}

namespace {

// Walks the chain over [offset, offset + count), one run of adjacent
// clusters at a time.
template <typename Io>
int OverRuns(const Volume& v, uint32_t first, uint64_t offset, std::size_t count, Io io) {
    const uint32_t cb = v.g.cluster_bytes;
    // The start may lie inside a cluster: whole clusters are skipped along the chain, and within
    // is used for the first piece only.
    uint32_t c = ClusterAt(v, first, static_cast<uint32_t>(offset / cb));
    uint32_t within = static_cast<uint32_t>(offset % cb);
    std::size_t done = 0;
    while (done < count) {
        if (c == 0) return EIO;  // the chain ends before the data
        // As many following clusters as lie side by side on the disk.
        uint32_t run = 1, last = c;
        uint64_t bytes = cb - within;
        // With 1024-byte clusters 5, 6, 9, offset 500 and count 2500, the first run takes 524
        // bytes of 5 and all of 6, 1548 in one call. The last 952 come from 9.
        while (bytes < count - done) {
            const uint32_t next = Next(v, last);
            if (next != last + 1 || !InRange(v, next)) break;
            last = next;
            ++run;
            bytes += cb;
        }
        const std::size_t piece = static_cast<std::size_t>(std::min<uint64_t>(bytes, count - done));
        if (int e = io(ClusterOffset(v, c) + within, done, piece)) return e;
        done += piece;
        within = 0;
        const uint32_t next = Next(v, last);
        // An end mark becomes 0, which is an error only if the loop still wants data.
        c = InRange(v, next) ? next : 0;
    }
    return 0;
}

}  // namespace

// Knows nothing of file sizes: the caller must limit count, or it also gets the unused bytes
// behind the end of the file.
int ReadData(const Volume& v, uint32_t first, uint64_t offset, void* buffer, std::size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    return OverRuns(v, first, offset, count, [&](uint64_t at, std::size_t done, std::size_t n) {
        return ReadAll(v.fd, out + done, n, at);
    });
}

// Does not lengthen the chain, so Allocate has to come first. Unlike PutEntry, a failure here is
// only returned and does not set v.failed.
int WriteData(const Volume& v, uint32_t first, uint64_t offset, const void* buffer,
              std::size_t count) {
    if (v.failed) return v.failed;
    const auto* in = static_cast<const uint8_t*>(buffer);
    return OverRuns(v, first, offset, count, [&](uint64_t at, std::size_t done, std::size_t n) {
        return WriteAll(v.fd, in + done, n, at);
    });
}

// Returns the cached folder or reads it in. On failure it returns null with the reason in errno
// and caches nothing, so a later call tries again.
Dir* LoadDir(Volume& v, uint32_t first) {
    auto it = v.dirs.find(first);
    if (it != v.dirs.end()) return &it->second;
    Dir d;
    // The root has a fixed area and no chain. Its clusters list stays empty, and EntryOffset tells
    // the root by that.
    if (first == 0) {
        d.bytes.resize(std::size_t{v.g.root_entries} * kEntryBytes);
        if (int e = ReadAll(v.fd, d.bytes.data(), d.bytes.size(), v.g.root_at)) {
            errno = e;
            return nullptr;
        }
    } else {
        for (uint32_t c = first; InRange(v, c); c = Next(v, c)) {
            // A chain longer than the volume has clusters must loop.
            if (d.clusters.size() > v.g.clusters) {
                errno = ELOOP;
                return nullptr;
            }
            d.clusters.push_back(c);
        }
        if (d.clusters.empty()) {
            errno = EINVAL;
            return nullptr;
        }
        d.bytes.resize(d.clusters.size() * v.g.cluster_bytes);
        if (int e = ReadData(v, first, 0, d.bytes.data(), d.bytes.size())) {
            errno = e;
            return nullptr;
        }
    }
    return &v.dirs.emplace(first, std::move(d)).first->second;
}

// Makes the padded 11-byte form: README.TXT becomes "README  TXT". Longer parts are cut to 8 and
// 3. Letters keep their case, and FindEntry needs them in capitals.
std::string EntryName(const std::string& name83) {
    std::string out(11, ' ');
    // Handled first, because the dot would otherwise be taken for the start of an extension.
    if (name83 == "." || name83 == "..") {
        out.replace(0, name83.size(), name83);
        return out;
    }
    const std::size_t dot = name83.find('.');
    // Without a dot, find gives npos and the minimum is 8.
    const std::string base = name83.substr(0, std::min<std::size_t>(dot, 8));
    out.replace(0, base.size(), base);
    if (dot != std::string::npos) {
        const std::string ext = name83.substr(dot + 1, 3);
        out.replace(8, ext.size(), ext);
    }
    // A name that starts with the byte that marks deleted entries is stored with 05.
    if (static_cast<uint8_t>(out[0]) == kDeleted) out[0] = 0x05;
    return out;
}

std::string NameOf(const uint8_t* e) {
    std::string base(reinterpret_cast<const char*>(e), 8),
        ext(reinterpret_cast<const char*>(e + 8), 3);
    if (static_cast<uint8_t>(base[0]) == 0x05) base[0] = static_cast<char>(kDeleted);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    while (!ext.empty() && ext.back() == ' ') ext.pop_back();
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext.empty() ? base : base + "." + ext;
}

bool IsFileEntry(const uint8_t* e) {
    return e[0] != 0 && e[0] != kDeleted && e[11] != kAttrLongName && !(e[11] & kAttrVolume);
}

// Returns the index of the entry or -1. name11 must come in the form EntryName makes; its 05 first
// byte matches here because the stored bytes are compared without decoding.
int FindEntry(const Dir& d, const std::string& name11) {
    const std::size_t entries = d.bytes.size() / kEntryBytes;
    for (std::size_t i = 0; i < entries; ++i) {
        const uint8_t* e = &d.bytes[i * kEntryBytes];
        if (e[0] == 0) break;
        if (!IsFileEntry(e)) continue;
        bool same = true;
        for (std::size_t k = 0; k < 11 && same; ++k) {
            char c = static_cast<char>(e[k]);
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            same = c == name11[k];
        }
        if (same) return static_cast<int>(i);
    }
    return -1;
}

// A folder's clusters may be scattered, so the index is split: with 1024-byte clusters, index 40
// is byte 1280, which is byte 256 of the second cluster.
uint64_t EntryOffset(const Volume& v, const Dir& d, uint32_t index) {
    const uint64_t at = uint64_t{index} * kEntryBytes;
    if (d.clusters.empty()) return v.g.root_at + at;
    return ClusterOffset(v, d.clusters[at / v.g.cluster_bytes]) + at % v.g.cluster_bytes;
}

int PutEntry(Volume& v, uint32_t dir_first, uint32_t index, const uint8_t* entry) {
    if (v.failed) return v.failed;
    Dir* d = LoadDir(v, dir_first);
    if (!d) return errno;
    std::memcpy(&d->bytes[std::size_t{index} * kEntryBytes], entry, kEntryBytes);
    const int e = WriteAll(v.fd, entry, kEntryBytes, EntryOffset(v, *d, index));
    if (e) v.failed = e;
    return e;
}

// Does not reserve the slot: the caller must fill it with PutEntry before asking again. On -1,
// errno_out of 0 means there is no room, anything else is an I/O error.
int FreeSlot(Volume& v, uint32_t dir_first, int& errno_out) {
    errno_out = 0;
    Dir* d = LoadDir(v, dir_first);
    if (!d) {
        errno_out = errno;
        return -1;
    }
    const std::size_t entries = d->bytes.size() / kEntryBytes;
    for (std::size_t i = 0; i < entries; ++i) {
        const uint8_t first_byte = d->bytes[i * kEntryBytes];
        if (first_byte == kDeleted) return static_cast<int>(i);
        if (first_byte != 0) continue;
        // The end of the folder moves one slot on. Whatever lies behind the
        // end was never checked: it stays behind it.
        if (i + 1 < entries && d->bytes[(i + 1) * kEntryBytes] != 0) {
            const uint8_t end[kEntryBytes] = {};
            if (int e = PutEntry(v, dir_first, static_cast<uint32_t>(i + 1), end)) {
                errno_out = e;
                return -1;
            }
        }
        return static_cast<int>(i);
    }
    if (dir_first == 0) return -1;  // the root has its slots and no more
    uint32_t added = 0;
    if (!Allocate(v, d->clusters.back(), 1, added)) return -1;
    // The new cluster is zeroed before the chain leads to it.
    const std::vector<uint8_t> zeros(v.g.cluster_bytes, 0);
    int e = WriteAll(v.fd, zeros.data(), zeros.size(), ClusterOffset(v, added));
    // Stores every waiting FAT change, not just this link.
    if (e == 0) e = WriteFat(v);
    if (e) {
        errno_out = e;
        // The FAT in memory already holds the new link, so further writes must stop.
        v.failed = e;
        return -1;
    }
    // LoadDir's cached copy grows only once the disk has the cluster. The first new slot has the
    // old entry count as its index.
    d->clusters.push_back(added);
    d->bytes.resize(d->bytes.size() + v.g.cluster_bytes, 0);
    return static_cast<int>(entries);
}

// Only marks entries; the file's clusters stay taken until CutChain frees them.
int DeleteEntry(Volume& v, uint32_t dir_first, uint32_t index) {
    Dir* d = LoadDir(v, dir_first);
    if (!d) return errno;
    uint8_t e[kEntryBytes];
    std::memcpy(e, &d->bytes[std::size_t{index} * kEntryBytes], kEntryBytes);
    e[0] = kDeleted;
    if (int rc = PutEntry(v, dir_first, index, e)) return rc;
    return DeleteLongName(v, dir_first, index);
}

// The pieces of a long name lie directly before their short entry, so this walks back until it
// meets anything else.
int DeleteLongName(Volume& v, uint32_t dir_first, uint32_t index) {
    Dir* d = LoadDir(v, dir_first);
    if (!d) return errno;
    uint8_t e[kEntryBytes];
    // Compares before counting down: index 3 visits 2, 1, 0 and index 0 visits none, without
    // wrapping the unsigned value.
    for (uint32_t i = index; i-- > 0;) {
        std::memcpy(e, &d->bytes[std::size_t{i} * kEntryBytes], kEntryBytes);
        if (e[11] != kAttrLongName || e[0] == kDeleted) break;
        e[0] = kDeleted;
        if (int rc = PutEntry(v, dir_first, i, e)) return rc;
    }
    return 0;
}

uint32_t FirstCluster(const uint8_t* e) {
    return Le16(e + 26);
}
// The second field is the upper half used by FAT32. Clusters here fit 16 bits, so it is cleared.
void SetFirstCluster(uint8_t* e, uint32_t cluster) {
    Put16(e + 26, cluster);
    Put16(e + 20, 0);
}
uint32_t EntrySize(const uint8_t* e) {
    return Le32(e + 28);
}
void SetEntrySize(uint8_t* e, uint32_t size) {
    Put32(e + 28, size);
}

// Only fills the buffer, and PutEntry stores it. name11 must hold at least 11 characters, as
// EntryName returns. One time and date serve for both creation and last write.
void MakeEntry(uint8_t* e, const std::string& name11, uint8_t attributes, uint32_t first,
               uint32_t size, uint16_t time, uint16_t date) {
    std::memset(e, 0, kEntryBytes);
    std::memcpy(e, name11.data(), 11);
    e[11] = attributes;
    Put16(e + 14, time);  // made
    Put16(e + 16, date);
    Put16(e + 18, date);  // last read
    Put16(e + 22, time);  // last written
    Put16(e + 24, date);
    SetFirstCluster(e, first);
    SetEntrySize(e, size);
}

}  // namespace dos::internal::fat
