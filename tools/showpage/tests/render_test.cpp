#include <gtest/gtest.h>

#include <string>

#include "tools/showpage/page_render.h"

namespace {

TEST(ShowPage, PageNumbersAndNamesFindTheSameImage) {
    showpage::Screen a, b;
    std::string na, nb;
    ASSERT_TRUE(showpage::PaintByName("12", false, a, na));
    ASSERT_TRUE(showpage::PaintByName("page12", false, b, nb));
    EXPECT_EQ(na, "page12");
    EXPECT_EQ(showpage::PlainText(a), showpage::PlainText(b));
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
    ASSERT_TRUE(showpage::PaintByName("critical_error", true, s, name));
    EXPECT_NE(showpage::AnsiText(s).find("\x1b[37;40m║ CRITICAL"), std::string::npos);
}

}  // namespace
