#include "status_line.h"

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
    // Kept to the row, the key prompt last: a long text must not wrap onto
    // the picture below nor hide what to do.
    static_assert(kMessageRoom + sizeof("  Press a key.") == pc::kCols);
    kit::Write(message.substr(0, kMessageRoom) + "  Press a key.");
    WaitForKey();
    ClearStatusLine(kNormalColour);
}

}  // namespace installer
