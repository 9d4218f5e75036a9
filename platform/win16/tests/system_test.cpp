/*
 * Runs the win16 file, DOS, hook, cursor, version and procedure-instance calls against a virtual
 * desktop and drive letters that stand for host folders. The fixture builds the folders and the
 * drive map, starts the DOS layer and installs a module. The tests then make a call under DOS
 * names and look for its effect in the host folder, where the files appear in upper case. The
 * keyboard hooks are plain functions, so they share counters and chain pointers with their test
 * through globals.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/backends/virtual_win16/virtual_win16.h"
#include "platform/dos/dos.h"
#include "platform/win16/backend.h"
#include "platform/win16/win16.h"
#include "tests/support/drive_folder.h"

namespace fs = std::filesystem;
using namespace win16;

namespace {

class Kernel : public ::testing::Test {
   protected:
    void SetUp() override {
        drives_.Folder("PICS");
        // D is given a relative folder, which lies inside C's: a file made as d:\out.gx2 turns up
        // on the host as D/OUT.GX2 under dir_.
        drives_.Map("C=" + drives_.path() + ";D=D");
        dos::Init();
        // The two numbers are the Windows version, major then minor, that GetVersion reports.
        vwin::Install({"TEST", "", 3, 0});
    }
    test_support::DriveFolder drives_{"win16"};
    // Must stay declared after drives_, because members are initialised in that order and this one
    // reads the other's path.
    fs::path dir_ = drives_.path();
};

TEST_F(Kernel, OpenFileParsesNamesAsDosDoes) {
    // The longest full name that fits the 128 bytes of szPathName, and one more.
    const std::string longest = "\\" + std::string(124, 'n');
    // Three characters of drive and root plus 124 make 127, and the terminating null fills the
    // 128th byte.
    const std::string longest_full = "C:\\" + std::string(124, 'N');
    const std::string too_long = longest + "n";
    const struct {
        const char* name;
        const char* full;  // nullptr: refused
        // Compared only when the name is refused, so the 0 in the accepted rows is a filler.
        WORD error;
    } cases[] = {
        {"shot.GX2", "C:\\SHOT.GX2", 0},
        {"pics\\a.gx2", "C:\\PICS\\A.GX2", 0},
        {"C:\\PICS.GX2", "C:\\PICS.GX2", 0},
        {"d:x.gx2", "D:\\X.GX2", 0},
        {"pics/../b.gx2", "C:\\B.GX2", 0},
        {".\\pics\\.\\c.gx2", "C:\\PICS\\C.GX2", 0},
        {"nodir\\x.gx2", "C:\\NODIR\\X.GX2", 0},  // parsing looks at no folder
        {"a*b.GX2", nullptr, dos::kFileNotFound},
        {"a?.GX2", nullptr, dos::kFileNotFound},
        {".x.GX2", nullptr, dos::kFileNotFound},
        {"a.b.GX2", nullptr, dos::kFileNotFound},
        {"Q:\\x.GX2", nullptr, dos::kInvalidDrive},
        {"pics\\", nullptr, dos::kFileNotFound},
        {"", nullptr, dos::kFileNotFound},
        {".", nullptr, dos::kFileNotFound},  // the folder names no file
        {"..\\x.gx2", nullptr, dos::kPathNotFound},
        {longest.c_str(), longest_full.c_str(), 0},
        {too_long.c_str(), nullptr, dos::kPathNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OFSTRUCT of;
        const HFILE h = OpenFile(c.name, of, OF_PARSE);
        if (c.full) {
            EXPECT_NE(h, HFILE_ERROR);
            EXPECT_STREQ(of.szPathName, c.full);
        } else {
            EXPECT_EQ(h, HFILE_ERROR);
            EXPECT_EQ(of.nErrCode, c.error);
        }
    }
    // The first case was accepted, yet OF_PARSE only worked out its full name and left the disk
    // alone.
    EXPECT_FALSE(fs::exists(dir_ / "SHOT.GX2"));
}

TEST_F(Kernel, RelativeNamesStartInTheCurrentFolder) {
    drives_.Folder("PICS/SUB");
    ASSERT_EQ(dos::ChangeDir("\\PICS\\SUB"), dos::kOk);
    // A drive letter without a backslash is still relative: c:z.gx2 lands in \PICS\SUB, while a
    // leading backslash starts at the root.
    const struct {
        const char* name;
        const char* full;
    } cases[] = {
        {"x.gx2", "C:\\PICS\\SUB\\X.GX2"},
        {"..\\y.gx2", "C:\\PICS\\Y.GX2"},
        {"c:z.gx2", "C:\\PICS\\SUB\\Z.GX2"},
        {"\\top.gx2", "C:\\TOP.GX2"},
    };
    for (const auto& c : cases) {
        OFSTRUCT of;
        EXPECT_NE(OpenFile(c.name, of, OF_PARSE), HFILE_ERROR) << c.name;
        EXPECT_STREQ(of.szPathName, c.full) << c.name;
    }
    ASSERT_EQ(dos::ChangeDir("\\"), dos::kOk);
}

// Includes the descriptor that the directory walk itself holds open, so the result is only good
// for comparing with another call.
std::size_t OpenDescriptors() {
    std::size_t n = 0;
    for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it)
        ++n;
    return n;
}

TEST_F(Kernel, OpenFileExistAndCreate) {
    OFSTRUCT of;
    EXPECT_EQ(OpenFile("new.gx2", of, OF_EXIST), HFILE_ERROR);
    const std::size_t open = OpenDescriptors();  // the DOS layer's own, from its first call on
    EXPECT_EQ(of.nErrCode, dos::kFileNotFound);
    { std::ofstream(dir_ / "NEW.GX2") << "something"; }
    // The stream above is destroyed at the end of its statement, so its nine bytes are in the file
    // before OF_CREATE has to empty it.
    EXPECT_NE(OpenFile("new.gx2", of, OF_EXIST), HFILE_ERROR);
    EXPECT_NE(OpenFile("new.gx2", of, OF_CREATE), HFILE_ERROR);
    EXPECT_EQ(fs::file_size(dir_ / "NEW.GX2"), 0u);  // emptied
    EXPECT_NE(OpenFile("new.gx2", of, OF_EXIST | OF_READWRITE), HFILE_ERROR);
    // A missing folder gives a different error from the missing file in an existing folder above.
    EXPECT_EQ(OpenFile("nodir\\x.gx2", of, OF_CREATE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, dos::kPathNotFound);
    // Each test and create closed the file again.
    EXPECT_EQ(OpenDescriptors(), open);
}

TEST_F(Kernel, DosCallsShareTheDriveLettersAndTheirErrorNumbers) {
    int h = -1;
    // These calls return 0 or a DOS error number; the handle comes back through the last argument.
    ASSERT_EQ(DosCreate("d:\\out.gx2", 0, h), 0);
    std::size_t done = 0;
    EXPECT_EQ(DosWrite(h, "GX2", 3, done), 0);
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(DosClose(h), 0);
    EXPECT_EQ(fs::file_size(dir_ / "D" / "OUT.GX2"), 3u);
    EXPECT_EQ(DosCreate("nodir\\x", 0, h), dos::kPathNotFound);
    EXPECT_EQ(DosClose(77), dos::kInvalidHandle);
}

DWORD g_calls[3];
// What SetWindowsHook returned for each hook, that is the one installed before it. DefHookProc
// takes the address of this pointer to pass a key on.
FARPROC g_next_a = nullptr;
FARPROC g_next_b = nullptr;
DWORD HookA(int code, WORD vk, LONG data) {
    ++g_calls[0];
    return DefHookProc(code, vk, data, &g_next_a);
}
DWORD HookB(int code, WORD vk, LONG data) {
    ++g_calls[1];
    // Returning 1 without calling DefHookProc takes the key, so hooks further down the chain are
    // not run.
    return vk == 'B' ? 1 : DefHookProc(code, vk, data, &g_next_b);
}

TEST_F(Kernel, KeyboardHookChain) {
    g_calls[0] = g_calls[1] = 0;
    g_next_a = SetWindowsHook(WH_KEYBOARD, reinterpret_cast<FARPROC>(HookA));
    EXPECT_EQ(g_next_a, nullptr);
    g_next_b = SetWindowsHook(WH_KEYBOARD, reinterpret_cast<FARPROC>(HookB));
    EXPECT_EQ(g_next_b, reinterpret_cast<FARPROC>(HookA));
    EXPECT_TRUE(DeliverKey('B', KeyDataFor(true, 0)));  // B takes it: A never sees it
    EXPECT_FALSE(DeliverKey('X', KeyDataFor(true, 0)));
    // The newest hook runs first: 'B' stopped at HookB, and 'X' went through HookB to HookA, which
    // makes one call for A and two for B.
    EXPECT_EQ(g_calls[0], 1u);
    EXPECT_EQ(g_calls[1], 2u);
    // Removing A leaves B's pointer to it dangling: the chain stops there.
    EXPECT_TRUE(UnhookWindowsHook(WH_KEYBOARD, reinterpret_cast<FARPROC>(HookA)));
    EXPECT_FALSE(DeliverKey('X', KeyDataFor(true, 0)));
    EXPECT_EQ(g_calls[0], 1u);
    EXPECT_TRUE(UnhookWindowsHook(WH_KEYBOARD, reinterpret_cast<FARPROC>(HookB)));
    EXPECT_FALSE(UnhookWindowsHook(WH_KEYBOARD, reinterpret_cast<FARPROC>(HookB)));
    // With both hooks gone nobody takes even 'B'.
    EXPECT_FALSE(DeliverKey('B', KeyDataFor(true, 0)));
    // The sign tells the two apart: Windows sets the top bit of the key data for a release, which
    // makes the LONG negative.
    EXPECT_GT(KeyDataFor(true, 0x4A), 0);
    EXPECT_LT(KeyDataFor(false, 0x4A), 0);
}

TEST_F(Kernel, CursorShowCountTellsTheDesktopOnlyWhenItCrossesZero) {
    // The count starts at 0 and the cursor shows while it is not negative. Only the steps 0 to -1
    // and -1 to 0 reach the log; those to -2 and 1 do not.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(ShowCursor(TRUE), 1);
    EXPECT_EQ(vwin::LogOf("cursor"), (std::vector<std::string>{"cursor hidden", "cursor shown"}));
    // SetCursor returns the cursor it replaces, so the second call gives back the 42 set here.
    EXPECT_EQ(SetCursor(42), IDC_ARROW);
    EXPECT_EQ(SetCursor(IDC_ARROW), 42);
}

TEST_F(Kernel, VersionIsTheModulesWindows) {
    // Replaces the module from SetUp. Version 2.11 reads as 0x0B02 in the low word: major in the
    // low byte, minor above it.
    vwin::Install({"TWO", "", 2, 11});
    EXPECT_EQ(GetVersion() & 0xFF, 2u);
    EXPECT_EQ((GetVersion() >> 8) & 0xFF, 11u);
}

TEST_F(Kernel, ProcInstancesRunOut) {
    SetProcInstanceRoom(1);
    auto p = reinterpret_cast<FARPROC>(HookA);
    EXPECT_NE(MakeProcInstance(p, 1), nullptr);
    EXPECT_EQ(MakeProcInstance(reinterpret_cast<FARPROC>(HookB), 1), nullptr);
    // Giving the procedure back frees the single place, which is why HookB, refused a moment ago,
    // now gets an instance.
    FreeProcInstance(p);
    EXPECT_NE(MakeProcInstance(reinterpret_cast<FARPROC>(HookB), 1), nullptr);
}

}  // namespace
