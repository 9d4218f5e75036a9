#include "dosui/install_block.h"

#include <cstring>

#include "notice_text.h"

namespace dosui {

namespace {

// Every shipped field but the notice text, which each caller writes its own way.
constexpr void SetShippedFields(InstallBlock& b) {
    const uint8_t keys[8] = {0xDA, 0xED, 0xFF, 0xCF, 0xED, 0xF8, 0x7F, 0x00};
    for (int i = 0; i < 32; ++i) b.KeySet[i] = i < 8 ? keys[i] : 0;
    b.NormalColour = 0x1E;
    b.HighlightColour = 0x71;
    b.HiddenColour = 0x11;
    b.SecondaryColour = 0x17;
    b.NoticeLength = kNoticeSize;
    b.VersionLength = kOwnVersionField[0];
    for (int i = 0; i < 5; ++i) b.Version[i] = kOwnVersionField[i + 1];
    b.Monochrome = 0;
    b.reserved = 0;
    b.QuarterNoteLength = 360;
    b.KeyLeftOfOne = 0x29;
    b.KeyLeftOfZ = 0x2A;
}

constexpr InstallBlock Shipped() {
    InstallBlock b{};
    SetShippedFields(b);
    auto text = notice::Bytes();
    for (std::size_t i = 0; i < kNoticeSize; ++i) b.Notice[i] = text[i];
    return b;
}

}  // namespace

// Initialised at build time (constinit: no start-up code, so the bytes are
// in the file), writable and kept even when nothing refers to it: the
// installer rewrites it inside the executable file.
__attribute__((used)) constinit InstallBlock g_install_block = Shipped();

InstallBlock& Block() {
    return g_install_block;
}

void ResetBlock() {
    // Rebuilt field by field: a second shipped copy in the program's data
    // would be a second notice for the installer to find.
    InstallBlock& b = g_install_block;
    SetShippedFields(b);
    auto text = ShippedNotice();
    std::memcpy(b.Notice, text.data(), kNoticeSize);
}

std::array<uint8_t, kNoticeSize> ShippedNotice() {
    static constexpr auto masked = notice::Masked();
    // volatile keeps the compiler from folding the plain text back into data.
    volatile uint8_t mask = notice::kMask;
    std::array<uint8_t, kNoticeSize> out{};
    for (std::size_t i = 0; i < kNoticeSize; ++i) out[i] = static_cast<uint8_t>(masked[i] ^ mask);
    return out;
}

bool NoticeIntact() {
    const InstallBlock& b = g_install_block;
    uint8_t field[kNoticeSize + 1];
    field[0] = b.NoticeLength;
    std::memcpy(field + 1, b.Notice, kNoticeSize);
    return notice::Hash(field, sizeof(field)) == notice::ShippedHash();
}

bool IsPianoKeyInSet(const InstallBlock& b, int scan) {
    if (scan < 0 || scan > 255) return false;
    return (b.KeySet[scan >> 3] >> (scan & 7)) & 1;
}

void SetPianoKeyInSet(InstallBlock& b, int scan, bool member) {
    if (scan < 0 || scan > 255) return;
    const uint8_t bit = static_cast<uint8_t>(1u << (scan & 7));
    if (member)
        b.KeySet[scan >> 3] |= bit;
    else
        b.KeySet[scan >> 3] &= static_cast<uint8_t>(~bit);
}

std::string NoticeText() {
    const InstallBlock& b = g_install_block;
    std::size_t n = b.NoticeLength <= kNoticeSize ? b.NoticeLength : kNoticeSize;
    return std::string(reinterpret_cast<const char*>(b.Notice), n);
}

std::string VersionText() {
    const InstallBlock& b = g_install_block;
    std::size_t n = b.VersionLength <= 5 ? b.VersionLength : 5;
    return std::string(reinterpret_cast<const char*>(b.Version), n);
}

std::string ShownVersionText() {
    std::string text = VersionText();
    std::size_t end = text.find('\0');
    return end == std::string::npos ? text : text.substr(0, end);
}

bool Monochrome() {
    return g_install_block.Monochrome != 0;
}

void UseMonochromeColours() {
    InstallBlock& b = g_install_block;
    b.NormalColour = 0x0F;
    b.HighlightColour = 0x70;
    b.HiddenColour = 0x00;
    b.SecondaryColour = 0x07;
}

}  // namespace dosui
