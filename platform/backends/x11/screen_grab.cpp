/*
 * Carries a picture from the X server to the adapter's memory in separate steps. ReadRoot fetches
 * the root window and has ImageToRgb bring it to plain RGB; DrawPointer then blends the pointer
 * into that same image. ImageToAdapter takes the finished image, gets a palette from
 * DriverColours, lets ToAdapterPixels turn the picture into palette indices and passes those to
 * vga::Fill. The pointer has to go in before that last step, because afterwards only indices are
 * left. The shared-memory image in g_shm outlives the calls and has no lock, so reads must not
 * overlap.
 */
#include "platform/backends/x11/screen_grab.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "platform/vga/vga.h"

namespace x11 {

namespace {

// One shared-memory image, kept while the connection lasts.
struct ShmGrab {
    Display* display = nullptr;
    // Null until a set-up has fully succeeded; SetUpShm's cached answer rests on this.
    XImage* image = nullptr;
    XShmSegmentInfo info{};
    // Set even when the set-up fails, so a server without shared memory is asked only once per
    // connection.
    bool tried = false;
};
ShmGrab g_shm;

// Position of the mask's lowest set bit: 0xF800 gives 11. The test for a zero mask keeps the loop
// from running forever and gives 0.
int Shift(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Length of the run of ones that starts at the lowest set bit: 0x07E0 is shifted by 5 and gives 6.
int Width(unsigned long mask) {
    int w = 0;
    mask >>= Shift(mask);
    while (mask & 1) {
        mask >>= 1;
        ++w;
    }
    return w;
}

// Wide channels lose their low bits (10-bit 1023 >> 2 is 255); narrow ones are stretched so that
// full stays full: in 5 bits, 31 becomes 255 and 16 becomes 131. The early return for an empty
// mask also avoids a division by zero.
uint8_t Component(unsigned long pixel, unsigned long mask) {
    const int bits = Width(mask);
    if (bits == 0) return 0;
    const unsigned long v = (pixel & mask) >> Shift(mask);
    return static_cast<uint8_t>(bits >= 8 ? v >> (bits - 8) : v * 255 / ((1ul << bits) - 1));
}

bool SetUpShm(Display* display) {
    if (g_shm.tried && g_shm.display == display) return g_shm.image != nullptr;
    // Another connection: the old one's segment goes (its server may be gone,
    // so nothing is asked of it).
    if (g_shm.image) {
        // The pixels lie in the attached segment, not on the heap, so they are detached and the
        // pointer cleared before the image structure is destroyed.
        shmdt(g_shm.image->data);
        g_shm.image->data = nullptr;
        XDestroyImage(g_shm.image);
    }
    g_shm = ShmGrab{};
    g_shm.tried = true;
    g_shm.display = display;
    if (!XShmQueryExtension(display)) return false;
    const int screen = DefaultScreen(display);
    // The image is made without pixel memory, since its row length is needed to size the segment.
    // It keeps the address of g_shm.info, so that structure must stay where it is for as long as
    // the image is used.
    XImage* img =
        XShmCreateImage(display, DefaultVisual(display, screen),
                        static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                        &g_shm.info, static_cast<unsigned>(DisplayWidth(display, screen)),
                        static_cast<unsigned>(DisplayHeight(display, screen)));
    if (!img) return false;
    g_shm.info.shmid = shmget(
        IPC_PRIVATE, static_cast<std::size_t>(img->bytes_per_line) * img->height, IPC_CREAT | 0600);
    if (g_shm.info.shmid < 0) {
        XDestroyImage(img);
        return false;
    }
    // shmat reports failure as -1, not null, which is why the checks below compare with that
    // value.
    g_shm.info.shmaddr = img->data = static_cast<char*>(shmat(g_shm.info.shmid, nullptr, 0));
    g_shm.info.readOnly = False;
    // Marked for removal at once: it goes when the last process detaches.
    const bool attached =
        img->data != reinterpret_cast<char*>(-1) && XShmAttach(display, &g_shm.info);
    // XShmAttach only queues a request. The round trip makes the server handle it before the
    // segment is marked for removal, after which a new attach could be refused.
    XSync(display, False);
    shmctl(g_shm.info.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (img->data != reinterpret_cast<char*>(-1)) shmdt(img->data);
        img->data = nullptr;
        XDestroyImage(img);
        return false;
    }
    g_shm.image = img;
    return true;
}

}  // namespace

// Replaces whatever out held. The result is packed without row padding, so p simply runs on from
// line to line while the source rows are found through bytes_per_line.
void ImageToRgb(XImage* img, RgbImage& out) {
    out.width = img->width;
    out.height = img->height;
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    uint8_t* p = out.rgb.data();
    // In this layout pixel 0x112233 lies in memory as 33 22 11 00, so red is at offset 2. Reading
    // single bytes makes the shortcut independent of the host's own byte order.
    const bool fast = img->bits_per_pixel == 32 && img->red_mask == 0xFF0000 &&
                      img->green_mask == 0xFF00 && img->blue_mask == 0xFF &&
                      img->byte_order == LSBFirst;
    for (int y = 0; y < img->height; ++y) {
        if (fast) {
            const auto* row = reinterpret_cast<const uint8_t*>(img->data + y * img->bytes_per_line);
            for (int x = 0; x < img->width; ++x, p += 3) {
                p[0] = row[x * 4 + 2];
                p[1] = row[x * 4 + 1];
                p[2] = row[x * 4 + 0];
            }
            continue;
        }
        for (int x = 0; x < img->width; ++x, p += 3) {
            // XGetPixel sorts out pixel size and byte order; the masks then pick out the channels.
            const unsigned long px = XGetPixel(img, x, y);
            p[0] = Component(px, img->red_mask);
            p[1] = Component(px, img->green_mask);
            p[2] = Component(px, img->blue_mask);
        }
    }
}

// A failed shared-memory read falls through to XGetImage. The shared image is kept for the next
// call, whereas the one from XGetImage is new each time and must be destroyed. On false, image is
// left as it was.
bool ReadRoot(Display* display, RgbImage& image, std::string& error) {
    const Window root = DefaultRootWindow(display);
    if (SetUpShm(display) && XShmGetImage(display, root, g_shm.image, 0, 0, AllPlanes)) {
        ImageToRgb(g_shm.image, image);
        return true;
    }
    const int screen = DefaultScreen(display);
    XImage* img =
        XGetImage(display, root, 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
                  static_cast<unsigned>(DisplayHeight(display, screen)), AllPlanes, ZPixmap);
    if (!img) {
        error = "the X server gave no picture of the screen";
        return false;
    }
    ImageToRgb(img, image);
    XDestroyImage(img);
    return true;
}

// The top left corner is the position less the hot spot: with x 2 and xhot 4 it starts at -2, and
// the first two columns are skipped.
void BlendPointer(const PointerImage& c, RgbImage& image) {
    for (int cy = 0; cy < c.height; ++cy) {
        const int y = c.y - c.yhot + cy;
        if (y < 0 || y >= image.height) continue;
        for (int cx = 0; cx < c.width; ++cx) {
            const int x = c.x - c.xhot + cx;
            if (x < 0 || x >= image.width) continue;
            const uint32_t argb = c.argb[static_cast<std::size_t>(cy) * c.width + cx];
            const unsigned a = argb >> 24;
            if (a == 0) continue;
            uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
            // The source is already multiplied by its alpha, so only the background is weighted:
            // alpha 128, source 128 over 200 gives 128 + 99 = 227. The limit of 255 stops a source
            // brighter than its alpha from wrapping round.
            const unsigned src[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<uint8_t>(std::min(255u, src[k] + p[k] * (255 - a) / 255));
        }
    }
}

// Without a cursor image from the server the picture stays unchanged.
void DrawPointer(Display* display, RgbImage& image) {
    XFixesCursorImage* c = XFixesGetCursorImage(display);
    if (!c) return;
    PointerImage pointer{c->x, c->y, c->xhot, c->yhot, c->width, c->height, {}};
    // One pixel in the low 32 bits of each long.
    pointer.argb.reserve(static_cast<std::size_t>(c->width) * c->height);
    // Copied one by one because a long may be 8 bytes wide, so a block copy into 32-bit values
    // would not line up.
    for (int i = 0; i < c->width * c->height; ++i)
        pointer.argb.push_back(static_cast<uint32_t>(c->pixels[i]));
    XFree(c);
    BlendPointer(pointer, image);
}

// An entry's position is the pixel value that ends up in adapter memory, so the order in the
// tables matters. Mode 9 is decided before the colour count, then two-colour drivers and mode 4,
// and only then the Windows version.
std::vector<Rgb8> DriverColours(int windows_major, int colours, int mode_id) {
    // The 16 colours of each driver family, as the driver programs them.
    static const uint32_t kWin2Eight[16] = {
        0x000000, 0xC04040, 0x40C040, 0xC0C040, 0x4040C0, 0xC040C0, 0x40C0C0, 0xC0C0C0,
        0x000000, 0xC04040, 0x40C040, 0xC0C040, 0x4040C0, 0xC040C0, 0x40C0C0, 0xC0C0C0};
    static const uint32_t kWin2Sixteen[16] = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
        0x404040, 0xC04040, 0x40C040, 0xC0C040, 0x4040C0, 0xC040C0, 0x40C0C0, 0xC0C0C0};
    static const uint32_t kWin3Ega[16] = {
        0x000000, 0x800040, 0x008000, 0x808040, 0x404080, 0x804080, 0x408080, 0x808080,
        0x808080, 0xC00000, 0x00C000, 0xC0C040, 0x0040C0, 0xC040C0, 0x40C0C0, 0xC0C0C0};
    // Differs from the EGA table only in entry 7, which is 0x404040 here and 0x808080 there.
    static const uint32_t kWin3Vga[16] = {
        0x000000, 0x800040, 0x008000, 0x808040, 0x404080, 0x804080, 0x408080, 0x404040,
        0x808080, 0xC00000, 0x00C000, 0xC0C040, 0x0040C0, 0xC040C0, 0x40C0C0, 0xC0C0C0};
    auto rgb = [](uint32_t v) {
        return Rgb8{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v)};
    };
    std::vector<Rgb8> out;
    if (mode_id == 9) {
        for (uint32_t v : {0x000000u, 0x808080u, 0xC0C0C0u, 0xFFFFFFu}) out.push_back(rgb(v));
        return out;
    }
    if (colours <= 2 || mode_id == 4) {
        // Two-colour drivers (CGA's 640x200 among them): black and white.
        out = {rgb(0x000000), rgb(0xFFFFFF)};
        return out;
    }
    // Each version other than 2 takes the Windows 3 tables, where the mode decides and the colour
    // count plays no part.
    const uint32_t* table = windows_major == 2 ? (colours == 8 ? kWin2Eight : kWin2Sixteen)
                                               : (mode_id == 14 ? kWin3Vga : kWin3Ega);
    for (int i = 0; i < 16; ++i) out.push_back(rgb(table[i]));
    return out;
}

// pixels gets its full size before the check, so an empty picture or palette yields index 0
// throughout.
void ToAdapterPixels(const RgbImage& image, int width, int height, const std::vector<Rgb8>& colours,
                     std::vector<uint8_t>& pixels) {
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    if (image.width <= 0 || image.height <= 0 || colours.empty()) return;
    // Screens repeat colours along a line: keep the last match.
    uint32_t last = 0xFFFFFFFF;
    uint8_t last_index = 0;
    std::vector<int> xs(static_cast<std::size_t>(width));
    // Source columns are worked out once for all lines. Rounding down keeps them inside the
    // picture: from 1920 to 640, column 639 reads 1917.
    for (int x = 0; x < width; ++x) xs[static_cast<std::size_t>(x)] = x * image.width / width;
    for (int y = 0; y < height; ++y) {
        const int sy = y * image.height / height;
        const uint8_t* row = &image.rgb[static_cast<std::size_t>(sy) * image.width * 3];
        uint8_t* out = &pixels[static_cast<std::size_t>(y) * width];
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + xs[static_cast<std::size_t>(x)] * 3;
            // The key has 24 bits and so can't equal the starting value of last; the first pixel
            // is sure to be searched for.
            const uint32_t key = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            if (key != last) {
                last = key;
                long best = -1;
                for (std::size_t i = 0; i < colours.size(); ++i) {
                    const long dr = long{p[0]} - colours[i].r, dg = long{p[1]} - colours[i].g,
                               db = long{p[2]} - colours[i].b;
                    const long d = dr * dr + dg * dg + db * db;
                    // Only a strictly smaller distance wins, so among equal colours the lowest
                    // index is used.
                    if (best < 0 || d < best) {
                        best = d;
                        last_index = static_cast<uint8_t>(i);
                    }
                }
            }
            out[x] = last_index;
        }
    }
}

bool ImageToAdapter(const RgbImage& image, int windows_major, int colours, int mode_id,
                    int drawn_height, std::string& error) {
    vga::ScreenLayout layout;
    if (!vga::LayoutFor(mode_id, layout)) {
        error = "the adapter has no memory layout for video mode " + std::to_string(mode_id);
        return false;
    }
    // The palette is cut before matching, so with 8 colours no index above 7 can come out.
    auto palette = DriverColours(windows_major, colours, mode_id);
    // An 8-colour driver draws with the first eight.
    if (colours > 2 && colours < static_cast<int>(palette.size()) && mode_id != 9)
        palette.resize(static_cast<std::size_t>(colours));
    std::vector<uint8_t> pixels;
    if (mode_id == 4) {
        // A 640x200 two-colour screen in CGA memory: each pair of screen
        // pixels is one 2-bit value of the 320-pixel layout.
        std::vector<uint8_t> wide;
        // The size is fixed for this mode, and drawn_height has no effect on it.
        ToAdapterPixels(image, 640, 200, palette, wide);
        pixels.resize(320 * 200);
        // The left pixel becomes the high bit: white then black gives 2.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(wide[i * 2] << 1 | wide[i * 2 + 1]);
    } else {
        // 640x450 drivers draw the upper 450 lines of the 480-line memory.
        const int drawn = std::clamp(drawn_height, 1, layout.height);
        // The whole picture is squeezed into the drawn lines, not cropped to them.
        ToAdapterPixels(image, layout.width, drawn, palette, pixels);
        // Rows are stored top down, so growing the vector adds lines of index 0 at the bottom: for
        // 450 of 480 lines at width 640, from 288000 to 307200 pixels.
        pixels.resize(static_cast<std::size_t>(layout.width) * layout.height, 0);
    }
    return vga::Fill(mode_id, pixels.data(), layout.width, layout.height, error);
}

}  // namespace x11
