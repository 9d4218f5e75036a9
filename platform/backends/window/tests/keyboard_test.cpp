#include "keyboard.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using window::Keyboard;
using window::PressResult;

// What reached the PC, one entry per event: "10" a make code, "90" a
// break, "+q/10" a keystroke (character, scan), "+0/2F" an extended one.
struct Log {
    std::vector<std::string> events;
    window::KeySink sink() {
        return [this](const pc::KeyEvent& e) {
            char buf[32];
            std::string s;
            if (e.has_scan_byte) {
                std::snprintf(buf, sizeof buf, "%02X", e.scan_byte);
                s += buf;
            }
            if (e.has_keystroke) {
                if (e.keystroke.ch >= 0x20 && e.keystroke.ch < 0x7F)
                    std::snprintf(buf, sizeof buf, "+%c/%02X", e.keystroke.ch, e.keystroke.scan);
                else
                    std::snprintf(buf, sizeof buf, "+%X/%02X", e.keystroke.ch, e.keystroke.scan);
                s += buf;
            }
            events.push_back(s);
        };
    }
    std::string Take() {
        std::string all;
        for (const std::string& e : events) all += (all.empty() ? "" : " ") + e;
        events.clear();
        return all;
    }
};

TEST(Keyboard, PositionsGiveTheirSetOneCodes) {
    const struct {
        int sdl;
        uint8_t scan;
    } cases[] = {
        {SDL_SCANCODE_Q, 0x10},          {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_Z, 0x2C},          {SDL_SCANCODE_1, 0x02},
        {SDL_SCANCODE_0, 0x0B},          {SDL_SCANCODE_EQUALS, 0x0D},
        {SDL_SCANCODE_BACKSLASH, 0x2B},  {SDL_SCANCODE_NONUSHASH, 0x2B},
        {SDL_SCANCODE_GRAVE, 0x29},      {SDL_SCANCODE_F1, 0x3B},
        {SDL_SCANCODE_F10, 0x44},        {SDL_SCANCODE_F12, 0x58},
        {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_HOME, 0x47},
        {SDL_SCANCODE_KP_7, 0x47},       {SDL_SCANCODE_INSERT, 0x52},
        {SDL_SCANCODE_DELETE, 0x53},     {SDL_SCANCODE_END, 0x4F},
        {SDL_SCANCODE_RCTRL, 0x1D},      {SDL_SCANCODE_RALT, 0x38},
        {SDL_SCANCODE_KP_ENTER, 0x1C},   {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
        {SDL_SCANCODE_MUTE, 0x00},
    };
    for (const auto& c : cases) EXPECT_EQ(window::Set1Scan(c.sdl), c.scan) << c.sdl;
}

TEST(Keyboard, ChordsAndLegatoAsEveryPressAndRelease) {
    Keyboard k;
    Log log;
    // Q, E, T down together, released in another order: each its own make
    // and break, the layout's characters as keystrokes.
    window::Press(k, SDL_SCANCODE_Q, "q", 0, log.sink());
    window::Press(k, SDL_SCANCODE_E, "e", 1000, log.sink());
    window::Press(k, SDL_SCANCODE_T, "t", 2000, log.sink());
    window::Release(k, SDL_SCANCODE_E, log.sink());
    window::Release(k, SDL_SCANCODE_Q, log.sink());
    window::Release(k, SDL_SCANCODE_T, log.sink());
    EXPECT_EQ(log.Take(), "10+q/10 12+e/12 14+t/14 92 90 94");
    // A second release, or a host repeat of a held key, reaches nothing.
    window::Release(k, SDL_SCANCODE_T, log.sink());
    window::Press(k, SDL_SCANCODE_W, "w", 3000, log.sink());
    window::Press(k, SDL_SCANCODE_W, "w", 4000, log.sink());
    EXPECT_EQ(log.Take(), "11+w/11");
}

TEST(Keyboard, KeysThatShareACodeGoDownOnceAndUpWithTheLast) {
    Keyboard k;
    Log log;
    window::Press(k, SDL_SCANCODE_LCTRL, "", 0, log.sink());
    window::Press(k, SDL_SCANCODE_RCTRL, "", 0, log.sink());
    window::Release(k, SDL_SCANCODE_LCTRL, log.sink());
    EXPECT_TRUE(window::ModifiersOf(k).ctrl);
    window::Release(k, SDL_SCANCODE_RCTRL, log.sink());
    EXPECT_FALSE(window::ModifiersOf(k).ctrl);
    EXPECT_EQ(log.Take(), "1D 9D");
}

TEST(Keyboard, TypematicRepeatOfTheLastKeyWhileItIsHeld) {
    Keyboard k;
    Log log;
    window::Press(k, SDL_SCANCODE_Q, "q", 1000, log.sink());
    log.Take();
    EXPECT_EQ(window::Deadline(k), 1000 + window::kTypematicDelayUs);
    window::Tick(k, 1000 + window::kTypematicDelayUs - 1, log.sink());
    EXPECT_EQ(log.Take(), "") << "not before the typematic delay";
    uint64_t t = 1000 + window::kTypematicDelayUs;
    for (int i = 0; i < 3; ++i, t += window::kTypematicIntervalUs) window::Tick(k, t, log.sink());
    EXPECT_EQ(log.Take(), "10+q/10 10+q/10 10+q/10");
    // A second key takes the repeat over; releasing it ends the repeat even
    // though Q is still down, as on a PC.
    window::Press(k, SDL_SCANCODE_W, "w", t, log.sink());
    window::Tick(k, t + window::kTypematicDelayUs, log.sink());
    window::Release(k, SDL_SCANCODE_W, log.sink());
    EXPECT_EQ(window::Deadline(k), UINT64_MAX);
    window::Tick(k, t + 10 * window::kTypematicDelayUs, log.sink());
    EXPECT_EQ(log.Take(), "11+w/11 11+w/11 91");
    // After a stall the repeats do not come in a burst.
    window::Press(k, SDL_SCANCODE_E, "e", 0, log.sink());
    window::Tick(k, 5000000, log.sink());
    window::Tick(k, 5000001, log.sink());
    EXPECT_EQ(log.Take(), "12+e/12 12+e/12");
}

TEST(Keyboard, TextFromTheLayoutCommandsByPosition) {
    Keyboard k;
    Log log;
    // French layout: the key where Q is types "a"; the PC still sees 0x10.
    window::Press(k, SDL_SCANCODE_Q, "a", 0, log.sink());
    window::Release(k, SDL_SCANCODE_Q, log.sink());
    EXPECT_EQ(log.Take(), "10+a/10 90");
    // Accented text becomes its code page 437 character.
    window::Press(k, SDL_SCANCODE_2, "\xC3\xA9", 0, log.sink());  // é
    window::Release(k, SDL_SCANCODE_2, log.sink());
    EXPECT_EQ(log.Take(), "03+82/03 83");
    // Left Alt: the command by position, whatever the layout types.
    window::Press(k, SDL_SCANCODE_LALT, "", 0, log.sink());
    window::Press(k, SDL_SCANCODE_V, "v", 0, log.sink());
    window::Release(k, SDL_SCANCODE_V, log.sink());
    window::Release(k, SDL_SCANCODE_LALT, log.sink());
    EXPECT_EQ(log.Take(), "38 2F+0/2F AF B8");
    // Right Alt typing a third-level character (AltGr+0 gives @ in French).
    window::Press(k, SDL_SCANCODE_RALT, "", 0, log.sink());
    window::Press(k, SDL_SCANCODE_0, "@", 0, log.sink());
    window::Release(k, SDL_SCANCODE_0, log.sink());
    // ...and the same Alt with a letter that types itself is the PC's Alt.
    window::Press(k, SDL_SCANCODE_V, "v", 0, log.sink());
    window::Release(k, SDL_SCANCODE_V, log.sink());
    window::Release(k, SDL_SCANCODE_RALT, log.sink());
    EXPECT_EQ(log.Take(), "38 0B+@/0B 8B 2F+0/2F AF B8");
    // Ctrl with a letter, keys without text, text without a key.
    window::Press(k, SDL_SCANCODE_LCTRL, "", 0, log.sink());
    window::Press(k, SDL_SCANCODE_C, "c", 0, log.sink());
    window::Release(k, SDL_SCANCODE_C, log.sink());
    window::Release(k, SDL_SCANCODE_LCTRL, log.sink());
    window::Press(k, SDL_SCANCODE_F2, "", 0, log.sink());
    window::Release(k, SDL_SCANCODE_F2, log.sink());
    window::TextAlone("\xC3\xAA", log.sink());  // ê after a dead key
    EXPECT_EQ(log.Take(), "1D 2E+3/2E AE 9D 3C+0/3C BC +88/00");
}

TEST(Keyboard, TheWindowsOwnKeys) {
    Keyboard k;
    Log log;
    window::Press(k, SDL_SCANCODE_LALT, "", 0, log.sink());
    EXPECT_EQ(window::Press(k, SDL_SCANCODE_RETURN, "", 0, log.sink()), PressResult::kFullScreen);
    window::Release(k, SDL_SCANCODE_RETURN, log.sink());
    window::Release(k, SDL_SCANCODE_LALT, log.sink());
    EXPECT_EQ(log.Take(), "38 B8") << "Enter never reaches the PC";
    window::Press(k, SDL_SCANCODE_RCTRL, "", 0, log.sink());
    EXPECT_EQ(window::Press(k, SDL_SCANCODE_PAUSE, "", 0, log.sink()), PressResult::kBreak);
    // Losing the keyboard lets go of everything, modifiers last.
    window::Press(k, SDL_SCANCODE_Q, "q", 0, log.sink());
    window::Press(k, SDL_SCANCODE_LSHIFT, "", 0, log.sink());
    window::Press(k, SDL_SCANCODE_W, "W", 0, log.sink());
    log.Take();
    window::ReleaseAll(k, log.sink());
    EXPECT_EQ(log.Take(), "90 91 AA 9D");
    EXPECT_EQ(window::Deadline(k), UINT64_MAX);
}

}  // namespace
