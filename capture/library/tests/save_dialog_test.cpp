/*
 * Drives the Save-as dialog from the trigger keys to the file on disk. A test lines up keys,
 * edits, clicks and answers in the order the user would make them, and RunSteps then plays them
 * all; checks on the log, the snapshots and the files come afterwards. The fixture maps C: to a
 * fresh folder, loads the library and paints the screen, so captured files can be looked up in
 * dir_ under upper-case names. In the log, "sync display" marks that a capture went as far as the
 * screen, and its absence that the dialog ended or refused before that.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "capture/library/capture_screen.h"
#include "library_fixture.h"
#include "platform/dos/dos.h"
#include "tests/support/drive_folder.h"
#include "tests/support/files.h"
#include "tests/support/small_disk.h"

namespace fs = std::filesystem;

namespace {

using capture::Build;
using namespace capture_test;

std::vector<uint8_t> Bytes(const fs::path& p) {
    return test_support::ReadBytes(p.string());
}

// The library on the scripted desktop, with C: in a fresh folder and a
// picture on the screen.
class SaveDialog : public ::testing::Test {
   protected:
    void SetUp() override { Load(Build::kKest3Dll); }
    // The old folder is dropped first, because make_unique would build the new one while the old
    // still existed. The screen is filled after LoadLibrary, which resets the VGA. The stripes are
    // seven pixels wide and go through 16 colours; 640 is no multiple of 112, so neighbouring rows
    // differ and a capture that mixes up rows does not pass.
    void Load(Build build) {
        drives_.reset();  // a second load starts afresh
        drives_ = std::make_unique<test_support::DriveFolder>("save-dialog");
        dir_ = drives_->path();
        drives_->Folder("PICS");
        dos::Init();
        LoadLibrary(build);
        std::vector<uint8_t> px(640 * 480);
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i / 7) % 16);
        std::string error;
        ASSERT_TRUE(vga::Fill(14, px.data(), 640, 480, error)) << error;
    }
    // Takes out any file operations a test has put in, so that the failing disk does not reach the
    // next test.
    void TearDown() override {
        drives_.reset();
        capture::ResetFiles();
    }
    // Ctrl+Alt+keypad minus, then what the user does in the dialog.
    static void TriggerDown() {
        vwin::KeyDown(capture::kVkControl);
        vwin::KeyDown(capture::kVkMenu);
        vwin::KeyDown(capture::kVkSubtract);
    }
    static void TriggerUp() {
        vwin::KeyUp(capture::kVkSubtract);
        vwin::KeyUp(capture::kVkMenu);
        vwin::KeyUp(capture::kVkControl);
    }
    // The log from the entry that starts with `from` on.
    static std::vector<std::string> LogFrom(const std::string& from) {
        const auto& log = vwin::Log();
        auto it = std::find_if(log.begin(), log.end(),
                               [&](const std::string& e) { return e.rfind(from, 0) == 0; });
        return {it, log.end()};
    }
    // What a capture of the screen as it is gives, written straight.
    std::vector<uint8_t> Expected() {
        capture::SetFileOps(&capture::HostFileOps());
        const std::string path = (dir_ / "expected").string();
        EXPECT_EQ(capture::CaptureScreen(path.c_str(), 14), 0);
        capture::ResetFiles();
        return Bytes(path);
    }
    std::unique_ptr<test_support::DriveFolder> drives_;
    fs::path dir_;
};

TEST_F(SaveDialog, OpensWithTheDefaultsAndTheDisplay) {
    TriggerDown();
    vwin::Snap();
    vwin::Click(capture::kIdCancel);
    TriggerUp();
    vwin::RunSteps();
    ASSERT_EQ(vwin::Snapshots().size(), 1u);
    const vwin::DialogSnapshot& d = vwin::Snapshots()[0];
    EXPECT_EQ(d.caption, "Zentrope Windows Capture");
    EXPECT_EQ(d.Find(capture::kIdFileName)->text, "Untitled.GX2");
    EXPECT_EQ(d.Find(capture::kIdFileName)->limit, 80);
    EXPECT_EQ(d.Find(capture::kIdDisplayName)->text, "VGA - 640x480 16 Color");
    // The directory goes into the upper of the two lines with id 501.
    std::vector<std::string> lines;
    for (const auto& c : d.controls)
        if (c.id == capture::kIdDirectory) lines.push_back(c.text);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"C:\\", "When capturing menus, use TAB and ENTER."}));
    EXPECT_FALSE(d.Find(capture::kIdWithCursor)->checked);
    EXPECT_TRUE(d.Find(capture::kIdCapture)->enabled);
}

// Enter and Escape must both leave the dialog open while the field is empty. The single "end
// dialog" entry proves it: only the later Cancel closed the dialog, and the second snapshot could
// still be taken in between.
TEST_F(SaveDialog, CaptureButtonFollowsTheField) {
    TriggerDown();
    vwin::Edit(capture::kIdFileName, "");
    vwin::Snap();
    vwin::Enter();   // the default button is disabled: nothing happens
    vwin::Escape();  // ignored
    vwin::Type(capture::kIdFileName, "s");
    vwin::Snap();
    vwin::Click(capture::kIdCancel);
    TriggerUp();
    vwin::RunSteps();
    ASSERT_EQ(vwin::Snapshots().size(), 2u);
    EXPECT_FALSE(vwin::Snapshots()[0].Find(capture::kIdCapture)->enabled);
    EXPECT_TRUE(vwin::Snapshots()[1].Find(capture::kIdCapture)->enabled);
    EXPECT_EQ(Count("end dialog"), 1);
    EXPECT_EQ(Count("sync display"), 0);
    EXPECT_TRUE(fs::is_empty(dir_ / "PICS"));
}

// Type is used here instead of Edit, so the test depends on typed characters replacing the
// proposed name. Were they added to it, SHOT1.GX2 would not exist. The library keeps the name as
// typed, while the file on the drive is in upper case.
TEST_F(SaveDialog, ANameTypedAtTheFirstDialogReplacesTheProposedOne) {
    TriggerDown();
    vwin::Type(capture::kIdFileName, "shot1");
    vwin::Enter();
    TriggerUp();
    vwin::RunSteps();
    EXPECT_TRUE(fs::exists(dir_ / "SHOT1.GX2"));
    EXPECT_FALSE(fs::exists(dir_ / "UNTITLED.GX2"));
    EXPECT_EQ(std::string(capture::Library().file_name), "shot1.GX2");
}

TEST_F(SaveDialog, TheFieldKeepsEightyCharacters) {
    TriggerDown();
    vwin::Edit(capture::kIdFileName, std::string(100, 'n'));
    vwin::Snap();
    vwin::Click(capture::kIdCancel);
    TriggerUp();
    vwin::RunSteps();
    EXPECT_EQ(vwin::Snapshots()[0].Find(capture::kIdFileName)->text, std::string(80, 'n'));
}

TEST_F(SaveDialog, CaptureWritesTheScreenAfterTheDialogIsGone) {
    // Taken before any step runs, so the dialog's capture is compared with one made while no
    // dialog had been open.
    const auto expected = Expected();
    vwin::SetNativeWindows({{0, 501}, {501, 502}});
    TriggerDown();
    vwin::Edit(capture::kIdFileName, "pics\\shot");
    vwin::MoveMouse(300, 200);  // moved while the dialog is up
    vwin::Enter();
    TriggerUp();
    vwin::RunSteps();
    EXPECT_EQ(Bytes(dir_ / "PICS" / "SHOT.GX2"), expected);
    EXPECT_EQ(std::string(capture::Library().file_name), "pics\\shot.GX2");
    // Off the screen, everything repainted, the pointer back where it was
    // and hidden, then read; the beep of KEST3DLL; the pointer shown again.
    const auto tail = LogFrom("end dialog");
    // The whole tail is compared, so an extra or misplaced entry fails too. The dialog must be
    // gone and the windows updated before "sync display", or the picture would hold the dialog or
    // the gap it left. The pointer goes back to 100,100 and not to 300,200, where it was moved
    // while the dialog was up.
    const std::vector<std::string> expected_tail = {
        "end dialog",         "update native 502", "update native 501", "cursor at 100,100",
        "cursor shape 32512", "cursor hidden",     "sync display",      "beep",
        "cursor shown"};
    EXPECT_EQ(tail, expected_tail);
}

TEST_F(SaveDialog, KestDllDoesNotBeepAfterACapture) {
    // SetUp has already loaded KEST3DLL; this second load replaces the folder, the desktop and the
    // library state.
    Load(Build::kKestDll);
    TriggerDown();
    vwin::Enter();
    TriggerUp();
    vwin::RunSteps();
    EXPECT_TRUE(fs::exists(dir_ / "UNTITLED.GX2"));
    EXPECT_EQ(Count("beep"), 0);
}

// The option changes only whether the pointer is hidden. It is still put back to where it stood at
// the trigger, so the move to 5,6 must not show.
TEST_F(SaveDialog, WithCursorLeavesThePointerShown) {
    TriggerDown();
    vwin::Click(capture::kIdWithCursor);
    vwin::MoveMouse(5, 6);
    vwin::Enter();
    TriggerUp();
    vwin::RunSteps();
    EXPECT_TRUE(capture::Library().with_cursor);
    EXPECT_EQ(Count("cursor hidden"), 0);
    EXPECT_EQ(Count("sync display"), 1);
    // Captured where it was at the trigger.
    EXPECT_EQ(vwin::Pointer(), (win16::POINT{100, 100}));
}

// Cancel in the replace question returns to the dialog with the name still in the field, which is
// why the second Enter needs no new edit. The question shows 'old.GX2': the extension is added
// before the library looks for an existing file.
TEST_F(SaveDialog, ReplaceQuestionCancelKeepsTheDialogOkReplaces) {
    { std::ofstream(dir_ / "OLD.GX2") << "old contents"; }
    TriggerDown();
    vwin::Edit(capture::kIdFileName, "old");
    vwin::Enter();
    vwin::Answer(win16::IDCANCEL);
    vwin::Snap();  // still open
    vwin::Enter();
    vwin::Answer(win16::IDOK);
    TriggerUp();
    vwin::RunSteps();
    const auto boxes = vwin::LogOf("box");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "box 21 Zentrope Windows Capture|Replace Existing 'old.GX2'?");
    EXPECT_EQ(vwin::Snapshots().size(), 1u);
    const auto file = Bytes(dir_ / "OLD.GX2");
    ASSERT_GE(file.size(), 3u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 3), "GX2");
    EXPECT_EQ(Count("sync display"), 1);
}

TEST_F(SaveDialog, AReplacedPictureStaysWholeUntilTheNewOneIsOnTheDisk) {
    test_support::SmallDisk disk;
    std::string why;
    // Where the small disk cannot be mounted the test is skipped, as the failure it needs comes
    // from a disk that is really full.
    if (!disk.Mount((dir_ / "DISK").string(), "64k", why)) GTEST_SKIP() << "no small disk: " << why;
    std::vector<uint8_t> px(640 * 480, 9);  // one colour packs small
    std::string error;
    ASSERT_TRUE(vga::Fill(14, px.data(), 640, 480, error)) << error;
    const auto old = Expected();
    // Both pictures that are meant to fit stay under 16 KiB, so old and new have room side by side
    // on the 64k disk. The old one has to remain until the new one is complete.
    ASSERT_LT(old.size(), 16u << 10);
    test_support::WriteBytes((dir_ / "DISK" / "OLD.GX2").string(), old);
    // An unusual mode, so that the later check can tell a mode carried over from a default one.
    chmod((dir_ / "DISK" / "OLD.GX2").c_str(), 0640);
    // Noise packs to more than the disk holds.
    uint32_t seed = 7;
    // The shift keeps the top four bits, a colour from 0 to 15; from seed 7 the first pixel is 12.
    // Noise hardly packs, and 307,200 pixels of four bits are 153,600 bytes, well over the 64k.
    for (auto& p : px) p = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 28);
    ASSERT_TRUE(vga::Fill(14, px.data(), 640, 480, error)) << error;
    // OK to the replace question, and to the box that follows when one does.
    const auto replace = [](bool box_after, bool refused) {
        vwin::ClearLog();
        TriggerDown();
        vwin::Edit(capture::kIdFileName, "disk\\old");
        vwin::Enter();
        vwin::Answer(win16::IDOK);
        if (box_after) vwin::Answer(win16::IDOK);
        if (refused) vwin::Click(capture::kIdCancel);  // the dialog stays open then
        TriggerUp();
        vwin::RunSteps();
    };
    replace(true, false);
    EXPECT_EQ(vwin::LogOf("box"),
              (std::vector<std::string>{
                  "box 21 Zentrope Windows Capture|Replace Existing 'disk\\old.GX2'?",
                  "box 10 Zentrope Windows Capture|Error in capturing screen."}));
    EXPECT_EQ(Bytes(dir_ / "DISK" / "OLD.GX2"), old);
    // The list must hold the old picture alone: a failed capture may leave no partial file on the
    // disk.
    EXPECT_EQ(test_support::ListFolder((dir_ / "DISK").string()),
              std::vector<std::string>{"OLD.GX2"});

    // A picture that fits replaces it, under its name and mode, with nothing left beside it.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i / 640) % 16);
    ASSERT_TRUE(vga::Fill(14, px.data(), 640, 480, error)) << error;
    const auto fresh = Expected();
    ASSERT_NE(fresh, old);
    ASSERT_LT(fresh.size(), 16u << 10);
    replace(false, false);
    EXPECT_EQ(vwin::LogOf("box"),
              (std::vector<std::string>{
                  "box 21 Zentrope Windows Capture|Replace Existing 'disk\\old.GX2'?"}));
    EXPECT_EQ(Bytes(dir_ / "DISK" / "OLD.GX2"), fresh);
    struct stat st {};
    EXPECT_EQ(stat((dir_ / "DISK" / "OLD.GX2").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(test_support::ListFolder((dir_ / "DISK").string()),
              std::vector<std::string>{"OLD.GX2"});

    // A read-only picture is not a name to write: refused as before, and kept.
    chmod((dir_ / "DISK" / "OLD.GX2").c_str(), 0444);
    // The replace question still comes first, and the refusal follows its OK. The name is turned
    // down before the screen is read, hence no "sync display" in this round.
    replace(true, true);
    EXPECT_EQ(vwin::LogOf("box"),
              (std::vector<std::string>{
                  "box 21 Zentrope Windows Capture|Replace Existing 'disk\\old.GX2'?",
                  "box 10 Zentrope Windows Capture|Not a valid filename."}));
    EXPECT_EQ(Bytes(dir_ / "DISK" / "OLD.GX2"), fresh);
    EXPECT_EQ(Count("sync display"), 0);
}

// The name is kept even when it is refused, already with its new extension: "Aux.txt" becomes
// "Aux.GX2". The cases share one load, so a name left by one case is in the field for the next
// until Edit replaces it.
TEST_F(SaveDialog, NamesThatCannotBeUsedKeepTheDialogOpen) {
    const struct {
        const char* name;
        const char* kept;
    } cases[] = {
        {"a*b", "a*b.GX2"},            // does not parse
        {"Q:\\x", "Q:\\x.GX2"},        // no such drive
        {"nodir\\x", "nodir\\x.GX2"},  // parses, cannot be created
        // DOS's devices, with any extension: no picture would be kept.
        {"con", "con.GX2"},
        {"Aux.txt", "Aux.GX2"},
        {"pics\\prn", "pics\\prn.GX2"},
        {"nul", "nul.GX2"},
        {"COM1", "COM1.GX2"},
        {"lpt3", "lpt3.GX2"},
        {"pics", "pics.GX2"},  // fine: a file beside the folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vwin::ClearLog();
        TriggerDown();
        vwin::Edit(capture::kIdFileName, c.name);
        vwin::Enter();
        // A refused name needs three more steps: OK for the box, a snapshot of the dialog that is
        // still open, and Cancel. For "pics" Enter closes the dialog, so these steps would have
        // nothing to act on.
        if (std::string(c.name) != "pics") {
            vwin::Answer(win16::IDOK);
            vwin::Snap();
            vwin::Click(capture::kIdCancel);
        }
        TriggerUp();
        vwin::RunSteps();
        EXPECT_EQ(std::string(capture::Library().file_name), c.kept);
        if (std::string(c.name) != "pics") {
            EXPECT_EQ(vwin::LogOf("box"),
                      (std::vector<std::string>{
                          "box 10 Zentrope Windows Capture|Not a valid filename."}));
            EXPECT_EQ(Count("beep"), 1);
            EXPECT_EQ(Count("sync display"), 0);
        } else {
            EXPECT_TRUE(fs::exists(dir_ / "PICS.GX2"));
        }
    }
}

// Cancel undoes the cursor option and the pointer's move but not the name, which was stored when
// Enter was pressed. The keys are released between the two triggers so that the second is a new
// press of the combination. Only the second dialog is snapped, so it is snapshot 0.
TEST_F(SaveDialog, CancelRestoresTheOptionAndKeepsARejectedName) {
    TriggerDown();
    vwin::Click(capture::kIdWithCursor);  // on
    vwin::Edit(capture::kIdFileName, "bad*");
    vwin::Enter();
    vwin::Answer(win16::IDOK);
    vwin::MoveMouse(1, 2);
    vwin::Click(capture::kIdCancel);
    TriggerUp();
    TriggerDown();
    vwin::Snap();
    vwin::Click(capture::kIdCancel);
    TriggerUp();
    vwin::RunSteps();
    EXPECT_FALSE(capture::Library().with_cursor);
    EXPECT_EQ(vwin::Pointer(), (win16::POINT{100, 100}));
    const auto& second = vwin::Snapshots().at(0);
    EXPECT_EQ(second.Find(capture::kIdFileName)->text, "bad*.GX2");
    EXPECT_FALSE(second.Find(capture::kIdWithCursor)->checked);
}

// The counterpart of cancelling: after a capture both the name and the cursor option stay. The
// typed extension is replaced, so "first.bmp" is saved and shown again as "first.GX2".
TEST_F(SaveDialog, TheNextTriggerShowsTheLastNameAndOption) {
    TriggerDown();
    vwin::Edit(capture::kIdFileName, "first.bmp");
    vwin::Click(capture::kIdWithCursor);
    vwin::Click(capture::kIdCapture);
    TriggerUp();
    TriggerDown();
    vwin::Snap();
    vwin::Click(capture::kIdCancel);
    TriggerUp();
    vwin::RunSteps();
    EXPECT_TRUE(fs::exists(dir_ / "FIRST.GX2"));
    const auto& second = vwin::Snapshots().at(0);
    EXPECT_EQ(second.Find(capture::kIdFileName)->text, "first.GX2");
    EXPECT_TRUE(second.Find(capture::kIdWithCursor)->checked);
}

// A disk that refuses the second piece of the file.
uint16_t g_writes = 0;
// Creating hands out a made-up handle and closing reports success, so writing is the only step
// that fails. The first write takes all its bytes; later ones take none and return 5. The counter
// is global because these plain functions have no context, so a test must zero it first.
const capture::FileOps kFailingDisk = {
    [](const char*, capture::FileHandle& h) -> uint16_t {
        h = 3;
        return 0;
    },
    [](capture::FileHandle, const void*, std::size_t size, std::size_t& done) -> uint16_t {
        done = ++g_writes == 1 ? size : 0;
        return g_writes == 1 ? 0 : 5;
    },
    [](capture::FileHandle) -> uint16_t { return 0; },
};

TEST_F(SaveDialog, AFailedCaptureIsReported) {
    // Noise: the file needs more than one piece.
    std::vector<uint8_t> px(640 * 480);
    uint32_t seed = 1;
    for (auto& p : px) p = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 28);
    std::string error;
    ASSERT_TRUE(vga::Fill(14, px.data(), 640, 480, error));
    g_writes = 0;
    // Has to come after the load in SetUp, because LoadLibrary resets the file operations.
    capture::SetFileOps(&kFailingDisk);
    TriggerDown();
    vwin::Enter();
    vwin::Answer(win16::IDOK);
    TriggerUp();
    vwin::RunSteps();
    const auto tail = LogFrom("sync display");
    // The first beep goes with the error box. The second, and the pointer shown again, end a
    // failed capture just as they end a successful one in KEST3DLL.
    const std::vector<std::string> expected = {
        "sync display", "beep", "box 10 Zentrope Windows Capture|Error in capturing screen.",
        "answer IDOK",  "beep", "cursor shown"};
    EXPECT_EQ(tail, expected);
}

}  // namespace
