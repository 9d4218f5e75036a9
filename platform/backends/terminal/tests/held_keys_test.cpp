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

constexpr uint64_t kFirst = kDefaultRepeatDelayMs + kFirstRepeatLateMs;  // a tap's inferred length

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

    // Legacy terminals: releases inferred (the timing itself is in the
    // table below).
    {"a new key releases the last",
     false,
     {{0, "q"}, {100, "w"}},
     {"make 10 ks 7110", "break 10", "make 11 ks 7711"}},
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

// Inferred releases by the keyboard's own timing: keys arriving from a
// legacy terminal at their times, and the notes the PC sees (from a make of
// a key that was up to its break).
struct Arrival {
    uint64_t t;
    char key;
};
struct Note {
    char key;
    uint64_t down, up;
    bool operator==(const Note&) const = default;
};
struct TimingCase {
    const char* name;
    RepeatTiming timing;
    std::vector<Arrival> arrivals;
    std::vector<Note> notes;
};

void PrintTo(const Note& n, std::ostream* os) {
    *os << n.key << " " << n.down << ".." << n.up;
}

// A key held from `from` for `hold_ms`, as a keyboard with this timing sends it.
std::vector<Arrival> Held(char key, uint64_t from, uint64_t hold_ms, RepeatTiming keyboard) {
    std::vector<Arrival> a{{from, key}};
    for (uint64_t t = from + keyboard.delay_ms; t < from + hold_ms; t += keyboard.interval_ms)
        a.push_back({t, key});
    return a;
}

std::vector<Arrival> Taps(char key, uint64_t every_ms, int count) {
    std::vector<Arrival> a;
    for (int i = 0; i < count; ++i) a.push_back({every_ms * static_cast<uint64_t>(i), key});
    return a;
}

template <typename... Parts>
std::vector<Arrival> Join(const Parts&... parts) {
    std::vector<Arrival> all;
    (all.insert(all.end(), parts.begin(), parts.end()), ...);
    return all;
}

std::vector<Note> PlayTimed(const TimingCase& c) {
    HeldKeys k;
    k.timing = c.timing;
    Decoder d;
    std::vector<Note> notes;
    std::array<bool, 128> down{};
    uint64_t now = 0;
    KeySink sink = [&](const pc::KeyEvent& e) {
        uint8_t scan = e.scan_byte & 0x7F;
        char key = "qwertyuiop"[(scan - 0x10) % 10];  // the top row by scan code
        if (e.scan_byte & 0x80) {
            for (Note& n : notes)
                if (n.key == key && n.up == UINT64_MAX) n.up = now;
            down[scan] = false;
        } else if (!down[scan]) {
            down[scan] = true;
            notes.push_back({key, now, UINT64_MAX});
        }
    };
    auto run_until = [&](uint64_t t) {
        while (Deadline(k) <= t) {
            now = Deadline(k);
            Tick(k, now, sink);
        }
    };
    for (const Arrival& a : c.arrivals) {
        run_until(a.t);
        now = a.t;
        Feed(d, std::string(1, a.key), a.t, [&](const Input& in) { Apply(k, in, a.t, sink); });
    }
    run_until(UINT64_MAX - 1);
    return notes;
}

constexpr RepeatTiming kXDefault{660, 40};  // 660 ms, 25 a second
constexpr RepeatTiming kGnome{500, 33};     // 500 ms, 30 a second
constexpr uint64_t kTap = 660 + kFirstRepeatLateMs;

const std::vector<TimingCase> kTimingCases = {
    // The same key again sooner than the delay is a new press; later than
    // the delay plus slack, the tap before it has already ended.
    {"taps 0.2 s apart",
     kXDefault,
     Taps('q', 200, 4),
     {{'q', 0, 200}, {'q', 200, 400}, {'q', 400, 600}, {'q', 600, 600 + kTap}}},
    {"taps 0.4 s apart",
     kXDefault,
     Taps('q', 400, 4),
     {{'q', 0, 400}, {'q', 400, 800}, {'q', 800, 1200}, {'q', 1200, 1200 + kTap}}},
    {"taps 0.6 s apart",
     kXDefault,
     Taps('q', 600, 4),
     {{'q', 0, 600}, {'q', 600, 1200}, {'q', 1200, 1800}, {'q', 1800, 1800 + kTap}}},
    {"taps 0.9 s apart",
     kXDefault,
     Taps('q', 900, 4),
     {{'q', 0, kTap}, {'q', 900, 900 + kTap}, {'q', 1800, 1800 + kTap}, {'q', 2700, 2700 + kTap}}},
    // Held 2 s: one note, ended two intervals (plus jitter) after the last
    // repeat (1985 at 500 + 45 x 33; 1980 at 660 + 33 x 40).
    {"held 2 s at delay 500 rate 30",
     kGnome,
     Held('q', 0, 2000, kGnome),
     {{'q', 0, 1985 + 2 * 33 + kRepeatJitterMs}}},
    {"held 2 s at delay 660 rate 25",
     kXDefault,
     Held('q', 0, 2000, kXDefault),
     {{'q', 0, 1980 + 2 * 40 + kRepeatJitterMs}}},
    // Told 660 by a keyboard that repeats at 500: one split, not one per repeat.
    {"delay set too long splits a held key once",
     kXDefault,
     Held('q', 0, 2000, kGnome),
     {{'q', 0, 500}, {'q', 500, 1985 + 2 * 40 + kRepeatJitterMs}}},
    {"two keys alternating",
     kXDefault,
     {{0, 'q'}, {150, 'w'}, {300, 'q'}, {450, 'w'}},
     {{'q', 0, 150}, {'w', 150, 300}, {'q', 300, 450}, {'w', 450, 450 + kTap}}},
    // Only the last key pressed repeats: q's repeats stop when w comes.
    {"a tap during another key's repeats",
     kXDefault,
     Join(Held('q', 0, 800, kXDefault), std::vector<Arrival>{{800, 'w'}}),
     {{'q', 0, 800}, {'w', 800, 800 + kTap}}},
    // Repeats slower than we were told (12 a second) keep the key held.
    {"a slower rate shows in the gaps",
     kXDefault,
     Held('q', 0, 1500, {660, 80}),
     {{'q', 0, 1460 + 2 * 80 + kRepeatJitterMs}}},
};

class HeldKeysTiming : public testing::TestWithParam<TimingCase> {};

TEST_P(HeldKeysTiming, GivesTheseNotes) {
    EXPECT_EQ(PlayTimed(GetParam()), GetParam().notes);
}

std::string TimingCaseName(const testing::TestParamInfo<TimingCase>& info) {
    std::string s;
    for (const char* p = info.param.name; *p; ++p)
        s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(All, HeldKeysTiming, testing::ValuesIn(kTimingCases), TimingCaseName);

}  // namespace
}  // namespace terminal
