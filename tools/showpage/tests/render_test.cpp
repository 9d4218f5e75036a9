/*
 * Checks how stored screens are looked up and turned into plain text and ANSI text. The tests
 * paint an image into a Screen by name or page number, or fill one by hand, and look at the text
 * made from it. The last one walks the whole table of stored images and holds each against its
 * .txt and .ans files, found through ZEN_SOURCE_DIR.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "dosui/images.h"
#include "page_render.h"
#include "tests/support/files.h"

namespace {

TEST(ShowPage, PageNumbersAndNamesFindTheSameImage) {
    showpage::Screen a, b;
    std::string na, nb;
    ASSERT_TRUE(showpage::PaintByName("12", false, a, na));
    ASSERT_TRUE(showpage::PaintByName("page12", false, b, nb));
    EXPECT_EQ(na, "page12");
    EXPECT_EQ(showpage::PlainText(a), showpage::PlainText(b));
    // A number is not enough on its own: 14 has no stored image, so the lookup must report failure
    // just as for an unknown name.
    EXPECT_FALSE(showpage::PaintByName("14", false, a, na));
    EXPECT_FALSE(showpage::PaintByName("nothing", false, a, na));
}

TEST(ShowPage, TextShowsTheBoxCharactersAndColoursFollowTheAttributes) {
    showpage::Screen s;
    std::string name;
    ASSERT_TRUE(showpage::PaintByName("critical_error", false, s, name));
    const std::string text = showpage::PlainText(s);
    EXPECT_EQ(text.substr(0, 1), "\n");  // row 1 is outside the window
    EXPECT_NE(text.find("╔════"), std::string::npos);
    EXPECT_NE(text.find("CRITICAL ERROR #"), std::string::npos);
    const std::string ansi = showpage::AnsiText(s);
    // White on red (0x47): light grey foreground 37 on red background 41.
    EXPECT_NE(ansi.find("\x1b[37;41m║ CRITICAL"), std::string::npos);
    // The same screen is painted over: in mono the red background 41 gives way to black 40.
    ASSERT_TRUE(showpage::PaintByName("critical_error", true, s, name));
    EXPECT_NE(showpage::AnsiText(s).find("\x1b[37;40m║ CRITICAL"), std::string::npos);
}

// Black on black (hidden text) at the start of a row still gets its colours.
TEST(ShowPage, EveryRowStartsWithItsColours) {
    showpage::Screen s(pc::kRows * pc::kCols, pc::Cell{'x', 0x00});
    // Second cell of the second row: 0x1F is bright white (97) on blue (44), so that row has to
    // switch colours there and switch back at its third cell.
    s[pc::kCols + 1].attr = 0x1F;
    const std::string ansi = showpage::AnsiText(s);
    // rfind with position 0 can match only at the very start, so this tests a prefix.
    EXPECT_EQ(ansi.rfind("\x1b[30;40mxx", 0), 0u) << ansi.substr(0, 40);
    const std::string second = ansi.substr(ansi.find('\n') + 1);
    EXPECT_EQ(second.rfind("\x1b[30;40mx\x1b[97;44mx\x1b[30;40mxx", 0), 0u) << second.substr(0, 40);
}

// A missing file gives a text no page equals, so the comparison fails and prints its hint.
std::string ReadText(const std::string& path) {
    return test_support::Exists(path) ? test_support::ReadText(path) : "(missing)";
}

// The pictures under docs/ are what the program paints today.
TEST(ShowPage, DocsPagesAreInStepWithTheStoredScreens) {
    const char* source = std::getenv("ZEN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::size_t count = 0;
    const dosui::StoredImage* table = dosui::StoredImages(count);
    ASSERT_GT(count, 0u);
    for (std::size_t i = 0; i < count; ++i) {
        showpage::Screen s;
        std::string name;
        ASSERT_TRUE(showpage::PaintByName(table[i].name, false, s, name));
        const std::string base = std::string(source) + "/docs/pages/" + name;
        EXPECT_EQ(ReadText(base + ".txt"), showpage::PlainText(s))
            << name << ": run build/bin/showpage --render docs/pages";
        EXPECT_EQ(ReadText(base + ".ans"), showpage::AnsiText(s))
            << name << ": run build/bin/showpage --render docs/pages";
    }
}

}  // namespace
