// FAT12 and FAT16 file systems in an image file, read and written in place:
// the boot sector and its geometry, both FAT copies, directories of 32-byte
// entries, cluster chains and file data. The FAT and the directories are
// kept in memory (they are small) and every change is written through at
// once, in an order that a crash can only leave lost clusters behind:
// data clusters first, then the FATs, then the directory entry; when
// clusters are given up, the entry first, then the FATs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dos::internal::fat {

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kEntryBytes = 32;

// The PC floppy formats, as DOS (and mformat) lays them out.
struct FloppyFormat {
    int kib;
    uint16_t sectors;
    uint8_t cluster_sectors;
    uint16_t root_entries;
    uint8_t media;
    uint16_t fat_sectors;
    uint16_t track_sectors;
};

const FloppyFormat* FormatOfKib(int kib);

// Where everything lies, from the boot sector.
struct Geometry {
    uint32_t reserved_sectors = 0;
    uint32_t fats = 0;
    uint32_t root_entries = 0;
    uint32_t sectors = 0;
    uint32_t fat_sectors = 0;
    uint32_t cluster_sectors = 0;
    uint8_t media = 0;
    bool fat16 = false;
    uint32_t clusters = 0;  // data clusters, numbered 2 .. clusters + 1
    uint32_t cluster_bytes = 0;
    uint64_t fat_at = 0;  // byte offsets in the image
    uint64_t root_at = 0;
    uint64_t data_at = 0;
};

// The boot sector of a new disk of that format (no boot code).
void MakeBootSector(const FloppyFormat& format, uint32_t serial, uint8_t sector[kSectorBytes]);

// Reads the geometry of a boot sector in an image file of that size. False
// with the field it cannot trust named in error.
bool ReadGeometry(const uint8_t sector[kSectorBytes], uint64_t file_bytes, Geometry& g,
                  std::string& error);

// A directory in memory: its entries and, for a subdirectory, its clusters.
struct Dir {
    std::vector<uint32_t> clusters;  // empty for the root
    std::vector<uint8_t> bytes;      // every entry, 32 bytes each
};

struct Volume {
    int fd = -1;
    bool read_only = false;
    Geometry g;
    std::vector<uint8_t> fat;  // the first FAT copy as on the disk
    uint32_t free_clusters = 0;
    uint32_t next_free = 2;             // where the next allocation looks first
    uint32_t dirty_first = UINT32_MAX;  // FAT bytes changed and not yet written
    uint32_t dirty_end = 0;
    std::map<uint32_t, Dir> dirs;  // by first cluster, 0 for the root
    int failed = 0;                // the host error that left the disk in doubt
};

// ---- the disk as a whole ------------------------------------------------------

// Writes an empty file system of that format over the start of the file:
// boot sector, both FATs, an empty root. Host errno on failure.
int Format(int fd, const FloppyFormat& format, uint32_t serial);

// Reads and checks the file system of an image: the geometry, every FAT
// chain (in range, no loop, no cluster in two chains), every directory
// entry. False with the reason in error; nothing is written.
bool Mount(int fd, uint64_t file_bytes, bool read_only, Volume& v, std::string& error);

// ---- the FAT --------------------------------------------------------------------

uint32_t Next(const Volume& v, uint32_t cluster);
bool IsChainEnd(const Volume& v, uint32_t value);
// Clusters in the chain that starts there (0 for none).
uint32_t ChainLength(const Volume& v, uint32_t first);
// The cluster index steps after first (walking from a known place when
// from_index/from_cluster lie on the way).
uint32_t ClusterAt(const Volume& v, uint32_t first, uint32_t index, uint32_t from_index = 0,
                   uint32_t from_cluster = 0);
// Takes count free clusters as one chain, hung behind last (0: a new
// chain); first_new is its first. In memory only, until WriteFat. False
// when there are not that many free.
bool Allocate(Volume& v, uint32_t last, uint32_t count, uint32_t& first_new);
// Cuts the chain after keep clusters (0: all of it goes), in memory.
void CutChain(Volume& v, uint32_t first, uint32_t keep);
// Writes what changed of the FAT to every copy, in one write. Host errno.
int WriteFat(Volume& v);

// ---- file data ----------------------------------------------------------------

uint64_t ClusterOffset(const Volume& v, uint32_t cluster);
// Bytes at offset of the chain, over whole runs of clusters at a time.
int ReadData(const Volume& v, uint32_t first, uint64_t offset, void* buffer, std::size_t count);
int WriteData(const Volume& v, uint32_t first, uint64_t offset, const void* buffer,
              std::size_t count);

// ---- directories --------------------------------------------------------------

// The directory that starts at first (0: the root), read on first use.
// Null after a host error (errno set) or for a chain that is no directory.
Dir* LoadDir(Volume& v, uint32_t first);
// The 11-byte name of an 8.3 name ("GO.BAT" -> "GO      BAT").
std::string EntryName(const std::string& name83);
// The 8.3 name of an entry.
std::string NameOf(const uint8_t* entry);
// Kinds of slot: free (never used or deleted), long-name parts and volume
// labels are no files.
bool IsFileEntry(const uint8_t* entry);
// The index of the entry with that 11-byte name, or -1.
int FindEntry(const Dir& d, const std::string& name11);
// Byte offset in the image of entry index.
uint64_t EntryOffset(const Volume& v, const Dir& d, uint32_t index);
// Writes entry index (32 bytes) to memory and the image. Host errno.
int PutEntry(Volume& v, uint32_t dir_first, uint32_t index, const uint8_t* entry);
// A free slot for a new entry in the directory, grown by a zeroed cluster
// when a subdirectory is full (written through: cluster, then FATs). -1
// when the root is full or no cluster is free; errno_out set on a host error.
int FreeSlot(Volume& v, uint32_t dir_first, int& errno_out);
// Marks entry index deleted, with the long-name parts before it. Host errno.
int DeleteEntry(Volume& v, uint32_t dir_first, uint32_t index);
// Marks deleted the long-name parts before entry index (a renamed entry's
// old long name). Host errno.
int DeleteLongName(Volume& v, uint32_t dir_first, uint32_t index);

// Entry fields.
uint32_t FirstCluster(const uint8_t* entry);
void SetFirstCluster(uint8_t* entry, uint32_t cluster);
uint32_t EntrySize(const uint8_t* entry);
void SetEntrySize(uint8_t* entry, uint32_t size);
// A new entry: name, attributes, first cluster, size, DOS time and date.
void MakeEntry(uint8_t* entry, const std::string& name11, uint8_t attributes, uint32_t first,
               uint32_t size, uint16_t time, uint16_t date);

}  // namespace dos::internal::fat
