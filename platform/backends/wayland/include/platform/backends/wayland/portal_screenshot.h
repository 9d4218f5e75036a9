// The screen of a Wayland desktop whose compositor copies it for no client
// (GNOME, KDE): the desktop portal's Screenshot call on the session bus,
// which answers with a PNG file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/backends/wayland/screen_copy.h"

namespace wayland {

// The local path a file:// URI names (%XX decoded); empty with a reason for
// any other URI.
std::string PathOfFileUri(const std::string& uri, std::string& error);
// The object path the portal answers a request of that token on, for the
// connection of that unique name (":1.42").
std::string RequestPath(const std::string& unique_name, const std::string& token);
// What the Request's Response code says: empty for 0 (done), else why not.
std::string ResponseError(uint32_t code);

// True when the session bus has a portal that takes screenshots.
bool OffersPortalScreenshot(std::string& error);
// The whole desktop as the portal shows it (without asking the user where
// the portal allows); the file it made is removed once read.
bool ReadDesktopThroughPortal(Image& image, std::string& error);

}  // namespace wayland
