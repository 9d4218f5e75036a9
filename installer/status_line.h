// MDSETUP's row 1: cleared in a colour before a question or message, and
// the key waits that go with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace installer {

// Characters of a message before "  Press a key." on row 1 (its last
// column stays free, so the row never scrolls).
constexpr std::size_t kMessageRoom = 79 - 14;

// Cursor to row 1, column 1, the colour made current, the row cleared.
void ClearStatusLine(uint8_t colour);
// One key (an extended key's second byte is taken too).
void WaitForKey();
// Drops every key typed ahead.
void DiscardTypedAhead();
// The message on a status line cleared in the highlight colour, a key, and
// the line cleared in the normal colour again.
void ShowMessageAndWait(const std::string& message);

}  // namespace installer
