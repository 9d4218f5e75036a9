// The notice line of the installation block, available only at compile
// time: the literal is never emitted, so the block holds the one copy the
// installer can find.
#pragma once

#include <array>
#include <cstdint>

#include "dosui/install_block.h"

namespace dosui::notice {

consteval std::array<uint8_t, kNoticeSize> Bytes() {
    const char text[] = "Free to copy: Melodeck for everyone";
    static_assert(sizeof(text) == 36, "the notice line is 35 characters");
    std::array<uint8_t, kNoticeSize> out{};
    for (std::size_t i = 0; i + 1 < sizeof(text); ++i) out[i] = static_cast<uint8_t>(text[i]);
    return out;  // the last two bytes stay zero
}

// FNV-1a of the length byte and the text: what the start-up check compares.
constexpr uint64_t Hash(const uint8_t* bytes, std::size_t n) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

consteval uint64_t ShippedHash() {
    std::array<uint8_t, kNoticeSize + 1> field{};
    field[0] = kNoticeSize;
    auto b = Bytes();
    for (std::size_t i = 0; i < kNoticeSize; ++i) field[i + 1] = b[i];
    return Hash(field.data(), field.size());
}

constexpr uint8_t kMask = 0xA5;
consteval std::array<uint8_t, kNoticeSize> Masked() {
    auto b = Bytes();
    for (auto& c : b) c ^= kMask;
    return b;
}

}  // namespace dosui::notice
