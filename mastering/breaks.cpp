/*
 * Turns break signals into a noted flag that the program acts on at a point of its choosing:
 * CatchBreaks installs the handler, CheckBreak polls and exits, ReleaseBreaks restores the old
 * handlers.
 */
#include "breaks.h"

#include <signal.h>

#include "platform/dos/dos.h"

namespace mastering {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct Breaks {
    bool caught = false;
    struct sigaction previous[3] = {};
};
Breaks g_breaks;
volatile sig_atomic_t g_break_noted = 0;

void NoteBreak(int) {
    g_break_noted = 1;
}

}  // namespace

void CatchBreaks() {
    // A second pass would save NoteBreak itself as the previous handler and lose the real one.
    if (g_breaks.caught) return;
    g_break_noted = 0;
    struct sigaction note {};
    note.sa_handler = NoteBreak;
    sigemptyset(&note.sa_mask);
    // Restarted calls: the copy goes on to the end of the member.
    note.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &note, &g_breaks.previous[i]);
    g_breaks.caught = true;
}

void ReleaseBreaks() {
    if (!g_breaks.caught) return;
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &g_breaks.previous[i], nullptr);
    g_breaks.caught = false;
}

void CheckBreak() {
    if (g_break_noted == 0) return;
    g_break_noted = 0;
    // Exit runs with the earlier handlers back in place.
    ReleaseBreaks();
    dos::Exit(255);
}

}  // namespace mastering
