// The audio module's state, in one place so tests can look inside.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/audio/square_wave.h"
#include "platform/backends/audio/tone_ring.h"
#include "platform/backends/audio/wav_file.h"

namespace audio {

// Requested device buffer: about 10.7 ms at 48 kHz.
constexpr uint16_t kDeviceBufferSamples = 512;
// Slack for a program that makes its call a little after the ideal time.
constexpr uint32_t kLateSlackSamples = kSampleRateHz / 100;
// The WAV file is rendered this far behind the clock, so a change made up to
// this late still lands on its ideal sample.
constexpr uint64_t kWavLagUs = 500000;

struct DeviceState {
    uint32_t id = 0;  // SDL device; 0 = none (silence)
    bool subsystem = false;
    std::string driver;
    // A change at ideal sample s is played at device sample s + offset: far
    // enough ahead that the callback has not rendered it yet when it comes.
    uint32_t offset_samples = 0;
    uint32_t buffer_samples = 0;
    ToneRing ring;
    std::vector<ToneChange> backlog;  // when the ring is full; program thread
    SquareWave wave;                  // callback thread only
    std::atomic<uint64_t> rendered{0};
    std::atomic<uint64_t> skipped{0};
    std::atomic<bool> closing{false};
};

struct WavSink {
    bool active = false;
    WavFile file;  // WAV thread only while it runs
    SquareWave wave;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<ToneChange> incoming;  // under mutex
    bool stopping = false;            // under mutex
    uint64_t end_sample = 0;          // under mutex, once stopping
};

struct AudioState {
    bool started = false;
    std::chrono::steady_clock::time_point t0{};
    uint64_t last_us = 0;  // latest stamp seen
    DeviceState device;
    WavSink wav;
    std::string wav_problem;
};

AudioState& State();

// Device side (device.cpp).
// Opens paused; ResumeDevice starts the callback once the clock runs.
void OpenDevice(AudioState& s);
void ResumeDevice(AudioState& s);
void CloseDevice(AudioState& s);
void SendToDevice(AudioState& s, const ToneChange& change);

}  // namespace audio
