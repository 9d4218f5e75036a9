// The portal's answers as the capture meets them, without a desktop: a
// session bus of the test's own (dbus-daemon) and a stand-in portal on it,
// on a thread, that answers Screenshot as each case tells it.
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/wayland/portal_screenshot.h"
#include "session_bus.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace {

constexpr char kRequest[] = "org.freedesktop.portal.Request";

// How the stand-in answers.
struct Answer {
    bool decoy_first = false;  // a Response on another request before its own
    bool results = true;       // the results after the code
    uint32_t code = 0;
    std::string uri;
};

// Broadcasts a uint32 code, then a dictionary from string to variant that holds the uri. The uri
// is a parameter of its own, so the decoy can name a file while its Answer stays at the defaults.
// An empty uri leaves the dictionary empty; with results false there is no dictionary, and the
// signature is u instead of ua{sv}.
void SendResponse(DBusConnection* c, const std::string& path, const Answer& a,
                  const std::string& uri) {
    DBusMessage* m = dbus_message_new_signal(path.c_str(), kRequest, "Response");
    DBusMessageIter args, dict, entry, variant;
    dbus_message_iter_init_append(m, &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &a.code);
    if (a.results) {
        // Containers must be closed in the reverse order of opening. libdbus wants the address of
        // each basic value, hence the pointer variables key and value.
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
        if (!uri.empty()) {
            const char* key = "uri";
            const char* value = uri.c_str();
            dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
            dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant);
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &value);
            dbus_message_iter_close_container(&entry, &variant);
            dbus_message_iter_close_container(&dict, &entry);
        }
        dbus_message_iter_close_container(&args, &dict);
    }
    // send only queues the message. The flush writes it out now, after the method reply that Serve
    // queued before it.
    dbus_connection_send(c, m, nullptr);
    dbus_connection_flush(c);
    dbus_message_unref(m);
}

// The token the caller put in its options.
std::string HandleToken(DBusMessage* call) {
    DBusMessageIter args, dict;
    // Screenshot takes a parent window string and then the options, so one step past the first
    // argument reaches the dictionary. A call with fewer arguments gives an empty token.
    if (!dbus_message_iter_init(call, &args) || !dbus_message_iter_next(&args)) return "";
    for (dbus_message_iter_recurse(&args, &dict);
         dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&dict)) {
        DBusMessageIter entry, value;
        dbus_message_iter_recurse(&dict, &entry);
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        if (std::string(key) != "handle_token") continue;
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &value);
        const char* token = nullptr;
        dbus_message_iter_get_basic(&value, &token);
        return token;
    }
    return "";
}

// Runs a session bus for each test, with a thread on it in the portal's place. Serve starts that
// thread, the code under test finds the bus through XDG_RUNTIME_DIR, and TearDown joins the thread
// before it stops the bus the thread talks to.
class PortalAnswer : public ::testing::Test {
   protected:
    void SetUp() override {
        if (!test_support::Have("dbus-daemon")) GTEST_SKIP() << "needs dbus-daemon";
        // An earlier test's bus may be the one libdbus keeps.
        dbus_shutdown();
        dbus_threads_init_default();
        // The bus where a session's is: in the runtime folder, found
        // without DBUS_SESSION_BUS_ADDRESS.
        bus_ = wayland_test::StartSessionBus(dir_.path());
        ASSERT_FALSE(bus_.address.empty()) << bus_.why;
        Keep("DBUS_SESSION_BUS_ADDRESS", address_was_);
        Keep("XDG_RUNTIME_DIR", runtime_was_);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    }
    void TearDown() override {
        stop_ = true;
        if (portal_.joinable()) portal_.join();
        Restore("DBUS_SESSION_BUS_ADDRESS", address_was_);
        Restore("XDG_RUNTIME_DIR", runtime_was_);
        wayland_test::StopSessionBus(bus_);
    }

    // An equals sign in front tells set from unset: unset is kept as an empty string, set but
    // empty as =, and /run/x as =/run/x. Restore skips that first character.
    static void Keep(const char* name, std::string& kept) {
        const char* v = getenv(name);
        kept = v ? std::string(1, '=') + v : "";
    }
    static void Restore(const char* name, const std::string& kept) {
        if (kept.empty())
            unsetenv(name);
        else
            setenv(name, kept.c_str() + 1, 1);
    }

    // The stand-in takes the portal's name, then answers every Screenshot.
    void Serve(const Answer& answer) {
        // The one before goes first.
        stop_ = true;
        // Assigning to a thread that is still joinable ends the program. stop_ goes back to false
        // only after the join, or the old thread could miss it and keep serving.
        if (portal_.joinable()) portal_.join();
        stop_ = false;
        std::atomic<bool> named{false};
        // answer is copied, because the thread goes on serving after Serve has returned.
        portal_ = std::thread([this, answer, &named] {
            DBusError e;
            dbus_error_init(&e);
            // A private connection, since libdbus forbids closing a shared one and this thread
            // closes its own at the end.
            DBusConnection* c = dbus_connection_open_private(bus_.address.c_str(), &e);
            if (!c || !dbus_bus_register(c, &e)) return;
            dbus_bus_request_name(c, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                  &e);
            named = !dbus_error_is_set(&e);
            dbus_error_free(&e);
            // Waits at most 20 ms at a time, so stop_ is seen soon even when no message comes.
            while (!stop_ && dbus_connection_read_write(c, 20)) {
                while (DBusMessage* m = dbus_connection_pop_message(c)) {
                    if (dbus_message_is_method_call(m, "org.freedesktop.portal.Screenshot",
                                                    "Screenshot")) {
                        // The path follows from the sender and the token alone, so the caller can
                        // know it before the reply: sender :1.5 with token t gives a path ending
                        // in 1_5/t.
                        const std::string path =
                            wayland::RequestPath(dbus_message_get_sender(m), HandleToken(m));
                        DBusMessage* reply = dbus_message_new_method_return(m);
                        const char* p = path.c_str();
                        dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &p,
                                                 DBUS_TYPE_INVALID);
                        dbus_connection_send(c, reply, nullptr);
                        dbus_message_unref(reply);
                        // The decoy reports success and names /nowhere.png. A caller that took any
                        // Response for its own would act on it and fail the test.
                        if (answer.decoy_first)
                            SendResponse(c, path + "_other", Answer{}, "file:///nowhere.png");
                        SendResponse(c, path, answer, answer.uri);
                        ++asked_;
                    }
                    dbus_message_unref(m);
                }
            }
            dbus_connection_close(c);
            dbus_connection_unref(c);
        });
        ASSERT_TRUE(test_support::WaitFor([&] { return named.load(); }));
    }

    // A picture of two pixels, red and blue, where the portal would put it.
    std::string Picture() {
        const std::string png = dir_ / "Screenshot.png";
        // The output compared here includes stderr, so a warning from convert fails the test too.
        // PNG24 keeps it from writing a palette image.
        EXPECT_EQ(test_support::Shell("convert -size 1x1 xc:'#ff0000' -size 1x1 xc:'#0000ff' "
                                      "+append PNG24:" +
                                      test_support::Quote(png) + " 2>&1"),
                  "");
        return png;
    }

    test_support::TempDir dir_{"zen-portal-answer"};
    wayland_test::SessionBus bus_;
    std::string address_was_, runtime_was_;
    std::thread portal_;
    std::atomic<bool> stop_{false};
    std::atomic<int> asked_{0};
};

TEST_F(PortalAnswer, ThePictureIsReadAndItsFileRemoved) {
    if (!test_support::Have("convert")) GTEST_SKIP() << "needs ImageMagick's convert";
    // The picture is made anew each round, because a successful read deletes the file.
    for (const bool decoy : {false, true}) {
        const std::string png = Picture();
        Answer a;
        a.decoy_first = decoy;
        a.uri = "file://" + png;
        Serve(a);
        wayland::Image image;
        std::string error;
        ASSERT_TRUE(wayland::ReadDesktopThroughPortal(image, error)) << error;
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 1);
        EXPECT_EQ(image.rgb, (std::vector<uint8_t>{255, 0, 0, 0, 0, 255})) << decoy;
        // The file was made for this capture alone.
        EXPECT_FALSE(test_support::Exists(png)) << decoy;
    }
}

TEST_F(PortalAnswer, RefusalsSayWhy) {
    // Each answer lists decoy_first, results, code and uri. Code 0 with an empty dictionary and
    // code 0 with none must give the same error. In the last case the decoy has to be passed over,
    // since the error must hold the http address that comes after it.
    const struct {
        Answer answer;
        std::string error;
    } cases[] = {
        {{false, true, 1, ""}, wayland::ResponseError(1)},
        {{false, true, 2, ""}, wayland::ResponseError(2)},
        {{false, true, 0, ""}, "the portal named no picture"},
        {{false, false, 0, ""}, "the portal named no picture"},
        {{true, true, 0, "http://example.org/x.png"}, ""},
    };
    for (const auto& c : cases) {
        Serve(c.answer);
        wayland::Image image;
        std::string error;
        EXPECT_FALSE(wayland::ReadDesktopThroughPortal(image, error)) << c.answer.code;
        if (c.error.empty()) {
            // Not a local file: named in the refusal.
            EXPECT_NE(error.find("http://example.org/x.png"), std::string::npos) << error;
        } else {
            EXPECT_EQ(error, c.error) << c.answer.code;
        }
    }
}

}  // namespace
