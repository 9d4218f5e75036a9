/*
 * Feeds recorded or random terminal bytes to a Decoder and checks the Input events that reach the
 * sink. Time is an argument of Feed and Tick, so the tests choose each millisecond themselves and
 * need no sleeping. A run feeds bytes first and, where something may be left unfinished, calls
 * Tick once the timeout is over, which settles what is still pending. The three Case tables go
 * through two parameterized tests, once whole and once split, with events compared as Describe
 * text. The separate tests cover the timeout's edges, the legacy flag, the limit on held bytes,
 * random input and the editor's keys.
 */
#include "platform/backends/terminal/decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/backends/terminal/tests/describe.h"

namespace terminal {
namespace {

// Uses a new decoder for each call, so no unfinished bytes carry over from one case to the next.
// The whole input arrives in a single Feed at time 1000.
std::vector<std::string> Decode(const std::string& bytes, bool flush = true) {
    Decoder d;
    std::vector<std::string> got;
    auto sink = [&](const Input& in) { got.push_back(Describe(in)); };
    Feed(d, bytes, 1000, sink);
    // An unfinished start such as a lone ESC gives no event until its time is up. Rows like "lone
    // esc" and "alt [ by timeout" get their events from this Tick and would come out empty without
    // it.
    if (flush) Tick(d, 1000 + kEscTimeoutMs, sink);
    return got;
}

// Byte by byte, all in the same burst: a terminal's write may be split
// anywhere by the kernel.
std::vector<std::string> DecodeSplit(const std::string& bytes) {
    Decoder d;
    std::vector<std::string> got;
    auto sink = [&](const Input& in) { got.push_back(Describe(in)); };
    // The clock stays at 1000 for each byte, so the timeout cannot fall inside a sequence: ESC and
    // then q must still give Alt-Q. The pointer and length form also carries a NUL byte, which the
    // "ctrl space" row needs.
    for (char c : bytes) Feed(d, &c, 1, 1000, sink);
    Tick(d, 1000 + kEscTimeoutMs, sink);
    return got;
}

// One table row. The name becomes part of the test's name through CaseName, so within one table it
// must stay unique even after punctuation is replaced.
struct Case {
    const char* name;
    // Held as std::string because a row may contain a NUL. Such a row has to give its length, as
    // "ctrl space" does, since conversion from a plain literal stops at the first NUL.
    std::string bytes;
    // The full list in order; an empty list means the bytes must be swallowed without any event.
    // In kitty rows the number after the semicolon is 1 plus the modifier bits. For "113;5u", 113
    // is q and 5 is 1 + 4, Ctrl, so key 10 gives character 11: "press 10 ctrl ks 1110". For
    // "113;66u", 66 is 1 + 1 + 64, Shift and Caps Lock, which cancel out and leave a small q, 71.
    std::vector<std::string> events;
};

// Recorded from kitty 0.26 with flags 1|2|8 pushed.
const std::vector<Case> kKittyCases = {
    {"q press", "\x1b[113u", {"press 10 ks 7110"}},
    {"q repeat", "\x1b[113;1:2u", {"repeat 10 ks 7110"}},
    {"q release", "\x1b[113;1:3u", {"release 10"}},
    {"shift q", "\x1b[113;2u", {"press 10 shift ks 5110"}},
    {"ctrl q", "\x1b[113;5u", {"press 10 ctrl ks 1110"}},
    {"alt q", "\x1b[113;3u", {"press 10 alt ks 0010"}},
    {"meta counts as alt", "\x1b[113;33u", {"press 10 alt ks 0010"}},
    {"caps lock q", "\x1b[113;65u", {"press 10 ks 5110"}},
    {"caps lock shift q", "\x1b[113;66u", {"press 10 shift ks 7110"}},
    {"alternate keys ignored", "\x1b[97:65;2u", {"press 1e shift ks 411e"}},
    {"alt 1", "\x1b[49;3u", {"press 02 alt ks 0078"}},
    {"shift 2", "\x1b[50;2u", {"press 03 shift ks 4003"}},
    {"space", "\x1b[32u", {"press 39 ks 2039"}},
    {"esc", "\x1b[27u", {"press 01 ks 1b01"}},
    {"esc release", "\x1b[27;1:3u", {"release 01"}},
    {"enter", "\x1b[13u", {"press 1c ks 0d1c"}},
    {"tab", "\x1b[9u", {"press 0f ks 090f"}},
    {"shift tab", "\x1b[9;2u", {"press 0f shift ks 000f"}},
    {"backspace", "\x1b[127u", {"press 0e ks 080e"}},
    {"left shift", "\x1b[57441;2u", {"press 2a shift"}},
    {"left shift release", "\x1b[57441;1:3u", {"release 2a"}},
    {"right shift", "\x1b[57447;2u", {"press 36 shift"}},
    {"left ctrl", "\x1b[57442;5u", {"press 1d ctrl"}},
    {"right alt", "\x1b[57449;3u", {"press 38 alt"}},
    {"caps lock key", "\x1b[57358u", {"press 3a"}},
    {"up", "\x1b[A", {"press 48 ks 0048"}},
    {"up release", "\x1b[1;1:3A", {"release 48"}},
    {"ctrl up", "\x1b[1;5A", {"press 48 ctrl ks 008d"}},
    {"alt left repeat", "\x1b[1;3:2D", {"repeat 4b alt ks 009b"}},
    {"shift right", "\x1b[1;2C", {"press 4d shift ks 004d"}},
    {"ctrl down", "\x1b[1;5B", {"press 50 ctrl ks 0091"}},
    {"f1", "\x1b[P", {"press 3b ks 003b"}},
    {"shift f1", "\x1b[1;2P", {"press 3b shift ks 0054"}},
    {"f2 release", "\x1b[1;1:3Q", {"release 3c"}},
    {"f3", "\x1b[13~", {"press 3d ks 003d"}},
    {"ctrl f3", "\x1b[13;5~", {"press 3d ctrl ks 0060"}},
    {"f4", "\x1b[S", {"press 3e ks 003e"}},
    {"f5 release", "\x1b[15;1:3~", {"release 3f"}},
    {"f10 alt", "\x1b[21;3~", {"press 44 alt ks 0071"}},
    {"f11", "\x1b[23~", {"press 57 ks 0085"}},
    {"alt f12", "\x1b[24;3~", {"press 58 alt ks 008c"}},
    {"insert", "\x1b[2~", {"press 52 ks 0052"}},
    {"ctrl delete", "\x1b[3;5~", {"press 53 ctrl ks 0093"}},
    {"page up", "\x1b[5~", {"press 49 ks 0049"}},
    {"ctrl page down", "\x1b[6;5~", {"press 51 ctrl ks 0076"}},
    {"home", "\x1b[H", {"press 47 ks 0047"}},
    {"end", "\x1b[F", {"press 4f ks 004f"}},
    {"ctrl home", "\x1b[1;5H", {"press 47 ctrl ks 0077"}},
    {"keypad 1 num lock", "\x1b[57400;129u", {"press 4f ks 314f"}},
    {"keypad 1 no num lock", "\x1b[57400u", {"press 4f ks 004f"}},
    {"keypad 1 num lock shift", "\x1b[57400;130u", {"press 4f shift ks 004f"}},
    {"keypad decimal", "\x1b[57409;129u", {"press 53 ks 2e53"}},
    {"keypad plus", "\x1b[57413u", {"press 4e ks 2b4e"}},
    {"keypad minus", "\x1b[57412;129u", {"press 4a ks 2d4a"}},
    {"keypad star", "\x1b[57411;129u", {"press 37 ks 2a37"}},
    {"keypad enter", "\x1b[57414u", {"press 1c ks 0d1c"}},
    {"keypad left", "\x1b[57417u", {"press 4b ks 004b"}},
    {"keypad begin", "\x1b[57427u", {"press 4c"}},
    {"ctrl pause is break", "\x1b[57362;5u", {"break"}},
    {"ctrl pause release", "\x1b[57362;5:3u", {}},
    {"pause alone", "\x1b[57362u", {}},
    {"flags reply", "\x1b[?11u", {"flags 11"}},
    {"device attributes", "\x1b[?62;22c", {"da"}},
    {"focus in", "\x1b[I", {"focus-in"}},
    {"focus out", "\x1b[O", {"focus-out"}},
    {"press then release in one read",
     "\x1b[113u\x1b[113;1:3u",
     {"press 10 ks 7110", "release 10"}},
    {"start-up replies", "\x1b[?11u\x1b[?62;c", {"flags 11", "da"}},
    {"media key ignored", "\x1b[57428u", {}},
};

// Legacy terminals: xterm, VTE (GNOME Terminal), tmux, the Linux console.
// Recorded from kitty 0.26 with flags 1|2|4|8 on the French (AZERTY) and
// German (QWERTZ) layouts: the scan code is the key's place (the US key in
// it), the keystroke what the layout types.
const std::vector<Case> kLayoutCases = {
    {"fr Q place types a", "\x1b[97::113u", {"press 10 ks 611e"}},
    {"fr Q place released", "\x1b[97::113;1:3u", {"release 10"}},
    {"fr shift Q place types A", "\x1b[97:65:113;2u", {"press 10 shift ks 411e"}},
    {"fr 1 place types ampersand", "\x1b[38::49u", {"press 02 ks 2608"}},
    {"fr shift 1 place types 1", "\x1b[38:49:49;2u", {"press 02 shift ks 3102"}},
    {"fr 2 place types e acute", "\x1b[233::50u", {"press 03 ks 8203"}},
    {"fr alt M is M's command", "\x1b[109::59;3u", {"press 27 alt ks 0032"}},
    {"de Y place types z", "\x1b[122::121u", {"press 15 ks 7a2c"}},
    {"de Z place types y", "\x1b[121::122u", {"press 2c ks 7915"}},
    {"de shift Y place types Z", "\x1b[122:90:121;2u", {"press 15 shift ks 5a2c"}},
    {"de minus place types sharp s", "\x1b[223::45u", {"press 0c ks e10c"}},
    {"de bracket place types u umlaut", "\x1b[252::91u", {"press 1a ks 811a"}},
    {"de ctrl y by its letter", "\x1b[121::122;5u", {"press 2c ctrl ks 1915"}},
};

// Many rows end in a plain q after something invalid: the q must still decode, which shows that
// the decoder drops the bad part and no more. SS3 modifiers have an upper limit: 256 is 1 + 255,
// all eight bits, and still gives F1, while 257 drops the sequence. A final R can be F3 or a
// position report: "1;5" is read as Ctrl-F3, "12;40" gives nothing. "alt 5" is written as two
// literals because a \x escape takes in every hex digit that follows it.
const std::vector<Case> kLegacyCases = {
    {"q", "q", {"press 10 ks 7110"}},
    {"Q", "Q", {"press 10 shift ks 5110"}},
    {"digit", "7", {"press 08 ks 3708"}},
    {"shifted punctuation", "?", {"press 35 shift ks 3f35"}},
    {"ctrl q", "\x11", {"press 10 ctrl ks 1110"}},
    {"ctrl c", "\x03", {"press 2e ctrl ks 032e"}},
    {"ctrl space", std::string("\0", 1), {"press 39 ctrl ks 2039"}},
    {"ctrl backslash", "\x1c", {"press 2b ctrl ks 1c2b"}},
    {"alt q", "\x1bq", {"press 10 alt ks 0010"}},
    {"alt shift q", "\x1bQ", {"press 10 shift alt ks 0010"}},
    {"alt 5",
     "\x1b"
     "5",
     {"press 06 alt ks 007c"}},
    {"enter", "\r", {"press 1c ks 0d1c"}},
    {"ctrl enter", "\n", {"press 1c ctrl ks 0a1c"}},
    {"tab", "\t", {"press 0f ks 090f"}},
    {"back tab", "\x1b[Z", {"press 0f shift ks 000f"}},
    {"backspace del", "\x7f", {"press 0e ks 080e"}},
    {"backspace bs", "\x08", {"press 0e ks 080e"}},
    {"up", "\x1b[A", {"press 48 ks 0048"}},
    {"up application mode", "\x1bOA", {"press 48 ks 0048"}},
    {"shift down", "\x1b[1;2B", {"press 50 shift ks 0050"}},
    {"alt right", "\x1b[1;3C", {"press 4d alt ks 009d"}},
    {"f1 ss3", "\x1bOP", {"press 3b ks 003b"}},
    {"f4 ss3", "\x1bOS", {"press 3e ks 003e"}},
    {"f1 old ss3 modifier", "\x1bO2P", {"press 3b shift ks 0054"}},
    {"ctrl f3 looks like a position report", "\x1b[1;5R", {"press 3d ctrl ks 0060"}},
    {"f1 vt220", "\x1b[11~", {"press 3b ks 003b"}},
    {"f5", "\x1b[15~", {"press 3f ks 003f"}},
    {"f6", "\x1b[17~", {"press 40 ks 0040"}},
    {"f10", "\x1b[21~", {"press 44 ks 0044"}},
    {"f12", "\x1b[24~", {"press 58 ks 0086"}},
    {"ctrl f12", "\x1b[24;5~", {"press 58 ctrl ks 008a"}},
    {"linux console f1", "\x1b[[A", {"press 3b ks 003b"}},
    {"linux console f5", "\x1b[[E", {"press 3f ks 003f"}},
    {"home vt220", "\x1b[1~", {"press 47 ks 0047"}},
    {"end vt220", "\x1b[4~", {"press 4f ks 004f"}},
    {"home rxvt", "\x1b[7~", {"press 47 ks 0047"}},
    {"end ss3", "\x1bOF", {"press 4f ks 004f"}},
    {"keypad 5 xterm", "\x1b[E", {"press 4c"}},
    {"application keypad 7", "\x1bOw", {"press 47 ks 3747"}},
    {"application keypad enter", "\x1bOM", {"press 1c ks 0d1c"}},
    {"application keypad star", "\x1bOj", {"press 37 ks 2a37"}},
    {"application keypad plus", "\x1bOk", {"press 4e ks 2b4e"}},
    {"application keypad comma", "\x1bOl", {"press 33 ks 2c33"}},
    {"application keypad minus", "\x1bOm", {"press 4a ks 2d4a"}},
    {"application keypad point", "\x1bOn", {"press 53 ks 2e53"}},
    {"application keypad slash", "\x1bOo", {"press 35 ks 2f35"}},
    {"application keypad equals", "\x1bOX", {"press 0d ks 3d0d"}},
    {"ss3 with a space for its key", "\x1bO q", {"press 10 ks 7110"}},
    {"kitty sub-fields past the third", "\x1b[113:81:113:5:6u", {"press 10 ks 7110"}},
    {"cp437 text", "\xc3\xa9", {"text ks 8200"}},
    {"box drawing text", "\xe2\x95\x94", {"text ks c900"}},
    {"text outside cp437", "\xe2\x82\xac", {}},
    {"esc esc", "\x1b\x1b", {"press 01 ks 1b01", "press 01 ks 1b01"}},
    {"lone esc", "\x1b", {"press 01 ks 1b01"}},
    {"alt [ by timeout", "\x1b[", {"press 1a alt ks 001a"}},
    {"alt O by timeout", "\x1bO", {"press 18 shift alt ks 0018"}},
    {"esc then text", "\x1b\xc3\xa9", {"press 01 ks 1b01", "text ks 8200"}},
    {"position report ignored", "\x1b[12;40R", {}},
    {"mouse report ignored", "\x1b[<0;10;5M", {}},
    {"huge number", "\x1b[999999999999999999999u", {}},
    {"huge modifier", "\x1b[113;2147483648uq", {"press 10 ks 7110"}},
    {"huge ss3 modifier", "\x1bO2147483648Pq", {"press 10 ks 7110"}},
    {"ss3 modifier past the eight bits", "\x1bO257Pq", {"press 10 ks 7110"}},
    {"ss3 all eight modifier bits", "\x1bO256P", {"press 3b shift ctrl alt ks 0068"}},
    {"ss3 zero modifier", "\x1bO0P", {"press 3b ks 003b"}},
    {"control byte breaks a sequence", "\x1b[1\x03", {"press 2e ctrl ks 032e"}},
    {"stray continuation byte", "\x80q", {"press 10 ks 7110"}},
    {"broken utf-8", "\xc3q", {"press 10 ks 7110"}},
    {"intermediate byte", "\x1b[1$~q", {"press 10 ks 7110"}},
    {"several keys",
     "ab\x1b[Bc",
     {"press 1e ks 611e", "press 30 ks 6230", "press 50 ks 0050", "press 2e ks 632e"}},
};

// Empty on purpose: it only ties the parameter type to the two tests below, so a row added to any
// of the three tables runs through both.
class DecoderTable : public testing::TestWithParam<Case> {};

TEST_P(DecoderTable, GivesTheRecordedEvents) {
    const Case& c = GetParam();
    EXPECT_EQ(Decode(c.bytes), c.events) << c.name;
}

// Expects the same list as the whole-input test, so a row cannot have one result for a single read
// and another for many. What the decoder knows between calls has to live in the Decoder itself,
// since each Feed here sees one byte.
TEST_P(DecoderTable, SameEventsWhenSplitIntoSingleBytes) {
    const Case& c = GetParam();
    EXPECT_EQ(DecodeSplit(c.bytes), c.events) << c.name;
}

// GoogleTest accepts only letters, digits and underscores in these names and stops on duplicates,
// so "alt [ by timeout" becomes "alt___by_timeout". Two names in one table that differ only in
// punctuation would collide.
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    std::string s;
    for (const char* p = info.param.name; *p; ++p)
        s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return s;
}

// The prefixes keep the tables apart: "up" and "ctrl q" are rows in both the kitty and the legacy
// table and would otherwise share a name.
INSTANTIATE_TEST_SUITE_P(Kitty, DecoderTable, testing::ValuesIn(kKittyCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Legacy, DecoderTable, testing::ValuesIn(kLegacyCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Layouts, DecoderTable, testing::ValuesIn(kLayoutCases), CaseName);

// The flag follows the form of the bytes, not the key: Up sent as ESC [ A is not legacy, while Up
// sent as ESC O A is. Plain q and ESC q count as legacy, the numbered kitty q does not.
TEST(Decoder, KittySequencesAreNotLegacyAndRawBytesAre) {
    Decoder d;
    std::vector<bool> legacy;
    auto sink = [&](const Input& in) { legacy.push_back(in.legacy); };
    Feed(d,
         "\x1b[113u"
         "q"
         "\x1b[A"
         "\x1bOA"
         "\x1bq",
         0, sink);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ(legacy, (std::vector<bool>{false, true, false, true, true}));
}

TEST(Decoder, LoneEscWaitsForTheTimeout) {
    Decoder d;
    std::vector<std::string> got;
    auto sink = [&](const Input& in) { got.push_back(Describe(in)); };
    Feed(d, "\x1b", 100, sink);
    // Deadline is an absolute time on the clock given to Feed, not a remaining delay.
    EXPECT_EQ(Deadline(d), 100 + kEscTimeoutMs);
    // One millisecond early must give nothing; the next Tick, at the deadline itself, must give
    // the key. The limit therefore counts as expired when it is reached, not when it is passed.
    Tick(d, 100 + kEscTimeoutMs - 1, sink);
    EXPECT_TRUE(got.empty());
    Tick(d, 100 + kEscTimeoutMs, sink);
    EXPECT_EQ(got, std::vector<std::string>{"press 01 ks 1b01"});
    // With nothing pending there is no deadline, shown as the largest value, so taking the minimum
    // with other deadlines still works.
    EXPECT_EQ(Deadline(d), UINT64_MAX);
}

TEST(Decoder, SequenceSplitWithinTheTimeoutStaysOneKey) {
    Decoder d;
    std::vector<std::string> got;
    auto sink = [&](const Input& in) { got.push_back(Describe(in)); };
    Feed(d, "\x1b[1;", 100, sink);
    // The last millisecond at which the rest may still join. The two parts make ESC [ 1;5A, where
    // 5 is 1 + 4, so the result is Ctrl-Up; no Tick is needed because the final A completes it.
    Feed(d, "5A", 100 + kEscTimeoutMs - 1, sink);
    EXPECT_EQ(got, std::vector<std::string>{"press 48 ctrl ks 008d"});
}

// The same two bytes sent close together are Alt-X, as in kEditorKeys; only the gap makes them two
// keys. Feed has to compare its time with the pending ESC before it looks at the new byte, or the
// x would be joined to it.
TEST(Decoder, EscFollowedLateIsEscThenTheKey) {
    Decoder d;
    std::vector<std::string> got;
    auto sink = [&](const Input& in) { got.push_back(Describe(in)); };
    Feed(d, "\x1b", 100, sink);
    Feed(d, "x", 100 + kEscTimeoutMs, sink);  // no Tick in between: Feed catches up
    EXPECT_EQ(got, (std::vector<std::string>{"press 01 ks 1b01", "press 2d ks 782d"}));
}

TEST(Decoder, TimeoutCountsFromTheStartOfTheUnfinishedPart) {
    Decoder d;
    std::vector<std::string> got;
    auto sink = [&](const Input& in) { got.push_back(Describe(in)); };
    Feed(d, "q", 0, sink);
    Feed(d, "\x1b", 500, sink);  // pending begins here, not at the earlier feed
    Tick(d, 500 + kEscTimeoutMs - 1, sink);
    // The one event so far is the q. If the timeout were counted from the feed at 0, the Tick just
    // before would already have released the ESC and the count would be 2.
    EXPECT_EQ(got.size(), 1u);
    Tick(d, 500 + kEscTimeoutMs, sink);
    EXPECT_EQ(got.size(), 2u);
}

// A sequence that never ends properly must not grow without limit, nor leak its digits as typed
// keys.
TEST(Decoder, RunawaySequenceIsDropped) {
    for (const char* intro : {"\x1b[", "\x1bO"}) {
        // After 200 digits the P would normally end an F1 sequence. It has to vanish with the
        // digits, and the q after it must be the first thing decoded again.
        const std::string bytes = intro + std::string(200, '1') + "Pq";
        // Adding 1 to the pointer skips the ESC, so the failure message shows only "[" or "O".
        EXPECT_EQ(Decode(bytes), std::vector<std::string>{"press 10 ks 7110"}) << intro + 1;
        EXPECT_EQ(DecodeSplit(bytes), std::vector<std::string>{"press 10 ks 7110"}) << intro + 1;
        // Meanwhile the decoder holds no more than a sequence's worth.
        Decoder d;
        std::size_t held = 0;
        // There is no final byte and the clock stands still, so neither the end of a sequence nor
        // the timeout can empty the buffer; only a limit on length can.
        for (char c : intro + std::string(5000, '1')) {
            Feed(d, &c, 1, 1000, [](const Input&) {});
            // Takes the peak after each byte, since the size at the end alone would miss a buffer
            // that grew large and was then cleared.
            held = std::max(held, d.pending.size());
        }
        EXPECT_LE(held, 64u) << intro + 1;
    }
}

// The fuzzer's invariants on a fixed set of random inputs, so the g++ build
// checks them too: no crash, keys within set 1, keystrokes only on makes,
// nothing held beyond the timeout.
TEST(Decoder, RandomBytesKeepTheInvariants) {
    // The seed is fixed and the standard defines mt19937's output, so a failing round comes back
    // the same on the next run. Adding or removing an rng() call changes all the input after it.
    std::mt19937 rng(12345);
    // Made of bytes that start, fill or end sequences, plus UTF-8 pieces, the last of them an
    // unfinished three-byte character. Three bytes in four, on average, come from here, so that
    // sequences form often; the rest can have any value.
    const std::string alphabet = "\x1b[O;:?u~ABCDPQRSZ0123456789\x7f\x03q\xc3\xa9\xe2\x95";
    for (int round = 0; round < 2000; ++round) {
        Decoder d;
        std::string bytes;
        // The length runs from 0 to 23, so empty input is tried as well.
        int len = static_cast<int>(rng() % 24);
        for (int i = 0; i < len; ++i)
            bytes += (rng() % 4 == 0) ? static_cast<char>(rng() & 0xFF)
                                      : alphabet[rng() % alphabet.size()];
        uint64_t now = 0;
        // A failed ASSERT leaves only this lambda, not the test, so the round goes on and may
        // report more than one failure.
        auto sink = [&](const Input& in) {
            if (in.type != Input::kKey) return;
            // The limit is for the key's own code, because bit 80 marks a break in a scan byte.
            // The scan in a keystroke may be higher: Ctrl-Up has key 48 but keystroke scan 8d.
            ASSERT_LT(in.scan, 0x80) << testing::PrintToString(bytes);
            if (in.action == KeyAction::kRelease) {
                ASSERT_FALSE(in.has_keystroke);
            }
            // Scan 0 is text that belongs to no key, such as "text ks 8200", so without a
            // keystroke the event would carry nothing.
            if (in.scan == 0) {
                ASSERT_TRUE(in.has_keystroke);
            }
        };
        for (std::size_t i = 0; i < bytes.size();) {
            std::size_t take = 1 + rng() % 5;
            // Cuts the last piece to what is left. The loop condition keeps i below the size, so
            // the unsigned subtraction cannot wrap.
            take = std::min(take, bytes.size() - i);
            Feed(d, bytes.data() + i, take, now, sink);
            i += take;
            // Moves on by 0 to 79 ms, so pieces arrive both together and apart, and time never
            // runs backwards.
            now += rng() % 80;
        }
        // The time is not earlier than the last Feed, so whatever is still pending has waited at
        // least the full timeout.
        Tick(d, now + kEscTimeoutMs, sink);
        ASSERT_TRUE(d.pending.empty()) << testing::PrintToString(bytes);
    }
}

// The extended keys the tune editor acts on, as kitty and as terminals
// without it (xterm, VTE, tmux, rxvt) send them: each must give the BIOS
// keystroke with no character and the editor's scan code.
struct EditorKeyCase {
    const char* name;
    // The scan code of the keystroke, in decimal, which is not always the key's own: Ctrl-Home is
    // 119, hex 77, while the Home key itself is 47 in hex.
    uint8_t scan;
    // Each entry alone must give the same single keystroke.
    std::vector<std::string> forms;
};

// For Alt-B, "98;3u" is the letter b with 3 = 1 + 2, Alt, and must match ESC b: both give 48, hex
// 30, the place of B. Alt-F also lists a capital F, since Shift does not change an Alt keystroke.
// B to F are written as two literals because those letters are hex digits and would be read into
// the \x1b escape; from G on this is not needed.
const std::vector<EditorKeyCase> kEditorKeys = {
    {"F1", 59, {"\x1bOP", "\x1b[P", "\x1b[11~", "\x1b[[A"}},
    {"F2", 60, {"\x1bOQ", "\x1b[Q", "\x1b[12~"}},
    {"F3", 61, {"\x1bOR", "\x1b[13~"}},
    {"F7", 65, {"\x1b[18~", "\x1b[18;1:1~"}},
    {"F8", 66, {"\x1b[19~"}},
    {"F9", 67, {"\x1b[20~"}},
    {"F10", 68, {"\x1b[21~"}},
    {"Ins", 82, {"\x1b[2~", "\x1b[57425u"}},
    {"Del", 83, {"\x1b[3~", "\x1b[57426u"}},
    {"Home", 71, {"\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[7~"}},
    {"End", 79, {"\x1b[F", "\x1bOF", "\x1b[4~", "\x1b[8~"}},
    {"PgUp", 73, {"\x1b[5~"}},
    {"PgDn", 81, {"\x1b[6~"}},
    {"Ctrl-Left", 115, {"\x1b[1;5D", "\x1bOd", "\x1b[1;5:1D"}},
    {"Ctrl-Right", 116, {"\x1b[1;5C", "\x1bOc"}},
    {"Ctrl-Home", 119, {"\x1b[1;5H", "\x1b[7^", "\x1b[1;5~"}},
    {"Ctrl-End", 117, {"\x1b[1;5F", "\x1b[8^", "\x1b[4;5~"}},
    {"Ctrl-PgUp", 132, {"\x1b[5;5~", "\x1b[5^"}},
    {"Ctrl-PgDn", 118, {"\x1b[6;5~", "\x1b[6^"}},
    {"Alt-B",
     48,
     {"\x1b"
      "b",
      "\x1b[98;3u"}},
    {"Alt-C",
     46,
     {"\x1b"
      "c",
      "\x1b[99;3u"}},
    {"Alt-D",
     32,
     {"\x1b"
      "d",
      "\x1b[100;3u"}},
    {"Alt-E",
     18,
     {"\x1b"
      "e",
      "\x1b[101;3u"}},
    {"Alt-F",
     33,
     {"\x1b"
      "f",
      "\x1b[102;3u",
      "\x1b"
      "F"}},
    {"Alt-G", 34, {"\x1bg", "\x1b[103;3u"}},
    {"Alt-H", 35, {"\x1bh", "\x1b[104;3u"}},
    {"Alt-I", 23, {"\x1bi", "\x1b[105;3u"}},
    {"Alt-J", 36, {"\x1bj", "\x1b[106;3u"}},
    {"Alt-K", 37, {"\x1bk", "\x1b[107;3u"}},
    {"Alt-L", 38, {"\x1bl", "\x1b[108;3u"}},
    {"Alt-M", 50, {"\x1bm", "\x1b[109;3u"}},
    {"Alt-N", 49, {"\x1bn", "\x1b[110;3u"}},
    {"Alt-O", 24, {"\x1bo", "\x1b[111;3u"}},
    {"Alt-P", 25, {"\x1bp", "\x1b[112;3u"}},
    {"Alt-Q", 16, {"\x1bq", "\x1b[113;3u"}},
    {"Alt-R", 19, {"\x1br", "\x1b[114;3u"}},
    {"Alt-S", 31, {"\x1bs", "\x1b[115;3u"}},
    {"Alt-T", 20, {"\x1bt", "\x1b[116;3u"}},
    {"Alt-U", 22, {"\x1bu", "\x1b[117;3u"}},
    {"Alt-V", 47, {"\x1bv", "\x1b[118;3u"}},
    {"Alt-X", 45, {"\x1bx", "\x1b[120;3u"}},
    {"Alt-Z", 44, {"\x1bz", "\x1b[122;3u"}},
};

// Spells out ESC, so that a failure message shows "ESC[1~" and does not send a live sequence to
// the terminal it is printed on.
std::string Printable(const std::string& bytes) {
    std::string out;
    for (char c : bytes) out += c == '\x1b' ? std::string("ESC") : std::string(1, c);
    return out;
}

TEST(Decoder, EditorExtendedKeysArriveWithTheirScanCodes) {
    for (const EditorKeyCase& c : kEditorKeys) {
        for (const std::string& form : c.forms) {
            // The trace lasts for one pass of the loop, so each failure names the key and the form
            // it came from.
            SCOPED_TRACE(std::string(c.name) + " from " + Printable(form));
            std::vector<Input> got;
            Decoder d;
            auto sink = [&](const Input& in) { got.push_back(in); };
            Feed(d, form, 1000, sink);
            // If a form were taken for a shorter sequence with something left over, this would
            // turn the rest into further events, and the count below would show it.
            Tick(d, 1000 + kEscTimeoutMs, sink);
            EXPECT_EQ(got.size(), 1u);
            // Guards the reads of got[0], which must not happen on an empty list. Going on to the
            // next form lets one run report every form that fails.
            if (got.size() != 1 || !got[0].has_keystroke) {
                ADD_FAILURE() << "no keystroke";
                continue;
            }
            // Character 0 is what tells an extended key from typed text; the scan code then says
            // which key it is.
            EXPECT_EQ(got[0].keystroke.ch, 0);
            EXPECT_EQ(got[0].keystroke.scan, c.scan);
        }
    }
}

}  // namespace
}  // namespace terminal
