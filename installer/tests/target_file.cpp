/*
 * Builds the executables the tests run on and reads back what became of them. TargetFile lays
 * PutBlock's bytes over Filler, and FieldsFor gives the field offsets for the same notice
 * position, so both must agree on the layout. Differences then compares whole images.
 */
#include "installer/tests/target_file.h"

#include <algorithm>

#include "dosui/install_block.h"
#include "platform/backends/virtual/vm.h"

namespace installer_test {

std::vector<uint8_t> Filler(std::size_t size) {
    std::vector<uint8_t> out(size);
    // Neighbours are 131 apart modulo 256 and so never equal: the bytes run 7, 138, 13.
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 131 + 7);
    return out;
}

void PutBlock(std::vector<uint8_t>& bytes, std::size_t notice_at, const BlockValues& v) {
    auto notice = dosui::ShippedNotice();
    std::vector<uint8_t> tail(notice.begin(), notice.end());
    tail.insert(tail.end(), v.version.begin(), v.version.end());
    tail.push_back(v.monochrome);
    tail.push_back(v.reserved);
    for (uint16_t w : {v.quarter_note_length, v.key_left_of_one, v.key_left_of_z}) {
        // Low byte first: 777 is 0x0309 and becomes 09 03.
        tail.push_back(static_cast<uint8_t>(w & 0xFF));
        tail.push_back(static_cast<uint8_t>(w >> 8));
    }
    // Stops at the end of the vector, which is how a cut-off block is made.
    for (std::size_t i = 0; i < tail.size() && notice_at + i < bytes.size(); ++i)
        bytes[notice_at + i] = tail[i];
}

std::vector<uint8_t> TargetFile(std::size_t size, std::size_t notice_at,
                                const BlockValues& values) {
    std::vector<uint8_t> out = Filler(size);
    PutBlock(out, notice_at, values);
    return out;
}

FieldOffsets FieldsFor(std::size_t notice_at) {
    std::size_t v = notice_at + dosui::kNoticeSize;
    return {v + dosui::kMonochromeFromVersion, v + dosui::kQuarterNoteFromVersion,
            v + dosui::kKeyLeftOfOneFromVersion, v + dosui::kKeyLeftOfZFromVersion};
}

std::vector<std::size_t> Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::vector<std::size_t> out;
    std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i]) out.push_back(i);
    return out;
}

Scratch MakeScratch() {
    Scratch s;
    s.drives = std::make_shared<test_support::DriveFolder>("mdsetup-test");
    s.dir = s.drives->path();
    s.drives->Map("C=" + s.dir);
    return s;
}

void RemoveScratch(Scratch& s) {
    // Drops this share of the folder; a copy of the Scratch would keep it alive.
    s.drives.reset();
    s.dir.clear();
}

std::string TextAt(int row, int col, int n) {
    std::string out;
    // Columns count from 1 to 80, so a request past the edge comes back shorter: five from column
    // 78 give three.
    for (int i = 0; i < n && col + i <= 80; ++i) out += static_cast<char>(vm::CharAt(row, col + i));
    return out;
}

}  // namespace installer_test
