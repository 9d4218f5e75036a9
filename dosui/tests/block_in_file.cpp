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

}  // namespace

BlockInFile ScanForInstallBlock(const std::string& path) {
    BlockInFile out;
    std::ifstream in(path, std::ios::binary);
    if (!in) return out;
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out.readable = true;
    const auto notice = ShippedNotice();
    for (auto it = file.begin();;) {
        it = std::search(it, file.end(), notice.begin(), notice.end());
        if (it == file.end()) break;
        out.notice_offsets.push_back(static_cast<std::size_t>(it - file.begin()));
        ++it;
    }
    if (out.notice_offsets.empty() || out.notice_offsets[0] < kNoticeOffsetInBlock) return out;
    out.block_offset = out.notice_offsets[0] - kNoticeOffsetInBlock;
    if (out.block_offset + sizeof(InstallBlock) > file.size()) {
        out.differences.push_back("block runs past the end of the file");
        return out;
    }
    for (const auto& f : ShippedFields()) {
        for (std::size_t i = 0; i < f.bytes.size(); ++i) {
            if (file[out.block_offset + f.offset + i] != f.bytes[i]) {
                out.differences.push_back(std::string(f.name) + "[" + std::to_string(i) + "]");
            }
        }
    }
    return out;
}

}  // namespace dosui::check
