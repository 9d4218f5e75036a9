/*
 * Turns a seed into a repeatable run of key events, hands the run to a caller's check, and cuts a
 * failing run down before reporting it. RunStorms drives this: RandomKeys builds the whole
 * sequence, the check answers with a text, and Shrink calls the same check again on shorter
 * copies. A check therefore has to start from a fresh state and give the same answer for the same
 * keys. Watchdog stands apart, with a thread of its own that ends the process when a run hangs.
 */
#include "storm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/backends/virtual/vm.h"

namespace storm {
namespace {

constexpr uint8_t kLastScan = 0x58;  // F12

// Drawn as int because the standard distribution is not defined for 8-bit types; both ends, 1 and
// 0x58, can come up.
uint8_t AnyScan(std::mt19937_64& rng) {
    return static_cast<uint8_t>(std::uniform_int_distribution<int>(1, kLastScan)(rng));
}

int Percent(std::mt19937_64& rng) {
    return std::uniform_int_distribution<int>(0, 99)(rng);
}

uint32_t Gap(std::mt19937_64& rng) {
    // Mostly typing speed, sometimes a held note's length.
    return Percent(rng) < 80 ? std::uniform_int_distribution<uint32_t>(5, 120)(rng)
                             : std::uniform_int_distribution<uint32_t>(120, 900)(rng);
}

}  // namespace

// One generator feeds all the draws, so adding or reordering a draw changes what an old seed
// produces. The result exceeds count by the number of keys still held at the end.
Keys RandomKeys(uint64_t seed, std::size_t count, const Bias& bias) {
    std::mt19937_64 rng(seed);
    Keys keys;
    std::vector<uint8_t> held;
    while (keys.size() < count) {
        Key k;
        k.ms = Gap(rng);
        const int roll = Percent(rng);
        // Each percentage applies to what the earlier branches left: with a key held and the
        // default bias, 45% of events are releases and waits take 8% of the other 55%, about 4.4%.
        if (!held.empty() && roll < bias.release_percent) {
            const std::size_t at =
                std::uniform_int_distribution<std::size_t>(0, held.size() - 1)(rng);
            k.kind = Key::kRelease;
            k.scan = held[at];
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (Percent(rng) < bias.wait_percent) {
            k.kind = Key::kWait;
            k.ms = std::uniform_int_distribution<uint32_t>(50, 1000)(rng);
        } else if (!bias.extended.empty() && Percent(rng) < bias.extended_percent) {
            k.kind = Key::kExtended;
            k.scan = bias.extended[std::uniform_int_distribution<std::size_t>(
                0, bias.extended.size() - 1)(rng)];
        } else if (bias.break_per_mille > 0 &&
                   std::uniform_int_distribution<int>(0, 999)(rng) < bias.break_per_mille) {
            k.kind = Key::kBreak;
        } else {
            const bool favoured = !bias.favoured.empty() && Percent(rng) < bias.favoured_percent;
            k.scan = favoured ? bias.favoured[std::uniform_int_distribution<std::size_t>(
                                    0, bias.favoured.size() - 1)(rng)]
                              : AnyScan(rng);
            // held lists a key once however often it repeats, so one release brings it up. A key
            // already down is pressed again, never tapped; one that is up gets a press 30% of the
            // time, else a tap.
            const bool down = std::find(held.begin(), held.end(), k.scan) != held.end();
            const int how = Percent(rng);
            if (down || how < 30) {
                // A held key repeats its make code, as the keyboard's typematic does.
                k.kind = Key::kPress;
                if (!down) held.push_back(k.scan);
            } else {
                k.kind = Key::kTap;
            }
        }
        keys.push_back(k);
    }
    for (uint8_t scan : held) keys.push_back({Key::kRelease, scan, 20});
    return keys;
}

void Send(const Key& key) {
    switch (key.kind) {
        case Key::kTap: vm::Tap(key.scan); break;
        case Key::kPress: vm::Press(key.scan); break;
        case Key::kRelease: vm::Release(key.scan); break;
        case Key::kWait: break;
        case Key::kBreak: vm::Break(); break;
        case Key::kExtended: vm::Keystroke(0, key.scan); break;
    }
    // For kWait the switch schedules nothing, and this pause is the whole event.
    vm::Wait(key.ms);
}

namespace {

// What kind of failure a text names: its words up to the first number or
// quotation, so shrinking keeps to the same fault.
std::string Kind(const std::string& failure) {
    // "key 12: row 30 is wrong" becomes "row ": the part up to the first ": " goes, then
    // everything from the first digit or quote.
    std::size_t at = failure.find(": ");
    std::string text = at == std::string::npos ? failure : failure.substr(at + 2);
    const std::size_t cut = text.find_first_of("0123456789\"");
    return cut == std::string::npos ? text : text.substr(0, cut);
}

}  // namespace

Keys Shrink(const Keys& keys, const Check& check) {
    const std::string kind = Kind(check(keys));
    Keys best = keys;
    // Ten keys give chunks of 5, 2 and 1. The floor of 1 matters for a single key, where a chunk
    // of 0 would never move at forward.
    for (std::size_t chunk = std::max<std::size_t>(1, best.size() / 2);; chunk /= 2) {
        bool dropped = true;
        // Passes repeat at one size until nothing drops, because losing a later chunk can make an
        // earlier one unnecessary.
        while (dropped) {
            dropped = false;
            for (std::size_t at = 0; at < best.size();) {
                Keys shorter = best;
                const std::size_t end = std::min(best.size(), at + chunk);
                shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(at),
                              shorter.begin() + static_cast<std::ptrdiff_t>(end));
                const std::string failure = check(shorter);
                if (!failure.empty() && Kind(failure) == kind) {
                    // at stays where it is, since the keys behind the gap have moved down into it.
                    best = shorter;
                    dropped = true;
                } else {
                    at += chunk;
                }
            }
        }
        if (chunk == 1) break;
    }
    return best;
}

std::string AsTableRow(const Keys& keys) {
    // Indexed by Key::Kind, so the names must keep the enum's order.
    static const char* kNames[] = {"kTap", "kPress", "kRelease", "kWait", "kBreak", "kExtended"};
    std::string out = "{";
    char buf[64];
    for (const Key& k : keys) {
        std::snprintf(buf, sizeof buf, "{storm::Key::%s, 0x%02X, %u}, ", kNames[k.kind], k.scan,
                      k.ms);
        out += buf;
    }
    if (!keys.empty()) out.resize(out.size() - 2);
    return out + "}";
}

int Seeds(int fallback) {
    const char* v = std::getenv("STORM_SEEDS");
    // Unset, non-numeric, zero and negative values all give the fallback.
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

std::size_t KeysPerSeed(std::size_t fallback) {
    const char* v = std::getenv("STORM_KEYS");
    return v && std::atoi(v) > 0 ? static_cast<std::size_t>(std::atoi(v)) : fallback;
}

std::size_t RunStorms(const char* program, int seeds, std::size_t count, const Bias& bias,
                      const Check& check) {
    std::size_t sent = 0;
    // Starting at 40 with 3 seeds runs 40, 41 and 42, so a reported seed can be replayed alone.
    const uint64_t first = std::getenv("STORM_FIRST_SEED")
                               ? std::strtoull(std::getenv("STORM_FIRST_SEED"), nullptr, 10)
                               : 1;
    for (uint64_t seed = first; seed < first + static_cast<uint64_t>(seeds); ++seed) {
        const Keys keys = RandomKeys(seed, count, bias);
        sent += keys.size();
        const std::string failure = check(keys);
        if (failure.empty()) continue;
        const Keys shortest = Shrink(keys, check);
        // ADD_FAILURE does not end the test, so later seeds still run. The second check gives the
        // message that belongs to the shortened keys.
        ADD_FAILURE() << program << " storm, seed " << seed << ": " << failure
                      << "\n  shortest sequence (" << shortest.size()
                      << " events): " << check(shortest) << "\n  " << AsTableRow(shortest);
    }
    return sent;
}

struct Watchdog::Impl {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
};

Watchdog::Watchdog(int seconds, std::string what) : impl_(new Impl) {
    impl_->thread = std::thread([this, seconds, what = std::move(what)] {
        std::unique_lock<std::mutex> lock(impl_->mutex);
        // The predicate covers a run that finishes before this wait begins, as well as spurious
        // wakeups; only a real timeout reaches the abort.
        if (!impl_->done.wait_for(lock, std::chrono::seconds(seconds),
                                  [this] { return impl_->finished; })) {
            std::fprintf(stderr, "storm: no answer within %d s: %s\n", seconds, what.c_str());
            std::fflush(stderr);
            std::abort();
        }
    });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->finished = true;
    }
    impl_->done.notify_all();
    // The thread uses the mutex and flag in impl_, so it must have ended before they are deleted.
    impl_->thread.join();
    delete impl_;
}

}  // namespace storm
