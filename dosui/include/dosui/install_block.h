// The installation block: the tune editor's settings, 88 bytes of
// initialised data inside its executable. The installer finds it in the file
// by the notice text and rewrites four fields in place; the tune editor reads
// it in memory at start-up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace dosui {

struct InstallBlock {
    uint8_t KeySet[32];  // bit (n mod 8) of byte (n div 8): scan code n is a piano key
    uint8_t NormalColour;
    uint8_t HighlightColour;
    uint8_t HiddenColour;
    uint8_t SecondaryColour;
    uint8_t NoticeLength;   // 37
    uint8_t Notice[37];     // 35 characters and two zero bytes
    uint8_t VersionLength;  // 5
    uint8_t Version[5];     // "1.00" and a zero byte
    uint8_t Monochrome;
    uint8_t reserved;
    uint16_t QuarterNoteLength;
    uint16_t KeyLeftOfOne;
    uint16_t KeyLeftOfZ;
};
static_assert(sizeof(InstallBlock) == 88, "the installation block is 88 bytes");
static_assert(offsetof(InstallBlock, NoticeLength) == 36 &&
                  offsetof(InstallBlock, VersionLength) == 74 &&
                  offsetof(InstallBlock, Monochrome) == 80 &&
                  offsetof(InstallBlock, QuarterNoteLength) == 82 &&
                  offsetof(InstallBlock, KeyLeftOfZ) == 86,
              "installation block fields moved");

// Offsets the installer uses: the version field follows the notice text, the
// edited fields follow the version field.
constexpr std::size_t kNoticeSize = 37;
constexpr std::size_t kVersionFieldSize = 6;
constexpr std::size_t kMonochromeFromVersion = 6;
constexpr std::size_t kQuarterNoteFromVersion = 8;
constexpr std::size_t kKeyLeftOfOneFromVersion = 10;
constexpr std::size_t kKeyLeftOfZFromVersion = 12;
constexpr std::size_t kNoticeOffsetInBlock = 37;  // the notice text, after its length byte

// The version field both programs carry: length 5, "1.00", zero.
constexpr std::array<uint8_t, kVersionFieldSize> kOwnVersionField{5, '1', '.', '0', '0', 0};

// The block of this program, in memory.
InstallBlock& Block();
// Back to the values as built (for tests: a run may change colours, flags).
void ResetBlock();

// The notice as shipped, made at run time so that the executable holds the
// text only inside the block (the installer searches for it).
std::array<uint8_t, kNoticeSize> ShippedNotice();
// The start-up integrity test: the notice in the block is the one shipped.
bool NoticeIntact();

bool IsPianoKeyInSet(const InstallBlock& b, int scan);
void SetPianoKeyInSet(InstallBlock& b, int scan, bool member);

// The length-prefixed texts as strings (zero bytes included).
std::string NoticeText();
std::string VersionText();
// The version as the screens show it: the field's padding zero left out.
std::string ShownVersionText();
bool Monochrome();
// The four colours of a black-and-white display.
void UseMonochromeColours();

}  // namespace dosui
