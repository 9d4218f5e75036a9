// The audio module's state, in one place so tests can look inside.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/audio/sound_names.h"
#include "platform/backends/audio/tone_ring.h"

namespace audio {

// Requested device buffer: about 10.7 ms at 48 kHz.
constexpr uint16_t kDeviceBufferSamples = 512;
// Slack for a program that makes its call a little after the ideal time.
constexpr uint32_t kLateSlackSamples = kSampleRateHz / 100;
// The WAV file is rendered this far behind the clock, so a change made up to
// this late still lands on its ideal sample.
constexpr uint64_t kWavLagUs = 500000;

// A device closes after this much silence, so an idle program is not woken
// for every buffer; a tone opens it again ahead of its sample.
constexpr uint32_t kIdleCloseMs = 1000;

struct DeviceState {
    std::atomic<uint32_t> id{0};  // SDL device; 0 = none or closed (silence)
    bool subsystem = false;       // device thread only
    std::string driver;
    // A change at ideal sample s is played at device sample s + offset: far
    // enough ahead that the callback has not rendered it yet when it comes.
    uint32_t offset_samples = 0;
    uint32_t buffer_samples = 0;
    ToneRing ring;
    std::vector<ToneChange> backlog;  // when the ring is full; under control
    SquareWave wave;                  // callback thread, or device thread while closed
    std::atomic<uint64_t> rendered{0};
    std::atomic<uint64_t> skipped{0};
    std::atomic<bool> closing{false};

    // The device thread opens the device (probing can take a while, so
    // never on the program thread), closes it once silence has lasted,
    // and opens it again when a tone comes.
    // An SDL thread: SDL keeps data of its own per thread, freed only for
    // the threads it made. The starter loads SDL and makes it.
    void* thread = nullptr;
    std::thread starter;
    // The starter waits for this: loading SDL's fifty libraries beside the
    // program's own start slows its first screen by half.
    std::binary_semaphore go{0};
    std::atomic<bool> go_given{false};
    std::mutex control;
    std::counting_semaphore<> kick{0};
    bool stopping = false;              // under control
    bool wanted = false;                // under control: a change waits for the device
    uint64_t sent = 0;                  // under control: changes handed to the ring
    std::atomic<bool> available{true};  // false once SDL has no audio at all
    std::atomic<bool> settled{false};   // the first open has been tried
    std::atomic<uint64_t> consumed{0};  // callback: changes taken from the ring
    // Callback: consumed + 1 while silent with nothing left to play, else 0;
    // with the device sample where that silence began.
    std::atomic<uint64_t> silent_after{0};
    std::atomic<uint64_t> silent_from{0};
    std::atomic<uint64_t> opened_at{0};  // device sample of the latest open's first callback
    std::atomic<uint32_t> opens{0};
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

// Device side (device.cpp). StartDevice returns at once: the device opens
// on its own thread; tone changes made meanwhile wait for it.
void StartDevice(AudioState& s);
void StopDevice(AudioState& s);
void SendToDevice(AudioState& s, const ToneChange& change);
// Lets the starter load SDL and look for the device (once; the first tone
// and WaitUntilSettled do it too).
void LetDeviceStart(AudioState& s);
// For tests: blocks until the first open has been tried.
void WaitUntilSettled(AudioState& s);

}  // namespace audio
