/*
 * Reads a WAV file of 16-bit mono samples and measures the tones in it. Segments cuts only at
 * silence, while ToneRuns also cuts where the length of the half-waves changes, so two pitches
 * with no gap between them come out apart. Both take the pitch from the sign of the samples, which
 * suits square waves: a sample of exactly 0 counts as silence.
 */
#include "tests/support/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/support/files.h"

namespace test_support {

bool ReadWav(const std::string& path, Wav& wav) {
    std::string bytes = ReadText(path);
    // 44 bytes are the least a file with samples needs before them: 12 of RIFF header, 24 of
    // format chunk and 8 of data chunk header.
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    std::size_t pos = 12;
    auto u32 = [&](std::size_t at) {
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    auto u16 = [&](std::size_t at) {
        uint16_t v;
        std::memcpy(&v, bytes.data() + at, 2);
        return v;
    };
    bool have_format = false;
    while (pos + 8 <= bytes.size()) {
        std::string id = bytes.substr(pos, 4);
        uint32_t size = u32(pos + 4);
        std::size_t body = pos + 8;
        if (id == "fmt ") {
            if (body + 16 > bytes.size()) return false;
            if (u16(body) != 1 || u16(body + 2) != 1 || u16(body + 14) != 16) return false;
            wav.rate_hz = u32(body + 4);
            have_format = true;
        } else if (id == "data" && have_format) {
            // A size that reaches past the end of the file is cut to the bytes there are, and an
            // odd last byte is dropped.
            std::size_t n = std::min<std::size_t>(size, bytes.size() - body) / 2;
            wav.samples.resize(n);
            if (n > 0) std::memcpy(wav.samples.data(), bytes.data() + body, n * 2);
            return true;
        }
        // Chunks are padded to an even length: a body of 5 bytes takes 6.
        pos = body + size + (size & 1);
    }
    return false;
}

std::vector<Segment> Segments(const Wav& wav) {
    std::vector<Segment> out;
    const auto& s = wav.samples;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == 0) {
            ++i;
            continue;
        }
        std::size_t first = i;
        std::size_t changes = 0;
        while (i < s.size() && s[i] != 0) {
            if (i > first && (s[i] > 0) != (s[i - 1] > 0)) ++changes;
            ++i;
        }
        Segment seg;
        seg.first = first;
        seg.length = i - first;
        // Two sign changes make one wave: 88 changes in 4800 samples at 48000 Hz are 44 waves in
        // 0.1 s, or 440 Hz.
        seg.hz = wav.rate_hz ? changes / 2.0 / (static_cast<double>(seg.length) / wav.rate_hz) : 0;
        out.push_back(seg);
    }
    return out;
}

std::vector<Segment> ToneRuns(const Wav& wav) {
    const auto& s = wav.samples;
    std::vector<Segment> out;
    // The run so far: its first sample, half-waves and their total length.
    std::size_t first = 0, halves = 0, span = 0;
    auto close = [&] {
        // Fewer than three half-waves is the seam between two pitches.
        if (halves >= 3 && wav.rate_hz) {
            Segment seg;
            seg.first = first;
            seg.length = span;
            seg.hz = wav.rate_hz * static_cast<double>(halves) / 2.0 / static_cast<double>(span);
            out.push_back(seg);
        }
        halves = 0;
        span = 0;
    };
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == 0) {
            close();
            ++i;
            continue;
        }
        std::size_t start = i;
        bool positive = s[i] > 0;
        while (i < s.size() && s[i] != 0 && (s[i] > 0) == positive) ++i;
        std::size_t length = i - start;
        if (halves > 0) {
            // The slack is 4% of the mean but at least 1.5 samples: at a mean of 54.5 it is 2.18,
            // so a half-wave of 27 starts a new run, while one of 56 stays in it.
            double mean = static_cast<double>(span) / static_cast<double>(halves);
            // A square wave's half-waves differ by one sample at most.
            if (std::fabs(static_cast<double>(length) - mean) > std::max(1.5, mean * 0.04)) close();
        }
        if (halves == 0) first = start;
        ++halves;
        span += length;
    }
    // A run that lasts to the final sample has met no zero to close it.
    close();
    return out;
}

}  // namespace test_support
