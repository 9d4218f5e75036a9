/*
 * Drives a DOS program in its own X window for the tests and reads back what the window shows.
 * StartProgram launches it and stores the pid and window id; the key, Resize, Close and Grab calls
 * act through these, so they come after it. Checks flow from Grab's pixels, either turned back
 * into text by ScreenText or compared whole by Shows, and both are polled because the program runs
 * on its own clock. VirtualScreen and Rendered make the expected pictures inside the test process,
 * without the X server.
 */
#include "tests/melodeck/window_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "platform/backends/virtual/vm.h"
#include "tests/support/shell.h"
#include "tests/support/wait.h"
#include "tune/program/melodeck_program.h"

namespace melodeck_e2e {

using namespace test_support;

namespace {

// Glyph bitmaps to characters; the first of two alike wins (blanks are 0x20).
std::map<std::vector<uint8_t>, char> GlyphIndex(const window::Font& f) {
    std::map<std::vector<uint8_t>, char> index;
    for (int order = 0; order < 256; ++order) {
        // Order 0 gives 0x20 and order 224 wraps to 0, so the control codes come last and lose to
        // a printable twin, as emplace keeps the entry already there.
        const int ch = (order + 0x20) % 256;  // printable ones first
        std::vector<uint8_t> bits(f.Row(static_cast<uint8_t>(ch), 0),
                                  f.Row(static_cast<uint8_t>(ch), 0) + f.height * f.row_bytes);
        index.emplace(bits, static_cast<char>(ch));
    }
    return index;
}

// A window that is gone or not all on the screen gives no picture, not an
// end of the test.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

void MelodeckInWindow::SetUp() {
    if (!Have("Xvfb") || !Have("xdotool") || !Have("setxkbmap"))
        GTEST_SKIP() << "needs Xvfb, xdotool and setxkbmap";
    std::string error;
    ASSERT_TRUE(window::LoadPsf(window::kVgaFontPath, font, error)) << error;
    ASSERT_TRUE(x.Start("1400x840x24"));
    // The X server resets when its last client leaves, and with it the
    // layout: one connection stays open for the test.
    keep_server = XOpenDisplay(x.display().c_str());
    ASSERT_NE(keep_server, nullptr);
}

void MelodeckInWindow::TearDown() {
    // ExitStatus sets pid to -1 once it has reaped the program, so a number the system may have
    // given to another process is not killed here.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (keep_server) XCloseDisplay(static_cast<Display*>(keep_server));
}

void MelodeckInWindow::Start(const std::string& args, const std::string& layout) {
    StartProgram("melodeck", "MELODECK", args, layout);
}

void MelodeckInWindow::StartProgram(const std::string& program, const std::string& title,
                                    const std::string& args, const std::string& layout,
                                    const std::vector<std::string>& env,
                                    const std::string& folder) {
    Shell("setxkbmap -display " + x.display() + " " + layout);
    // The layout is read back from the server because the tests press keys by position and type by
    // character, and a layout not applied would change both.
    ASSERT_NE(Shell("setxkbmap -display " + x.display() + " -query").find(layout),
              std::string::npos)
        << "the layout did not take";
    // exec puts the program in the shell's place, so pid is the program's own: its exit status
    // reaches ExitStatus and SIGKILL reaches it directly. args stays unquoted, so the shell splits
    // it into words.
    const std::string run = "cd " + Quote(folder.empty() ? dir : folder) + " && exec " +
                            Quote(BuiltProgram(program)) + " --window " + args;
    std::vector<std::string> all = {"DISPLAY=" + x.display(), "SDL_AUDIODRIVER=dummy",
                                    "LIBGL_ALWAYS_SOFTWARE=1",
                                    "SPEAKER_WAV=" + dir + "/speaker.wav"};
    all.insert(all.end(), env.begin(), env.end());
    pid = Spawn({"sh", "-c", run}, all);
    ASSERT_GT(pid, 0);
    // The anchors make the title match in full, and --sync waits until such a window exists. The
    // trailing newline is cut off next, since the id is pasted into later commands.
    window_id = x.Xdotool("search --sync --name " + Quote("^" + title + "$") + " | head -1");
    while (!window_id.empty() && window_id.back() == '\n') window_id.pop_back();
    ASSERT_FALSE(window_id.empty());
    // xdotool sends keys without a window to whichever has the focus, so the focus must be here
    // before the first Tap.
    x.Xdotool("windowfocus --sync " + window_id);
}

void MelodeckInWindow::OpenPiano() {
    // The title screen must be up before the space is sent, and the piano's own text shows that
    // the key took effect.
    ASSERT_TRUE(ScreenHas("bytes free")) << ScreenText();
    Tap(keycode::kSpace);
    ASSERT_TRUE(ScreenHas("Press <End> to end the program")) << ScreenText();
}

void MelodeckInWindow::Down(int code) {
    x.Xdotool("keydown " + std::to_string(code));
}
void MelodeckInWindow::Up(int code) {
    x.Xdotool("keyup " + std::to_string(code));
}
void MelodeckInWindow::Tap(int code) {
    x.Xdotool("key " + std::to_string(code));
}
void MelodeckInWindow::Hold(int code, int ms) {
    Down(code);
    usleep(static_cast<useconds_t>(ms) * 1000);
    Up(code);
}
void MelodeckInWindow::Type(const std::string& text) {
    x.Xdotool("type --delay 30 " + Quote(text));
}

// Sends the WM_DELETE_WINDOW message of the WM_PROTOCOLS convention, which the program receives as
// a request and answers by itself. Format 32 means the data is read as longs. The event is only
// queued by XSendEvent; XCloseDisplay flushes it to the server.
void MelodeckInWindow::Close() {
    Display* d = XOpenDisplay(x.display().c_str());
    ASSERT_NE(d, nullptr);
    const Window w = std::stoul(window_id);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XCloseDisplay(d);
}

void MelodeckInWindow::Resize(int width, int height) {
    // Moved to the corner first, so that a large window, such as 1380x830 on the 1400x840 screen,
    // lies wholly on it; XGetImage fails for a window partly outside.
    x.Xdotool("windowmove --sync " + window_id + " 0 0");
    x.Xdotool("windowsize --sync " + window_id + " " + std::to_string(width) + " " +
              std::to_string(height));
}

Picture MelodeckInWindow::Grab() {
    Picture p;
    // Xlib's default handler ends the process on an error such as BadWindow or BadMatch; with this
    // one the calls below just return failure and p stays empty.
    XSetErrorHandler(IgnoreXError);
    Display* d = XOpenDisplay(x.display().c_str());
    if (!d) return p;
    const Window w = std::stoul(window_id);
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, w, &a)) {
        XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width),
                                static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        if (img) {
            p.width = a.width;
            p.height = a.height;
            p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
            // Row by row from the top left, with the bits above 0xRRGGBB masked off so that pixels
            // compare equal to those of Rendered.
            for (int y = 0; y < p.height; ++y)
                for (int xx = 0; xx < p.width; ++xx)
                    p.pixels[static_cast<std::size_t>(y) * p.width + xx] =
                        static_cast<uint32_t>(XGetPixel(img, xx, y)) & 0xFFFFFF;
            XDestroyImage(img);
        }
    }
    XCloseDisplay(d);
    return p;
}

std::string MelodeckInWindow::ScreenText() {
    // Built once, from the font of the first test to come here; SetUp loads the same font file for
    // each test.
    static const std::map<std::vector<uint8_t>, char> index = GlyphIndex(font);
    const Picture p = Grab();
    const int cell_w = font.width, cell_h = font.height;
    // The largest whole scale at which 80x25 cells fit, at least 1. With 8x16 cells a 1300x820
    // window gives min(1300/640, 820/400) = 2, and the text starts at left (1300-1280)/2 = 10 and
    // top (820-800)/2 = 10.
    const int scale = std::max(1, std::min(p.width / (80 * cell_w), p.height / (25 * cell_h)));
    const int left = (p.width - 80 * cell_w * scale) / 2,
              top = (p.height - 25 * cell_h * scale) / 2;
    std::string text;
    // No picture, or one too small for the text, reads as empty, so a waiting ScreenHas simply
    // tries again.
    if (p.pixels.empty() || left < 0 || top < 0) return text;
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            // Ink is what differs from the top-left pixel, or, for glyphs
            // that reach that corner (blocks, lines), what equals it.
            auto px = [&](int gx, int gy) {
                // One sample for each font pixel: the top left of its scale x scale block.
                return p
                    .pixels[static_cast<std::size_t>(top + (row * cell_h + gy) * scale) * p.width +
                            left + (col * cell_w + gx) * scale];
            };
            const uint32_t corner = px(0, 0);
            std::vector<uint8_t> bits(static_cast<std::size_t>(cell_h * font.row_bytes), 0);
            std::vector<uint8_t> inverse = bits;
            for (int gy = 0; gy < cell_h; ++gy)
                for (int gx = 0; gx < cell_w; ++gx)
                    (px(gx, gy) != corner ? bits : inverse)[gy * font.row_bytes + gx / 8] |=
                        static_cast<uint8_t>(0x80 >> (gx % 8));
            auto it = index.find(bits);
            if (it == index.end()) it = index.find(inverse);
            text += it == index.end() ? '?' : it->second;
        }
        text += '\n';
    }
    return text;
}

bool MelodeckInWindow::ScreenHas(const std::string& text, int deadline_ms) {
    // Each try grabs a new picture. Rows end in a newline, so text running over a line's end is
    // not found.
    return WaitFor([&] { return ScreenText().find(text) != std::string::npos; }, deadline_ms);
}

bool MelodeckInWindow::Shows(const std::vector<Picture>& wanted, std::string& why,
                             int deadline_ms) {
    const bool same = WaitFor(
        [&] {
            const Picture got = Grab();
            for (const Picture& want : wanted)
                if (got.width == want.width && got.height == want.height &&
                    got.pixels == want.pixels)
                    return true;
            return false;
        },
        deadline_ms);
    if (same) return true;
    // Out of time: the first wanted picture alone, against a fresh grab, serves for the
    // explanation.
    const Picture& want = wanted.front();
    const Picture got = Grab();
    // Equal sizes must be settled before the loop below, which indexes both pictures by one
    // counter.
    if (got.width != want.width || got.height != want.height) {
        why = "the window is " + std::to_string(got.width) + "x" + std::to_string(got.height) +
              ", not " + std::to_string(want.width) + "x" + std::to_string(want.height);
        return false;
    }
    std::size_t differ = 0, first = 0;
    // The count is zero only at the first difference, which fixes first. In a picture 1300 wide,
    // index 2605 is reported as x 5 y 2.
    for (std::size_t i = 0; i < got.pixels.size(); ++i)
        if (got.pixels[i] != want.pixels[i] && differ++ == 0) first = i;
    why = std::to_string(differ) + " pixels differ, the first at x " +
          std::to_string(first % got.width) + " y " + std::to_string(first / got.width) +
          "; the window shows:\n" + ScreenText();
    return false;
}

int MelodeckInWindow::ExitStatus(int deadline_ms) {
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, deadline_ms);
    // pid is kept here, so TearDown still kills a program that did not end.
    if (!ended) return -1;
    pid = -1;
    // A death by signal is given as a shell does, 128 plus its number: SIGKILL, 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Picture Rendered(const window::Font& font, const window::Screen& screen, int scale, int width,
                 int height, window::Phase phase) {
    window::Raster r;
    window::Prepare(r, font);
    window::Draw(r, font, screen, phase);
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels = window::Framed(r, scale, width, height);
    // The same mask as in Grab, so that the two can be compared with ==.
    for (uint32_t& v : p.pixels) v &= 0xFFFFFF;
    return p;
}

Shot VirtualScreen(const std::string& folder, const std::vector<std::string>& args,
                   const std::function<void()>& keys) {
    char* here = getcwd(nullptr, 0);
    // The program runs inside the test process, so its folder is the process's own working
    // directory, put back at the end.
    EXPECT_EQ(chdir(folder.c_str()), 0);
    vm::Start(melodeck::MelodeckProgram, args);
    keys();
    vm::Run();
    Shot s;
    // The cells are copied before vm::Stop, while the virtual PC still holds the screen.
    // screen.cells is left to the caller, who sets it once the Shot is in its final place.
    s.cells.assign(pc::TextBuffer(), pc::TextBuffer() + pc::kRows * pc::kCols);
    s.screen.cursor = pc::GetCursor();
    s.screen.blink = pc::BlinkEnabled();
    s.screen.monochrome = pc::VideoMode() == 7;
    vm::Stop();
    EXPECT_EQ(chdir(here), 0);
    free(here);
    return s;
}

}  // namespace melodeck_e2e
