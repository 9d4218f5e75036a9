// Long runs of random editor keys on a tune with markers and a block: after
// every key, what points into the tune still points at it.
#include <gtest/gtest.h>

#include <random>

#include "platform/pc/scan_codes.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/editor/tests/editor_support.h"

namespace editor_test {
namespace {

// Every editor key but the file commands and Esc (which leaves the editor),
// with the answers the questions take.
const std::vector<uint8_t> kScans = {
    pc::kScanF1,     pc::kScanF7,      pc::kScanF8,      pc::kScanF9,       pc::kScanF10,
    pc::kScanQ,      pc::kScanT,       pc::kScanK,       pc::kScanO,        pc::kScanS,
    pc::kScanI,      pc::kScanL,       pc::kScanJ,       pc::kScanZ,        pc::kScanU,
    pc::kScanC,      pc::kScanM,       pc::kScanD,       pc::kScanA,        pc::kScanG,
    pc::kScanX,      pc::kScanH,       pc::kScanV,       pc::kScanB,        pc::kScanE,
    pc::kScanN,      pc::kScanP,       pc::kScanIns,     pc::kScanDel,      pc::kScanUp,
    pc::kScanDown,   pc::kScanLeft,    pc::kScanRight,   pc::kScanPgUp,     pc::kScanPgDn,
    pc::kScanHome,   pc::kScanEnd,     pc::kKeyCtrlLeft, pc::kKeyCtrlRight, pc::kKeyCtrlHome,
    pc::kKeyCtrlEnd, pc::kKeyCtrlPgUp, pc::kKeyCtrlPgDn};
// Return is listed three times, so it is drawn three times as often as a character listed once,
// and open questions get answered more often.
const std::string kChars = "WHQES3.TRFUDML-A?YNPM+-0123456789\r\r\r\b";

// Gives an empty string while everything holds, otherwise words for the first rule found broken.
std::string Broken() {
    const tune::TuneState& t = tune::Tune();
    const int count = t.NoteCount;
    // Equal to the count is allowed: that is the position after the last note.
    if (t.current_note > count) return "current note past the end";
    for (int m = 0; m < 10; ++m) {
        const uint16_t pos = t.markers.pos[m];
        if (pos == tune::kMarkerUnset) continue;
        // Has to come before the entry is read, because a position past the end has no entry to
        // look at.
        if (pos >= count) return "marker " + std::to_string(m) + " past the end";
        const tune::MuzNote& e = tune::EntryAt(pos);
        // A marker entry keeps its digit as a character in the octave field, so marker 7 must
        // point at an entry with octave '7'.
        if (!tune::IsMarkerEntry(e) || e.octave != '0' + m)
            return "marker " + std::to_string(m) + " not on its entry";
    }
    // An end before the beginning means there is no block, and the limits are not checked then.
    // The end is inclusive: in a tune of 10, block 5..9 passes and 5..10 is reported.
    if (t.block_end >= t.block_begin && (t.block_begin < 0 || t.block_end >= count))
        return "block " + std::to_string(t.block_begin) + ".." + std::to_string(t.block_end) +
               " outside the tune of " + std::to_string(count);
    return "";
}

TEST_F(Editor, RandomKeysKeepMarkersBlockAndCursorOnTheTune) {
    std::vector<tune::MuzNote> tune = DistinctRun(150);
    // Rests land on multiples of 7. Entries 20 and 90 are not among them, so the markers below
    // replace notes.
    for (int i = 0; i < 150; i += 7) tune[static_cast<std::size_t>(i)] = tune::MakeRest(40);
    tune[20] = tune::MakeMarkerEntry('2');
    tune[90] = tune::MakeMarkerEntry('7');
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        StartWith(tune);
        // The marker table is filled by hand to match the two marker entries. Broken passes over
        // unset markers, so without this it would not follow these two.
        tune::Tune().markers.pos[2] = 20;
        tune::Tune().markers.pos[7] = 90;
        Key(kF1);
        // A fixed seed gives the same keys on every run, so a failure can be repeated.
        std::mt19937 rng(seed);
        std::string keys;
        for (int k = 0; k < 1500; ++k) {
            // About one key in three is an extended key, the others are characters.
            if (rng() % 3 == 0) {
                const uint8_t scan = kScans[rng() % kScans.size()];
                keys += "<" + std::to_string(scan) + ">";
                Key(scan);
            } else {
                const char c = kChars[rng() % kChars.size()];
                keys += c == '\r' ? std::string("<CR>") : std::string(1, c);
                Chars(std::string(1, c));
            }
            const std::string broken = Broken();
            // Stops at the first key that breaks a rule and prints the whole sequence that led
            // there.
            ASSERT_EQ(broken, "") << "after " << keys;
            ASSERT_FALSE(vm::Ended());
        }
    }
}

}  // namespace
}  // namespace editor_test
