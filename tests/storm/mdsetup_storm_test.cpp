// MDSETUP under key storms on a tune editor file of its own: whatever is
// pressed, held or broken off, the file changes only in the four setting
// fields, and only once "Write changes to file?" was answered yes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "installer/mdsetup.h"
#include "installer/tests/target_file.h"
#include "platform/backends/virtual/vm.h"
#include "storm.h"

namespace {

using installer_test::FieldOffsets;

constexpr uint8_t kY = 0x15, kEnter = 0x1C;
constexpr std::size_t kNoticeAt = 5000;

const storm::Bias kBias = [] {
    storm::Bias b;
    // Answers, digits for the quarter note, keys to capture, Esc and Enter.
    b.favoured = {0x15, 0x31, 0x1C, 0x01, 0x0E, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                  0x09, 0x0A, 0x0B, 0x29, 0x2B, 0x2A, 0x36, 0x1D, 0x38, 0x39, 0x4B, 0x4D};
    b.break_per_mille = 2;
    return b;
}();

// The bytes the installer may write: monochrome (1), quarter note (2) and
// the two keys (2 each).
bool InField(std::size_t at, const FieldOffsets& f) {
    return at == f.monochrome || (at >= f.quarter_note_length && at < f.quarter_note_length + 2) ||
           (at >= f.key_left_of_one && at < f.key_left_of_one + 2) ||
           (at >= f.key_left_of_z && at < f.key_left_of_z + 2);
}

bool AnswersYes(const storm::Key& k) {
    return (k.kind == storm::Key::kTap || k.kind == storm::Key::kPress) &&
           (k.scan == kY || k.scan == kEnter);
}

int g_writes = 0;

std::string Storm(const storm::Keys& keys) {
    installer_test::Scratch scratch = installer_test::MakeScratch();
    const std::string target = scratch.dir + "/MELODECK.EXE";
    const std::vector<uint8_t> original = installer_test::TargetFile(20000, kNoticeAt);
    installer_test::WriteFile(target, original);
    const FieldOffsets fields = installer_test::FieldsFor(kNoticeAt);
    storm::Watchdog dog(120, "mdsetup storm stopped reading keys");

    vm::Start(installer::MdsetupMain);
    // The key captures poll between delays.
    vm::SetDelaysYield(true);
    std::vector<uint8_t> before = original;
    std::string failure;
    std::size_t step = 0;
    for (; step < keys.size() && failure.empty(); ++step) {
        const bool asked = vm::RowText(1).find("Write changes to file?") != std::string::npos;
        storm::Send(keys[step]);
        vm::Run();
        const std::vector<uint8_t> now = installer_test::ReadFile(target);
        if (now.size() != original.size()) {
            failure = "the file changed its length to " + std::to_string(now.size());
            break;
        }
        for (std::size_t at : installer_test::Differences(original, now)) {
            if (!InField(at, fields)) {
                failure = "byte " + std::to_string(at) + " outside the four fields changed";
                break;
            }
        }
        if (failure.empty() && now != before && !(asked && AnswersYes(keys[step])))
            failure = "the file changed without a yes to \"Write changes to file?\"";
        if (now != before) ++g_writes;
        before = now;
        if (vm::Ended()) {
            if (vm::ExitCode() != 0 && vm::ExitCode() != 255)
                failure = "ended with exit code " + std::to_string(vm::ExitCode());
            vm::Stop();
            vm::Start(installer::MdsetupMain);
            vm::SetDelaysYield(true);
        }
    }
    vm::Stop();
    installer_test::RemoveScratch(scratch);
    return failure.empty() ? "" : "after event " + std::to_string(step) + ": " + failure;
}

TEST(MdsetupStorm, OnlyTheFourFieldsChangeAndOnlyAfterYes) {
    const std::size_t sent =
        storm::RunStorms("mdsetup", storm::Seeds(4), storm::KeysPerSeed(1500), kBias, Storm);
    std::printf("mdsetup storm: %zu key events, %d writes of the file\n", sent, g_writes);
}

}  // namespace
