/*
 * Plays timed terminal bytes through a decoder and a HeldKeys, then compares the make and break
 * codes that come out, written as short text. The table cases go through Play, which also moves
 * the clock, so releases inferred from silence are tested without waiting. Two further tests call
 * Apply, ReleaseAll and Deadline directly. Each run builds its own decoder and key state, so no
 * case depends on another.
 */
#include "held_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backends/terminal/tests/describe.h"

namespace terminal {
namespace {

// One step of a recording: bytes from the terminal at t, or (empty bytes)
// just time passing to t.
struct Step {
    uint64_t t;
    std::string bytes;
};

struct Case {
    const char* name;
    // The state HeldKeys starts with. False means releases are inferred from time until one is
    // seen in the input.
    bool releases_reported;
    std::vector<Step> steps;
    std::vector<std::string> events;
};

std::vector<std::string> Play(const Case& c) {
    HeldKeys k;
    k.releases_reported = c.releases_reported;
    Decoder d;
    std::vector<std::string> got;
    KeySink sink = [&](const pc::KeyEvent& e) { got.push_back(Describe(e)); };
    for (const Step& s : c.steps) {
        // Bound to this step's time, so a key the decoder gives out only on its tick is pressed at
        // that time, not when its first byte came.
        auto apply = [&](const Input& in) { Apply(k, in, s.t, sink); };
        if (!s.bytes.empty()) Feed(d, s.bytes, s.t, apply);
        // Gives out a lone ESC once kEscTimeoutMs has passed. Both ticks come after the bytes, so
        // input arriving at t counts before a key is judged to have ended at t.
        Tick(d, s.t, apply);
        Tick(k, s.t, sink);
    }
    return got;
}

constexpr uint64_t kFirst = kDefaultRepeatDelayMs + kRepeatSlackMs;  // a tap's inferred length

// In the kitty codes 113 is q, 119 is w and 57441 is left shift. The modifier number is one more
// than the sum of shift 1, alt 2 and ctrl 4, so 7 is alt with ctrl. From the second repeat on, an
// inferred hold lasts three times the last gap, kept between the shortest and longest gap: repeats
// 33 ms apart, the last at 566, end at 566 + 99 = 665.
const std::vector<Case> kCases = {
    // Terminals that report releases.
    {"press repeat release",
     true,
     {{0, "\x1b[113u"}, {500, "\x1b[113;1:2u"}, {530, "\x1b[113;1:3u"}},
     {"make 10 ks 7110", "make 10 ks 7110", "break 10"}},
    {"release of a key already up is dropped",
     true,
     {{0, "\x1b[113u"}, {10, "\x1b[113;1:3u"}, {20, "\x1b[113;1:3u"}, {30, "\x1b[44;1:3u"}},
     {"make 10 ks 7110", "break 10"}},
    {"two keys held together",
     true,
     {{0, "\x1b[113u"}, {10, "\x1b[119u"}, {20, "\x1b[113;1:3u"}, {30, "\x1b[119;1:3u"}},
     {"make 10 ks 7110", "make 11 ks 7711", "break 10", "break 11"}},
    {"held key never released by time",
     true,
     {{0, "\x1b[113u"}, {100000, ""}},
     {"make 10 ks 7110"}},
    {"pasted text is a tap with its shift",
     true,
     {{0, "A"}},
     {"make 2a", "make 1e ks 411e", "break 1e", "break 2a"}},
    {"text no key types", true, {{0, "\xc3\xa9"}}, {"ks 8200"}},
    {"modifier keys as keys",
     true,
     {{0, "\x1b[57441;2u"}, {10, "\x1b[113;2u"}, {20, "\x1b[113;2:3u"}, {30, "\x1b[57441;1:3u"}},
     {"make 2a", "make 10 ks 5110", "break 10", "break 2a"}},

    // Legacy terminals: releases inferred.
    {"tap ends after the repeat delay",
     false,
     {{0, "q"}, {kFirst - 1, ""}, {kFirst, ""}},
     {"make 10 ks 7110", "break 10"}},
    {"held key repeats, ends when repeats stop",
     false,
     {{0, "q"}, {500, "q"}, {533, "q"}, {566, "q"}, {566 + 3 * 33 - 1, ""}, {566 + 3 * 33, ""}},
     {"make 10 ks 7110", "make 10 ks 7110", "make 10 ks 7110", "make 10 ks 7110", "break 10"}},
    {"after the first repeat the wait is the longest gap",
     false,
     {{0, "q"}, {300, "q"}, {300 + kMaxRepeatGapMs - 1, ""}, {300 + kMaxRepeatGapMs, ""}},
     {"make 10 ks 7110", "make 10 ks 7110", "break 10"}},
    {"slow repeats wait no longer than the longest gap",
     false,
     {{0, "q"}, {300, "q"}, {500, "q"}, {500 + kMaxRepeatGapMs, ""}},
     {"make 10 ks 7110", "make 10 ks 7110", "make 10 ks 7110", "break 10"}},
    {"fast repeats wait at least the shortest gap",
     false,
     {{0, "q"},
      {300, "q"},
      {305, "q"},
      {305 + kMinRepeatGapMs - 1, ""},
      {305 + kMinRepeatGapMs, ""}},
     {"make 10 ks 7110", "make 10 ks 7110", "make 10 ks 7110", "break 10"}},
    {"a new key releases the last",
     false,
     {{0, "q"}, {100, "w"}},
     {"make 10 ks 7110", "break 10", "make 11 ks 7711"}},
    {"quick second tap is a new press",
     false,
     {{0, "q"}, {kMinRepeatDelayMs - 1, "q"}},
     {"make 10 ks 7110", "break 10", "make 10 ks 7110"}},
    {"shift made up around the key",
     false,
     {{0, "Q"}, {kFirst, ""}},
     {"make 2a", "make 10 ks 5110", "break 10", "break 2a"}},
    {"ctrl and alt made up around the key",
     false,
     {{0, "\x1b[1;7A"}, {kFirst, ""}},
     {"make 1d", "make 38", "make 48 ks 0098", "break 48", "break 38", "break 1d"}},
    {"other modifiers are another key",
     false,
     {{0, "q"}, {500, "Q"}},
     {"make 10 ks 7110", "break 10", "make 2a", "make 10 ks 5110"}},
    {"lone esc then its inferred release",
     false,
     {{0, "\x1b"}, {kEscTimeoutMs, ""}, {kEscTimeoutMs + kFirst, ""}},
     {"make 01 ks 1b01", "break 01"}},
    {"a release seen means releases are reported",
     false,
     {{0, "\x1b[113u"}, {40, "\x1b[113;1:3u"}, {50, "\x1b[119u"}, {100000, ""}},
     {"make 10 ks 7110", "break 10", "make 11 ks 7711"}},
};

class HeldKeysTable : public testing::TestWithParam<Case> {};

TEST_P(HeldKeysTable, GivesTheseMakeAndBreakCodes) {
    EXPECT_EQ(Play(GetParam()), GetParam().events);
}

// GoogleTest takes only letters, digits and underscores here, so "two keys held together" becomes
// "two_keys_held_together". Names must still differ after this. The cast matters because isalnum
// is undefined for negative char values.
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    std::string s;
    for (const char* p = info.param.name; *p; ++p)
        s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(All, HeldKeysTable, testing::ValuesIn(kCases), CaseName);

TEST(HeldKeys, ReleaseAllBreaksKeysBeforeModifiers) {
    for (bool reported : {true, false}) {
        HeldKeys k;
        k.releases_reported = reported;
        Decoder d;
        std::vector<std::string> got;
        KeySink sink = [&](const pc::KeyEvent& e) { got.push_back(Describe(e)); };
        auto apply = [&](const Input& in) { Apply(k, in, 0, sink); };
        if (reported)
            Feed(d, "\x1b[57441;2u\x1b[57442;6u\x1b[113;6u\x1b[119;6u", 0, apply);
        else
            Feed(d, "\x1b[1;6A", 0, apply);
        // Drops the makes, so that got holds just what ReleaseAll sends.
        got.clear();
        ReleaseAll(k, sink);
        // The keys come up while ctrl and shift are still down, as they were when pressed.
        std::vector<std::string> want =
            reported ? std::vector<std::string>{"break 10", "break 11", "break 1d", "break 2a"}
                     : std::vector<std::string>{"break 48", "break 2a", "break 1d"};
        EXPECT_EQ(got, want) << (reported ? "reported" : "inferred");
        got.clear();
        ReleaseAll(k, sink);
        EXPECT_TRUE(got.empty()) << "nothing is left down";
        // With no release left to infer there is no time to wake for.
        EXPECT_EQ(Deadline(k), UINT64_MAX);
    }
}

TEST(HeldKeys, RepeatDelayIsTheUsersSetting) {
    HeldKeys k;
    k.repeat_delay_ms = 250;
    std::vector<std::string> got;
    KeySink sink = [&](const pc::KeyEvent& e) { got.push_back(Describe(e)); };
    Decoder d;
    Feed(d, "q", 1000, [&](const Input& in) { Apply(k, in, 1000, sink); });
    // The deadline is a point on the clock, not a length: the press at 1000, plus the setting of
    // 250, plus the slack.
    EXPECT_EQ(Deadline(k), 1000 + 250 + kRepeatSlackMs);
}

}  // namespace
}  // namespace terminal
