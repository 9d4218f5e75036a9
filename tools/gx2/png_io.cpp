/*
 * Reads and writes PNG files through libpng's simplified png_image interface. The readers share
 * one opening step that checks the signature and parses the header, after which the caller picks
 * an output format, sizes its buffers from it and lets libpng decode. A picture with a palette can
 * be kept as indices and colours, while other pictures come out as packed RGB. Writing goes the
 * opposite way, from indices and a palette to a stream obtained from the host's output step, which
 * is then either finished or abandoned.
 */
#include "tools/gx2/png_io.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/output_file.h"

namespace gx2 {

namespace {

// Opens the file and reads its header, after making sure it is a PNG at all
// (libpng alone would only say "Read Error").
bool BeginRead(const std::string& path, png_image& image, std::string& error) {
    // On true, image holds libpng's reading state, which the caller must release with
    // png_image_finish_read or png_image_free. On false there is nothing left to release.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    png_byte signature[8] = {};
    const std::size_t got = std::fread(signature, 1, sizeof signature, f);
    const bool unreadable = std::ferror(f) != 0;
    // Saved before fclose, which may change errno.
    const int read_errno = errno;
    std::fclose(f);
    // Comes before the signature test, since a failed read also leaves got short and would
    // otherwise be reported as a file that is not a PNG.
    if (unreadable) {
        error = "cannot read " + path + ": " + std::strerror(read_errno);
        return false;
    }
    if (got < sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
        error = path + " is not a PNG picture";
        return false;
    }
    // libpng expects a cleared structure with its version set before the header is read.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = "cannot read " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace

bool ReadPngSize(const std::string& path, int& width, int& height, std::string& error) {
    png_image image;
    if (!BeginRead(path, image, error)) return false;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    // No png_image_finish_read follows here to release the reading state, so it is freed by hand.
    png_image_free(&image);
    return true;
}

bool ReadPng(const std::string& path, RgbPicture& out, std::string& error) {
    png_image image;
    if (!BeginRead(path, image, error)) return false;
    // Set before PNG_IMAGE_SIZE, which works from the format: at three bytes a pixel, 640x480
    // needs 921600 bytes.
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    const png_color black = {0, 0, 0};
    // A row stride of 0 means rows packed without padding, top row first. If decoding fails, out
    // already has its new size and may hold part of a picture, so it is not to be used after
    // false.
    if (!png_image_finish_read(&image, &black, out.rgb.data(), 0, nullptr)) {
        error = "cannot read " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool ReadPngEitherWay(const std::string& path, IndexedPicture& indexed, RgbPicture& rgb,
                      bool& is_indexed, std::string& error) {
    png_image image;
    if (!BeginRead(path, image, error)) return false;
    // Only one of indexed and rgb is filled, and this decides which; the other keeps what it held.
    // The limit of 256 entries lets each index fit in one byte.
    is_indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0 && image.colormap_entries > 0 &&
                 image.colormap_entries <= 256;
    const png_color black = {0, 0, 0};
    if (!is_indexed) {
        image.format = PNG_FORMAT_RGB;
        rgb.width = static_cast<int>(image.width);
        rgb.height = static_cast<int>(image.height);
        rgb.rgb.assign(PNG_IMAGE_SIZE(image), 0);
        if (!png_image_finish_read(&image, &black, rgb.rgb.data(), 0, nullptr)) {
            error = "cannot read " + path + ": " + image.message;
            png_image_free(&image);
            return false;
        }
        return true;
    }
    // The palette's colours come out as RGB, alpha composited onto black as
    // ReadPng does; each pixel stays one index.
    image.format = PNG_FORMAT_RGB_COLORMAP;
    indexed.width = static_cast<int>(image.width);
    indexed.height = static_cast<int>(image.height);
    // With a colormap format the same macro counts one byte a pixel, so 640x480 takes 307200
    // bytes. The colours go to map, at three bytes an entry.
    indexed.indices.assign(PNG_IMAGE_SIZE(image), 0);
    std::vector<uint8_t> map(PNG_IMAGE_COLORMAP_SIZE(image), 0);
    if (!png_image_finish_read(&image, &black, indexed.indices.data(), 0, map.data())) {
        error = "cannot read " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    // Cleared first because the caller may pass a picture used before. A map of 48 bytes gives 16
    // colours, from i = 0 up to i = 45.
    indexed.colours.clear();
    for (std::size_t i = 0; i + 2 < map.size() && indexed.colours.size() < 256; i += 3)
        indexed.colours.push_back({map[i], map[i + 1], map[i + 2]});
    for (uint8_t& index : indexed.indices) {
        // An index past the palette reads as black, as libpng gives it in RGB.
        if (index >= indexed.colours.size()) index = 0;
    }
    return true;
}

// indices must hold at least width times height bytes, row by row: libpng receives only a pointer
// and cannot check the length.
bool WriteIndexedPng(const std::string& path, int width, int height,
                     const std::vector<uint8_t>& indices, const std::vector<capture::Rgb>& palette,
                     std::string& error, const std::vector<std::string>& inputs) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(palette.size());
    std::vector<uint8_t> map;
    for (const auto& e : palette) {
        map.push_back(e.r);
        map.push_back(e.g);
        map.push_back(e.b);
    }
    host::OutputFile out;
    // The output is begun only once the colour map is ready. From here on, each return passes
    // through AbandonOutput or FinishOutput.
    if (!host::BeginOutput(path, out, error, inputs)) return false;
    std::FILE* stream = host::OutputStream(out);
    if (stream == nullptr ||
        !png_image_write_to_stdio(&image, stream, 0, indices.data(), 0, map.data())) {
        // errno explains a missing stream or a stream error; for other failures the reason is in
        // libpng's own message.
        error = "cannot write " + path + ": " +
                (stream == nullptr || std::ferror(stream) ? std::string(std::strerror(errno))
                                                          : image.message);
        png_image_free(&image);
        host::AbandonOutput(out);
        return false;
    }
    return host::FinishOutput(out, error);
}

}  // namespace gx2
