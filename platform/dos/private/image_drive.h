// Floppy drives that are FAT disk image files ("A=show.img" in DOS_DRIVES),
// served in place from the image: the DOS services of a host-folder drive,
// with the same answers, on the image's own file system (private/fat_image.h).
// An image is locked while a program has it, checked before use, and made
// whole on the host (every block allocated) when it is new.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "private/fat_image.h"
#include "private/state.h"

namespace dos::internal {

// Splits the folder part of a DOS_DRIVES entry: "show.img", "show.img:720"
// (or 720k, 1200, 1440...). True when the text names an image, with its
// file and, for a new image, the format (1.44 MB unless given); error says
// why an image mapping cannot be used.
bool ParseImageMapping(const std::string& text, std::string& file, const fat::FloppyFormat*& format,
                       std::string& error);

// Makes drive an image drive: opens and locks the file, formats it when it
// is new, checks it when it is not. False with the reason in error; the
// file is then as it was.
bool MountImage(int drive, const std::string& file, const fat::FloppyFormat* format,
                std::string& error);
// Flushes and unlocks every image (the end of the program, start-up).
void FinishDiskImages();
// Flushes what was written to the images since the last flush.
void SyncDiskImages();

// The drive and the rest of the path when a DOS path lies on an image drive.
bool OnImage(const std::string& path, int& drive, std::string& rest);

// The DOS services on an image drive; the answers are the host drive's.
uint16_t ImageCreate(int drive, const std::string& rest, uint8_t attributes, OpenFile& file);
uint16_t ImageOpen(int drive, const std::string& rest, OpenMode mode, OpenFile& file);
uint16_t ImageRead(OpenFile& file, void* buffer, std::size_t count, std::size_t& done);
uint16_t ImageWrite(OpenFile& file, const void* buffer, std::size_t count, std::size_t& done);
uint16_t ImageSeek(OpenFile& file, int64_t offset, SeekFrom from, uint32_t& position);
// Commit (68h): the image flushed to the host disk, also in a run of files.
uint16_t ImageCommit(OpenFile& file);
uint16_t ImageClose(OpenFile& file);
uint32_t ImageFileSize(const OpenFile& file);
uint16_t ImageDelete(int drive, const std::string& rest);
uint16_t ImageRename(int drive, const std::string& from, const std::string& to);
uint16_t ImageGetAttributes(int drive, const std::string& rest, uint8_t& attributes);
uint16_t ImageSetAttributes(int drive, const std::string& rest, uint8_t attributes);
uint16_t ImageChangeDir(int drive, const std::string& rest);
uint16_t ImageMakeDir(int drive, const std::string& rest);
uint16_t ImageRemoveDir(int drive, const std::string& rest);
// The entries a directory search finds, sorted by name ("." and ".." first).
uint16_t ImageFind(int drive, const std::string& rest, uint8_t attributes,
                   std::vector<FindData>& found);

}  // namespace dos::internal
