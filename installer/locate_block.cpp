/*
 * Opens the target, asking for a path until an open succeeds or the user escapes, then searches it
 * in up to two passes whose piece borders are offset by half a piece. On success the file stays
 * open and the state holds the piece, its file offset and the match index, which reading and
 * writing the settings later depend on. After the open, each failure shows a message and closes
 * the target.
 */
#include "installer/locate_block.h"

#include <algorithm>
#include <cstring>

#include "dosui/install_block.h"
#include "installer/installer_state.h"
#include "platform/kit/entries.h"
#include "platform/kit/kit.h"
#include "platform/kit/strings.h"
#include "status_line.h"

namespace installer {

namespace {

constexpr int kPathFieldLength = 64;
// Version, reserved byte and the fields after the notice, up to the last
// byte of the key left of Z.
constexpr std::size_t kFieldsAfterNotice = dosui::kKeyLeftOfZFromVersion + 2;

// The name must be longer than four characters, so ".EXE" alone does not count and the bare name
// is never empty.
bool EndsWithExe(const std::string& name) {
    return name.size() > 4 && kit::UpperCase(name.substr(name.size() - 4)) == ".EXE";
}

// First occurrence of the notice in buffer[0, count).
bool FindNotice(const uint8_t* buffer, std::size_t count, std::size_t& at) {
    const auto notice = dosui::ShippedNotice();
    const uint8_t* end = buffer + count;
    const uint8_t* hit = std::search(buffer, end, notice.begin(), notice.end());
    if (hit == end) return false;
    at = static_cast<std::size_t>(hit - buffer);
    return true;
}

// The entry edits target_name itself, so the next open attempt uses what was typed; escaping makes
// LocateBlock give up.
bool AskForPath() {
    State& s = S();
    ClearStatusLine(kHighlightColour);
    kit::Write("MELODECK.EXE not found.  Press a key to enter full path");
    WaitForKey();
    bool escaped = false;
    kit::LineEntry(">", 1, 1, kPathFieldLength, kHighlightColour, kHighlightColour, escaped,
                   s.target_name);
    return !escaped;
}

}  // namespace

// The second attempt is made just for a file not found; other errors come back at once. If it
// fails too, the caller gets the first attempt's code and name is unchanged.
uint16_t OpenTarget(std::string& name, dos::Handle& handle) {
    uint16_t rc = dos::Open(name, dos::kRead, handle);
    if (rc == dos::kFileNotFound && EndsWithExe(name)) {
        std::string bare = name.substr(0, name.size() - 4);
        if (dos::Open(bare, dos::kRead, handle) == dos::kOk) {
            name = bare;
            return dos::kOk;
        }
    }
    return rc;
}

// The stored length is clipped to the field, so a corrupt length byte cannot make the loop read
// past it.
std::string VersionForMessage(const uint8_t* field) {
    std::size_t n = std::min<std::size_t>(field[0], dosui::kVersionFieldSize - 1);
    std::string out;
    for (std::size_t i = 1; i <= n && field[i] != 0; ++i) out += static_cast<char>(field[i]);
    return out;
}

// A notice split between two pieces is missed here, because pieces do not overlap; the caller
// makes up for that with a second start offset.
bool SearchPass(uint32_t start) {
    State& s = S();
    s.piece_position = start;
    s.bytes_read = 0;
    s.read_error = 0;
    uint32_t at = 0;
    if (uint16_t rc = dos::Seek(s.file, start, dos::kFromStart, at)) {
        s.read_error = rc;
        return false;
    }
    for (;;) {
        std::size_t done = 0;
        if (uint16_t rc = dos::Read(s.file, s.buffer.data(), kPieceSize, done)) {
            s.read_error = rc;
            return false;
        }
        s.bytes_read = static_cast<uint16_t>(done);
        if (done == 0) return false;
        std::size_t match = 0;
        if (FindNotice(s.buffer.data(), done, match)) {
            s.match_index = static_cast<uint16_t>(match);
            return true;
        }
        // A short piece is taken as the last one in the file, so no further read is tried.
        if (done < kPieceSize) return false;
        s.piece_position += kPieceSize;
    }
}

bool LocateBlock() {
    State& s = S();
    s.target_name = kDefaultTarget;
    for (;;) {
        dos::Handle handle = -1;
        if (OpenTarget(s.target_name, handle) == dos::kOk) {
            s.file = handle;
            s.found = true;
            break;
        }
        if (!AskForPath()) return false;
    }

    bool found = SearchPass(0);
    // First-pass borders lie at multiples of 32768, second-pass borders at 16384 plus those
    // multiples. A notice cut at 32768 therefore sits near the middle of a second-pass piece. A
    // match at index 32600 leaves 168 bytes, under 256, so it is searched for again and turns up
    // at index 16216 with its fields behind it.
    if (!found || kPieceSize - s.match_index < kMinBytesAfterMatch)
        found = SearchPass(kSecondPassStart);
    // The fields must lie in what was read, or there is nothing to edit.
    if (found && s.match_index + dosui::kNoticeSize + kFieldsAfterNotice > s.bytes_read)
        found = false;
    if (!found) {
        if (s.read_error != 0)
            dos::WriteStdout("ERROR: Could not read " + s.target_name + " (DOS error " +
                             std::to_string(s.read_error) + ")\n");
        else
            dos::WriteStdout("ERROR: Could not find target string in MELODECK.EXE\n");
        CloseTarget();
        return false;
    }

    const uint8_t* version = s.buffer.data() + s.match_index + dosui::kNoticeSize;
    std::memcpy(s.version_read.data(), version, dosui::kVersionFieldSize);
    // The whole field is compared, length byte included, so versions that would print alike can
    // still be refused.
    if (!std::equal(s.version_read.begin(), s.version_read.end(),
                    dosui::kOwnVersionField.begin())) {
        ClearStatusLine(kHighlightColour);
        kit::Write("ERROR: MDSETUP version is " +
                   VersionForMessage(dosui::kOwnVersionField.data()) + " and Melodeck version is " +
                   VersionForMessage(s.version_read.data()));
        WaitForKey();
        CloseTarget();
        return false;
    }
    return true;
}

}  // namespace installer
