/*
 * Finds how long a held key waits before it repeats and how fast it then repeats. FindRepeatTiming
 * takes the environment variables first and asks the console, then the X server, only for what
 * they leave open. Each source fills its result only on success, so when both fail, the values a
 * new RepeatTiming starts with stand. The X query runs on a detached thread that shares an XQuery
 * with the caller, so a display that hangs delays the start only by the wait set here.
 */
#include "repeat_timing.h"

#include <dlfcn.h>
#include <linux/kd.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace terminal {
namespace {

// An X server that does not answer within this does not hold up the start.
constexpr auto kXServerWait = std::chrono::milliseconds(300);
constexpr unsigned kXkbUseCoreKbd = 0x0100;

bool ParseMs(const char* text, long low, long high, long& out) {
    // An empty string would parse as 0 with nothing left over, so the end check alone would not
    // catch it.
    if (*text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (*end != '\0' || errno != 0 || v < low || v > high) return false;
    out = v;
    return true;
}

bool ConsoleTiming(int tty, RepeatTiming& out) {
    kbd_repeat rep{-1, -1};  // no change: the values in force come back
    if (tty < 0 || ioctl(tty, KDKBDREP, &rep) != 0 || rep.delay <= 0 || rep.period <= 0)
        return false;
    out.delay_ms = static_cast<uint64_t>(rep.delay);
    out.interval_ms = static_cast<uint64_t>(rep.period);
    return true;
}

// Held by the asking thread and the waiting caller through a shared_ptr, so it lives until the
// later of them is finished. done says the thread has its answer, ok that the timing in it is
// valid.
struct XQuery {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    bool ok = false;
    RepeatTiming timing;
};

// libX11 is opened only here, so the programs run where it is not installed.
void AskXServer(const std::shared_ptr<XQuery>& q) {
    // Results gather in locals and the mutex is taken only at the end: held during a blocking X
    // call, it would keep wait_for from returning at its timeout.
    bool ok = false;
    RepeatTiming t;
    if (void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL)) {
        using Open = void* (*)(const char*);
        using Close = int (*)(void*);
        using GetRate = int (*)(void*, unsigned, unsigned*, unsigned*);
        auto open = reinterpret_cast<Open>(dlsym(x11, "XOpenDisplay"));
        auto close = reinterpret_cast<Close>(dlsym(x11, "XCloseDisplay"));
        auto get_rate = reinterpret_cast<GetRate>(dlsym(x11, "XkbGetAutoRepeatRate"));
        if (open && close && get_rate) {
            if (void* display = open(nullptr)) {
                unsigned delay = 0, interval = 0;
                if (get_rate(display, kXkbUseCoreKbd, &delay, &interval) && delay > 0 &&
                    interval > 0) {
                    t.delay_ms = delay;
                    t.interval_ms = interval;
                    ok = true;
                }
                close(display);
            }
        }
        dlclose(x11);
    }
    std::lock_guard<std::mutex> lock(q->mutex);
    q->ok = ok;
    q->timing = t;
    q->done = true;
    q->done_cv.notify_all();
}

bool XServerTiming(RepeatTiming& out) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    auto q = std::make_shared<XQuery>();
    // A remote display that does not answer may take minutes to fail.
    std::thread(AskXServer, q).detach();
    std::unique_lock<std::mutex> lock(q->mutex);
    // The predicate also covers an answer that came before the wait began. After a timeout the
    // thread goes on with its own reference to q.
    if (!q->done_cv.wait_for(lock, kXServerWait, [&] { return q->done; }) || !q->ok) return false;
    out = q->timing;
    return true;
}

}  // namespace

void TimingFromEnvironment(const char* delay, const char* rate, FoundTiming& found, bool& delay_set,
                           bool& rate_set) {
    delay_set = rate_set = false;
    long v = 0;
    if (delay) {
        if (ParseMs(delay, 100, 5000, v)) {
            found.timing.delay_ms = static_cast<uint64_t>(v);
            delay_set = true;
        } else {
            found.warning += std::string("terminal: KEY_REPEAT_DELAY_MS: \"") + delay +
                             "\" is not 100 to 5000 ms; ignored\n";
        }
    }
    if (rate) {
        if (ParseMs(rate, 2, 200, v)) {
            // Repeats a second become milliseconds between repeats, rounded down: 30 gives 33, 200
            // gives 5. The lower limit of 2 keeps the divisor from zero.
            found.timing.interval_ms = static_cast<uint64_t>(1000 / v);
            rate_set = true;
        } else {
            found.warning += std::string("terminal: KEY_REPEAT_RATE: \"") + rate +
                             "\" is not 2 to 200 a second; ignored\n";
        }
    }
}

FoundTiming FindRepeatTiming(int tty) {
    FoundTiming found;
    bool delay_set = false, rate_set = false;
    TimingFromEnvironment(std::getenv("KEY_REPEAT_DELAY_MS"), std::getenv("KEY_REPEAT_RATE"), found,
                          delay_set, rate_set);
    if (delay_set && rate_set) {
        found.from = "the environment";
        return found;
    }
    // What the variables leave open comes from the keyboard.
    RepeatTiming keyboard;
    if (ConsoleTiming(tty, keyboard))
        found.from = "the console";
    else if (XServerTiming(keyboard))
        found.from = "the X server";
    else
        found.from = "the defaults";
    // With only KEY_REPEAT_RATE=20 set, the interval is 50 ms and the delay is the keyboard's.
    if (!delay_set) found.timing.delay_ms = keyboard.delay_ms;
    if (!rate_set) found.timing.interval_ms = keyboard.interval_ms;
    if (delay_set || rate_set) found.from = "the environment and " + found.from;
    return found;
}

}  // namespace terminal
