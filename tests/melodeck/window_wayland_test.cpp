// melodeck in its own window on a Wayland desktop: a headless sway, SDL's
// Wayland video. The output as grim sees it is the project's own drawing of
// the title screen, and a chord played on a virtual keyboard (wtype) is
// recorded as played, key by position.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/melodeck/window_session.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_session.h"
#include "tools/gx2/png_io.h"

namespace melodeck_e2e {
namespace {

using namespace test_support;

// The output: the window fills it (one window, no border), at scale 2.
constexpr int kWidth = 1400, kHeight = 900, kScale = 2;

// A run of wtype is a new virtual keyboard with a keymap of its own; SDL
// 2.26 on Wayland crashes on a key of such a keyboard that comes before
// the compositor's first modifiers event (it asks xkb for an invalid
// layout). A modifier pressed and let go first brings that event.
const char kFirstModifiers[] = "-M shift -m shift -s 100 ";

class MelodeckOnWayland : public ::testing::Test {
   protected:
    void SetUp() override {
        const std::string cannot = WaylandSession::CannotRun();
        if (!cannot.empty()) GTEST_SKIP() << cannot;
        for (const char* tool : {"grim", "wtype", "swaymsg"})
            if (!Have(tool)) GTEST_SKIP() << "needs " << tool;
        std::string error;
        ASSERT_TRUE(window::LoadPsf(window::kVgaFontPath, font_, error)) << error;
        // The compositor's user runs melodeck: a copy of it where that user
        // may read it, a folder it may write.
        chmod(shared_.path().c_str(), 0755);
        out_ = shared_.Folder("out");
        chmod(out_.c_str(), 0777);
        const std::string program = shared_ / "melodeck";
        ASSERT_EQ(Shell("cp " + Quote(BuiltProgram("melodeck")) + " " + Quote(program) +
                        " && chmod a+rx " + Quote(program) + " 2>&1"),
                  "");
        // Under the sanitizers, what the graphics stack loads for Wayland and
        // unloads at the end leaves blocks LSan can no longer name (no
        // module to suppress); the X11 tests check the program's own.
        const std::string run = shared_ / "run.sh";
        ASSERT_TRUE(WriteText(run, "cd " + Quote(out_) +
                                       "\nASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=wayland "
                                       "SDL_AUDIODRIVER=dummy " +
                                       Quote(program) + " --window >log 2>&1\necho $? >status\n"));
        chmod(run.c_str(), 0755);
        ASSERT_TRUE(session_.Start("output * resolution " + std::to_string(kWidth) + "x" +
                                   std::to_string(kHeight) +
                                   "\nseat * hide_cursor 1\ndefault_border none\n"
                                   "xwayland disable\n"))
            << session_.why();
    }

    std::string Sway(const std::string& args) const {
        return Shell(session_.Env() + " SWAYSOCK=$(ls " + Quote(session_.runtime_dir()) +
                     "/sway-ipc.*.sock) swaymsg " + args + " 2>&1");
    }
    bool WindowUp() const {
        return Sway("-t get_tree").find("\"name\": \"MELODECK\"") != std::string::npos;
    }
    // melodeck --window in the output folder, as the compositor's user.
    void Start() {
        Sway("exec " + Quote("sh " + (shared_ / "run.sh")));
        ASSERT_TRUE(WaitFor([&] { return WindowUp(); })) << Log();
    }
    // One run of wtype: one virtual keyboard for the whole sequence.
    void Keys(const std::string& args) const {
        ASSERT_EQ(Shell(session_.Env() + " wtype " + kFirstModifiers + args + " 2>&1"), "");
    }
    std::string Log() const { return ReadText(out_ + "/log"); }

    Picture Output() const {
        const std::string png = shared_ / "output.png";
        Picture p;
        if (Shell(session_.Env() + " grim " + Quote(png) + " 2>&1") != "") return p;
        gx2::RgbPicture rgb;
        std::string error;
        if (!gx2::ReadPng(png, rgb, error)) return p;
        p.width = rgb.width;
        p.height = rgb.height;
        for (std::size_t i = 0; i + 2 < rgb.rgb.size(); i += 3)
            p.pixels.push_back(static_cast<uint32_t>(rgb.rgb[i]) << 16 |
                               static_cast<uint32_t>(rgb.rgb[i + 1]) << 8 | rgb.rgb[i + 2]);
        return p;
    }

    TempDir shared_{"melodeck-wayland"};
    std::string out_;
    window::Font font_;
    WaylandSession session_;
};

TEST_F(MelodeckOnWayland, TheOutputIsTheTitleScreenAsTheProjectDrawsIt) {
    Shot title = VirtualScreen(out_, {}, [] {});
    title.screen.cells = title.cells.data();
    std::vector<Picture> phases;
    for (bool chars : {true, false})
        for (bool cursor : {true, false})
            phases.push_back(
                Rendered(font_, title.screen, kScale, kWidth, kHeight, {chars, cursor}));

    ASSERT_NO_FATAL_FAILURE(Start());
    Picture got;
    const bool same = WaitFor([&] {
        got = Output();
        for (const Picture& want : phases)
            if (got.width == want.width && got.height == want.height && got.pixels == want.pixels)
                return true;
        return false;
    });
    std::size_t differ = 0;
    if (got.pixels.size() == phases[0].pixels.size())
        for (std::size_t i = 0; i < got.pixels.size(); ++i)
            differ += got.pixels[i] != phases[0].pixels[i];
    EXPECT_TRUE(same) << "the output is " << got.width << "x" << got.height << ", " << differ
                      << " pixels differ\n"
                      << Log();
}

// The piano's pitch bytes and the tune's entries (octave, pitch, length).
constexpr int kC = 0x10, kE = 0x50, kG = 0x80;
struct MuzEntry {
    int octave, pitch_byte, ms;
};
std::vector<MuzEntry> MuzEntries(const std::string& bytes) {
    std::vector<MuzEntry> out;
    auto u8 = [&](std::size_t at) { return static_cast<uint8_t>(bytes[at]); };
    if (bytes.size() < 36) return out;
    const std::size_t count = u8(20) | u8(21) << 8;
    for (std::size_t i = 0; i < count && 36 + 4 * i + 4 <= bytes.size(); ++i) {
        const std::size_t at = 36 + 4 * i;
        out.push_back({u8(at), u8(at + 1), u8(at + 2) | u8(at + 3) << 8});
    }
    return out;
}

TEST_F(MelodeckOnWayland, AChordOfThreeIsRecordedAsPlayed) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Past the title; octave 1 (Q, E, T give C, E, G of octave 3); recording
    // on; the chord: the oldest key sounds, the next takes over at its
    // release; recording off; saved as TAKE; the end.
    Keys(
        "-k space -s 1000 -k Down -s 100 -k Down -s 100 -k Home -s 300 "
        "-P q -P e -P t -s 300 -p q -s 300 -p e -s 300 -p t -s 100 -k Home -s 300 "
        "-k F2 -s 1000 -k t -k a -k k -k e -k Return -s 1000 -k End -s 500 -k Return");
    const std::string tune = out_ + "/TAKE.MUZ";
    ASSERT_TRUE(WaitFor([&] { return ReadText(tune).size() >= 36 + 3 * 4; })) << Log();
    ASSERT_TRUE(WaitFor([&] { return Exists(out_ + "/status"); })) << Log();
    EXPECT_EQ(ReadText(out_ + "/status"), "0\n") << Log();
    EXPECT_TRUE(WaitFor([&] { return !WindowUp(); }));

    const std::vector<MuzEntry> entries = MuzEntries(ReadText(tune));
    ASSERT_GE(entries.size(), 3u);
    const int want[] = {kC, kE, kG};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].pitch_byte, want[i]) << "entry " << i;
        EXPECT_EQ(entries[i].octave, 3) << "entry " << i;
        // Each held 300 ms of the chord, to within what the compositor adds.
        EXPECT_GT(entries[i].ms, 200) << "entry " << i;
        EXPECT_LT(entries[i].ms, 500) << "entry " << i;
    }
}

}  // namespace
}  // namespace melodeck_e2e
