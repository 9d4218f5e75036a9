// Finds the installation block in a built executable, the way the installer
// will: by the 37 bytes of the notice text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dosui::check {

struct BlockInFile {
    bool readable = false;
    std::vector<std::size_t> notice_offsets;  // every occurrence of the notice text
    std::size_t block_offset = 0;             // first byte of the block (first occurrence)
    // Fields that differ from the shipped values, by name ("KeySet[3]", ...),
    // and "section" when an executable holds the block outside writable,
    // initialised data.
    std::vector<std::string> differences;
    // For an ELF file: the section holding the block's first byte ("" when
    // none or not ELF), and whether it is writable data stored in the file.
    bool elf = false;
    std::string section;
    bool writable_data = false;
};

// Reads the file at a host path; notice = the shipped notice text.
BlockInFile ScanForInstallBlock(const std::string& path);

}  // namespace dosui::check
