// Writes the current screen as a GX2 picture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace capture {

// Status: 0 when every file step succeeded; otherwise the failing step in
// the high byte and the system's error number in the low byte.
constexpr uint16_t kStepCreate = 0x3C00;
constexpr uint16_t kStepWrite = 0x4000;
constexpr uint16_t kStepClose = 0x3E00;
// A mode id whose screen the library cannot read; no file is made.
constexpr uint16_t kStatusNoSuchScreen = 0x0100;

// The file is collected and written in pieces of this size.
constexpr std::size_t kPieceSize = 32768;

// file_name is the name the dialog confirmed; mode_id the one SETVIDEOID kept.
// Streams the screen: only one row, its change map, its changed bytes and one
// packet are held at a time.
uint16_t CaptureScreen(const char* file_name, int mode_id);

}  // namespace capture
