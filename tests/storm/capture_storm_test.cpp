// The capture library under key storms on the scripted desktop: trigger
// keys pressed, held, repeated and released in any order, the Save-as
// dialog and its message boxes answered at random. Never two dialogs at
// once; with every key up the trigger state is 0; every picture written
// decodes, and nothing is written outside the drive folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "capture/library/tests/library_fixture.h"
#include "platform/dos/dos.h"
#include "storm.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tools/gx2/gx2_decode.h"

namespace {

namespace fs = std::filesystem;
using capture::Build;

// Good and bad names mixed. Storm creates only PICS on the drive, so "nodir\\x" names a folder it
// never made, and "..\\out" aims beside the drive, where Storm's last loop would find it.
const std::vector<std::string> kNames = {
    "shot",     "pics\\shot", "",    "a.b.c",   ".x",     "C:\\PICS.OLD\\SCREEN",
    "nodir\\x", "shot.bmp",   "NUL", "..\\out", "pics\\", std::string(100, 'n'),
    "s"};

// Feeds the virtual desktop one event per Refill call. Random steps run until the budget is spent,
// then Finish unwinds what is still open or held. The first broken invariant stays in failure_ and
// stops the feed.
class CaptureStorm {
   public:
    CaptureStorm(uint64_t seed, int steps) : rng_(seed), steps_left_(steps) {}

    // Returning false ends the script. Check runs before the budget is looked at, so the effect of
    // the last random event, and of each Finish step, is examined too. Finish steps do not count
    // in events_.
    bool Refill(vwin::Context where) {
        Check(where);
        if (!failure_.empty()) return false;
        if (steps_left_ <= 0) return Finish(where);
        --steps_left_;
        ++events_;
        switch (where) {
            case vwin::Context::kBox:
                if (Roll() < 25) return Key();
                // A fresh roll, independent of the one above: of 100 steps in a box about 25 are
                // keys, and the rest split evenly between OK and Cancel.
                vwin::Answer(Roll() < 50 ? win16::IDOK : win16::IDCANCEL);
                return true;
            case vwin::Context::kDialog: return DialogStep();
            case vwin::Context::kDesktop: return Key();
        }
        return false;
    }

    const std::string& failure() const { return failure_; }
    int events() const { return events_; }

   private:
    int Roll() { return std::uniform_int_distribution<int>(0, 99)(rng_); }

    // The invariants, before each new step.
    void Check(vwin::Context where) {
        if (!failure_.empty()) return;
        const int open = capture_test::Count("dialog ") - capture_test::Count("end dialog");
        if (open > 1) failure_ = "two Save-as dialogs open at once";
        // A nonzero state is legitimate while a key is down or a dialog is open, so it is judged
        // only on the idle desktop.
        if (where == vwin::Context::kDesktop && held_.empty() && !vwin::DialogOpen() &&
            capture::Library().trigger_state != 0)
            failure_ = "trigger state " + std::to_string(capture::Library().trigger_state) +
                       " with every key up";
        // Reached once per storm at most with a failure set, because of the early return above;
        // the prefix is therefore never doubled.
        if (!failure_.empty())
            failure_ = "after event " + std::to_string(events_) + ": " + failure_;
    }

    bool Key() {
        static const int kTracked[] = {capture::kVkControl,   capture::kVkMenu,
                                       capture::kVkShift,     capture::kVkSubtract,
                                       capture::kVkBackspace, capture::kVkSpace};
        static const int kOthers[] = {0xBD, 0x41, 0x0D, 0x1B};
        const int vk = Roll() < 85 ? kTracked[Roll() % 6] : kOthers[Roll() % 4];
        // A key goes up only if it is down. A held key is released in 60 of 100 cases and
        // otherwise pressed again, which leaves held_ unchanged, so one KeyUp always balances any
        // number of repeats.
        if (held_.count(vk) && Roll() < 60) {
            vwin::KeyUp(vk);
            held_.erase(vk);
        } else {
            vwin::KeyDown(vk);  // again while held: the keyboard's repeat
            held_.insert(vk);
        }
        return true;
    }

    // One roll picks the action by cumulative bounds: 45 fails r < 40 but passes r < 48, so it
    // types. Changing one bound also changes the share of the next action.
    bool DialogStep() {
        const int r = Roll();
        if (r < 20) return Key();
        if (r < 40) {
            vwin::Edit(capture::kIdFileName,
                       kNames[static_cast<std::size_t>(Roll()) % kNames.size()]);
        } else if (r < 48) {
            vwin::Type(capture::kIdFileName, "x.");
        } else if (r < 62) {
            vwin::Click(capture::kIdCapture);
        } else if (r < 72) {
            vwin::Click(capture::kIdCancel);
        } else if (r < 80) {
            vwin::Click(capture::kIdWithCursor);
        } else if (r < 90) {
            vwin::Enter();
        } else if (r < 95) {
            vwin::Escape();
        } else {
            vwin::Tab(Roll() < 50);
        }
        return true;
    }

    // Out of every dialog and box, then every key up.
    bool Finish(vwin::Context where) {
        if (where == vwin::Context::kBox) {
            vwin::Answer(win16::IDCANCEL);
            return true;
        }
        if (where == vwin::Context::kDialog) {
            vwin::Click(capture::kIdCancel);
            return true;
        }
        // Reached only on the desktop. The last KeyUp still returns true, so Refill comes round
        // once more and Check sees the trigger state with held_ empty before the script ends.
        if (held_.empty()) return false;
        vwin::KeyUp(*held_.begin());
        held_.erase(held_.begin());
        return true;
    }

    std::mt19937_64 rng_;
    int steps_left_;
    int events_ = 0;
    std::set<int> held_;
    std::string failure_;
};

// Runs one storm in a fresh folder and returns the first failure, or an empty string. pictures is
// added to, not reset, so the caller gets a total over all seeds.
std::string Storm(uint64_t seed, int steps, int& pictures) {
    test_support::TempDir place("capture-storm");
    const std::string drive = place.Folder("c");
    fs::create_directories(drive + "/PICS");
    const fs::path old = fs::current_path();
    fs::current_path(drive);
    ::unsetenv("DOS_DRIVES");
    dos::Init();
    // Odd seeds take one build and even seeds the other, so two consecutive seeds cover both.
    const Build build = seed % 2 ? Build::kKestDll : Build::kKest3Dll;
    capture_test::LoadLibrary(build);
    std::vector<uint8_t> px(640 * 480);
    // A pattern of values 0 to 15 that steps every seven pixels and again at each row: pixel 647
    // gets (92 + 1) % 16 = 13.
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<uint8_t>((i / 7 + i / 640) % 16);
    std::string error;
    if (!vga::Fill(14, px.data(), 640, 480, error)) return "cannot fill the screen: " + error;

    CaptureStorm storm(seed, steps);
    // The lambda holds a reference to storm, so it must be cleared, as below, before storm goes
    // out of scope.
    vwin::SetRefill([&storm](vwin::Context where) { return storm.Refill(where); });
    {
        storm::Watchdog dog(60, "capture storm did not end");
        // ScriptEnded counts as an ordinary end; the verdict comes from storm.failure().
        try {
            vwin::RunSteps();
        } catch (const vwin::ScriptEnded&) {
        }
    }
    vwin::SetRefill(nullptr);
    std::string failure = storm.failure();
    SNAPITLIBTERM();
    capture::ResetFiles();
    vwin::Uninstall();
    fs::current_path(old);
    // Every picture written is whole.
    for (const auto& e : fs::recursive_directory_iterator(drive)) {
        // Any regular file on the drive must decode, whatever its name. After a failure the rest
        // are skipped, so the first message survives.
        if (!failure.empty() || !e.is_regular_file()) continue;
        const std::vector<uint8_t> bytes = test_support::ReadBytes(e.path().string());
        gx2::Gx2Picture picture;
        std::string why;
        if (!gx2::DecodeGx2(bytes.data(), bytes.size(), picture, why))
            failure = e.path().filename().string() + " does not decode: " + why;
        ++pictures;
    }
    for (const auto& e : fs::directory_iterator(place.path()))
        if (failure.empty() && e.path().filename() != "c")
            failure = "wrote " + e.path().filename().string() + " outside the drive";
    return failure;
}

TEST(CaptureStorm, OneDialogAtATimeTheTriggerResetsAndPicturesDecode) {
    const int seeds = storm::Seeds(40);
    const int steps = static_cast<int>(storm::KeysPerSeed(400));
    int pictures = 0;
    for (uint64_t seed = 1; seed <= static_cast<uint64_t>(seeds); ++seed) {
        const std::string failure = Storm(seed, steps, pictures);
        // EXPECT lets the remaining seeds run after a failure; the seed and step count in the
        // message are what Storm needs to repeat the run.
        EXPECT_EQ(failure, "") << "capture storm, seed " << seed << " of " << steps << " events";
    }
    std::printf("capture storm: %d runs of %d events, %d pictures written\n", seeds, steps,
                pictures);
}

}  // namespace
