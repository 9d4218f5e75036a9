// Floppy drives served from FAT disk image files ("A=show.img" in
// DOS_DRIVES). The drive's files live in a staging folder beside the image
// while the program runs; the image is written from it, through mtools, when
// the disk changes and when the program ends. The capacity of the floppy
// format is enforced where files are created or grow, so a full image
// fails a write as a full floppy does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dos::internal {

struct FloppyFormat {
    int kib;                 // 360, 720, 1200, 1440
    uint32_t sectors;        // whole disk
    uint32_t clusters;       // data clusters
    uint32_t cluster_bytes;  // 512 or 1024
    uint32_t root_slots;     // entries of the root directory
};

// The format of that size in KiB, or null.
const FloppyFormat* FormatOfKib(int kib);
// The format of an image file of that many bytes, or null.
const FloppyFormat* FormatOfImageBytes(uint64_t bytes);

// Splits the folder part of a DOS_DRIVES entry: "show.img", "show.img:720"
// (or 720k, 1200, 1440...). True when the text names an image, with its
// file and, for a new image, the format (1.44 MB unless given); error says
// why an image mapping cannot be used.
bool ParseImageMapping(const std::string& text, std::string& file, const FloppyFormat*& format,
                       std::string& error);

// Makes drive an image drive: a staging folder beside the file, filled from
// the image when it exists (which must be a FAT image of a floppy format).
// root receives the staging folder.
bool MountImage(int drive, const std::string& file, const FloppyFormat* format, std::string& root,
                std::string& error);
// Writes every mounted image and removes the staging folders.
void FinishDiskImages();

// ---- capacity -------------------------------------------------------------------
// Clusters a file of that many bytes takes.
uint32_t FileClusters(uint64_t bytes, const FloppyFormat& f);
// Clusters a subdirectory with that many entries takes ("." and ".." count).
uint32_t DirClusters(uint32_t entries, const FloppyFormat& f);

// Whether any drive is an image drive (the checks below cost nothing then).
bool AnyDiskImage();
// Whether an open file lies on an image drive.
bool OnDiskImage(int fd);
// How many of count bytes written at the position of an open file fit on
// its disk (count itself when the file is on no image drive).
std::size_t BytesThatFit(int fd, std::size_t count);
// Whether a new file or folder fits in that host folder (true off images).
bool RoomForEntry(const std::string& host_dir, bool folder);

// ---- the image file ----------------------------------------------------------------
// Sets the 8.3 names of root entries that mtools stored as long names
// because of bytes it does not accept in short names (0x7F): the short entry
// gets the name as DOS writes it and its long-name entries are dropped.
// names are host names of the staging root. False when the image cannot be
// read or written.
bool SetRawShortNames(const std::string& image, const std::vector<std::string>& names);

}  // namespace dos::internal
