// The FAT code on the bytes of real images: what it formats against what
// mformat makes, field by field; chains as they grow, shrink and free; and
// the boot sectors and FATs it must refuse.
#include "private/fat_image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fat = dos::internal::fat;
using test_support::Quote;
using test_support::Shell;

class FatImage : public ::testing::Test {
   protected:
    void SetUp() override {
        dir_ = std::make_unique<test_support::TempDir>("fat-image");
        file_ = *dir_ / "disk.img";
    }
    void TearDown() override {
        if (fd_ >= 0) close(fd_);
    }
    // A file of the format's size, formatted by us.
    void FormatOurs(const fat::FloppyFormat& f) {
        fd_ = open(file_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd_, 0);
        ASSERT_EQ(ftruncate(fd_, off_t{f.sectors} * fat::kSectorBytes), 0);
        ASSERT_EQ(fat::Format(fd_, f, 0x12345678), 0);
    }
    void MountOurs(fat::Volume& v) {
        std::string error;
        ASSERT_TRUE(fat::Mount(fd_, Size(), false, v, error)) << error;
    }
    uint64_t Size() const { return static_cast<uint64_t>(lseek(fd_, 0, SEEK_END)); }
    std::string Bytes() const { return test_support::ReadText(file_); }
    std::string Run(const std::string& command, int* status = nullptr) const {
        return Shell("MTOOLS_SKIP_CHECK=1 " + command + " 2>&1", status);
    }
    std::unique_ptr<test_support::TempDir> dir_;
    std::string file_;
    int fd_ = -1;
};

// 1457664 as mtools writes it: "1 457 664".
std::string Grouped(uint64_t n) {
    std::string digits = std::to_string(n);
    for (std::size_t at = digits.size(); at > 3;) {
        at -= 3;
        digits.insert(at, " ");
    }
    return digits;
}

struct Field {
    const char* name;
    std::size_t at, size;
};

// The fields of the boot sector a reader goes by. The OEM name, the serial
// number and the boot code are each maker's own.
constexpr Field kBootFields[] = {
    {"jump", 0, 1},
    {"bytes per sector", 11, 2},
    {"sectors per cluster", 13, 1},
    {"reserved sectors", 14, 2},
    {"FAT copies", 16, 1},
    {"root entries", 17, 2},
    {"total sectors", 19, 2},
    {"media byte", 21, 1},
    {"sectors per FAT", 22, 2},
    {"sectors per track", 24, 2},
    {"heads", 26, 2},
    {"hidden sectors", 28, 4},
    {"total sectors (32 bits)", 32, 4},
    {"drive number", 36, 1},
    {"extended boot signature", 38, 1},
    {"volume label", 43, 11},
    {"file system type", 54, 8},
    {"boot sector signature", 510, 2},
};

TEST_F(FatImage, FormatsEverySizeAsMformatDoes) {
    if (!test_support::Have("mformat")) GTEST_SKIP() << "no mtools";
    for (int kib : {360, 720, 1200, 1440}) {
        SCOPED_TRACE(kib);
        const fat::FloppyFormat& f = *fat::FormatOfKib(kib);
        const std::string theirs_file = *dir_ / ("m" + std::to_string(kib) + ".img");
        int status = -1;
        Run("mformat -C -i " + Quote(theirs_file) + " -f " + std::to_string(kib) + " ::", &status);
        ASSERT_EQ(status, 0);
        FormatOurs(f);
        const std::string ours = Bytes(), theirs = test_support::ReadText(theirs_file);
        ASSERT_EQ(ours.size(), theirs.size());
        for (const Field& field : kBootFields)
            EXPECT_EQ(ours.substr(field.at, field.size), theirs.substr(field.at, field.size))
                << field.name;
        // Both FATs and the root, byte for byte; then an empty data area.
        const std::size_t fats_and_root =
            2u * f.fat_sectors * fat::kSectorBytes + std::size_t{f.root_entries} * 32;
        EXPECT_EQ(ours.substr(512, fats_and_root), theirs.substr(512, fats_and_root));
        EXPECT_EQ(ours.find_first_not_of('\0', 512 + fats_and_root), std::string::npos);

        // mtools and fsck read ours as the empty disk it is.
        const std::string listing = Run("mdir -i " + Quote(file_) + " ::", &status);
        EXPECT_EQ(status, 0) << listing;
        EXPECT_NE(listing.find("Volume Serial Number is 1234-5678"), std::string::npos) << listing;
        fat::Volume v;
        MountOurs(v);
        const uint64_t free_bytes = uint64_t{v.free_clusters} * v.g.cluster_bytes;
        EXPECT_NE(listing.find(Grouped(free_bytes) + " bytes free"), std::string::npos) << listing;
        if (test_support::Have("fsck.fat")) {
            const std::string check = Shell("fsck.fat -n " + Quote(file_) + " 2>&1", &status);
            EXPECT_EQ(status, 0) << check;
        }
        close(fd_);
        fd_ = -1;
    }
}

// The geometry of each format, as the free space and the data area show it.
TEST_F(FatImage, GeometryOfTheFloppyFormats) {
    struct Case {
        int kib;
        uint32_t clusters, cluster_bytes, data_sector;
    };
    for (const Case& c : {Case{360, 354, 1024, 12}, Case{720, 713, 1024, 14},
                          Case{1200, 2371, 512, 29}, Case{1440, 2847, 512, 33}}) {
        SCOPED_TRACE(c.kib);
        FormatOurs(*fat::FormatOfKib(c.kib));
        fat::Volume v;
        MountOurs(v);
        EXPECT_FALSE(v.g.fat16);
        EXPECT_EQ(v.g.clusters, c.clusters);
        EXPECT_EQ(v.free_clusters, c.clusters);
        EXPECT_EQ(v.g.cluster_bytes, c.cluster_bytes);
        EXPECT_EQ(v.g.data_at, uint64_t{c.data_sector} * 512);
        // The same disk with its total only in the 32-bit field, as larger
        // disks keep it.
        const uint8_t total32[4] = {static_cast<uint8_t>(c.kib * 2),
                                    static_cast<uint8_t>(c.kib * 2 >> 8), 0, 0};
        ASSERT_EQ(pwrite(fd_, "\0\0", 2, 19), 2);
        ASSERT_EQ(pwrite(fd_, total32, 4, 32), 4);
        fat::Volume again;
        MountOurs(again);
        EXPECT_EQ(again.g.clusters, c.clusters);
        close(fd_);
        fd_ = -1;
    }
}

// FAT12 packs two entries in three bytes: odd and even clusters, chains
// hung behind each other, cut and freed, as the disk holds them.
TEST_F(FatImage, ChainsGrowShrinkAndFree) {
    FormatOurs(*fat::FormatOfKib(1440));
    fat::Volume v;
    MountOurs(v);
    uint32_t a = 0, b = 0, more = 0;
    ASSERT_TRUE(fat::Allocate(v, 0, 3, a));     // 2 3 4
    ASSERT_TRUE(fat::Allocate(v, 0, 2, b));     // 5 6
    ASSERT_TRUE(fat::Allocate(v, 4, 2, more));  // a grows: 7 8
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(b, 5u);
    EXPECT_EQ(more, 7u);
    EXPECT_EQ(fat::ChainLength(v, a), 5u);
    EXPECT_EQ(fat::ClusterAt(v, a, 3), 7u);
    EXPECT_EQ(fat::ClusterAt(v, a, 4, 3, 7), 8u);
    EXPECT_EQ(v.free_clusters, 2847u - 7);
    ASSERT_EQ(fat::WriteFat(v), 0);
    // Entries 0..9 in 12-bit pairs: media FF0, FFF; 2->3 3->4 4->7 5->6
    // 6 end, 7->8, 8 end, 9 free.
    const std::string expected("\xF0\xFF\xFF\x03\x40\x00\x07\x60\x00\xFF\x8F\x00\xFF\x0F\x00", 15);
    const std::string bytes = Bytes();
    EXPECT_EQ(bytes.substr(512, 15), expected);
    EXPECT_EQ(bytes.substr(512 + 9 * 512, 15), expected);  // the second copy

    fat::CutChain(v, a, 2);  // a keeps 2 3
    EXPECT_EQ(fat::ChainLength(v, a), 2u);
    EXPECT_EQ(v.free_clusters, 2847u - 4);
    fat::CutChain(v, b, 0);
    EXPECT_EQ(v.free_clusters, 2847u - 2);
    // Freed clusters are taken again, first the lowest: a chain in pieces.
    uint32_t c = 0;
    ASSERT_TRUE(fat::Allocate(v, 0, 5, c));
    std::vector<uint32_t> chain;
    for (uint32_t k = c; !fat::IsChainEnd(v, k); k = fat::Next(v, k)) chain.push_back(k);
    EXPECT_EQ(chain, (std::vector<uint32_t>{4, 5, 6, 7, 8}));
    ASSERT_EQ(fat::WriteFat(v), 0);

    // Data across the pieces of a chain lands in its clusters, in order.
    fat::CutChain(v, c, 0);
    ASSERT_TRUE(fat::Allocate(v, 0, 1, c));  // 4
    uint32_t gap = 0, rest = 0;
    ASSERT_TRUE(fat::Allocate(v, 0, 1, gap));   // 5: another file's
    ASSERT_TRUE(fat::Allocate(v, c, 2, rest));  // 6 7
    std::string data(3 * 512 - 100, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + 7);
    ASSERT_EQ(fat::WriteData(v, c, 50, data.data(), data.size()), 0);
    std::string back(data.size(), '\0');
    ASSERT_EQ(fat::ReadData(v, c, 50, back.data(), back.size()), 0);
    EXPECT_EQ(back, data);
    const std::string disk = Bytes();
    EXPECT_EQ(disk.substr(v.g.data_at + 2 * 512 + 50, 462), data.substr(0, 462));
    EXPECT_EQ(disk.substr(v.g.data_at + 4 * 512, 512), data.substr(462, 512));
    EXPECT_EQ(disk.find_first_not_of('\0', v.g.data_at + 3 * 512), v.g.data_at + 4 * 512);
}

// Everything free is taken and no more; a full disk refuses the next one.
TEST_F(FatImage, TheLastClusterAndNoMore) {
    FormatOurs(*fat::FormatOfKib(360));
    fat::Volume v;
    MountOurs(v);
    uint32_t first = 0;
    EXPECT_FALSE(fat::Allocate(v, 0, 355, first));
    EXPECT_EQ(v.free_clusters, 354u);
    ASSERT_TRUE(fat::Allocate(v, 0, 354, first));
    EXPECT_EQ(v.free_clusters, 0u);
    EXPECT_EQ(fat::ChainLength(v, first), 354u);
    EXPECT_EQ(fat::ClusterAt(v, first, 353), 355u);  // the last cluster of the disk
    uint32_t none = 0;
    EXPECT_FALSE(fat::Allocate(v, 0, 1, none));
    EXPECT_TRUE(fat::Allocate(v, 0, 0, none));
    EXPECT_EQ(none, 0u);
}

// An image cut short under the program (another one truncated it): what
// lay past the new end reads as an I/O error, never as made-up bytes.
TEST_F(FatImage, ADiskCutShortReadsAsAnError) {
    FormatOurs(*fat::FormatOfKib(1440));
    fat::Volume v;
    MountOurs(v);
    uint32_t first = 0;
    ASSERT_TRUE(fat::Allocate(v, 0, 4, first));
    const std::string data(4 * 512, 'd');
    ASSERT_EQ(fat::WriteData(v, first, 0, data.data(), data.size()), 0);
    ASSERT_EQ(ftruncate(fd_, static_cast<off_t>(v.g.data_at + 512 + 100)), 0);
    std::string back(data.size(), '\0');
    EXPECT_EQ(fat::ReadData(v, first, 0, back.data(), 512), 0);
    EXPECT_EQ(back.substr(0, 512), data.substr(0, 512));
    EXPECT_EQ(fat::ReadData(v, first, 0, back.data(), back.size()), EIO);
}

// Boot sectors and file systems that cannot be trusted: each refused with
// the field named.
TEST_F(FatImage, RefusesWhatItCannotTrust) {
    struct Patch {
        const char* what;
        std::size_t at;
        std::string bytes;
        const char* message;
    };
    // 1.44 MB: FAT at 512, root at 19 * 512, cluster 2 at 33 * 512.
    const std::size_t fat_at = 512, root_at = 19 * 512;
    // A root entry for FILE.BIN: first cluster 2, 1500 bytes (3 clusters).
    const std::string entry = std::string("FILE    BIN\x20", 12) + std::string(14, '\0') +
                              std::string("\x02\x00\xDC\x05\x00\x00", 6);
    const Patch patches[] = {
        {"root entries", 17, std::string("\xF0\xFF", 2), "root entries 65520"},
        {"sectors per FAT", 22, std::string("\xFF\xFF", 2), "sectors per FAT 65535"},
        {"no total", 19, std::string("\x00\x00", 2), "total sectors 0"},
        {"reserved", 14, std::string("\x00\x00", 2), "reserved sectors 0"},
        {"sector size", 11, std::string("\x00\x04", 2), "bytes per sector 1024"},
        {"cluster size", 13, std::string("\x03", 1), "sectors per cluster 3"},
        {"no FAT", 16, std::string("\x00", 1), "FAT copies 0"},
        {"media", 21, std::string("\x12", 1), "media byte 18"},
        {"more sectors than the file", 19, std::string("\x00\x0C", 2), "total sectors 3072"},
        {"FAT too small", 22, std::string("\x01\x00", 2), "sectors per FAT 1"},
        {"no FAT sectors", 22, std::string("\x00\x00", 2), "sectors per FAT 0"},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.what);
        FormatOurs(*fat::FormatOfKib(1440));
        ASSERT_EQ(pwrite(fd_, p.bytes.data(), p.bytes.size(), static_cast<off_t>(p.at)),
                  static_cast<ssize_t>(p.bytes.size()));
        fat::Volume v;
        std::string error;
        EXPECT_FALSE(fat::Mount(fd_, Size(), false, v, error));
        EXPECT_EQ(error, p.message);
        close(fd_);
        fd_ = -1;
    }

    // The same entry over chains that are wrong in each way a FAT can be.
    struct Chain {
        const char* what;
        std::string fat;  // from entry 0 on
        std::string entry_patch;
        const char* message;
    };
    const Chain chains[] = {
        {"leads out of the disk", std::string("\xF0\xFF\xFF\x03\x00\xC0", 6), "",
         "the chain of \"\\FILE.BIN\" goes from cluster 3 to 3072"},
        {"loops", std::string("\xF0\xFF\xFF\x03\x20\x00", 6), "",
         "cluster 2 of \"\\FILE.BIN\" is also in another file or in a loop"},
        {"ends in a free cluster", std::string("\xF0\xFF\xFF\x03\x00\x00", 6), "",
         "the chain of \"\\FILE.BIN\" goes from cluster 3 to 0"},
        {"is too short for the size", std::string("\xF0\xFF\xFF\x03\xF0\xFF", 6), "",
         "\"\\FILE.BIN\" is 1500 bytes, its clusters hold only 1024"},
        {"starts outside", std::string("\xF0\xFF\xFF", 3), std::string("\xFF\x0F", 2),
         "\"\\FILE.BIN\" starts at cluster 4095, outside the disk"},
    };
    for (const Chain& c : chains) {
        SCOPED_TRACE(c.what);
        FormatOurs(*fat::FormatOfKib(1440));
        std::string e = entry;
        if (!c.entry_patch.empty()) e.replace(26, 2, c.entry_patch);
        ASSERT_EQ(pwrite(fd_, e.data(), e.size(), root_at), 32);
        ASSERT_EQ(pwrite(fd_, c.fat.data(), c.fat.size(), fat_at),
                  static_cast<ssize_t>(c.fat.size()));
        fat::Volume v;
        std::string error;
        EXPECT_FALSE(fat::Mount(fd_, Size(), false, v, error));
        EXPECT_EQ(error, c.message);
        close(fd_);
        fd_ = -1;
    }

    // Two files on one chain.
    FormatOurs(*fat::FormatOfKib(1440));
    std::string second = entry;
    second.replace(0, 4, "FILF");
    ASSERT_EQ(pwrite(fd_, entry.data(), 32, root_at), 32);
    ASSERT_EQ(pwrite(fd_, second.data(), 32, root_at + 32), 32);
    const std::string good("\xF0\xFF\xFF\x03\x40\x00\xFF\x0F", 8);
    ASSERT_EQ(pwrite(fd_, good.data(), good.size(), fat_at), 8);
    fat::Volume v;
    std::string error;
    EXPECT_FALSE(fat::Mount(fd_, Size(), false, v, error));
    EXPECT_EQ(error, "cluster 2 of \"\\FILF.BIN\" is also in another file or in a loop");
    // One of them alone is a good disk.
    ASSERT_EQ(pwrite(fd_, std::string(32, '\0').data(), 32, root_at + 32), 32);
    EXPECT_TRUE(fat::Mount(fd_, Size(), false, v, error)) << error;
    EXPECT_EQ(v.free_clusters, 2847u - 3);
}

// Behind a directory's end (the first never-used slot) lies nothing a
// reader looks at: a new entry there keeps it behind the end.
TEST_F(FatImage, WhatLiesBehindTheEndStaysThere) {
    FormatOurs(*fat::FormatOfKib(1440));
    // Slot 1 holds an entry no check has seen: its chain starts outside.
    const std::string junk = std::string("JUNK    BIN\x20", 12) + std::string(14, '\0') +
                             std::string("\xFF\x0F\x10\x00\x00\x00", 6);
    const off_t root_at = 19 * 512;
    ASSERT_EQ(pwrite(fd_, junk.data(), 32, root_at + 32), 32);
    fat::Volume v;
    MountOurs(v);
    int err = 0;
    const int slot = fat::FreeSlot(v, 0, err);
    ASSERT_EQ(slot, 0);
    uint8_t e[32];
    fat::MakeEntry(e, fat::EntryName("NEW.TXT"), 0x20, 0, 0, 0, 0x21);
    ASSERT_EQ(fat::PutEntry(v, 0, 0, e), 0);
    fat::Volume again;
    MountOurs(again);
    const fat::Dir* root = fat::LoadDir(again, 0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(fat::FindEntry(*root, fat::EntryName("NEW.TXT")), 0);
    EXPECT_EQ(fat::FindEntry(*root, fat::EntryName("JUNK.BIN")), -1);
}

TEST(FatNames, EntryNamesBothWays) {
    struct Case {
        const char* name83;
        const char* entry;
    };
    const Case cases[] = {
        {"GO.BAT", "GO      BAT"},      {"README", "README     "}, {"ZENTROPE.SLB", "ZENTROPESLB"},
        {"\x7FSHOW", "\x7FSHOW      "}, {".", ".          "},      {"..", "..         "},
        {"\xE5X.Y", "\x05X      Y  "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fat::EntryName(c.name83), c.entry);
        uint8_t e[32] = {};
        std::memcpy(e, c.entry, 11);
        EXPECT_EQ(fat::NameOf(e), c.name83);
    }
}

}  // namespace
