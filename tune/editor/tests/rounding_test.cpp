// The transforms that round a length, against exact fractions: the exact
// halves through the keys on the virtual PC, and every length swept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "note_commands.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/editor/tests/editor_support.h"
#include "tune/editor/whole_tune.h"

namespace editor_test {
namespace {

using tune::MakeNote;
using tune::MakeRest;
using tune::MuzNote;

constexpr uint8_t kAltT = 20, kAltL = 38;

// a / b to the nearest whole number, halves up, in exact fractions.
uint64_t Nearest(uint64_t a, uint64_t b) {
    return (2 * a + b) / (2 * b);
}

uint16_t TempoWant(uint16_t d, int f) {
    return static_cast<uint16_t>(std::clamp<uint64_t>(Nearest(uint64_t{d} * f, 100), 10, 9999));
}

// The nearest multiple of m; one past 16 bits is the multiple below.
uint16_t RoundWant(uint16_t d, uint16_t m) {
    uint64_t r = Nearest(d, m) * m;
    if (r > 0xFFFF) r -= m;
    return static_cast<uint16_t>(r);
}

struct TempoCase {
    uint16_t before;
    std::string answers;  // after Alt-T
    uint16_t after;
};

TEST_F(Editor, TempoRoundsExactHalvesUp) {
    for (const TempoCase& c :
         {TempoCase{29, "f\r", 15}, TempoCase{57, "f\r", 29}, TempoCase{201, "f\r", 101},
          TempoCase{115, "s10\r", 127}, TempoCase{21, "f50\r", 11}, TempoCase{2, "s25\r", 10},
          TempoCase{7999, "s25\r", 9999}, TempoCase{101, "f25\r", 76}}) {
        SCOPED_TRACE(std::to_string(c.before) + " " + c.answers);
        EditWith({MakeNote(4, 1, 0, c.before), MakeRest(c.before)});
        Key(kAltT);
        Chars(c.answers);
        EXPECT_EQ(Notes(), (std::vector<MuzNote>{MakeNote(4, 1, 0, c.after), MakeRest(c.after)}));
    }
}

// Every length from 20 to 19999 in one tune, at the factors where floating
// point lost halves: faster 50, slower 50, 25 and 10.
TEST_F(Editor, TempoSweepMatchesExactFractions) {
    std::vector<MuzNote> sweep;
    for (uint16_t d = 20; d <= 19999; ++d)
        sweep.push_back(d % 2 ? MakeRest(d) : MakeNote(4, 1 + d % 12, 0, d));
    struct Factor {
        const char* answers;
        int f;
    };
    for (const Factor& f : {Factor{"f\r", 50}, Factor{"s50\r", 150}, Factor{"s25\r", 125},
                            Factor{"s10\r", 110}, Factor{"f1\r", 99}}) {
        SCOPED_TRACE(f.answers);
        EditWith(sweep);
        ASSERT_EQ(tune::Tune().NoteCount, sweep.size());
        Key(kAltT);
        Chars(f.answers);
        int wrong = 0;
        for (std::size_t i = 0; i < sweep.size(); ++i) {
            const uint16_t want = TempoWant(sweep[i].duration, f.f);
            if (tune::EntryAt(static_cast<uint16_t>(i)).duration != want && ++wrong <= 5)
                ADD_FAILURE() << sweep[i].duration << " gave "
                              << tune::EntryAt(static_cast<uint16_t>(i)).duration << ", want "
                              << want;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(Editor, RoundOffSweepMatchesExactFractions) {
    std::vector<MuzNote> sweep;
    for (uint32_t d = 0; d <= 0xFFFF; d += 7) sweep.push_back(MakeNote(4, 1, 0, uint16_t(d)));
    sweep.push_back(MakeRest(0xFFFF));
    for (uint16_t m : {10, 100, 125, 333, 500}) {
        SCOPED_TRACE(m);
        EditWith(sweep);
        Key(kAltL);
        Chars(std::string(3, '\b') + std::to_string(m) + "\r");
        for (std::size_t i = 0; i < sweep.size(); ++i)
            ASSERT_EQ(tune::EntryAt(static_cast<uint16_t>(i)).duration,
                      RoundWant(sweep[i].duration, m))
                << sweep[i].duration;
    }
}

// The rules on their own, over every 16-bit length.
TEST(Rounding, EveryLengthMatchesExactFractions) {
    for (uint32_t d = 0; d <= 0xFFFF; ++d) {
        const auto d16 = static_cast<uint16_t>(d);
        ASSERT_EQ(tune::Dotted(d16), std::min<uint64_t>(Nearest(3 * d, 2), 0xFFFF)) << d;
        ASSERT_EQ(tune::Triplet(d16), Nearest(2 * d, 3)) << d;
        for (int f = 50; f <= 200; ++f) ASSERT_EQ(tune::TempoChanged(d16, f), TempoWant(d16, f));
        for (uint16_t m = 10; m <= 500; m += 49)
            ASSERT_EQ(tune::Rounded(d16, m), RoundWant(d16, m));
        ASSERT_EQ(tune::Rounded(d16, 0), d16);  // to nothing: left as it is
    }
}

}  // namespace
}  // namespace editor_test
