#include "batch_file.h"

#include "names.h"
#include "platform/dos/dos.h"

namespace mastering {

std::vector<uint8_t> StartBatchText(const std::string& script, bool hide,
                                    const std::string& opening_screen) {
    std::string start = BaseName(script);
    if (!opening_screen.empty()) start += " -c" + opening_screen;
    // The limit covers the script's base name together with " -c" and the opening screen; 79
    // characters pass, 80 do not.
    if (start.size() > kMaxStartLine) return {};
    std::string text = "echo OFF\r\n";
    text += hide ? std::string(
                       "cd \x7F"
                       "SHOW\r\n")
                 : std::string("cd SHOW\r\n");
    text += "zenplay " + start + "\r\n";
    text += "cd ..\r\n";
    text += "echo ON\r\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

int WriteStartBatch(char drive, const std::string& batch, const std::string& script, bool hide,
                    const std::string& opening_screen) {
    const std::vector<uint8_t> text = StartBatchText(script, hide, opening_screen);
    if (text.empty()) return kBatchBadName;
    dos::Handle h = 0;
    if (dos::Create(std::string(1, drive) + ":" + batch, 0, h) != dos::kOk) return kBatchBadName;
    // A device such as NUL would swallow the file and the show could not start.
    if (dos::IsDevice(h)) {
        dos::Close(h);
        return kBatchBadName;
    }
    std::size_t done = 0;
    dos::Write(h, text.data(), text.size(), done);
    const uint16_t closed = dos::Close(h);
    return done == text.size() && closed == dos::kOk ? kBatchWritten : kBatchWrittenShort;
}

}  // namespace mastering
