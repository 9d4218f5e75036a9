// The desktop portal's screenshot: the parts that need no portal, and the
// call on a session bus of the test's own that has none.
#include "platform/backends/wayland/portal_screenshot.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <string>

#include "session_bus.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

// The path comes out percent-decoded, with hex digits in either case: %20 gives a space, %C3 and
// %c3 the same byte. An empty host and localhost both mean this machine. Refused are another host,
// another scheme, a bare path, a missing path, a cut or non-hex escape, and %00, which would end
// the path early as a C string.
TEST(PortalUri, FileUrisNameLocalPaths) {
    const struct {
        const char* uri;
        const char* path;  // empty: refused
    } cases[] = {
        {"file:///tmp/out.png", "/tmp/out.png"},
        {"file://localhost/home/ann/Pictures/Screenshot.png", "/home/ann/Pictures/Screenshot.png"},
        {"file:///home/ann/Bilder/Bildschirmfoto%20vom%202027-01-03.png",
         "/home/ann/Bilder/Bildschirmfoto vom 2027-01-03.png"},
        {"file:///tmp/%C3%A9t%c3%a9.png", "/tmp/\xC3\xA9t\xC3\xA9.png"},
        {"file://otherhost/tmp/out.png", ""},
        {"http://example.org/out.png", ""},
        {"/tmp/out.png", ""},
        {"file://", ""},
        {"file:///tmp/bad%2", ""},
        {"file:///tmp/bad%zz.png", ""},
        {"file:///tmp/cut%00here.png", ""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(wayland::PathOfFileUri(c.uri, error), c.path) << c.uri;
        // error must be filled exactly when the path is empty, so a caller can tell a refusal by
        // either.
        EXPECT_EQ(error.empty(), *c.path != '\0') << c.uri << ": " << error;
    }
}

// The sender loses its colon and its dots become underscores, since an object path allows neither:
// :1.42 becomes 1_42. The token is appended as it is.
TEST(PortalRequest, TheAnswerComesOnThePathOfTheSenderAndToken) {
    EXPECT_EQ(wayland::RequestPath(":1.42", "snapit7_1"),
              "/org/freedesktop/portal/desktop/request/1_42/snapit7_1");
    EXPECT_EQ(wayland::RequestPath(":12.3", "t"), "/org/freedesktop/portal/desktop/request/12_3/t");
}

// An empty string means success. A code without a sentence of its own is named by its number, as 7
// is.
TEST(PortalRequest, OnlyResponseZeroIsAPicture) {
    EXPECT_EQ(wayland::ResponseError(0), "");
    EXPECT_EQ(wayland::ResponseError(1), "the screenshot was not allowed");
    EXPECT_EQ(wayland::ResponseError(2), "the portal gave up the screenshot");
    EXPECT_EQ(wayland::ResponseError(7), "the portal answered 7");
}

TEST(PortalBus, WithoutABusItSaysSo) {
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied because setenv and unsetenv may invalidate what getenv returned; afterwards address
    // only tells whether the variable was set.
    const std::string kept = address ? address : "";
    // An empty runtime folder, so that no bus is found there once the address is unset.
    test_support::TempDir runtime("zen-portal");
    const char* runtime_was = getenv("XDG_RUNTIME_DIR");
    const std::string runtime_kept = runtime_was ? runtime_was : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    std::string error;
    EXPECT_FALSE(wayland::OffersPortalScreenshot(error));
    EXPECT_EQ(error, "no session bus: DBUS_SESSION_BUS_ADDRESS is not set");
    wayland::Image image;
    EXPECT_FALSE(wayland::ReadDesktopThroughPortal(image, error));
    EXPECT_EQ(error, "no session bus: DBUS_SESSION_BUS_ADDRESS is not set");
    if (address) setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
    if (runtime_was)
        setenv("XDG_RUNTIME_DIR", runtime_kept.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// A session bus with no portal on it (nor any service to start): both say
// the portal is not there.
TEST(PortalBus, ABusWithoutAPortalTakesNoScreenshot) {
    if (!test_support::Have("dbus-daemon")) GTEST_SKIP() << "needs dbus-daemon";
    test_support::TempDir dir("zen-portal-bus");
    wayland_test::SessionBus own_bus = wayland_test::StartSessionBus(dir.path());
    ASSERT_FALSE(own_bus.address.empty()) << own_bus.why;
    const std::string bus = own_bus.address;
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string kept = address ? address : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    std::string error;
    EXPECT_FALSE(wayland::OffersPortalScreenshot(error));
    // rfind from position 0 matches only at the start, so this checks the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(error.rfind("the desktop portal takes no screenshots: ", 0), 0u) << error;
    wayland::Image image;
    EXPECT_FALSE(wayland::ReadDesktopThroughPortal(image, error));
    EXPECT_EQ(error.rfind("the portal took no screenshot: ", 0), 0u) << error;
    if (address)
        setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    wayland_test::StopSessionBus(own_bus);
}

}  // namespace
