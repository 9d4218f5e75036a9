#include "installer/status_line.h"

#include "installer/installer_state.h"
#include "platform/kit/kit.h"
#include "platform/pc/pc.h"

namespace installer {

void ClearStatusLine(uint8_t colour) {
    kit::FullWindow();
    kit::GotoXY(1, 1);
    kit::SetTextColour(colour);
    kit::ClearToEndOfLine();
}

void WaitForKey() {
    if (kit::ReadKey() == 0) kit::ReadKey();
}

void DiscardTypedAhead() {
    while (kit::KeyPressed()) kit::ReadKey();
}

void ShowMessageAndWait(const std::string& message) {
    ClearStatusLine(kHighlightColour);
    // Kept to the row: a long path must not wrap onto the picture below.
    std::string line = message + "  Press a key.";
    if (line.size() > static_cast<std::size_t>(pc::kCols - 1)) line.resize(pc::kCols - 1);
    kit::Write(line);
    WaitForKey();
    ClearStatusLine(kNormalColour);
}

}  // namespace installer
