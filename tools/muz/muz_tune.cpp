/*
 * Turns MUZ tune files into Tune values and back, and writes finished byte buffers to disk.
 * Reading goes from path to bytes to header and entries; writing runs the same steps backwards and
 * ends in WriteWholeFile. Failures come back as false with a text in the caller's error string.
 */
#include "tools/muz/muz_tune.h"

#include <sys/stat.h>

#include "platform/host/input_file.h"
#include "platform/host/output_file.h"
#include "tune/core/muz_format.h"

namespace muz {

bool DecodeMuz(const std::vector<uint8_t>& bytes, Tune& t, std::string& error) {
    if (bytes.size() < tune::kHeaderBytes) {
        error = "not a MUZ tune: " + std::to_string(bytes.size()) +
                " bytes, a tune file has at least 36";
        return false;
    }
    tune::DecodeHeader(bytes.data(), t.markers, t.info);
    // The file stores no count that is used here: the number of entries follows from its size, and
    // the array must have that size before DecodeEntries fills it.
    t.entries.resize(static_cast<size_t>(tune::EntriesInFile(bytes.size())));
    tune::DecodeEntries(bytes.data() + tune::kHeaderBytes, t.entries.size(), t.entries.data());
    return true;
}

std::vector<uint8_t> EncodeMuz(const Tune& t) {
    std::vector<uint8_t> out(tune::kHeaderBytes + tune::kEntryBytes * t.entries.size());
    tune::EncodeHeader(t.markers, t.info, out.data());
    tune::EncodeEntries(t.entries.data(), t.entries.size(), out.data() + tune::kHeaderBytes);
    return out;
}

bool ReadMuzFile(const std::string& path, Tune& t, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!host::ReadInputFile(path, kMaxMuzBytes, "a MUZ tune", bytes, error)) return false;
    if (!DecodeMuz(bytes, t, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error,
                    const std::vector<std::string>& inputs) {
    return host::WriteWholeFile(path, bytes.data(), bytes.size(), error, inputs);
}

bool WriteMuzFile(const std::string& path, const Tune& t, std::string& error,
                  const std::vector<std::string>& inputs) {
    return WriteWholeFile(path, EncodeMuz(t), error, inputs);
}

// The digit indexes the marker table unchecked, so the caller must keep it in range. A set
// position is not enough: the entry there must be a marker carrying the same character, so digit 3
// needs '3'.
bool MarkerValid(const Tune& t, int digit) {
    const uint16_t pos = t.markers.pos[digit];
    if (pos == tune::kMarkerUnset || pos >= t.entries.size()) return false;
    const tune::MuzNote& e = t.entries[pos];
    return tune::IsMarkerEntry(e) && e.octave == '0' + digit;
}

std::string FindTuneFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return path;
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // Only a dot after the last slash counts as an extension: "a.b/tune" still gets the endings
    // tried, "a/tune.x" does not.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path;
    for (const char* ext : {".MUZ", ".muz"})
        if (::stat((path + ext).c_str(), &st) == 0) return path + ext;
    return path;
}

}  // namespace muz
