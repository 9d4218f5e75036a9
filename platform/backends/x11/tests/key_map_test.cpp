#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "platform/backends/x11/x11.h"

namespace {

// The codes the capture hooks compare against: a wrong one here and a
// trigger key or a dialog key silently stops working.
TEST(KeyMap, KeysymsGiveTheVirtualKeysTheHooksCompare) {
    const struct {
        unsigned long keysym;
        win16::WORD vk;
    } cases[] = {
        {XK_a, 'A'},          {XK_z, 'Z'},
        {XK_A, 'A'},          {XK_Z, 'Z'},
        {XK_0, '0'},          {XK_9, '9'},
        {XK_F1, 0x70},        {XK_F10, 0x79},
        {XK_F12, 0x7B},       {XK_BackSpace, 0x08},
        {XK_Tab, 0x09},       {XK_Return, 0x0D},
        {XK_KP_Enter, 0x0D},  {XK_Shift_L, 0x10},
        {XK_Shift_R, 0x10},   {XK_Control_L, 0x11},
        {XK_Control_R, 0x11}, {XK_Alt_L, 0x12},
        {XK_Meta_R, 0x12},    {XK_ISO_Level3_Shift, 0x12},
        {XK_Caps_Lock, 0x14}, {XK_Escape, 0x1B},
        {XK_space, 0x20},     {XK_KP_Subtract, 0x6D},
        {XK_KP_Add, 0x6B},    {XK_KP_Multiply, 0x6A},
        {XK_KP_Divide, 0x6F}, {XK_minus, 0xBD},
        {XK_Left, 0x25},      {XK_Up, 0x26},
        {XK_Right, 0x27},     {XK_Down, 0x28},
        {XK_Delete, 0x2E},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(x11::VirtualKey(c.keysym), c.vk) << std::hex << c.keysym;
    }
}

TEST(KeyMap, KeysWindowsHadNoNameForAreFF) {
    // Next to the ranges: one past z, the F key after F12, letters of other scripts.
    const unsigned long keysyms[] = {XK_braceleft,   XK_F13,           XK_Home, XK_adiaeresis,
                                     XK_Greek_alpha, 0 /* NoSymbol */, 0xFFFFFF};
    for (unsigned long ks : keysyms) {
        EXPECT_EQ(x11::VirtualKey(ks), 0xFF) << std::hex << ks;
    }
}

}  // namespace

namespace {

// What the hooks were told against the server's key map: every difference
// comes out once, the releases before the presses, so a combination that
// was let go during a grab never leaves a key down.
TEST(KeyMap, TheKeyMapBringsTheHooksUpToDate) {
    std::vector<bool> told(256);
    told[22] = told[37] = told[50] = true;  // Backspace, Ctrl, Shift held
    char keymap[32] = {};
    keymap[50 / 8] = static_cast<char>(1 << (50 % 8));   // only Shift still down
    keymap[38 / 8] |= static_cast<char>(1 << (38 % 8));  // and a new key
    const auto changes = x11::KeyChanges(told, keymap);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].keycode, 22);
    EXPECT_FALSE(changes[0].down);
    EXPECT_EQ(changes[1].keycode, 37);
    EXPECT_FALSE(changes[1].down);
    EXPECT_EQ(changes[2].keycode, 38);
    EXPECT_TRUE(changes[2].down);
    // Told as the map has it: nothing.
    told = std::vector<bool>(256);
    told[38] = told[50] = true;
    EXPECT_TRUE(x11::KeyChanges(told, keymap).empty());
}

}  // namespace
