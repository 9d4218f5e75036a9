// showpage: look at the stored screens.
//   showpage                    lists the images
//   showpage PAGE [--mono]      paints one (a page number or an image name)
//                               in the terminal until a key is pressed
//   showpage --print PAGE [--mono] [--ansi]   writes it to standard output
//   showpage --render DIR       writes every image to DIR/NAME.txt (text)
//                               and DIR/NAME.ans (with colours)
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "dosui/images.h"
#include "dosui/paint_image.h"
#include "page_render.h"
#include "platform/backends/terminal/terminal.h"
#include "platform/host/output_file.h"
#include "platform/kit/kit.h"
#include "tools/cli/cli.h"

namespace {

const char kUsage[] =
    "usage: showpage [PAGE [--mono]] | --print PAGE [--mono] [--ansi] | --render DIR\n";

// Every mistake on the command line gets this one question, besides the usage text given to
// cli::Setup.
int Usage() {
    return cli::Usage("which page?");
}

int List() {
    std::size_t count = 0, size = 0;
    const dosui::StoredImage* t = dosui::StoredImages(count);
    // Called only for the size it fills in: the total printed is that of the store, not a sum over
    // the images.
    dosui::ImageStore(size);
    for (std::size_t i = 0; i < count; ++i) std::printf("%-20s %6zu bytes\n", t[i].name, t[i].size);
    std::printf("%zu images, %zu bytes\n", count, size);
    return 0;
}

// Stops at the first file that cannot be written; those written before it stay in the folder.
int Render(const std::string& dir) {
    std::size_t count = 0;
    const dosui::StoredImage* t = dosui::StoredImages(count);
    for (std::size_t i = 0; i < count; ++i) {
        showpage::Screen screen;
        std::string name;
        // Always in colour, since --mono does not reach here. The name that comes back becomes the
        // file name.
        showpage::PaintByName(t[i].name, false, screen, name);
        // Both texts come from the one painted screen. Spelling out the first pair gives the list
        // its type, so the second can be plain braces.
        for (auto [ext, text] : {std::pair{".txt", showpage::PlainText(screen)},
                                 {".ans", showpage::AnsiText(screen)}}) {
            std::string error;
            if (!host::WriteWholeFile(dir + "/" + name + ext, text.data(), text.size(), error))
                return cli::Fail(error);
        }
    }
    std::printf("%zu images written to %s\n", count, dir.c_str());
    return 0;
}

// Listing, rendering and printing end through here with their own status; the terminal view does
// not.
int Finish(int status) {
    return cli::Finish(status);
}

}  // namespace

int main(int argc, char** argv) {
    cli::Setup("showpage", kUsage);
    if (const int status =
            cli::StandardOptions(argc, argv, {"--mono", "--ansi", "--print", "--render"});
        status >= 0)
        return status;
    std::vector<std::string> args(argv + 1, argv + argc);
    bool mono = false, ansi = false, print = false;
    std::string page, render;
    // Options and page may come in any order. A second page name, an empty argument or an unknown
    // option falls through to the usage message.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--mono")
            mono = true;
        else if (args[i] == "--ansi")
            ansi = true;
        else if (args[i] == "--print")
            print = true;
        else if (args[i] == "--render" && i + 1 < args.size())
            render = args[++i];
        else if (!args[i].empty() && args[i][0] != '-' && page.empty())
            page = args[i];
        else
            return Usage();
    }
    // A folder to render to wins over a page and over --print.
    if (!render.empty()) return Finish(Render(render));
    // Without a page the images are listed, but --print needs one.
    if (page.empty()) return print ? Usage() : Finish(List());

    showpage::Screen screen;
    std::string name;
    // Painted into memory even when the terminal will show it: a wrong name is reported before the
    // terminal is taken over, and name receives the image's own name.
    if (!showpage::PaintByName(page, mono, screen, name)) {
        return cli::Fail("no image " + page + " (run showpage for the list)");
    }
    if (print) {
        std::cout << (ansi ? showpage::AnsiText(screen) : showpage::PlainText(screen));
        return Finish(0);
    }
    // Looked up by the name found above, since page may be just a number such as 12.
    const uint8_t* image = dosui::ImageByName(name.c_str());
    // Passes an argument count of 1, so just the program name goes along; the image and the colour
    // choice travel in the lambda's captures.
    return terminal::RunDosProgram(
        [image, mono](const std::vector<std::string>&) {
            kit::Init();
            kit::HideCursor();
            dosui::PaintImage(image, mono);
            // Keeps the picture up until a key comes; restoring the screen any earlier would wipe
            // it at once.
            kit::ReadKey();
            kit::RestoreScreen();
            return 0;
        },
        1, argv);
}
