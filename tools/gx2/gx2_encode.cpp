/*
 * Converts a PNG into a GX2 file by putting it on the emulated screen and capturing that screen.
 * EncodePngToGx2 drives the rest: it settles the options, checks the picture's size, maps each
 * pixel to a palette index, fills the adapter and runs the capture. CaptureScreen receives only a
 * file name and a mode, so palette and pixels reach it through library state set beforehand. That
 * makes the order of the steps matter, and conversions in one process share that state.
 */
#include "tools/gx2/gx2_encode.h"

#include "capture/library/capture_file.h"
#include "capture/library/capture_screen.h"
#include "capture/library/screen_reader.h"
#include "platform/dos/dos.h"
#include "platform/host/output_file.h"
#include "platform/vga/vga.h"
#include "tools/gx2/png_io.h"

namespace gx2 {

bool FrontEndUsesMode(int mode_id) {
    return !DriverColours(mode_id).empty();
}

// An empty list means the mode is not accepted; both FrontEndUsesMode and ResolveOptions rely on
// that. The order counts too, since ResolveOptions takes the last entry as the default.
std::vector<int> DriverColours(int mode_id) {
    switch (mode_id) {
        case 4:
        case 5:
        case 7:
        case 8:
        case 9: return {2};
        case 11: return {8};
        case 13:
        case 14: return {8, 16};
        default: return {};
    }
}

bool ResolveOptions(EncodeOptions& o, std::string& error) {
    const auto colours = DriverColours(o.mode_id);
    if (colours.empty()) {
        error = "mode " + std::to_string(o.mode_id) +
                " is not one the capture front end uses (4, 5, 7, 8, 9, 11, 13 or 14)";
        return false;
    }
    if (o.windows != 2 && o.windows != 3) {
        error = "--windows takes 2 or 3, not " + std::to_string(o.windows);
        return false;
    }
    // Zero asks for the default: mode 13 lists 8 and 16 and gets 16, mode 11 gets 8. A colour
    // count given explicitly must be in the list, so 16 with mode 11 is refused.
    if (o.colours == 0) {
        o.colours = colours.back();
        return true;
    }
    for (int c : colours)
        if (c == o.colours) return true;
    error = "mode " + std::to_string(o.mode_id) + " is not run by a " + std::to_string(o.colours) +
            "-colour display driver";
    return false;
}

// Goes through the library's own palette selection instead of a table here, so matching uses the
// colours that the library builds for these options. The call changes the library's palette state
// as well as returning a copy of the entries in use. The result is empty when the library has no
// palette for the mode.
std::vector<capture::Rgb> PaletteFor(const EncodeOptions& o) {
    capture::ResetPalettes();
    capture::SETPALETTE(static_cast<uint16_t>(o.colours), static_cast<uint16_t>(o.windows),
                        static_cast<uint16_t>(o.mode_id));
    capture::CapturePalette p;
    if (!capture::BuildPalette(o.mode_id, p)) return {};
    return {p.entries.begin(), p.entries.begin() + p.count};
}

uint8_t NearestEntry(const std::vector<capture::Rgb>& palette, uint8_t r, uint8_t g, uint8_t b) {
    int best = 0;
    // Negative means no entry has been compared yet, so the first one is always taken. An empty
    // palette leaves the result at 0.
    long best_distance = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const long dr = long{r} - palette[i].r, dg = long{g} - palette[i].g,
                   db = long{b} - palette[i].b;
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the earlier entry on a tie: grey 100 lies 100 from both 90
        // and 110 in each channel once squared, and whichever comes first wins.
        if (best_distance < 0 || d < best_distance) {
            best_distance = d;
            best = static_cast<int>(i);
        }
    }
    return static_cast<uint8_t>(best);
}

// The size of indices sets how many pixels are converted, so the caller must size it first and rgb
// must hold three bytes for each element.
void MapTrueColour(const std::vector<capture::Rgb>& palette, const uint8_t* rgb,
                   std::vector<uint8_t>& indices) {
    // Matches already made, by colour: a picture of a few hundred colours
    // searches the palette once for each.
    constexpr std::size_t kSlots = 4096;
    struct Slot {
        uint32_t colour = 0xFFFFFFFF;  // no colour: 24 bits never reach it
        uint8_t index = 0;
    };
    std::vector<Slot> cache(kSlots);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const uint8_t* p = rgb + i * 3;
        const uint32_t colour = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        // The product wraps at 32 bits and the shift keeps its top 12 bits, a slot from 0 to 4095;
        // colour 1 lands in slot 2531. The shift and kSlots must change together.
        Slot& slot = cache[(colour * 2654435761u) >> 20];
        // The full colour is compared, so two colours sharing a slot only evict each other and
        // cost another search; they cannot give a wrong index.
        if (slot.colour != colour) {
            slot.colour = colour;
            slot.index = NearestEntry(palette, p[0], p[1], p[2]);
        }
        indices[i] = slot.index;
    }
}

// The low byte of the status holds the DOS error and the high byte the step that failed.
// kStepWrite combined with kWriteError reads "writing failed (disk full)". With any other high
// byte the error text is dropped.
std::string DescribeCaptureStatus(uint16_t status) {
    const int error = status & 0xFF;
    std::string what;
    switch (error) {
        case dos::kPathNotFound: what = "path not found"; break;
        case dos::kTooManyOpenFiles: what = "too many open files"; break;
        case dos::kAccessDenied: what = "access denied"; break;
        case dos::kInvalidHandle: what = "invalid handle"; break;
        case dos::kWriteError: what = "disk full"; break;
        case dos::kWriteProtected: what = "write-protected"; break;
        default: what = "error " + std::to_string(error); break;
    }
    switch (status & 0xFF00) {
        case capture::kStepCreate: return "cannot create the file (" + what + ")";
        case capture::kStepWrite: return "writing failed (" + what + ")";
        case capture::kStepClose: return "closing failed (" + what + ")";
        default: return "the screen of this mode cannot be captured";
    }
}

bool EncodePngToGx2(const std::string& png_path, const std::string& gx2_path, EncodeOptions options,
                    std::string& error) {
    if (!ResolveOptions(options, error)) return false;
    vga::ScreenLayout layout;
    if (!vga::LayoutFor(options.mode_id, layout)) {
        error = "no screen layout for mode " + std::to_string(options.mode_id);
        return false;
    }
    // The size is checked from the header, so a huge picture costs nothing.
    int width = 0, height = 0;
    if (!ReadPngSize(png_path, width, height, error)) return false;
    if (width != layout.width || height != layout.height) {
        error = png_path + " is " + std::to_string(width) + "x" + std::to_string(height) +
                "; mode " + std::to_string(options.mode_id) + " needs " +
                std::to_string(layout.width) + "x" + std::to_string(layout.height);
        return false;
    }
    IndexedPicture indexed;
    RgbPicture picture;
    bool is_indexed = false;
    if (!ReadPngEitherWay(png_path, indexed, picture, is_indexed, error)) return false;
    const int got_width = is_indexed ? indexed.width : picture.width;
    const int got_height = is_indexed ? indexed.height : picture.height;
    // The file may have been replaced since its header was read. vga::Fill is given the layout's
    // dimensions, so the index buffer must match them exactly.
    if (got_width != layout.width || got_height != layout.height) {
        error = png_path + " changed while it was read";
        return false;
    }
    const auto palette = PaletteFor(options);
    std::vector<uint8_t> indices;
    if (is_indexed) {
        // Each colour of the file's palette is matched once.
        uint8_t to_screen[256] = {};
        // Entries beyond the file's palette keep the initial 0, so a pixel naming one of them
        // becomes screen colour 0.
        for (std::size_t i = 0; i < indexed.colours.size(); ++i) {
            const capture::Rgb& c = indexed.colours[i];
            to_screen[i] = NearestEntry(palette, c.r, c.g, c.b);
        }
        // Takes over the pixel buffer without copying it; the indices are then translated in
        // place.
        indices.swap(indexed.indices);
        for (uint8_t& index : indices) index = to_screen[index];
    } else {
        indices.resize(static_cast<std::size_t>(picture.width) * picture.height);
        MapTrueColour(palette, picture.rgb.data(), indices);
    }
    // Filling comes before the output is begun, so a failure here leaves no temporary to abandon.
    vga::Reset();
    if (!vga::Fill(options.mode_id, indices.data(), layout.width, layout.height, error)) {
        return false;
    }
    capture::ResetReading();
    // A host tool: the name is the host's, not a DOS one.
    capture::SetFileOps(&capture::HostFileOps());
    host::OutputFile out;
    if (!host::BeginOutput(gx2_path, out, error, {png_path})) return false;
    // The capture library opens its file by name, as the system's own
    // writer does; it writes the temporary, which then replaces the target.
    const uint16_t status =
        capture::CaptureScreen(host::NameForWriter(out).c_str(), options.mode_id);
    // The target is replaced only by FinishOutput, after a capture with status 0; a failed capture
    // gives up the temporary instead.
    if (status != 0) {
        host::AbandonOutput(out);
        error = gx2_path + ": " + DescribeCaptureStatus(status);
        return false;
    }
    return host::FinishOutput(out, error);
}

}  // namespace gx2
