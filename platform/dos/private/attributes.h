// Hidden, system and archive bits kept on the host.
#pragma once

#include <cstdint>
#include <string>

namespace dos::internal {

// True when the host path lies on a FAT file system (vfat, msdos).
bool OnFat(const std::string& host);

// The DOS attribute byte of a host file or folder whose mode the caller has
// from stat. on_fat: the caller knows the file system (a directory search
// asks once per folder); -1 finds out.
uint8_t HostAttributes(const std::string& host, unsigned mode, int on_fat = -1);

// Stores the hidden, system and archive bits where the host allows: the FAT
// attribute ioctl on vfat, else the user.DOSATTRIB extended attribute.
// Silently kept nowhere when neither works.
void StoreExtraAttributes(const std::string& host, uint8_t attributes);

// Parses a user.DOSATTRIB value: the text form "0x2" or Samba's binary
// form. False when it is neither.
bool ParseDosAttrib(const std::string& value, uint8_t& attributes);

}  // namespace dos::internal
