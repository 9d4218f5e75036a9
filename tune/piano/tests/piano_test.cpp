// The keyboard piano on the virtual PC: what sounds, what is lit and what is
// recorded when keys go down and up at known times.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fault_handler.h"
#include "platform/backends/virtual/vm.h"
#include "platform/dos/dos.h"
#include "tests/support/drive_folder.h"
#include "tune/core/tune_state.h"
#include "tune/piano/tests/piano_support.h"

namespace piano_test {
namespace {

using Tones = std::vector<vm::Tone>;

// Forgets the tones so far; Since(mark) then gives the later ones from 0.
uint64_t Mark() {
    vm::ClearTones();
    return vm::NowMs();
}

Tones Since(uint64_t t0) {
    Tones out;
    for (const vm::Tone& t : vm::Tones())
        if (t.at_ms >= t0) out.push_back({t.at_ms - t0, t.hz});
    return out;
}

std::string Show(const Tones& tones) {
    std::string out;
    for (const vm::Tone& t : tones)
        out += "{" + std::to_string(t.at_ms) + ", " + std::to_string(t.hz) + "} ";
    return out;
}

void ExpectTones(const Tones& got, const Tones& want) {
    ASSERT_EQ(got.size(), want.size()) << "got " << Show(got) << "\nwant " << Show(want);
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].at_ms, want[i].at_ms) << "change " << i;
        EXPECT_EQ(got[i].hz, want[i].hz) << "change " << i;
    }
}

// Q, W and the rest of the upper white row sound two octaves above the
// current one (3 at start).
const uint32_t kC5 = Hz(5, C), kD5 = Hz(5, D), kE5 = Hz(5, E);

TEST_F(Piano, ChordSoundsTheOldestKeyAndReleasesHandOver) {
    StartAtMain();
    uint64_t t0 = Mark();
    vm::Press(kQ);
    vm::Wait(100);
    vm::Press(kW);
    vm::Wait(100);
    vm::Run();
    // Only Q is lit: W waits for Q.
    EXPECT_EQ(vm::AttrAt(5, 9), kHighlight);
    EXPECT_EQ(vm::AttrAt(5, 11), kHighlight);
    EXPECT_NE(vm::AttrAt(5, 13), kHighlight);
    vm::Release(kQ);
    vm::Wait(100);
    vm::Run();
    EXPECT_EQ(vm::AttrAt(5, 9), kNormal);
    EXPECT_EQ(vm::AttrAt(5, 13), kHighlight);
    vm::Release(kW);
    vm::Run();
    EXPECT_EQ(vm::AttrAt(5, 13), kNormal);
    ExpectTones(Since(t0), {{0, kC5}, {200, kD5}, {300, 0}});
    EXPECT_TRUE(Tune().empty());  // not recording
}

// Half-tones above A of octave 3 (440 Hz), from the frequency alone.
int HalfTonesFromA3(uint32_t hz) {
    return static_cast<int>(std::lround(12.0 * std::log2(hz / 440.0)));
}

std::string NoteName(int half_tones_from_a3) {
    static const char* const kNames[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                         "F#", "G",  "G#", "A",  "A#", "B"};
    return kNames[((half_tones_from_a3 + 9) % 12 + 12) % 12];
}

// The keyboard piano as the main screen draws it: each hand's keys, taken
// by the place of their lit label from left to right, rise by a half-tone,
// and the lit label names the note that sounds (the keys left of 1 and Z as
// shipped: backquote and the left Shift). At the start octave Q is C
// of octave 5 and V C of octave 4.
TEST_F(Piano, EveryKeySoundsTheNoteItsLitLabelNames) {
    using namespace pc;
    struct Hand {
        const char* name;
        std::vector<uint8_t> keys;
        uint8_t anchor;
        uint32_t anchor_hz;
    };
    const Hand hands[] = {
        {"upper rows",
         {kScanBackquote, kScan2, kScan3,           kScan5,           kScan6, kScan7,
          kScan9,         kScan0, kScanEquals,      kScanTab,         kScanQ, kScanW,
          kScanE,         kScanR, kScanT,           kScanY,           kScanU, kScanI,
          kScanO,         kScanP, kScanLeftBracket, kScanRightBracket},
         kQ,
         Hz(5, C)},
        {"lower rows",
         {kScanA, kScanS,     kScanD,         kScanG,         kScanH,
          kScanK, kScanL,     kScanSemicolon, kScanLeftShift, kScanZ,
          kScanX, kScanC,     kScanV,         kScanB,         kScanN,
          kScanM, kScanComma, kScanPeriod,    kScanSlash,     kScanRightShift},
         kV,
         Hz(4, C)},
    };
    StartAtMain();
    for (const Hand& hand : hands) {
        SCOPED_TRACE(hand.name);
        struct Played {
            int row, col;
            int half_tones;
        };
        std::vector<Played> played;
        for (uint8_t scan : hand.keys) {
            SCOPED_TRACE("scan " + std::to_string(scan));
            const uint64_t t0 = Mark();
            vm::Press(scan);
            vm::Run();
            std::vector<std::pair<int, int>> lit;
            for (int row = 2; row <= 10; ++row)
                for (int col = 1; col <= 80; ++col)
                    if (vm::AttrAt(row, col) == kHighlight) lit.push_back({row, col});
            const Tones tones = Since(t0);
            vm::Release(scan);
            vm::Run();
            ASSERT_EQ(tones.size(), 1u) << Show(tones);
            ASSERT_EQ(lit.size(), 3u);
            const auto [row, col] = lit[0];
            EXPECT_EQ(lit[2], std::make_pair(row, col + 2));
            std::string label = Row(row).substr(static_cast<std::size_t>(col - 1), 3);
            label.erase(label.find_last_not_of(' ') + 1);
            label.erase(0, label.find_first_not_of(' '));
            const int half_tones = HalfTonesFromA3(tones[0].hz);
            EXPECT_EQ(label, NoteName(half_tones));
            if (scan == hand.anchor) {
                EXPECT_EQ(tones[0].hz, hand.anchor_hz);
            }
            played.push_back({row, col, half_tones});
        }
        std::sort(played.begin(), played.end(),
                  [](const Played& a, const Played& b) { return a.col < b.col; });
        for (std::size_t i = 1; i < played.size(); ++i)
            EXPECT_EQ(played[i].half_tones, played[i - 1].half_tones + 1)
                << "the key at row " << played[i].row << ", column " << played[i].col;
    }
}

TEST_F(Piano, ReleasingAKeyThatWaitsChangesNothing) {
    StartAtMain();
    uint64_t t0 = Mark();
    vm::Press(kQ);
    vm::Wait(50);
    vm::Press(kW);
    vm::Wait(50);
    vm::Press(kE);
    vm::Wait(50);
    vm::Release(kW);  // not sounding: Q goes on
    vm::Wait(50);
    vm::Release(kQ);  // E, the oldest still held, takes over
    vm::Wait(50);
    vm::Release(kE);
    vm::Run();
    ExpectTones(Since(t0), {{0, kC5}, {200, kE5}, {250, 0}});
}

TEST_F(Piano, BackspaceTakesPartInTheHeldKeysButSoundsNothing) {
    struct Case {
        const char* name;
        bool legato;
    };
    for (Case c : {Case{"legato off", false}, Case{"legato on", true}}) {
        SCOPED_TRACE(c.name);
        StartAtMain();
        if (c.legato) vm::Tap(kScrollLock);
        vm::Tap(kHome);
        vm::Run();
        uint64_t t0 = Mark();
        vm::Press(kQ);
        vm::Wait(100);
        vm::Press(kBackspace);  // waits behind Q
        vm::Wait(100);
        vm::Release(kQ);  // Backspace takes over: silence, Q unlit
        vm::Wait(100);
        vm::Run();
        EXPECT_EQ(vm::AttrAt(5, 9), kNormal);
        vm::Release(kBackspace);
        vm::Wait(100);
        vm::Press(kW);
        vm::Wait(100);
        vm::Release(kW);
        vm::Wait(50);
        vm::Tap(kHome);
        vm::Run();
        Tones want = {{0, kC5}, {200, 0}, {400, kD5}};
        if (!c.legato) want.push_back({500, 0});
        ExpectTones(Since(t0), want);
        // Its own time is never recorded; under legato it lasts until W.
        std::vector<Entry> tune = {Note(5, C, 200)};
        if (!c.legato) tune.push_back(Rest(100));
        tune.push_back(Note(5, D, c.legato ? 150 : 100));
        if (!c.legato) tune.push_back(Rest(50));
        EXPECT_EQ(Tune(), tune);
        vm::Stop();
    }
}

TEST_F(Piano, AutoRepeatNeverRetriggers) {
    StartAtMain();
    vm::Tap(kHome);
    vm::Run();
    uint64_t t0 = Mark();
    vm::Press(kQ);
    for (int i = 0; i < 5; ++i) {
        vm::Wait(30);
        vm::Press(kQ);  // the keyboard's repeat: make code again, a keystroke each
    }
    vm::Wait(50);
    vm::Release(kQ);
    vm::Wait(100);
    vm::Tap(kHome);
    vm::Run();
    ExpectTones(Since(t0), {{0, kC5}, {200, 0}});
    EXPECT_EQ(Tune(), (std::vector<Entry>{Note(5, C, 200), Rest(100)}));
}

TEST_F(Piano, LegatoHoldsTheToneAndTheNoteRunsToTheNextKey) {
    StartAtMain();
    vm::Press(kScrollLock);
    vm::Release(kScrollLock);
    vm::Run();
    EXPECT_EQ(vm::AttrAt(3, 70), kHighlight);
    EXPECT_EQ(vm::AttrAt(3, 75), kHighlight);
    vm::Tap(kHome);
    vm::Run();
    uint64_t t0 = Mark();
    vm::Press(kQ);
    vm::Wait(100);
    vm::Release(kQ);  // the tone goes on
    vm::Wait(200);
    vm::Press(kW);  // ends Q's note, 300 ms with the held-over time
    vm::Wait(100);
    vm::Release(kW);
    vm::Wait(50);
    vm::Tap(kHome);  // stop: W's note is in progress, 150 ms
    vm::Run();
    ExpectTones(Since(t0), {{0, kC5}, {300, kD5}});
    EXPECT_EQ(Tune(), (std::vector<Entry>{Note(5, C, 300), Note(5, D, 150)}));

    // Legato off stops the held tone and unlights the cell.
    uint64_t t1 = Mark();
    vm::Press(kScrollLock);
    vm::Run();
    EXPECT_EQ(vm::AttrAt(3, 70), kNormal);
    ExpectTones(Since(t1), {{0, 0}});
}

// Space toggles legato as Scroll Lock does: terminals that keep Scroll
// Lock (tmux, xterm, VTE) pass Space on.
TEST_F(Piano, SpaceIsLegatoToo) {
    StartAtMain();
    vm::Tap(kSpace);
    vm::Run();
    EXPECT_EQ(vm::AttrAt(3, 70), kHighlight);
    uint64_t t0 = Mark();
    vm::Press(kQ);
    vm::Wait(100);
    vm::Release(kQ);  // the tone goes on
    vm::Wait(100);
    vm::Tap(kSpace);  // legato off stops it
    vm::Run();
    EXPECT_EQ(vm::AttrAt(3, 70), kNormal);
    ExpectTones(Since(t0), {{0, kC5}, {200, 0}});
}

TEST_F(Piano, NonPianoKeySplitsTheTimingWhileRecording) {
    StartAtMain();
    vm::Tap(kHome);
    vm::Run();
    vm::Press(kQ);
    vm::Wait(100);
    vm::Release(kQ);
    vm::Wait(100);
    vm::Press(kUp);  // a rest ends here, a new one begins; the octave goes to 4
    vm::Wait(50);
    vm::Release(kUp);
    vm::Wait(150);
    vm::Press(kQ);
    vm::Wait(100);
    vm::Release(kQ);
    vm::Wait(100);
    vm::Tap(kHome);
    vm::Run();
    EXPECT_EQ(Tune(), (std::vector<Entry>{Note(5, C, 100), Rest(100), Rest(200), Note(6, C, 100),
                                          Rest(100)}));
    EXPECT_EQ(CurrentOctave(), 4);
    EXPECT_EQ(vm::CharAt(7, 67), '4');
    EXPECT_FALSE(SavedFlag());
}

TEST_F(Piano, RecordingStartedWhileAKeySounds) {
    struct Case {
        const char* name;
        bool tune_has_entries;
    };
    for (Case c : {Case{"empty tune", false}, Case{"tune with entries", true}}) {
        SCOPED_TRACE(c.name);
        StartAtMain();
        std::vector<Entry> want;
        if (c.tune_has_entries) {
            vm::Tap(kHome);
            vm::Press(kE);
            vm::Wait(70);
            vm::Release(kE);
            vm::Tap(kHome);
            vm::Run();
            want = Tune();
            ASSERT_EQ(want.size(), 1u);
            vm::ClearTones();
        }
        uint64_t t0 = Mark();
        vm::Press(kQ);
        vm::Wait(100);
        vm::Tap(kHome);  // Q goes on sounding but is no longer timed
        vm::Wait(100);
        vm::Release(kQ);  // changes nothing
        vm::Wait(100);
        vm::Press(kW);
        vm::Wait(100);
        vm::Release(kW);
        vm::Wait(100);
        vm::Tap(kHome);
        vm::Run();
        ExpectTones(Since(t0), {{0, kC5}, {300, kD5}, {400, 0}});
        if (c.tune_has_entries) want.push_back(Rest(200));
        want.push_back(Note(5, D, 100));
        want.push_back(Rest(100));
        EXPECT_EQ(Tune(), want);
        vm::Stop();
    }
}

TEST_F(Piano, StoppingRecordsWhatIsInProgress) {
    StartAtMain();
    vm::Tap(kHome);
    vm::Run();
    EXPECT_EQ(vm::AttrAt(5, 62), kHighlight);
    EXPECT_EQ(vm::AttrAt(5, 64), kHighlight);
    vm::Wait(100);
    vm::Press(kQ);
    vm::Wait(150);
    vm::Tap(kHome);  // Q still held: its 150 ms are recorded
    vm::Wait(100);
    vm::Release(kQ);
    vm::Run();
    EXPECT_EQ(vm::AttrAt(5, 62), kNormal);
    EXPECT_EQ(Tune(), (std::vector<Entry>{Note(5, C, 150)}));
}

TEST_F(Piano, PlaybackSoundsTheRecordedTune) {
    StartAtMain();
    vm::Tap(kHome);
    vm::Press(kQ);
    vm::Wait(200);
    vm::Release(kQ);
    vm::Wait(100);
    vm::Press(kW);
    vm::Wait(300);
    vm::Release(kW);
    vm::Run();
    uint64_t t0 = Mark();
    vm::Tap(kIns);  // stops recording (a rest of 0 is not kept) and plays
    vm::Run();
    ASSERT_EQ(Tune(), (std::vector<Entry>{Note(5, C, 200), Rest(100), Note(5, D, 300)}));
    ExpectTones(Since(t0), {{0, kC5}, {200, 0}, {300, kD5}, {600, 0}});
    EXPECT_EQ(vm::AttrAt(11, 59), kNormal);
    // Recording has stopped: REC is unlit and a key played now is not kept.
    EXPECT_EQ(vm::AttrAt(5, 62), kNormal);
    vm::Press(kE);
    vm::Wait(100);
    vm::Release(kE);
    vm::Run();
    EXPECT_EQ(Tune().size(), 3u);
}

TEST_F(Piano, EraseAnsweredNoKeepsTheTuneAndYesClearsIt) {
    StartAtMain();
    vm::Tap(kHome);
    vm::Press(kQ);
    vm::Wait(120);
    vm::Release(kQ);
    vm::Tap(kHome);
    vm::Run();
    std::vector<Entry> before = Tune();
    ASSERT_EQ(before.size(), 1u);
    vm::Tap(kDel);
    vm::Run();
    EXPECT_EQ(StatusText(), "Delete tune in memory? (Y/N) [N]");
    uint64_t t0 = Mark();
    vm::Tap(kN);
    vm::Run();
    EXPECT_EQ(Tune(), before);
    EXPECT_TRUE(Since(t0).empty()) << "the answer key must not play";
    EXPECT_EQ(StatusText(), "");

    vm::Tap(kDel);
    vm::Tap(kEnter);  // Return takes the default, N
    vm::Run();
    EXPECT_EQ(Tune(), before);

    tune::Tune().markers.pos[2] = 0;  // as the editor's Alt-A would leave it
    vm::Tap(kDel);
    vm::Tap(kY);
    vm::Run();
    EXPECT_TRUE(Tune().empty());
    EXPECT_TRUE(SavedFlag());
    EXPECT_EQ(tune::Tune().markers.pos[2], tune::kMarkerUnset);
    EXPECT_EQ(vm::AttrAt(11, 67), kNormal);
}

TEST_F(Piano, OctaveKeysStopAtOneAndEight) {
    StartAtMain();
    EXPECT_EQ(vm::CharAt(7, 67), '3');
    for (int i = 0; i < 7; ++i) vm::Tap(kUp);
    vm::Run();
    EXPECT_EQ(vm::CharAt(7, 67), '8');
    EXPECT_EQ(CurrentOctave(), 8);
    // Q plays C of octave 10, heard as octave 8 and not recorded.
    vm::Tap(kHome);
    uint64_t t0 = Mark();
    vm::Press(kQ);
    vm::Wait(100);
    vm::Release(kQ);
    vm::Tap(kHome);
    vm::Run();
    ExpectTones(Since(t0), {{0, Hz(8, C)}, {100, 0}});
    EXPECT_TRUE(Tune().empty());
    for (int i = 0; i < 9; ++i) vm::Tap(kDown);
    vm::Run();
    EXPECT_EQ(vm::CharAt(7, 67), '1');
    EXPECT_EQ(CurrentOctave(), 1);
}

TEST_F(Piano, VersionLineAndKeysThatDoNothing) {
    StartAtMain();
    std::string screen = vm::ScreenText();
    for (uint8_t f : {kF4}) {
        vm::Keystroke(0, f);
        vm::Run();
        EXPECT_EQ(vm::ScreenText(), screen);
    }
    AltKey(kV);
    vm::Run();
    EXPECT_EQ(StatusText(), "Melodeck version 1.00");
    EXPECT_EQ(vm::AttrAt(1, 1), kHighlight);
    EXPECT_EQ(vm::AttrAt(1, 80), kHighlight);
    vm::Keystroke('x', 0x2D);
    vm::Run();
    EXPECT_EQ(StatusText(), "");
    EXPECT_EQ(vm::AttrAt(1, 1), kNormal);
    EXPECT_FALSE(vm::Ended());
}

TEST_F(Piano, EveryPromptAndCommandEndsTheHeldNoteWhereItTakesTheKeyboard) {
    // Q is held (or, with legato, held over) while a command takes the
    // keyboard; its release comes while the command has it, and a repeat of
    // it after. The note ends where the command begins, and neither the keys
    // typed for the command, nor Q's repeat or release, sound or record.
    struct Case {
        const char* name;
        uint8_t key;
        bool alt;          // an Alt combination (no make code of its own)
        uint8_t answer;    // 0: the command comes back by itself
        const char* asks;  // the question on the status line, or ""
        bool legato = false;
    };
    const Case cases[] = {
        {"End answered N", kEnd, false, kN, "Really quit? [Y]"},
        {"Alt-V ended with W", kV, true, kW, "Melodeck version 1.00"},
        {"erase answered N", kDel, false, kN, "Delete tune in memory? (Y/N) [N]"},
        {"F2 given up with Esc", kF2, false, kEsc, "What name? Use full path >>"},
        {"F3 given up with Esc", kF3, false, kEsc, "Tune name:"},
        {"F1 left with Esc", kF1, false, kEsc, ""},
        {"F5 given up with Esc", kF5, false, kEsc, "How many voices?"},
        {"F6 given up with Esc", kF6, false, kEsc, "How many voices?"},
        {"legato note at Alt-V", kV, true, kW, "Melodeck version 1.00", true},
        {"legato note at F2", kF2, false, kEsc, "What name? Use full path >>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAtMain();
        if (c.legato) vm::Tap(kScrollLock);
        vm::Tap(kHome);
        vm::Run();
        uint64_t t0 = Mark();
        vm::Press(kQ);
        vm::Wait(50);
        if (c.legato) vm::Release(kQ);  // held over
        vm::Wait(50);
        if (c.alt)
            AltKey(c.key);
        else
            vm::Tap(c.key);
        vm::Run();
        if (*c.asks) {  // the main screen stays under the question
            EXPECT_EQ(StatusText().substr(0, std::string(c.asks).size()), c.asks);
            EXPECT_EQ(vm::AttrAt(5, 9), kNormal) << "Q's key is no longer lit";
        }
        vm::Wait(100);
        if (c.answer) vm::Tap(c.answer);
        vm::Wait(100);
        if (!c.legato) vm::Press(kQ);  // a repeat: Q was down all along
        vm::Wait(100);
        if (!c.legato) vm::Release(kQ);
        vm::Wait(100);
        vm::Tap(kHome);
        vm::Run();
        EXPECT_EQ(StatusText(), "");
        EXPECT_EQ(vm::AttrAt(5, 9), kNormal);
        ExpectTones(Since(t0), {{0, kC5}, {100, 0}});
        EXPECT_EQ(Tune(), (std::vector<Entry>{Note(5, C, 100), Rest(400)}));
        EXPECT_FALSE(vm::Ended());
        vm::Stop();
    }
}

TEST_F(Piano, TheKeyThatStopsPlaybackIsConsumed) {
    // A tune of D5 then E5; Q stops the playing during D5. Neither Q (held
    // past a repeat), nor its release, nor a key held as Ins is pressed,
    // sounds or records afterwards.
    struct Case {
        const char* name;
        bool held_at_ins;  // E is down as Ins comes
        bool recording;    // recording was on at Ins
    };
    const Case cases[] = {
        {"stop key alone", false, false},
        {"a key held as Ins is pressed", true, false},
        {"recording at Ins", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAtMain();
        vm::Tap(kHome);
        vm::Press(kW);
        vm::Wait(300);
        vm::Release(kW);
        vm::Press(kE);
        vm::Wait(300);
        vm::Release(kE);
        if (!c.recording) vm::Tap(kHome);
        vm::Run();
        const std::vector<Entry> tune = {Note(5, D, 300), Note(5, E, 300)};
        ASSERT_EQ(Tune(), tune);
        uint64_t t0 = Mark();
        if (c.held_at_ins) {
            vm::Press(kE);
            vm::Wait(100);
        }
        vm::Tap(kIns);
        vm::Wait(100);
        vm::Press(kQ);  // stops the playing after D5
        vm::Wait(800);
        vm::Press(kQ);  // its repeat
        vm::Wait(100);
        vm::Release(kQ);
        if (c.held_at_ins) vm::Release(kE);
        vm::Wait(100);
        vm::Run();
        const uint64_t ins = c.held_at_ins ? 100 : 0;
        Tones want;
        if (c.held_at_ins) want = {{0, kE5}, {ins, 0}};
        want.push_back({ins, kD5});
        want.push_back({ins + 300, 0});
        ExpectTones(Since(t0), want);
        EXPECT_EQ(Tune(), tune);
        EXPECT_EQ(vm::AttrAt(5, 9), kNormal) << "Q is not lit";
        EXPECT_EQ(vm::AttrAt(11, 59), kNormal) << "Play is off";
        // The piano plays again at once.
        t0 = Mark();
        vm::Tap(kW);
        vm::Run();
        ExpectTones(Since(t0), {{0, kD5}, {0, 0}});
        vm::Stop();
    }
}

TEST_F(Piano, FunctionKeysComeBackToTheMainScreen) {
    StartAtMain();
    std::string screen = vm::ScreenText();
    // F1 opens the editor, F2 and F3 ask for a file name first, the merges
    // for the number of voices; Esc leaves the editor or gives the question
    // up.
    struct Case {
        uint8_t key;
        bool asks_name;
    };
    for (Case c :
         {Case{kF1, true}, Case{kF2, true}, Case{kF3, true}, Case{kF5, true}, Case{kF6, true}}) {
        vm::Tap(c.key);
        vm::Run();
        if (c.asks_name) {
            EXPECT_NE(vm::ScreenText(), screen) << int(c.key);
            vm::Tap(kEsc);
            vm::Run();
        }
        EXPECT_EQ(vm::ScreenText(), screen) << int(c.key);
        EXPECT_FALSE(vm::Ended());
    }
    // Keys held across a function key are forgotten: W sounds at once.
    for (uint8_t f : {kF1, kF5}) {
        vm::Press(kQ);
        vm::Tap(f);
        if (f == kF1) vm::Tap(kEsc);
        vm::Run();
        if (f == kF5) {
            vm::Tap(kEsc);
            vm::Run();
        }
        uint64_t t0 = Mark();
        vm::Press(kW);
        vm::Run();
        ExpectTones(Since(t0), {{0, kD5}});
        vm::Release(kW);
        vm::Release(kQ);
        vm::Run();
    }
}

TEST_F(Piano, EndAsksAndQuitsWithExitCodeZero) {
    StartAtMain();
    vm::Tap(kEnd);
    vm::Run();
    EXPECT_EQ(StatusText(), "Really quit? [Y]");
    vm::Tap(kN);
    vm::Run();
    EXPECT_FALSE(vm::Ended());
    EXPECT_EQ(StatusText(), "");

    // A changed tune brings the save question.
    vm::Tap(kHome);
    vm::Press(kQ);
    vm::Wait(100);
    vm::Release(kQ);
    vm::Tap(kHome);
    vm::Tap(kEnd);
    vm::Tap(kEnter);
    vm::Run();
    EXPECT_EQ(StatusText(), "Save current tune? [Y]");
    vm::Tap(kN);
    vm::Run();
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(vm::ExitCode(), 0);
    EXPECT_EQ(vm::Stdout(), "");
}

TEST_F(Piano, QuitWaitsForTheSaveItWasAskedFor) {
    test_support::DriveFolder drives("piano");  // drive C:, the current folder
    StartAtMain();
    vm::Tap(kHome);
    vm::Press(kQ);
    vm::Wait(100);
    vm::Release(kQ);
    vm::Tap(kHome);
    vm::Run();
    std::vector<Entry> tune = Tune();
    ASSERT_EQ(tune.size(), 1u);
    auto quit_and_save = [] {
        vm::Tap(kEnd);
        vm::Tap(kEnter);  // really quit
        vm::Tap(kEnter);  // save it
        vm::Run();
    };
    // Given up at the name: the tune would be lost, so the program goes on.
    quit_and_save();
    ASSERT_NE(StatusText().find("What name?"), std::string::npos) << StatusText();
    vm::Tap(kEsc);
    vm::Run();
    EXPECT_FALSE(vm::Ended());
    EXPECT_EQ(Tune(), tune);
    // A name the disk refuses (its folder is missing): the same.
    quit_and_save();
    vm::Type("nodir\\song");
    vm::Tap(kEnter);
    vm::Run();
    EXPECT_NE(StatusText(), "") << "the refusal is reported";
    EXPECT_EQ(StatusText().find("What name?"), std::string::npos) << StatusText();
    for (int i = 0; i < 3 && !vm::Ended(); ++i) {  // the report waits for a key
        vm::Tap(kEsc);
        vm::Run();
    }
    EXPECT_FALSE(vm::Ended());
    EXPECT_FALSE(SavedFlag());
    // Saved: it ends.
    quit_and_save();
    vm::Type("song");
    vm::Tap(kEnter);
    vm::Run();
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(vm::ExitCode(), 0);
    FILE* f = fopen("SONG.MUZ", "rb");
    EXPECT_NE(f, nullptr);
    if (f) fclose(f);
    vm::Stop();
}

TEST_F(Piano, TitleScreenShowsTheMemoryFigures) {
    struct Case {
        const char* memory;
        const char* bytes;
        const char* notes;
    };
    const Case cases[] = {
        {"589824", "589824", "63488"},
        {"100000", "100000", "22528"},  // 11 pages from the total
        {"20000", " 20000", " 2048"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory);
        setenv("DOS_MEMORY", c.memory, 1);
        StartAtTitle();
        EXPECT_EQ(Row(24).substr(16, 6), c.bytes);
        EXPECT_EQ(Row(24).substr(52, 5), c.notes);
        EXPECT_EQ(vm::AttrAt(24, 22), kHighlight);
        EXPECT_EQ(vm::AttrAt(24, 57), kHighlight);
        EXPECT_EQ(Row(14).substr(18, 4), "1.00");
        EXPECT_EQ(vm::AttrAt(14, 19), kNormal);
        vm::Tap(kF1);  // any key, extended ones too
        vm::Run();
        EXPECT_NE(Row(11).find("Melodeck"), std::string::npos);
        EXPECT_EQ(vm::CharAt(7, 67), '3');
        vm::Stop();
    }
    unsetenv("DOS_MEMORY");
}

TEST_F(Piano, MonochromeSwitchPaintsEveryScreenInMonochrome) {
    auto all_mono = [](int first_row) {
        for (int row = first_row; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) {
                uint8_t a = vm::AttrAt(row, col);
                if (a != 0x07 && a != 0x0F && a != 0x70 && a != 0x00)
                    return testing::AssertionFailure()
                           << "attribute " << int(a) << " at " << row << "," << col;
            }
        return testing::AssertionSuccess();
    };
    StartAtTitle({"/bw"});
    EXPECT_TRUE(all_mono(1));
    EXPECT_EQ(vm::AttrAt(24, 22), kMonoHighlight);
    vm::Tap(kSpace);
    vm::Run();
    EXPECT_TRUE(all_mono(1));
    vm::Press(kQ);
    vm::Run();
    EXPECT_EQ(vm::AttrAt(5, 9), kMonoHighlight);
    vm::Release(kQ);
    vm::Run();
    EXPECT_EQ(vm::AttrAt(5, 9), kMonoNormal);
    vm::Break();
    vm::Run();
    ASSERT_TRUE(vm::Ended());
    // The critical-error screen is converted too, but for its written values.
    for (int row = 2; row <= 15; ++row)
        for (int col = 1; col <= 50; ++col) {
            if ((row >= 3 && row <= 6) && col >= 14 && col <= 31) continue;
            uint8_t a = vm::AttrAt(row, col);
            EXPECT_TRUE(a == 0x07 || a == 0x0F || a == 0x70) << row << "," << col << " " << int(a);
        }

    // "/CO" after "/BW" in the same argument wins.
    StartAtTitle({"/BW/CO"});
    EXPECT_EQ(vm::AttrAt(24, 22), kHighlight);

    // Installed for a monochrome display: monochrome unless "/CO" says colour.
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "/CO" : "no switch");
        vm::Stop();  // the run before puts its block back as it ends
        RestoreInstallBlock();
        InstallBlock()[80] = 1;
        StartAtTitle(colour ? std::vector<std::string>{"/CO"} : std::vector<std::string>{}, false);
        EXPECT_EQ(vm::AttrAt(24, 22), colour ? kHighlight : kMonoHighlight);
    }
}

TEST_F(Piano, BreakWritesUserBreakAndShowsTheCriticalErrorScreen) {
    StartAtMain();
    vm::Press(kQ);
    vm::Run();
    vm::Break();
    vm::Run();
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(vm::ExitCode(), 255);
    std::string out = vm::Stdout();
    EXPECT_EQ(out.substr(0, 2), "\a\n");
    EXPECT_NE(out.find("\nUSER BREAK\n"), std::string::npos);
    EXPECT_EQ(out.find("Critical Error"), std::string::npos);
    EXPECT_NE(Row(3).find("CRITICAL ERROR"), std::string::npos);
    EXPECT_EQ(Row(3).substr(19, 3), "255");
    EXPECT_EQ(vm::AttrAt(3, 20), 0x4E);
    EXPECT_EQ(Row(5).substr(13, 8), "Melodeck");
    EXPECT_EQ(Row(6).substr(13, 4), "1.00");
    EXPECT_EQ(vm::Tones().back().hz, 0u) << "the tone is off at the end";
    // Nothing of the main screen is left around it: the screen stays on the
    // terminal after the end, and only the box is wanted there.
    for (int row = 1; row <= 25; ++row) {
        const bool box_row = row >= 2 && row <= 15;
        const std::string rest = box_row ? Row(row).substr(50) : Row(row);
        EXPECT_EQ(rest.find_first_not_of(' '), std::string::npos) << "row " << row;
        EXPECT_EQ(vm::AttrAt(row, 80), 0x07) << "row " << row;
    }
}

TEST_F(Piano, FaultReportsCriticalErrorWithItsAddress) {
    // The two handlers as start-up installs them, then a fault as a crash
    // signal ends the program: protection fault 216 at 0012:ABCD.
    static uint32_t address_after = 1;
    vm::Start([](const std::vector<std::string>&) -> int {
        dos::AddExitHandler(piano::ScreenExitHandler);
        dos::AddExitHandler(piano::KeyboardExitHandler);
        dos::AddExitHandler([] { address_after = dos::FaultAddress(); });  // runs first
        dos::SetFaultAddress(0x0012ABCD);
        dos::Exit(216);
    });
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(vm::ExitCode(), 216);
    EXPECT_EQ(address_after, 0x0012ABCDu);
    EXPECT_EQ(vm::Stdout(), "\a\nCritical Error # 00D8\nAT PROGRAM LOCATION 0012:ABCD\n");
    EXPECT_EQ(Row(3).substr(19, 3), "216");
    EXPECT_EQ(Row(4).substr(22, 4), "0012");
    EXPECT_EQ(Row(4).substr(27, 4), "ABCD");
    for (int col : {20, 23, 28}) EXPECT_EQ(vm::AttrAt(col == 20 ? 3 : 4, col), 0x4E) << col;
    EXPECT_EQ(vm::AttrAt(3, 2), 0x47) << "the screen in colour";
}

TEST(FaultReport, HexDigitsAndBothForms) {
    struct Case {
        int code;
        uint32_t address;
        const char* report;
    };
    const Case cases[] = {
        {255, 0, "\a\nUSER BREAK\nAT PROGRAM LOCATION 0000:0000\n"},
        {200, 0xFEDC0123, "\a\nCritical Error # 00C8\nAT PROGRAM LOCATION FEDC:0123\n"},
        {1, 0x00010000, "\a\nCritical Error # 0001\nAT PROGRAM LOCATION 0001:0000\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(piano::FaultReport(c.code, c.address), c.report) << c.code;
    EXPECT_EQ(piano::Hex4(0x9A5F), "9A5F");
}

TEST_F(Piano, FileArgumentGetsTheMuzExtension) {
    test_support::DriveFolder drives("piano");  // drive C:, the current folder
    {
        // No markers, a count of 2, then C of octave 5 for 200 ms and a rest.
        const uint8_t muz[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2,    0,
                               1,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                               0,    0,    0,    5,    0x10, 200,  0,    1,    0xD0, 0x2C, 1};
        FILE* f = fopen("SONG.MUZ", "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(muz, 1, sizeof muz, f), sizeof muz);
        fclose(f);
    }
    // Missing: the message, a key, then the title screen.
    StartAtTitle({"tune.txt"});
    EXPECT_EQ(StatusText(), "File \"tune.MUZ\" NOT FOUND");
    vm::Tap(kSpace);
    vm::Run();
    EXPECT_NE(Row(24).find("bytes free"), std::string::npos);
    EXPECT_EQ(CurrentFileName(), "");
    vm::Stop();

    // Present (after the switch): straight to the editor, which loads it
    // first; no title screen.
    StartAtTitle({"/CO", "song"});
    EXPECT_EQ(Tune(), (std::vector<Entry>{Note(5, C, 200), Rest(300)}));
    EXPECT_EQ(Row(24).find("bytes free"), std::string::npos);
    EXPECT_EQ(Row(3).substr(1, 13), "C   5 \xBARest  ");  // the editor's grid
    vm::Tap(kEsc);
    vm::Run();
    EXPECT_NE(Row(11).find("Melodeck"), std::string::npos);
    EXPECT_FALSE(vm::Ended());
    vm::Stop();
}

TEST_F(Piano, AlteredNoticeRefusesToRun) {
    InstallBlock()[40] ^= 0x01;
    StartAtTitle({}, false);
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(vm::ExitCode(), 0);
    EXPECT_EQ(vm::Stdout(),
              "The MELODECK.EXE file is corrupted.  Please re-install from your\n"
              "original MELODECK disk.\n");
}

TEST_F(Piano, ExtraKeySettingsChooseTheKeysLeftOfOneAndZ) {
    struct Case {
        uint16_t left_of_one, left_of_z;
        uint8_t plays_a_sharp, silent_a_sharp;  // A# of offset 1, label (3, 4)
        uint8_t plays_f, silent_f;              // F of offset 0, label (9, 9)
    };
    const Case cases[] = {
        {0x29, 0x2A, kBackquote, kEsc, 0x2A, 0x2B},  // as shipped
        {0x01, 0x2B, kEsc, kBackquote, 0x2B, 0x2A},  // the keys the table was drawn for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left_of_one);
        RestoreInstallBlock();
        InstallBlock()[84] = static_cast<uint8_t>(c.left_of_one);
        InstallBlock()[85] = static_cast<uint8_t>(c.left_of_one >> 8);
        InstallBlock()[86] = static_cast<uint8_t>(c.left_of_z);
        InstallBlock()[87] = static_cast<uint8_t>(c.left_of_z >> 8);
        StartAtMain({}, false);
        uint64_t t0 = Mark();
        vm::Press(c.plays_a_sharp);
        vm::Run();
        EXPECT_EQ(vm::AttrAt(3, 4), kHighlight);
        vm::Release(c.plays_a_sharp);
        vm::Wait(100);
        vm::Press(c.silent_a_sharp);
        vm::Release(c.silent_a_sharp);
        vm::Wait(100);
        vm::Press(c.plays_f);
        vm::Wait(100);
        vm::Release(c.plays_f);
        vm::Wait(100);
        vm::Press(c.silent_f);
        vm::Release(c.silent_f);
        vm::Run();
        ExpectTones(Since(t0), {{0, Hz(4, As)}, {0, 0}, {200, Hz(3, F)}, {300, 0}});
        vm::Stop();
    }
}

// A setting past the keyboard's scan codes (MDSETUP takes any number) takes
// the key away: neither key left of 1 sounds, and the rest of the
// installation block (the colours after the key set) stays as it was.
TEST_F(Piano, ExtraKeySettingPastTheKeyboardTakesTheKeyAway) {
    for (const uint16_t setting : {0x80, 0xFF, 0x100, 0x1FF, 0xFFFF}) {
        SCOPED_TRACE(setting);
        vm::Stop();
        RestoreInstallBlock();
        InstallBlock()[84] = static_cast<uint8_t>(setting);
        InstallBlock()[85] = static_cast<uint8_t>(setting >> 8);
        StartAtMain({}, false);
        EXPECT_EQ(vm::AttrAt(5, 9), kNormal);
        EXPECT_EQ(vm::AttrAt(24, 17), kSecondary);
        const uint64_t t0 = Mark();
        for (uint8_t scan : {kBackquote, kEsc}) {
            vm::Press(scan);
            vm::Wait(50);
            vm::Release(scan);
            vm::Wait(50);
        }
        vm::Press(kQ);
        vm::Wait(50);
        vm::Release(kQ);
        vm::Run();
        ExpectTones(Since(t0), {{200, kC5}, {250, 0}});
        EXPECT_EQ(vm::AttrAt(3, 4), kNormal);
        EXPECT_EQ(vm::AttrAt(5, 9), kNormal);
    }
}

TEST_F(Piano, FullNoteMemoryStopsRecordingUntilErased) {
    setenv("DOS_MEMORY", "20000", 1);  // one page: 2047 entries
    StartAtMain();
    unsetenv("DOS_MEMORY");
    vm::Tap(kHome);
    for (int i = 0; i < 1024; ++i) {
        vm::Press(kQ);
        vm::Wait(10);
        vm::Release(kQ);
        vm::Wait(10);
    }
    vm::Run();
    EXPECT_EQ(Tune().size(), 2047u);
    vm::Press(kQ);  // its rest is the entry too many
    vm::Run();
    EXPECT_EQ(StatusText(), "Note memory is full.  Press a key.");
    vm::Tap(kSpace);
    vm::Release(kQ);
    vm::Run();
    EXPECT_EQ(vm::AttrAt(5, 62), kNormal);
    EXPECT_EQ(Tune().size(), 2047u);
    vm::Tap(kHome);
    vm::Run();
    EXPECT_EQ(StatusText(), "Sorry, note memory is full.");
    EXPECT_EQ(vm::AttrAt(1, 1), kHighlight);
    vm::Tap(kSpace);
    vm::Run();
    EXPECT_EQ(StatusText(), "");
    EXPECT_EQ(vm::AttrAt(5, 62), kNormal);
    vm::Tap(kDel);
    vm::Tap(kY);
    vm::Tap(kHome);
    vm::Run();
    EXPECT_TRUE(Tune().empty());
    EXPECT_EQ(vm::AttrAt(5, 62), kHighlight);
}

}  // namespace
}  // namespace piano_test
