// The desktop through the portal, as a front end takes it, written as a PPM
// file: run by the portal test inside the compositor's session bus.
//   portal_shot OUT.ppm
#include <cstdio>
#include <string>

#include "platform/backends/wayland/portal_screenshot.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: portal_shot OUT.ppm\n");
        return 2;
    }
    std::string error;
    wayland::Image image;
    if (!wayland::OffersPortalScreenshot(error) ||
        !wayland::ReadDesktopThroughPortal(image, error)) {
        std::fprintf(stderr, "portal_shot: %s\n", error.c_str());
        return 1;
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", image.width, image.height);
    const bool written =
        std::fwrite(image.rgb.data(), 1, image.rgb.size(), out) == image.rgb.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
