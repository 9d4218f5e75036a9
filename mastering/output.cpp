#include "output.h"

#include <string>

#include "platform/dos/dos.h"

namespace mastering {

namespace {

// Large enough that a show's progress goes out in a few writes.
constexpr std::size_t kFlushAt = 32768;

struct Output {
    std::string pending;
};
Output g_output;

}  // namespace

void Print(std::string_view text) {
    g_output.pending += text;
    if (g_output.pending.size() >= kFlushAt) FlushOutput();
}

void FlushOutput() {
    if (g_output.pending.empty()) return;
    std::string text;
    text.swap(g_output.pending);
    dos::WriteStdout(text);
}

void ResetOutput() {
    g_output = Output{};
}

}  // namespace mastering
