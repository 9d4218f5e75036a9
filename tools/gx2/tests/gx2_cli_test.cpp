// Drives the gx2 program as a user would: real files, its exit status and
// what it prints.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/child_read_fault.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tools/gx2/gx2_encode.h"
#include "tools/gx2/png_io.h"

namespace fs = std::filesystem;

namespace {

// The status starts at -1, which matches neither success nor the program's own failures, so a run
// that sets nothing cannot pass for one.
struct Result {
    int status = -1;
    std::string out;  // standard output and standard error together
};

std::string Gx2Binary() {
    return test_support::BuiltProgram("gx2");
}

// `before`: words ahead of the program, such as a fault's.
Result RunGx2Under(const std::string& before, const std::string& args) {
    Result r;
    // Standard error to the pipe first, so an argument may send standard output elsewhere.
    r.out = test_support::ShellRaw("exec 2>&1; " + before + Gx2Binary() + " " + args, &r.status);
    return r;
}

Result RunGx2(const std::string& args) {
    return RunGx2Under("", args);
}

// GoogleTest builds a new fixture for each test, so each test has its own directory and files such
// as in.png do not carry over.
class Gx2Cli : public ::testing::Test {
   protected:
    // Stops a test early with the program's path when it is not built, instead of letting each
    // command fail with a shell error.
    void SetUp() override { ASSERT_TRUE(fs::exists(Gx2Binary())) << Gx2Binary(); }
    // Quoted for use inside a RunGx2 command. Raw gives the same path unquoted for direct calls;
    // swapping them would put quote characters into a real file name.
    std::string Path(const std::string& name) const { return test_support::Quote(dir_ / name); }
    std::string Raw(const std::string& name) const { return dir_ / name; }
    test_support::TempDir dir_{"gx2-tool"};
};

// A 640x480 picture in colours a little off the VGA palette, so the encoder
// has to match them.
void WriteTestPicture(const std::string& path, int width, int height) {
    // The fields are mode, Windows version and colours, in that order.
    gx2::EncodeOptions o{14, 3, 16};
    const auto palette = gx2::PaletteFor(o);
    std::vector<capture::Rgb> shifted;
    for (const auto& e : palette) {
        // The exclusive-or changes only low bits, so red moves by at most 3, green by 5 and blue
        // by 1, and no value leaves the byte range. 0x80 becomes 0x83 in red, and 0xFF becomes
        // 0xFA in green.
        shifted.push_back({static_cast<uint8_t>(e.r ^ 3), static_cast<uint8_t>(e.g ^ 5),
                           static_cast<uint8_t>(e.b ^ 1)});
    }
    std::vector<uint8_t> px(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < px.size(); ++i) {
        const std::size_t x = i % static_cast<std::size_t>(width),
                          y = i / static_cast<std::size_t>(width);
        // At a width of 640 the top 100 rows are sixteen stripes of 40 pixels, so each palette
        // index appears. Below them the pattern varies in both directions: x = 300, y = 200 gives
        // 60000 >> 9 = 117, and 117 % 16 = 5.
        px[i] = static_cast<uint8_t>(y < 100 ? (x / 40) % 16 : ((x * y) >> 9) % 16);
    }
    std::string error;
    // A failed ASSERT in a helper returns from the helper alone; the calling test goes on.
    ASSERT_TRUE(gx2::WriteIndexedPng(path, width, height, px, shifted, error)) << error;
}

TEST_F(Gx2Cli, EncodeInfoDecodeRoundTrip) {
    WriteTestPicture(Raw("in.png"), 640, 480);
    Result r = RunGx2("encode --mode 14 " + Path("in.png") + " " + Path("shot.gx2"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");

    r = RunGx2("info " + Path("shot.gx2"));
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* want :
         {"GX2 version 1", "header length 33", "4 planes", "640 x 480", "ratio 4:3",
          "video mode id 14", "CGA background 0, CGA palette 0", "\"snapit\"",
          "palette kind 2 (table)", "display page 0", "0x82", "planar", "palette form 2",
          "16 entries", " 7  404040", "1920 coded rows of 80 bytes"}) {
        EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
    }

    r = RunGx2("decode " + Path("shot.gx2") + " " + Path("out.png"));
    ASSERT_EQ(r.status, 0) << r.out;
    gx2::RgbPicture in, out;
    std::string error;
    ASSERT_TRUE(gx2::ReadPng(Raw("in.png"), in, error)) << error;
    ASSERT_TRUE(gx2::ReadPng(Raw("out.png"), out, error)) << error;
    ASSERT_EQ(out.width, 640);
    ASSERT_EQ(out.height, 480);
    // Every pixel comes back as the palette colour nearest to what went in.
    const auto palette = gx2::PaletteFor(gx2::EncodeOptions{14, 3, 16});
    for (std::size_t i = 0; i < in.rgb.size(); i += 3) {
        const auto& e =
            palette[gx2::NearestEntry(palette, in.rgb[i], in.rgb[i + 1], in.rgb[i + 2])];
        ASSERT_EQ(out.rgb[i], e.r) << "pixel " << i / 3;
        ASSERT_EQ(out.rgb[i + 1], e.g) << "pixel " << i / 3;
        ASSERT_EQ(out.rgb[i + 2], e.b) << "pixel " << i / 3;
    }
}

TEST_F(Gx2Cli, WindowsTwoChoosesItsOwnPalette) {
    WriteTestPicture(Raw("in.png"), 640, 480);
    ASSERT_EQ(RunGx2("encode --mode 14 --windows 2 " + Path("in.png") + " " + Path("a.gx2")).status,
              0);
    ASSERT_EQ(
        RunGx2("encode --mode 14 --windows 2 --colours 8 " + Path("in.png") + " " + Path("b.gx2"))
            .status,
        0);
    // The American spelling is the same option.
    ASSERT_EQ(
        RunGx2("encode --mode 14 --windows 2 --colors 8 " + Path("in.png") + " " + Path("c.gx2"))
            .status,
        0);
    EXPECT_EQ(test_support::ReadBytes(Raw("c.gx2")), test_support::ReadBytes(Raw("b.gx2")));
    const Result a = RunGx2("info " + Path("a.gx2"));
    const Result b = RunGx2("info " + Path("b.gx2"));
    EXPECT_NE(a.out.find(" 1  800000"), std::string::npos) << a.out;  // 16-colour Windows 2 table
    EXPECT_NE(b.out.find(" 1  C04040"), std::string::npos) << b.out;  // 8-colour Windows 2 table
}

// The checksum PNG chunks carry: it starts with all bits set, takes each byte low bit first, and
// is inverted at the end. For the four letters IEND it gives 0xAE426082.
uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        // 0u - 1 is all ones and 0u - 0 is zero, so the mask applies the polynomial only when the
        // bit about to be shifted out is set.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// PNG stores its integers with the high byte first: 30000 is 0x7530 and becomes the bytes 00 00 75
// 30.
std::string BigEndian(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// A PNG of a few dozen bytes whose header claims width x height RGB pixels
// (the pixel data is missing).
void WriteClaimingPng(const std::string& path, uint32_t width, uint32_t height) {
    // The length counts the data alone, while the checksum covers the type as well. Both must be
    // right, or libpng could reject the file before its size is looked at.
    auto chunk = [](const std::string& type, const std::string& data) {
        return BigEndian(static_cast<uint32_t>(data.size())) + type + data +
               BigEndian(Crc32(type + data));
    };
    // The header data is 13 bytes: two sizes of four and these five. The explicit length keeps the
    // three zero bytes, at which a plain C string would end.
    const std::string ihdr =
        BigEndian(width) + BigEndian(height) + std::string("\x08\x02\0\0\0", 5);
    // The signature and the three chunks are well formed, so the claimed size is what the test
    // exercises.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
                            chunk("IDAT", "") + chunk("IEND", "");
    test_support::WriteBytes(path, std::vector<uint8_t>(png.begin(), png.end()));
}

TEST_F(Gx2Cli, UserErrorsAreClearAndLeaveNoFile) {
    WriteTestPicture(Raw("in.png"), 640, 400);
    test_support::WriteBytes(Raw("text.png"), {'h', 'e', 'l', 'l', 'o', '\n'});
    // The PNG signature but for its last byte.
    test_support::WriteBytes(Raw("near.png"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, 'X', 0, 0});
    // A picture of the right size whose pixel data breaks off.
    WriteTestPicture(Raw("full.png"), 640, 480);
    auto cut = test_support::ReadBytes(Raw("full.png"));
    cut.resize(cut.size() / 2);
    test_support::WriteBytes(Raw("cut.png"), cut);
    // 30000 x 30000 would be 2.7 GB of pixels: refused from the header.
    WriteClaimingPng(Raw("claims.png"), 30000, 30000);
    fs::create_directories(dir_ / "folder");
    struct Case {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"encode --mode 14 " + Path("in.png") + " " + Path("x.gx2"), 1, "needs 640x480"},
        {"encode --mode 6 " + Path("in.png") + " " + Path("x.gx2"), 1,
         "not one the capture front end uses"},
        {"encode --mode 11 --colours 16 " + Path("in.png") + " " + Path("x.gx2"), 1, "16-colour"},
        {"encode --mode 7 --windows 4 " + Path("in.png") + " " + Path("x.gx2"), 1,
         "--windows takes 2 or 3"},
        {"encode --mode 7 --colours 5 " + Path("in.png") + " " + Path("x.gx2"), 2,
         "--colours takes 8 or 16"},
        {"encode " + Path("in.png") + " " + Path("x.gx2"), 2, "needs --mode"},
        {"encode --mode x " + Path("in.png") + " " + Path("x.gx2"), 2, "needs a number"},
        {"encode --mode 7 " + Path("nothere.png") + " " + Path("x.gx2"), 1, "nothere.png"},
        {"decode " + Path("nothere.gx2") + " " + Path("x.png"), 1, "cannot open"},
        {"decode " + Path("in.png") + " " + Path("x.png"), 1, "not a GX2 picture"},
        {"info " + Path("in.png"), 1, "not a GX2 picture"},
        {"encode --mode 9 " + Path("in.png") + " " + Path("x.gx2"), 1, "needs 640x350"},
        {"encode --mode 14 " + Path("in.png"), 2, "encode needs IN.png and OUT.gx2"},
        {"encode --mode 14 " + Path("text.png") + " " + Path("x.gx2"), 1,
         "text.png is not a PNG picture"},
        {"encode --mode 14 " + Path("near.png") + " " + Path("x.gx2"), 1,
         "near.png is not a PNG picture"},
        {"encode --mode 14 " + Path("cut.png") + " " + Path("x.gx2"), 1, "cannot read"},
        {"encode --mode 14 " + Path("folder") + " " + Path("x.gx2"), 1, "folder"},
        {"encode --mode 14 " + Path("claims.png") + " " + Path("x.gx2"), 1,
         "claims.png is 30000x30000; mode 14 needs 640x480"},
        {"decode " + Path("folder") + " " + Path("x.png"), 1, "Is a directory"},
        {"info " + Path("folder"), 1, "Is a directory"},
        {"info", 2, "info needs IN.gx2"},
        {"frobnicate", 2, "unknown command"},
        {"", 2, "usage"},
    };
    for (const Case& c : cases) {
        const Result r = RunGx2(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_FALSE(fs::exists(Raw("x.gx2"))) << c.args;
        EXPECT_FALSE(fs::exists(Raw("x.png"))) << c.args;
    }
    // A file that is no picture gets no description of one.
    EXPECT_EQ(RunGx2("info " + Path("in.png")).out.find("Header:"), std::string::npos);
    // The AT&T picture is the right size for mode 7.
    EXPECT_EQ(RunGx2("encode --mode 7 " + Path("in.png") + " " + Path("x.gx2")).status, 0);
}

TEST_F(Gx2Cli, TruncatedPictureIsReportedNotCrashedOn) {
    WriteTestPicture(Raw("in.png"), 640, 480);
    ASSERT_EQ(RunGx2("encode --mode 14 " + Path("in.png") + " " + Path("shot.gx2")).status, 0);
    auto bytes = test_support::ReadBytes(Raw("shot.gx2"));
    // Half the file still holds the header and palette, which come first, so the damage falls in
    // the image data.
    bytes.resize(bytes.size() / 2);
    test_support::WriteBytes(Raw("half.gx2"), bytes);
    Result r = RunGx2("decode " + Path("half.gx2") + " " + Path("x.png"));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("half.gx2"), std::string::npos) << r.out;
    // The decoder's message counts against all the coded rows, 480 lines times 4 planes.
    EXPECT_NE(r.out.find("of 1920"), std::string::npos) << r.out;
    // Decoding fails before an output is begun, so neither the target nor a temporary is made.
    EXPECT_FALSE(fs::exists(Raw("x.png")));
    // info still shows the header, then names the damage.
    r = RunGx2("info " + Path("half.gx2"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("video mode id 14"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("of 1920"), std::string::npos) << r.out;
}

// A bad sector in the picture: gx2 says it could not read the file and
// makes nothing. A file that ends early while it is read (cut meanwhile)
// is a damaged picture, named as in the test above.
TEST_F(Gx2Cli, AReadErrorIsReportedAndMakesNothing) {
    WriteTestPicture(Raw("in.png"), 640, 480);
    ASSERT_EQ(RunGx2("encode --mode 14 " + Path("in.png") + " " + Path("shot.gx2")).status, 0);
    const std::size_t size = fs::file_size(dir_ / "shot.gx2");
    const std::string bad = test_support::ChildReadFault(Raw("shot.gx2"), 100);
    ASSERT_NE(bad, "");
    for (const std::string command : {"info ", "decode "}) {
        const std::string after = command == "decode " ? " " + Path("x.png") : "";
        Result r = RunGx2Under(bad, command + Path("shot.gx2") + after);
        EXPECT_EQ(r.status, 1) << command << r.out;
        EXPECT_NE(r.out.find("cannot read " + Raw("shot.gx2") + ": Input/output error"),
                  std::string::npos)
            << command << r.out;
        EXPECT_EQ(r.out.find("Header:"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(Raw("x.png")));

        r = RunGx2Under(test_support::ChildReadFault(Raw("shot.gx2"), size / 2,
                                                     test_support::ReadFaultKind::kEnd),
                        command + Path("shot.gx2") + after);
        EXPECT_EQ(r.status, 1) << command << r.out;
        EXPECT_NE(r.out.find("of 1920"), std::string::npos) << command << r.out;
        EXPECT_EQ(r.out.find("cannot read"), std::string::npos) << command << r.out;
        EXPECT_FALSE(fs::exists(Raw("x.png")));
    }
    // The same file read whole is a good picture.
    EXPECT_EQ(RunGx2("decode " + Path("shot.gx2") + " " + Path("x.png")).status, 0);
}

// A device is written in place without a temporary, so this covers the direct path of BeginOutput.
// Writes to /dev/full fail for lack of space.
TEST_F(Gx2Cli, FullDiskIsReportedAsAFailedWrite) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    WriteTestPicture(Raw("in.png"), 640, 480);
    const Result r = RunGx2("encode --mode 14 " + Path("in.png") + " /dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("writing failed (disk full)"), std::string::npos) << r.out;
}

// On a disk that fills up, encode and decode fail with a message and leave
// an existing picture as it was, with no temporary beside it; where there is
// room, the new picture replaces the old one and keeps its mode.
TEST_F(Gx2Cli, AFullDiskKeepsTheOldPictureAndLeavesNoTemporary) {
    const fs::path small = dir_ / "small";
    fs::create_directories(small);
    // Mounting needs privileges that a test run may lack, so a refusal skips the test rather than
    // failing it.
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
    // The destructor unmounts even when an ASSERT leaves the test early. It runs before the
    // fixture removes its directory, and MNT_DETACH lets it work while something still holds the
    // mount open.
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{small.string()};
    // Noise packs badly: well over 64 KB as GX2, and as PNG.
    std::vector<uint8_t> px(640 * 480);
    uint32_t seed = 12345;
    // The arithmetic wraps at 32 bits and the shift keeps the top four, giving indices from 0 to
    // 15 to match the 16 palette entries. The first step makes seed 3554416254, so the first pixel
    // is 13.
    for (uint8_t& p : px) p = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 28);
    std::string error;
    const auto palette = gx2::PaletteFor({14, 3, 16});
    ASSERT_TRUE(gx2::WriteIndexedPng(Raw("noise.png"), 640, 480, px, palette, error)) << error;
    // Encoded into the roomy directory, because the second case needs it as input. Unpacked, the
    // screen takes 640 * 480 / 2 = 153600 bytes, against 65536 on the small disk.
    ASSERT_EQ(RunGx2("encode --mode 14 " + Path("noise.png") + " " + Path("noise.gx2")).status, 0);
    // One colour packs to a few kilobytes.
    ASSERT_TRUE(gx2::WriteIndexedPng(Raw("small.png"), 640, 480, std::vector<uint8_t>(640 * 480, 1),
                                     palette, error))
        << error;
    ASSERT_EQ(RunGx2("encode --mode 14 " + Path("small.png") + " " + Path("small.gx2")).status, 0);

    const std::vector<uint8_t> old_bytes = {'o', 'l', 'd'};
    struct Case {
        std::string args;
        const char* target;
        const char* message;
    };
    const Case cases[] = {
        {"encode --mode 14 " + Path("noise.png") + " " + Path("small/OUT.GX2"), "OUT.GX2",
         "OUT.GX2: writing failed (disk full)"},
        {"decode " + Path("noise.gx2") + " " + Path("small/OUT.PNG"), "OUT.PNG", "OUT.PNG"},
    };
    for (const Case& c : cases) {
        // Each case starts with an old file of known content, so both a lost target and a partly
        // written one would show.
        test_support::WriteBytes((small / c.target).string(), old_bytes);
        ASSERT_EQ(chmod((small / c.target).c_str(), 0640), 0);
        const Result r = RunGx2(c.args);
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_EQ(test_support::ReadBytes((small / c.target).string()), old_bytes) << c.args;
        // The iterator also returns names that begin with a dot, so a leftover such as
        // ".OUT.GX2.XXXXXX" would appear here.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(small)) names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{c.target}) << c.args;
        // Makes way for the next case, which expects its own target to be the only file.
        fs::remove(small / c.target);
    }
    // A picture that fits replaces the old file and keeps its mode.
    test_support::WriteBytes((small / "OK.GX2").string(), old_bytes);
    // 0640 differs from the 0600 mkstemp gives and from the 0644 of a usual umask, so the check at
    // the end shows that the mode was carried over.
    ASSERT_EQ(chmod((small / "OK.GX2").c_str(), 0640), 0);
    const Result fits =
        RunGx2("encode --mode 14 " + Path("small.png") + " " + Path("small/OK.GX2"));
    ASSERT_EQ(fits.status, 0) << fits.out << " " << fs::file_size(Raw("small.gx2"));
    // The same picture was encoded earlier on the roomy disk, so equal bytes also show that the
    // destination does not affect the contents.
    EXPECT_EQ(test_support::ReadBytes((small / "OK.GX2").string()),
              test_support::ReadBytes(Raw("small.gx2")));
    struct stat st;
    ASSERT_EQ(stat((small / "OK.GX2").c_str(), &st), 0);
    // The mask removes the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// info and decode check a file before reading it, and info's own output.
TEST_F(Gx2Cli, FilesAreCheckedBeforeReadingAndOutputIsChecked) {
    WriteTestPicture(Raw("in.png"), 640, 480);
    ASSERT_EQ(RunGx2("encode --mode 14 " + Path("in.png") + " " + Path("shot.gx2")).status, 0);
    // 2 GB that take no room: refused from the size alone.
    test_support::WriteBytes(Raw("huge.gx2"), test_support::ReadBytes(Raw("shot.gx2")));
    ASSERT_EQ(truncate(Raw("huge.gx2").c_str(), 2ll << 30), 0);
    // One byte past the largest picture there can be (64 MiB).
    test_support::WriteBytes(Raw("over.gx2"), test_support::ReadBytes(Raw("shot.gx2")));
    ASSERT_EQ(truncate(Raw("over.gx2").c_str(), (64ll << 20) + 1), 0);
    ASSERT_EQ(mkfifo(Raw("fifo.gx2").c_str(), 0600), 0);
    struct Case {
        std::string args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"info " + Path("huge.gx2"), 1, "larger than any GX2 picture"},
        {"info " + Path("over.gx2"), 1, "larger than any GX2 picture"},
        {"decode " + Path("huge.gx2") + " " + Path("x.png"), 1, "larger than any GX2 picture"},
        {"info " + Path("fifo.gx2"), 1, "not a regular file"},
        {"info " + Path("shot.gx2") + " > /dev/full", 1, "cannot write the description"},
        {"info " + Path("shot.gx2") + " > /dev/null", 0, ""},
    };
    for (const Case& c : cases) {
        if (c.args.find("/dev/full") != std::string::npos && !fs::exists("/dev/full")) continue;
        const Result r = RunGx2(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    }
    EXPECT_FALSE(fs::exists(Raw("x.png")));
}

}  // namespace
