// A full 640x480 16-colour capture (mode 14): time and file size, beside
// ImageMagick writing the same picture as PCX and PNG, and libpng in-process.
// `gx2_bench --samples DIR` writes a capture of every front-end mode to DIR
// (the fuzzer's seed corpus) and stops.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "capture/library/capture_file.h"
#include "capture/library/capture_screen.h"
#include "capture/library/palette.h"
#include "capture/library/screen_reader.h"
#include "platform/dos/dos.h"
#include "platform/vga/vga.h"
#include "tools/gx2/gx2_encode.h"
#include "tools/gx2/png_io.h"

namespace fs = std::filesystem;

namespace {

// A desktop-like screen: a patterned background, windows with title bars,
// borders and rows of text-like glyphs, some icons.
std::vector<uint8_t> DesktopPicture(int width, int height, int colours) {
    // One byte per pixel, row after row, holding a colour number. The modulo by colours keeps each
    // number in range for modes with fewer colours: a window body is 15 of 16 colours, but 3 of 4.
    std::vector<uint8_t> px(static_cast<std::size_t>(width) * height);
    // The fixed seed gives the same picture on every run, so times and file sizes can be compared
    // between runs.
    std::mt19937 rng(2026);
    auto at = [&](int x, int y) -> uint8_t& { return px[static_cast<std::size_t>(y) * width + x]; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) at(x, y) = ((x + y) % 4 == 0) ? 3 % colours : 11 % colours;
    struct Win {
        int x, y, w, h;
    } wins[] = {{30, 20, 380, 260}, {200, 150, 400, 300}, {60, 330, 250, 120}};
    // Later windows paint over earlier ones. The extra tests against width and height clip them on
    // screens smaller than 640x480.
    for (const Win& w : wins) {
        for (int y = w.y; y < w.y + w.h && y < height; ++y)
            for (int x = w.x; x < w.x + w.w && x < width; ++x) {
                // The border is chosen before the title, so the top row of a window is border and
                // the title bar shows in rows 1 to 17.
                const bool border =
                    x == w.x || y == w.y || x == w.x + w.w - 1 || y == w.y + w.h - 1;
                const bool title = y < w.y + 18;
                at(x, y) = static_cast<uint8_t>(border ? 0 : title ? 1 % colours : 15 % colours);
            }
        // Lines of glyphs: 8x12 cells, about 70% inked with a 5x8 random pattern.
        for (int ty = w.y + 24; ty + 12 < w.y + w.h && ty + 12 < height; ty += 14)
            for (int tx = w.x + 6; tx + 8 < w.x + w.w && tx + 8 < width; tx += 8) {
                if (rng() % 10 < 3) continue;
                // One 32-bit number has to serve 40 dots, so the last eight reuse the first bits:
                // row 6, column 2 is dot 32 and takes bit 0 again.
                const uint32_t glyph = rng();
                for (int gy = 0; gy < 8; ++gy)
                    for (int gx = 0; gx < 5; ++gx)
                        if ((glyph >> ((gy * 5 + gx) % 32)) & 1) at(tx + gx, ty + 2 + gy) = 0;
            }
    }
    for (int i = 0; i < 6; ++i)  // icons, as far as the screen reaches
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The icons stand in columns 592 to 623, 70 rows apart. A screen 320 wide gets
                // none of them, and the test below keeps the writes inside the picture.
                const int ix = 592 + x, iy = 20 + i * 70 + y;
                if (ix < width && iy < height)
                    at(ix, iy) = static_cast<uint8_t>((x * y + i) % colours);
            }
    return px;
}

// Made on first use and the same for the whole run. The process number in the name keeps two runs
// at once apart, and main removes the folder at the end.
fs::path BenchDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("gx2_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

std::vector<uint8_t> Mode14Picture(bool noise) {
    auto px = DesktopPicture(640, 480, 16);
    // Every pixel is replaced by a random one of the 16 colours, which leaves hardly any runs or
    // repeats to compress: the opposite case to the desktop.
    if (noise) {
        std::mt19937 rng(7);
        for (auto& p : px) p = static_cast<uint8_t>(rng() % 16);
    }
    return px;
}

// Puts the picture into the emulated adapter, which is where CaptureScreen finds it, since that
// call is given only a file name and a mode. Adapter and palettes are reset first so that nothing
// from an earlier benchmark remains.
void FillMode14(bool noise) {
    const auto px = Mode14Picture(noise);
    std::string error;
    vga::Reset();
    capture::ResetPalettes();
    capture::SETPALETTE(16, 3, 14);
    if (!vga::Fill(14, px.data(), 640, 480, error)) std::abort();
}

void Capture(benchmark::State& state, bool noise) {
    FillMode14(noise);
    // Through the drive letters, as the capture library writes: C: is the
    // bench's folder.
    const fs::path before = fs::current_path();
    // The working folder is changed only around dos::Init and then put back, so the rest of the
    // process keeps resolving relative paths as before.
    fs::current_path(BenchDir());
    dos::Init();
    fs::current_path(before);
    const char* name = "SCREEN.GX2";
    const fs::path path = BenchDir() / name;
    for (auto _ : state) {
        // Each round writes the same file again, so the size reported after the loop is that of a
        // single capture.
        if (capture::CaptureScreen(name, 14) != 0) {
            state.SkipWithError("capture failed");
            return;
        }
    }
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(path));
}

void BM_CaptureMode14Desktop(benchmark::State& state) {
    Capture(state, false);
}
void BM_CaptureMode14Noise(benchmark::State& state) {
    Capture(state, true);
}

// The two pictures as indexed PNG files, and the desktop once more in true
// colour (every pixel its own RGB triple), as a user would hand them over.
enum class Picture { kDesktop, kNoise, kDesktopRgb };

// Returns the path of the wanted picture and writes the file only if it is not there yet, so
// benchmarks that share a picture share the file. The enum value is the index into names, so the
// two must keep the same order.
std::string PicturePng(Picture which) {
    const char* names[] = {"desktop.png", "noise.png", "desktop-rgb.png"};
    const std::string path = (BenchDir() / names[static_cast<int>(which)]).string();
    if (fs::exists(path)) return path;
    const auto palette = gx2::PaletteFor(gx2::EncodeOptions{14, 3, 16});
    const auto px = Mode14Picture(which == Picture::kNoise);
    std::string error;
    if (which != Picture::kDesktopRgb) {
        if (!gx2::WriteIndexedPng(path, 640, 480, px, palette, error)) std::abort();
        return path;
    }
    // Through ImageMagick's own writer when there is one, else libpng.
    const std::string indexed = PicturePng(Picture::kDesktop);
    // Colour type 2 is true colour in the PNG format. It is demanded explicitly because
    // ImageMagick may otherwise store a picture with so few colours as a palette image. Convert,
    // the only caller that asks for this picture, checks for the program first.
    const std::string command =
        "/usr/bin/convert '" + indexed + "' -define png:color-type=2 'PNG24:" + path + "'";
    if (!fs::exists("/usr/bin/convert") || std::system(command.c_str()) != 0) std::abort();
    return path;
}

std::string DesktopPng() {
    return PicturePng(Picture::kDesktop);
}

// The in-process counterpart to the ImageMagick runs: palette and pixels are prepared before the
// loop, so only the writing of the file is timed, with no process start-up.
void BM_LibpngIndexedWrite(benchmark::State& state) {
    const auto palette = gx2::PaletteFor(gx2::EncodeOptions{14, 3, 16});
    const auto px = DesktopPicture(640, 480, 16);
    const std::string path = (BenchDir() / "libpng.png").string();
    std::string error;
    for (auto _ : state) {
        if (!gx2::WriteIndexedPng(path, 640, 480, px, palette, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(path));
}

// ImageMagick, as a user would run it (so process start-up is included).
void ImageMagick(benchmark::State& state, const char* extension) {
    const char* convert = "/usr/bin/convert";
    if (!fs::exists(convert)) {
        state.SkipWithError("ImageMagick is not installed (apt-get install imagemagick)");
        return;
    }
    // The input is written before the loop, so making it does not count. ImageMagick picks the
    // output format from the extension.
    const std::string in = DesktopPng();
    const std::string out = (BenchDir() / (std::string("magick.") + extension)).string();
    const std::string command = std::string(convert) + " '" + in + "' '" + out + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("convert failed");
            return;
        }
    }
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(out));
}

void BM_ImageMagickPcx(benchmark::State& state) {
    ImageMagick(state, "pcx");
}
void BM_ImageMagickPng(benchmark::State& state) {
    ImageMagick(state, "png");
}

// A PNG file to a file of the other kind, as a user runs it: the gx2 tool
// or ImageMagick's PCX writer, process start-up included, each as a whole
// run of its program.
void Convert(benchmark::State& state, Picture which, bool gx2_tool) {
    // Asked for the gx2 tool as well, so the two halves of each comparison run or are skipped
    // together.
    if (!fs::exists("/usr/bin/convert")) {
        state.SkipWithError("ImageMagick is not installed (apt-get install imagemagick)");
        return;
    }
    const std::string in = PicturePng(which);
    const std::string out = (BenchDir() / (gx2_tool ? "out.gx2" : "out.pcx")).string();
    // GX2_PROGRAM is a string literal supplied by the build. The quotes keep a temporary path with
    // spaces in one argument.
    const std::string command =
        gx2_tool ? std::string(GX2_PROGRAM) + " encode --mode 14 '" + in + "' '" + out + "'"
                 : "/usr/bin/convert '" + in + "' '" + out + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the conversion failed");
            return;
        }
    }
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(out));
}

void BM_Gx2EncodeDesktop(benchmark::State& state) {
    Convert(state, Picture::kDesktop, true);
}
void BM_PcxDesktop(benchmark::State& state) {
    Convert(state, Picture::kDesktop, false);
}
void BM_Gx2EncodeNoise(benchmark::State& state) {
    Convert(state, Picture::kNoise, true);
}
void BM_PcxNoise(benchmark::State& state) {
    Convert(state, Picture::kNoise, false);
}
void BM_Gx2EncodeDesktopRgb(benchmark::State& state) {
    Convert(state, Picture::kDesktopRgb, true);
}
void BM_PcxDesktopRgb(benchmark::State& state) {
    Convert(state, Picture::kDesktopRgb, false);
}

BENCHMARK(BM_CaptureMode14Desktop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureMode14Noise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngIndexedWrite)->Unit(benchmark::kMillisecond);
// From here on the work is done in child processes, so wall-clock time is measured; the CPU time
// of this process would miss nearly all of it. The benchmarks above work in-process and keep the
// default clock.
BENCHMARK(BM_ImageMagickPcx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ImageMagickPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Gx2EncodeDesktop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_PcxDesktop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_Gx2EncodeNoise)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_PcxNoise)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_Gx2EncodeDesktopRgb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_PcxDesktopRgb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Writes one modeN.gx2 for each listed mode and returns the exit code for main. The first failure
// ends it with 1, and files already written stay.
int WriteSamples(const fs::path& dir) {
    fs::create_directories(dir);
    for (int mode : {4, 5, 7, 8, 9, 11, 13, 14}) {
        // The picture is drawn at the size and number of colours of the mode itself, so vga::Fill
        // gets pixels that match the layout.
        vga::ScreenLayout l;
        vga::LayoutFor(mode, l);
        std::string error;
        vga::Reset();
        capture::ResetPalettes();
        capture::SETPALETTE(16, 3, static_cast<uint16_t>(mode));
        const auto px = DesktopPicture(l.width, l.height, l.colours);
        if (!vga::Fill(mode, px.data(), l.width, l.height, error)) return 1;
        const std::string path = (dir / ("mode" + std::to_string(mode) + ".gx2")).string();
        // The path is one of the host's, not a bare name on a DOS drive as in Capture, so the host
        // file operations are selected before the capture is written.
        capture::SetFileOps(&capture::HostFileOps());
        if (capture::CaptureScreen(path.c_str(), mode) != 0) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Handled before the benchmark library sees the arguments, as --samples is not one of its
    // options. This way out never creates the bench folder, so there is nothing to remove.
    if (argc == 3 && std::strcmp(argv[1], "--samples") == 0) return WriteSamples(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(BenchDir());
    return 0;
}
