#include "installer/settings.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dosui/install_block.h"
#include "installer/locate_block.h"
#include "status_line.h"

namespace installer {

namespace {

uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void PutWord(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>(value >> 8);
}

uint8_t* VersionInBuffer() {
    State& s = S();
    return s.buffer.data() + s.match_index + dosui::kNoticeSize;
}

std::string CodeText(uint16_t rc) {
    return " (error " + std::to_string(rc) + ")";
}

constexpr const char* kErrorPrefix = "ERROR: ";

// The whole sentence must stand on row 1 beside the key prompt, so a long
// path gives way to its last part.
std::string Problem(const std::string& name, const std::string& what) {
    const std::size_t fixed = std::strlen(kErrorPrefix) + 1 + what.size();
    std::string shown = name;
    if (fixed + shown.size() > kMessageRoom) {
        std::size_t cut = shown.find_last_of("\\:");
        if (cut != std::string::npos) shown = shown.substr(cut + 1);
    }
    return kErrorPrefix + shown + " " + what;
}

}  // namespace

Settings SettingsAt(const uint8_t* v) {
    Settings out;
    out.monochrome = v[dosui::kMonochromeFromVersion];
    out.quarter_note_length = Word(v + dosui::kQuarterNoteFromVersion);
    out.key_left_of_one = Word(v + dosui::kKeyLeftOfOneFromVersion);
    out.key_left_of_z = Word(v + dosui::kKeyLeftOfZFromVersion);
    return out;
}

void PutSettings(uint8_t* v, const Settings& settings) {
    v[dosui::kMonochromeFromVersion] = settings.monochrome;
    PutWord(v + dosui::kQuarterNoteFromVersion, settings.quarter_note_length);
    PutWord(v + dosui::kKeyLeftOfOneFromVersion, settings.key_left_of_one);
    PutWord(v + dosui::kKeyLeftOfZFromVersion, settings.key_left_of_z);
}

void ReadSettings() {
    S().settings = SettingsAt(VersionInBuffer());
}

uint16_t WriteSettings(std::string& problem) {
    State& s = S();
    problem.clear();
    // The search only needed to read; writing needs the file opened for it,
    // which a read-only or running executable refuses before any byte moves.
    CloseTarget();
    dos::Handle file = -1;
    if (uint16_t rc = dos::Open(s.target_name, dos::kReadWrite, file)) {
        uint8_t attributes = 0;
        if (rc == dos::kAccessDenied && dos::GetAttributes(s.target_name, attributes) == dos::kOk &&
            (attributes & dos::kAttrReadOnly))
            problem = Problem(s.target_name, "is read-only; nothing changed.");
        else if (rc == dos::kAccessDenied)
            problem = Problem(s.target_name, "is running or not writable; nothing changed.");
        else
            problem = Problem(s.target_name, "not writable" + CodeText(rc) + "; nothing changed.");
        return rc;
    }
    s.file = file;
    s.found = true;

    // The piece must still be what was searched, or the fields would land
    // in the wrong place.
    std::vector<uint8_t> now(s.bytes_read);
    uint32_t at = 0;
    std::size_t done = 0;
    uint16_t rc = dos::Seek(file, s.piece_position, dos::kFromStart, at);
    if (rc == dos::kOk) rc = dos::Read(file, now.data(), now.size(), done);
    if (rc != dos::kOk || done != now.size() ||
        !std::equal(now.begin(), now.end(), s.buffer.begin())) {
        problem = Problem(s.target_name, "changed while MDSETUP ran; nothing changed.");
        CloseTarget();
        return rc != dos::kOk ? rc : static_cast<uint16_t>(dos::kReadError);
    }

    PutSettings(VersionInBuffer(), s.settings);
    rc = dos::Seek(file, s.piece_position, dos::kFromStart, at);
    if (rc == dos::kOk) rc = dos::Write(file, s.buffer.data(), s.bytes_read, done);
    if (rc == dos::kOk && done != s.bytes_read) rc = dos::kWriteError;
    s.found = false;
    s.file = -1;
    uint16_t close_rc = dos::Close(file);
    if (rc == dos::kOk) rc = close_rc;
    // Only the four fields differ from what is on disk, so a broken-off
    // write can have touched nothing else.
    if (rc != dos::kOk) problem = Problem(s.target_name, "writing failed" + CodeText(rc) + ".");
    return rc;
}

}  // namespace installer
