#include "tools/muz/muz_tune.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/host/input_file.h"
#include "platform/host/output_file.h"

namespace muz {

namespace {

uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void PutWord(std::vector<uint8_t>& out, uint16_t w) {
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
}

constexpr size_t kHeaderBytes = sizeof(tune::marker) + sizeof(tune::FileInfo);

}  // namespace

bool DecodeMuz(const std::vector<uint8_t>& bytes, Tune& t, std::string& error) {
    if (bytes.size() < kHeaderBytes) {
        error = "not a MUZ tune: " + std::to_string(bytes.size()) +
                " bytes, a tune file has at least 36";
        return false;
    }
    const uint8_t* p = bytes.data();
    for (int m = 0; m < 10; ++m) t.markers.pos[m] = Word(p + 2 * m);
    t.info.count = Word(p + 20);
    t.info.field2 = Word(p + 22);
    std::memcpy(t.info.rest, p + 24, sizeof t.info.rest);
    const size_t n = (bytes.size() - kHeaderBytes) / 4;
    t.entries.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* e = p + kHeaderBytes + 4 * i;
        t.entries[i] = tune::MuzNote{e[0], e[1], Word(e + 2)};
    }
    return true;
}

std::vector<uint8_t> EncodeMuz(const Tune& t) {
    std::vector<uint8_t> out;
    out.reserve(kHeaderBytes + 4 * t.entries.size());
    for (int m = 0; m < 10; ++m) PutWord(out, t.markers.pos[m]);
    PutWord(out, t.info.count);
    PutWord(out, t.info.field2);
    out.insert(out.end(), t.info.rest, t.info.rest + sizeof t.info.rest);
    for (const tune::MuzNote& e : t.entries) {
        out.push_back(e.octave);
        out.push_back(e.pitch_staccato);
        PutWord(out, e.duration);
    }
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
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path;
    for (const char* ext : {".MUZ", ".muz"})
        if (::stat((path + ext).c_str(), &st) == 0) return path + ext;
    return path;
}

}  // namespace muz
