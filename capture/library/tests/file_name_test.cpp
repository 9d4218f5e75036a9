/*
 * Checks how ForceExtension rewrites a typed name in place so that it ends in .GX2.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "capture/library/library.h"

namespace {

// The name is cut at its last dot, so a.b.c becomes a.b.GX2. A dot in first place does not count,
// and the extension is then appended.
TEST(ForceExtension, TheLastDotFromTheSecondCharacterOn) {
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {
        {"picture", "picture.GX2"},
        {"shot.bmp", "shot.GX2"},
        {"a.b.c", "a.b.GX2"},
        {".x", ".x.GX2"},  // a '.' first is no extension
        {"C:\\PICS.OLD\\SCREEN", "C:\\PICS.GX2"},
        {"x.", "x.GX2"},
        {"already.GX2", "already.GX2"},
        {".", "..GX2"},
        {"", ".GX2"},
    };
    for (const auto& c : cases) {
        // Room for a full field, the four characters of .GX2 and the closing zero.
        char buffer[capture::kFileNameChars + 5];
        std::strcpy(buffer, c.typed);
        capture::ForceExtension(buffer);
        EXPECT_STREQ(buffer, c.saved) << c.typed;
    }
}

TEST(ForceExtension, AFullFieldStillFitsTheBuffer) {
    capture::LibraryState s;
    std::string name(capture::kFileNameChars, 'n');
    std::strcpy(s.file_name, name.c_str());
    capture::ForceExtension(s.file_name);
    EXPECT_EQ(std::string(s.file_name), name + ".GX2");
}

}  // namespace
