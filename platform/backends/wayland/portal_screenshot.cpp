// One private bus connection for each read, as for screencopy: the capture
// is rare. The portal answers on a Request object of its own, so the match
// for its Response goes in before the call.
#include "platform/backends/wayland/portal_screenshot.h"

#include <dbus/dbus.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace wayland {

namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kScreenshot[] = "org.freedesktop.portal.Screenshot";
constexpr char kRequest[] = "org.freedesktop.portal.Request";
// The first screenshot may wait for the user to allow it.
constexpr int kResponseSeconds = 60;
// Milliseconds, and for the method calls alone. The Screenshot call returns just a Request path,
// so the user's decision falls under the longer limit above.
constexpr int kCallMs = 10000;

// Owns a private connection, which libdbus wants closed before its last reference is dropped.
// Passed by reference throughout, because a copy would close and release it twice.
struct Bus {
    DBusConnection* c = nullptr;
    ~Bus() {
        if (!c) return;
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};

// Owns one reference to a message. Null is allowed, so a call's result can be wrapped first and
// tested afterwards.
struct Message {
    DBusMessage* m = nullptr;
    ~Message() {
        if (m) dbus_message_unref(m);
    }
};

// libdbus needs an error initialised before use and freed after it. The message belongs to the
// error, so text() returns a copy, with a fallback for when no error was set.
struct Error {
    DBusError e;
    Error() { dbus_error_init(&e); }
    ~Error() { dbus_error_free(&e); }
    bool set() const { return dbus_error_is_set(&e); }
    std::string text() const { return e.message ? e.message : "D-Bus error"; }
};

bool Connect(Bus& bus, std::string& error) {
    // Without either, libdbus would start a bus of its own (autolaunch).
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") &&
        (!runtime || access((std::string(runtime) + "/bus").c_str(), F_OK) != 0)) {
        error = "no session bus: DBUS_SESSION_BUS_ADDRESS is not set";
        return false;
    }
    Error e;
    // This also registers the connection with the bus, which gives it the unique name Ask builds
    // the Request path from.
    bus.c = dbus_bus_get_private(DBUS_BUS_SESSION, &e.e);
    if (!bus.c) {
        error = "no session bus: " + e.text();
        return false;
    }
    // By default libdbus ends the process when a bus connection drops. With that off,
    // WaitForAnswer sees the loss and reports it as an error.
    dbus_connection_set_exit_on_disconnect(bus.c, FALSE);
    return true;
}

// Adds one key and variant pair to an a{sv} dictionary. `signature` must describe the same type as
// `type`, and `value` is the address of the variable holding the value, so for a string a pointer
// to the char pointer. Containers close from the inside out.
void AppendOption(DBusMessageIter& dict, const char* key, int type, const char* signature,
                  const void* value) {
    DBusMessageIter entry, variant;
    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
    dbus_message_iter_append_basic(&variant, type, value);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&dict, &entry);
}

bool Watch(Bus& bus, const std::string& path, std::string& error) {
    const std::string rule = std::string("type='signal',interface='") + kRequest +
                             "',member='Response',path='" + path + "'";
    Error e;
    // Given an error to fill, this call blocks until the bus has replied, so the match is in force
    // once Watch returns true.
    dbus_bus_add_match(bus.c, rule.c_str(), &e.e);
    if (e.set()) error = "cannot wait for the portal's answer: " + e.text();
    return !e.set();
}

// Asks for the screenshot; `path` becomes the Request the answer comes on.
bool Ask(Bus& bus, std::string& path, std::string& error) {
    static int count = 0;
    // The pid and a running count keep tokens apart between processes and between captures: the
    // second capture of process 4321 ends in "4321_2".
    const std::string token = "snapit" + std::to_string(getpid()) + "_" + std::to_string(++count);
    path = RequestPath(dbus_bus_get_unique_name(bus.c), token);
    if (!Watch(bus, path, error)) return false;
    Message call{dbus_message_new_method_call(kPortal, kPortalPath, kScreenshot, "Screenshot")};
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(call.m, &args);
    const char* parent = "";
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parent);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    const char* handle = token.c_str();
    const dbus_bool_t no = FALSE;
    // The portal makes its Request path from this token, which is how RequestPath could name the
    // path before the call was sent.
    AppendOption(dict, "handle_token", DBUS_TYPE_STRING, "s", &handle);
    AppendOption(dict, "interactive", DBUS_TYPE_BOOLEAN, "b", &no);
    AppendOption(dict, "modal", DBUS_TYPE_BOOLEAN, "b", &no);
    dbus_message_iter_close_container(&args, &dict);
    Error e;
    Message reply{dbus_connection_send_with_reply_and_block(bus.c, call.m, kCallMs, &e.e)};
    // Points into the reply, so it is copied into `path` while `reply` is still alive.
    const char* handle_path = nullptr;
    if (!reply.m || !dbus_message_get_args(reply.m, &e.e, DBUS_TYPE_OBJECT_PATH, &handle_path,
                                           DBUS_TYPE_INVALID)) {
        error = "the portal took no screenshot: " + e.text();
        return false;
    }
    // Portals older than the token answer on a path of their own choosing.
    if (path != handle_path) {
        path = handle_path;
        // The first match stays on the connection; ReadResponse compares paths, so a signal on the
        // old one is passed over.
        if (!Watch(bus, path, error)) return false;
    }
    return true;
}

// The Response's code and its "uri", if the message is that answer.
bool ReadResponse(DBusMessage* m, const std::string& path, uint32_t& code, std::string& uri) {
    // False means some other message, and the caller goes on waiting. The path is tested for null
    // before it is compared, since a std::string cannot be compared with a null pointer.
    if (!dbus_message_is_signal(m, kRequest, "Response") || !dbus_message_get_path(m) ||
        path != dbus_message_get_path(m))
        return false;
    DBusMessageIter it, results;
    if (!dbus_message_iter_init(m, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_UINT32)
        return false;
    dbus_message_iter_get_basic(&it, &code);
    // A Response with no results after the code still counts as the answer; `uri` is then left as
    // it was.
    if (!dbus_message_iter_next(&it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
        return true;
    for (dbus_message_iter_recurse(&it, &results);
         dbus_message_iter_get_arg_type(&results) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&results)) {
        DBusMessageIter entry, value;
        dbus_message_iter_recurse(&results, &entry);
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        // Stepping on from the key reaches the variant, and recursing into that reaches the value
        // itself.
        if (std::string(key) != "uri" || !dbus_message_iter_next(&entry)) continue;
        dbus_message_iter_recurse(&entry, &value);
        if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_STRING) continue;
        const char* text = nullptr;
        dbus_message_iter_get_basic(&value, &text);
        // Copied here, because the text belongs to a message the caller is about to release.
        uri = text;
    }
    return true;
}

bool WaitForAnswer(Bus& bus, const std::string& path, std::string& uri, std::string& error) {
    using Clock = std::chrono::steady_clock;
    // A steady clock, so setting the system time neither shortens nor stretches the wait.
    const auto end = Clock::now() + std::chrono::seconds(kResponseSeconds);
    while (Clock::now() < end) {
        // Waits up to 100 ms for traffic, so the deadline is looked at again about ten times a
        // second on a quiet bus. False means the connection is closed.
        if (!dbus_connection_read_write(bus.c, 100)) {
            error = "the session bus went away";
            return false;
        }
        // One read can bring in several messages, so the queue is emptied before waiting again.
        // Those that are not the answer are released as `m` goes out of scope.
        while (DBusMessage* popped = dbus_connection_pop_message(bus.c)) {
            Message m{popped};
            uint32_t code = 0;
            if (!ReadResponse(m.m, path, code, uri)) continue;
            error = ResponseError(code);
            // Code 0 alone is not enough: success also needs a picture to read.
            if (error.empty() && uri.empty()) error = "the portal named no picture";
            return error.empty();
        }
    }
    error = "the portal did not answer";
    return false;
}

bool ReadPng(const std::string& path, Image& image, std::string& error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = "cannot read the portal's picture " + path + ": " + png.message;
        return false;
    }
    // Must be set between the two read calls: the first fills in the size from the header, and
    // PNG_IMAGE_SIZE depends on the format. At 3 bytes a pixel, 640x480 needs 921600 bytes.
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    // The zeros matter for a picture with transparency: given no background colour, libpng blends
    // it onto what the buffer already holds, here black.
    image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        error = "cannot read the portal's picture " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

// Returns -1 for anything but a hex digit, which PathOfFileUri uses to reject a malformed escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string PathOfFileUri(const std::string& uri, std::string& error) {
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0) {
        error = "the portal's picture is not a local file: " + uri;
        return "";
    }
    std::size_t at = uri.find('/', scheme.size());
    const std::string host = uri.substr(scheme.size(), at - scheme.size());
    if (at == std::string::npos || (!host.empty() && host != "localhost")) {
        error = "the portal's picture is not a local file: " + uri;
        return "";
    }
    std::string path;
    for (; at < uri.size(); ++at) {
        if (uri[at] != '%') {
            path += uri[at];
            continue;
        }
        // Both digits must lie inside the string, so a URI ending in "%4" is refused without
        // reading past its end.
        const int hi = at + 2 < uri.size() ? HexDigit(uri[at + 1]) : -1;
        const int lo = hi >= 0 ? HexDigit(uri[at + 2]) : -1;
        // "%00" is refused too: a zero byte would cut the path short once it is passed on as a C
        // string.
        if (lo < 0 || (hi == 0 && lo == 0)) {
            error = "the portal's picture has a bad name: " + uri;
            return "";
        }
        // For "%20" this is 2 * 16 + 0 = 32, a space. The loop's own step skips the third
        // character of the escape.
        path += static_cast<char>(hi * 16 + lo);
        at += 2;
    }
    return path;
}

std::string RequestPath(const std::string& unique_name, const std::string& token) {
    std::string sender =
        unique_name.empty() || unique_name[0] != ':' ? unique_name : unique_name.substr(1);
    // Object path elements allow letters, digits and underscores only, so ":1.42" becomes "1_42"
    // and the path ends in "/request/1_42/" and the token.
    for (char& c : sender)
        if (c == '.') c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// WaitForAnswer takes the empty string as success, so a new code needs a non-empty text to count
// as a failure.
std::string ResponseError(uint32_t code) {
    switch (code) {
        case 0: return "";
        case 1: return "the screenshot was not allowed";
        case 2: return "the portal gave up the screenshot";
        default: return "the portal answered " + std::to_string(code);
    }
}

bool OffersPortalScreenshot(std::string& error) {
    Bus bus;
    if (!Connect(bus, error)) return false;
    // Asking for the interface's version starts the portal if need be.
    Message call{dbus_message_new_method_call(kPortal, kPortalPath,
                                              "org.freedesktop.DBus.Properties", "Get")};
    const char* interface = kScreenshot;
    const char* property = "version";
    dbus_message_append_args(call.m, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                             DBUS_TYPE_INVALID);
    Error e;
    Message reply{dbus_connection_send_with_reply_and_block(bus.c, call.m, kCallMs, &e.e)};
    // Any reply will do; the version number itself is not looked at. An error answer from the bus
    // or the portal comes back as a null reply with `e` set.
    if (!reply.m) {
        error = "the desktop portal takes no screenshots: " + e.text();
        return false;
    }
    return true;
}

bool ReadDesktopThroughPortal(Image& image, std::string& error) {
    Bus bus;
    std::string request, uri;
    // Runs in order and stops at the first failure, which has already filled `error`. Ask may
    // change `request`, so the wait must use the path it leaves there.
    if (!Connect(bus, error) || !Ask(bus, request, error) ||
        !WaitForAnswer(bus, request, uri, error))
        return false;
    const std::string path = PathOfFileUri(uri, error);
    if (path.empty()) return false;
    // The result is kept until after the removal, so the file also goes when it could not be
    // decoded.
    const bool read = ReadPng(path, image, error);
    // The file was made for this capture alone.
    std::remove(path.c_str());
    return read;
}

}  // namespace wayland
