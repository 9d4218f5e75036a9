/*
 * Examines a program file for the installation block: finds the notice text, steps back to the
 * start of the block, and compares the section and the fields with what is expected.
 * ScanForInstallBlock drives it, with FindSection judging where the block lies and ShippedFields
 * supplying the bytes. It stops early with a partly filled result when the file cannot be opened
 * or no whole block fits around the first notice.
 */
#include "dosui/tests/block_in_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "dosui/install_block.h"

namespace dosui::check {

namespace {

struct Expected {
    const char* name;
    std::size_t offset;
    std::vector<uint8_t> bytes;
};

// Apart from the notice, the values and offsets are written out here and not taken from
// InstallBlock, so a change to a shipped field has to be made in both places. The 16-bit fields
// are stored low byte first: 360 is 0x68, 0x01.
std::vector<Expected> ShippedFields() {
    std::vector<uint8_t> keys = {0xDA, 0xED, 0xFF, 0xCF, 0xED, 0xF8, 0x7F, 0x00};
    keys.resize(32, 0);
    auto notice = ShippedNotice();
    return {
        {"KeySet", 0, keys},
        {"NormalColour", 32, {0x1E}},
        {"HighlightColour", 33, {0x71}},
        {"HiddenColour", 34, {0x11}},
        {"SecondaryColour", 35, {0x17}},
        {"Notice length", 36, {37}},
        {"Notice", 37, std::vector<uint8_t>(notice.begin(), notice.end())},
        {"Version", 74, {5, '1', '.', '0', '0', 0}},
        {"Monochrome", 80, {0}},
        {"reserved", 81, {0}},
        {"QuarterNoteLength", 82, {360 & 0xFF, 360 >> 8}},
        {"KeyLeftOfOne", 84, {0x29, 0}},
        {"KeyLeftOfZ", 86, {0x2A, 0}},
    };
}

// Starts from the highest byte, so 68 01 becomes 0x0168, which is 360.
uint64_t Little(const std::vector<uint8_t>& f, std::size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | f[at + i];
    return v;
}

// Finds the section of a 64-bit little-endian ELF file that holds file
// offset `at`. The installer rewrites the block in the file, and the program
// must then see the new bytes: so they have to be initialised data
// (PROGBITS, in the file) in a section that stays writable after start-up
// (not the read-only-after-relocation .data.rel.ro).
void FindSection(const std::vector<uint8_t>& f, std::size_t at, BlockInFile& out) {
    if (f.size() < 64 || f[0] != 0x7F || f[1] != 'E' || f[2] != 'L' || f[3] != 'F' || f[4] != 2 ||
        f[5] != 1)
        return;
    out.elf = true;
    const uint64_t shoff = Little(f, 0x28, 8);
    const uint64_t shentsize = Little(f, 0x3A, 2), shnum = Little(f, 0x3C, 2),
                   shstrndx = Little(f, 0x3E, 2);
    // The whole section table must lie in the file, or header(i) would point past its end.
    if (shentsize < 64 || shstrndx >= shnum || shoff + shnum * shentsize > f.size()) return;
    auto header = [&](uint64_t i) { return static_cast<std::size_t>(shoff + i * shentsize); };
    const uint64_t names = Little(f, header(shstrndx) + 24, 8);
    for (uint64_t i = 0; i < shnum; ++i) {
        const std::size_t h = header(i);
        const uint64_t type = Little(f, h + 4, 4), flags = Little(f, h + 8, 8);
        const uint64_t offset = Little(f, h + 24, 8), size = Little(f, h + 32, 8);
        constexpr uint64_t kProgBits = 1, kWrite = 1;
        // The section has to hold all 88 bytes of the block, not just its first.
        if (type != kProgBits || at < offset || at + sizeof(InstallBlock) > offset + size) continue;
        for (std::size_t n = static_cast<std::size_t>(names + Little(f, h, 4));
             n < f.size() && f[n] != 0; ++n)
            out.section += static_cast<char>(f[n]);
        out.writable_data = (flags & kWrite) != 0 && out.section.rfind(".data.rel.ro", 0) != 0;
        return;
    }
}

}  // namespace

BlockInFile ScanForInstallBlock(const std::string& path) {
    BlockInFile out;
    std::ifstream in(path, std::ios::binary);
    if (!in) return out;
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    out.readable = true;
    const auto notice = ShippedNotice();
    for (auto it = file.begin();;) {
        it = std::search(it, file.end(), notice.begin(), notice.end());
        if (it == file.end()) break;
        out.notice_offsets.push_back(static_cast<std::size_t>(it - file.begin()));
        // Moves one byte on and not past the match, so every occurrence is listed and a second
        // copy of the notice shows up in notice_offsets.
        ++it;
    }
    // With a notice offset below 37 the subtraction would wrap around to a huge value.
    if (out.notice_offsets.empty() || out.notice_offsets[0] < kNoticeOffsetInBlock) return out;
    out.block_offset = out.notice_offsets[0] - kNoticeOffsetInBlock;
    if (out.block_offset + sizeof(InstallBlock) > file.size()) {
        out.differences.push_back("block runs past the end of the file");
        return out;
    }
    FindSection(file, out.block_offset, out);
    if (out.elf && !out.writable_data) out.differences.push_back("section " + out.section);
    for (const auto& f : ShippedFields()) {
        // Adds one entry per differing byte, such as KeySet[3]. A file that is not ELF skips the
        // section test but still gets this comparison.
        for (std::size_t i = 0; i < f.bytes.size(); ++i) {
            if (file[out.block_offset + f.offset + i] != f.bytes[i]) {
                out.differences.push_back(std::string(f.name) + "[" + std::to_string(i) + "]");
            }
        }
    }
    return out;
}

}  // namespace dosui::check
