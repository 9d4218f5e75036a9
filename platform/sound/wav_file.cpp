/*
 * Writes 16-bit mono PCM samples to a WAV file through the host output calls. OpenWav puts down a
 * 44-byte header with the expected size, AppendWav adds samples behind it, and PatchWavSizes
 * rewrites the header once the real size differs. CloseWav patches a last time, then finishes the
 * output or abandons it after an error. The first failure stays in the WavFile and stops later
 * appends and patches.
 */
#include "platform/sound/wav_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sound {

namespace {

void Put16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// Low byte first: 0x12345678 is stored as 78 56 34 12.
void Put32(unsigned char* p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

void Fail(WavFile& wav, int err) {
    if (wav.error == 0 && wav.problem.empty()) {
        wav.error = err != 0 ? err : EIO;
        wav.problem = "cannot write " + wav.path + ": " + std::strerror(wav.error);
    }
}

bool WriteAll(WavFile& wav, const void* data, size_t size) {
    errno = 0;
    if (std::fwrite(data, 1, size, wav.out.stream) != size) {
        Fail(wav, errno);
        return false;
    }
    return true;
}

void Header(const WavFile& wav, uint64_t data_bytes, unsigned char* h) {
    const uint32_t data = static_cast<uint32_t>(data_bytes);
    const uint32_t channels = 1;
    const uint32_t bits = 16;
    const uint32_t block = channels * bits / 8;
    h[0] = 'R', h[1] = 'I', h[2] = 'F', h[3] = 'F';
    // The RIFF size leaves out its own first 8 bytes, so it is 44 - 8 = 36 plus the data: 1000
    // samples give 2000 and 2036.
    Put32(h + 4, 36 + data);
    h[8] = 'W', h[9] = 'A', h[10] = 'V', h[11] = 'E';
    h[12] = 'f', h[13] = 'm', h[14] = 't', h[15] = ' ';
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, channels);
    Put32(h + 24, wav.rate_hz);
    Put32(h + 28, wav.rate_hz * block);
    Put16(h + 32, block);
    Put16(h + 34, bits);
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    Put32(h + 40, data);
}

}  // namespace

bool OpenWav(WavFile& wav, const std::string& path, uint32_t rate_hz, uint64_t expected_samples,
             WavKind kind, const std::vector<std::string>& inputs) {
    wav = WavFile{};
    wav.path = path;
    wav.rate_hz = rate_hz;
    errno = 0;
    const bool begun = kind == WavKind::kWhole
                           ? host::BeginOutput(path, wav.out, wav.problem, inputs)
                           : host::BeginRecording(path, wav.out, wav.problem, inputs);
    if (!begun) {
        wav.error = errno != 0 ? errno : EIO;
        return false;
    }
    if (host::OutputStream(wav.out) == nullptr) {
        // Taken before AbandonOutput, which may change errno.
        const int err = errno;
        host::AbandonOutput(wav.out);
        Fail(wav, err);
        return false;
    }
    wav.open = true;
    // Two bytes a sample; clearing the limit's lowest bit keeps the capped size a whole number of
    // samples.
    const uint64_t expected_bytes =
        std::min<uint64_t>(2 * expected_samples, kWavMaxDataBytes & ~uint64_t{1});
    unsigned char h[44];
    Header(wav, expected_bytes, h);
    if (!WriteAll(wav, h, sizeof h)) {
        AbandonWav(wav);
        return false;
    }
    // What the header now says: if the estimate proves right, PatchWavSizes has nothing to
    // rewrite.
    wav.patched_bytes = expected_bytes;
    return true;
}

void AppendWav(WavFile& wav, const int16_t* samples, size_t count) {
    if (!wav.open || wav.error != 0 || wav.full) {
        return;
    }
    unsigned char bytes[8192];
    size_t done = 0;
    while (done < count) {
        size_t n = count - done;
        // At most 4096 samples a pass: 10000 go out as 4096, 4096 and 1808.
        if (n > sizeof bytes / 2) {
            n = sizeof bytes / 2;
        }
        // Only whole samples that still fit are written (5 bytes of room take 2) and the rest is
        // dropped. This sets no error, so CloseWav can still succeed.
        if (wav.data_bytes + 2 * n > kWavMaxDataBytes) {
            n = static_cast<size_t>((kWavMaxDataBytes - wav.data_bytes) / 2);
            wav.full = true;
        }
        for (size_t i = 0; i < n; ++i) {
            Put16(bytes + 2 * i, static_cast<uint16_t>(samples[done + i]));
        }
        if (!WriteAll(wav, bytes, 2 * n)) {
            return;
        }
        wav.data_bytes += 2 * n;
        done += n;
        if (wav.full) {
            return;
        }
    }
}

void PatchWavSizes(WavFile& wav) {
    if (!wav.open || wav.error != 0 || wav.data_bytes == wav.patched_bytes) {
        return;
    }
    unsigned char h[44];
    Header(wav, wav.data_bytes, h);
    errno = 0;
    if (std::fflush(wav.out.stream) != 0 || std::fseek(wav.out.stream, 0, SEEK_SET) != 0) {
        Fail(wav, errno);
        return;
    }
    const bool written = WriteAll(wav, h, sizeof h);
    errno = 0;
    // Back to the end, or the next AppendWav would overwrite samples just after the header.
    if (std::fseek(wav.out.stream, 0, SEEK_END) != 0) {
        Fail(wav, errno);
        return;
    }
    if (written) {
        wav.patched_bytes = wav.data_bytes;
    }
}

bool CloseWav(WavFile& wav) {
    if (!wav.open) {
        return wav.error == 0 && wav.problem.empty();
    }
    // Must come before open is cleared, since PatchWavSizes ignores a closed file; its failure
    // leads to the abandon below.
    PatchWavSizes(wav);
    wav.open = false;
    if (wav.error != 0) {
        host::AbandonOutput(wav.out);
        return false;
    }
    std::string problem;
    errno = 0;
    if (!host::FinishOutput(wav.out, problem)) {
        if (wav.problem.empty()) {
            wav.error = errno != 0 ? errno : EIO;
            wav.problem = problem;
        }
        return false;
    }
    return true;
}

// Leaves error and problem as they are, so the reason for a failed OpenWav survives.
void AbandonWav(WavFile& wav) {
    host::AbandonOutput(wav.out);
    wav.open = false;
}

}  // namespace sound
