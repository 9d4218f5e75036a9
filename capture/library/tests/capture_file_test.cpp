// The picture file through the system's DOS calls: a new name, an old
// picture replaced, and the failures on the way, with no handle left open
// and nothing left beside the picture.
#include "capture/library/capture_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/library/capture_screen.h"
#include "capture/library/palette.h"
#include "capture/library/screen_reader.h"
#include "platform/dos/dos.h"
#include "platform/vga/vga.h"
#include "tests/support/chmod_fault.h"
#include "tests/support/drive_folder.h"
#include "tests/support/files.h"
#include "tests/support/rename_fault.h"
#include "tests/support/small_disk.h"
#include "tests/support/sync_fault.h"

namespace {

std::size_t OpenDescriptors() {
    return test_support::ListFolder("/proc/self/fd").size();
}

class CaptureFile : public ::testing::Test {
   protected:
    void SetUp() override {
        dos::Init();
        vga::Reset();
        capture::ResetPalettes();
        capture::ResetReading();
        capture::ResetFiles();  // the system's DOS calls
        std::vector<uint8_t> px(640 * 480);
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i / 5) % 16);
        std::string error;
        ASSERT_TRUE(vga::Fill(14, px.data(), 640, 480, error)) << error;
        ASSERT_EQ(capture::CaptureScreen("FRESH.GX2", 14), 0);
        picture_ = Bytes("FRESH.GX2");
        ASSERT_GT(picture_.size(), 100u);
        test_support::WriteBytes(drives_ / "FRESH.GX2", {});  // left empty for the tests
        ASSERT_TRUE(test_support::WriteText(drives_ / "OLD.GX2", "an old picture"));
    }
    void TearDown() override {
        test_support::ClearSyncFault();
        test_support::ClearRenameFault();
        test_support::ClearChmodFault();
    }
    std::vector<uint8_t> Bytes(const std::string& name) const {
        return test_support::ReadBytes(drives_ / name);
    }
    std::vector<std::string> Names() const { return test_support::ListFolder(drives_.path()); }
    test_support::DriveFolder drives_{"capture-file"};
    std::vector<uint8_t> picture_;
};

TEST_F(CaptureFile, ReplacingGoesThroughAFreeNameAndLeavesOnlyThePicture) {
    // Names the replacement must step over: all but the last free one taken.
    for (int n = 0; n < 999; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "SNAPT%03d.TMP", n);
        ASSERT_TRUE(test_support::WriteText(drives_ / name, "x"));
    }
    ASSERT_EQ(capture::CaptureScreen("OLD.GX2", 14), 0);
    EXPECT_EQ(Bytes("OLD.GX2"), picture_);
    EXPECT_EQ(Names().size(), 999u + 2u);  // the taken names, FRESH and OLD
    // With every free name taken the old picture stays as it was.
    ASSERT_TRUE(test_support::WriteText(drives_ / "SNAPT999.TMP", "x"));
    ASSERT_TRUE(test_support::WriteText(drives_ / "OLD.GX2", "an old picture"));
    EXPECT_EQ(capture::CaptureScreen("OLD.GX2", 14), capture::kStepCreate | dos::kAccessDenied);
    EXPECT_EQ(test_support::ReadText(drives_ / "OLD.GX2"), "an old picture");
    EXPECT_EQ(Names().size(), 1000u + 2u);
}

TEST_F(CaptureFile, AnOldPictureWhosePermissionsCannotBeCarriedIsKept) {
    const std::size_t open = OpenDescriptors();
    test_support::FailNextChmod();
    const uint16_t status = capture::CaptureScreen("OLD.GX2", 14);
    EXPECT_EQ(status & 0xFF00, capture::kStepCreate);
    EXPECT_NE(status & 0xFF, 0);
    EXPECT_EQ(test_support::ReadText(drives_ / "OLD.GX2"), "an old picture");
    EXPECT_EQ(Names(), (std::vector<std::string>{"FRESH.GX2", "OLD.GX2"}));
    EXPECT_EQ(OpenDescriptors(), open);
}

TEST_F(CaptureFile, AFailureAtTheEndKeepsTheOldPictureAndLeavesNothingBeside) {
    const struct {
        const char* what;
        void (*arm)(const std::string& folder);
    } cases[] = {
        {"the commit fails", [](const std::string&) { test_support::FailNextSync(); }},
        {"the new picture cannot take the name",
         [](const std::string& folder) {
             ASSERT_TRUE(test_support::FailNextRenameOnto(folder + "/OLD.GX2"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test_support::WriteText(drives_ / "OLD.GX2", "an old picture"));
        const std::size_t open = OpenDescriptors();
        c.arm(drives_.path());
        const uint16_t status = capture::CaptureScreen("OLD.GX2", 14);
        EXPECT_EQ(status & 0xFF00, capture::kStepClose);
        EXPECT_NE(status & 0xFF, 0);
        EXPECT_EQ(test_support::ReadText(drives_ / "OLD.GX2"), "an old picture");
        EXPECT_EQ(Names(), (std::vector<std::string>{"FRESH.GX2", "OLD.GX2"}));
        EXPECT_EQ(OpenDescriptors(), open);
    }
}

// A picture under a new name counts once it is on the disk: a failure on
// the way leaves no half of it that would pass for a picture.
TEST_F(CaptureFile, ANewPictureIsOnTheDiskWholeOrNotAtAll) {
    const std::size_t open = OpenDescriptors();
    test_support::FailNextSync();
    uint16_t status = capture::CaptureScreen("NEW.GX2", 14);
    EXPECT_EQ(status & 0xFF00, capture::kStepClose);
    EXPECT_NE(status & 0xFF, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"FRESH.GX2", "OLD.GX2"}));
    EXPECT_EQ(OpenDescriptors(), open);

    test_support::SmallDisk disk;
    std::string why;
    if (!disk.Mount(drives_ / "DISK", "16k", why)) GTEST_SKIP() << "no small disk: " << why;
    // Noise packs to more than the disk holds.
    std::vector<uint8_t> px(640 * 480);
    uint32_t seed = 5;
    for (auto& p : px) p = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 28);
    std::string error;
    ASSERT_TRUE(vga::Fill(14, px.data(), 640, 480, error)) << error;
    status = capture::CaptureScreen("DISK\\NEW.GX2", 14);
    EXPECT_EQ(status & 0xFF00, capture::kStepWrite);
    EXPECT_TRUE(test_support::ListFolder(drives_ / "DISK").empty());
    EXPECT_EQ(OpenDescriptors(), open);
}

TEST_F(CaptureFile, NoHandleStaysOpenAfterACapture) {
    const std::size_t open = OpenDescriptors();
    EXPECT_EQ(capture::CaptureScreen("NEW.GX2", 14), 0);    // a new name
    EXPECT_EQ(capture::CaptureScreen("FRESH.GX2", 14), 0);  // an empty file, written over
    EXPECT_EQ(capture::CaptureScreen("OLD.GX2", 14), 0);    // replaced beside
    EXPECT_EQ(capture::CaptureScreen("NODIR\\X.GX2", 14),
              capture::kStepCreate | dos::kPathNotFound);
    EXPECT_EQ(OpenDescriptors(), open);
    for (const char* name : {"NEW.GX2", "FRESH.GX2", "OLD.GX2"})
        EXPECT_EQ(Bytes(name), picture_) << name;
    EXPECT_EQ(Names(), (std::vector<std::string>{"FRESH.GX2", "NEW.GX2", "OLD.GX2"}));
}

}  // namespace
