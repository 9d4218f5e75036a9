/*
 * Takes the terminal's modes and gives them back, all through the one g_restore. SaveTerminal
 * comes first, since the other calls work on the descriptor and settings it stores; each Step then
 * adds an undo string and rebuilds the emergency bytes. RestoreTerminal builds its strings on the
 * spot and drains input, while EmergencyRestore writes only bytes prepared beforehand.
 */
#include "restore.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "tty.h"

namespace terminal {
namespace {

constexpr char kKittyPop[] = "\x1b[<u";
// Replies and releases still on their way when we leave.
constexpr int kDrainQuietMs = 40;
constexpr int kDrainMaxMs = 400;

struct Restore {
    int tty = -1;
    termios saved{};
    // Only the pointers are kept, so strings given to Step must live until the restore.
    std::vector<const char*> undo;  // in the order taken; run backwards
    // The undo sequence as bytes a signal handler can write.
    char emergency[256] = {};
    std::size_t emergency_len = 0;
    std::atomic<int> kitty_flags{-1};
};

Restore g_restore;

bool KittyPushed() {
    // 0 is an answer as well; only -1 means that none has come.
    return g_restore.kitty_flags.load() >= 0;
}

std::string ModesUndo() {
    std::string s;
    for (auto it = g_restore.undo.rbegin(); it != g_restore.undo.rend(); ++it) s += *it;
    return s;
}

void UpdateEmergency() {
    std::string s = ModesUndo();
    // Undo bytes past the buffer's 256 are cut off.
    std::size_t n = std::min(s.size(), sizeof g_restore.emergency);
    std::memcpy(g_restore.emergency, s.data(), n);
    g_restore.emergency_len = n;
}

}  // namespace

bool SaveTerminal(int tty) {
    // On failure the descriptor is not taken over, and closing it stays with the caller.
    if (tcgetattr(tty, &g_restore.saved) != 0) return false;
    g_restore.tty = tty;
    g_restore.undo.clear();
    g_restore.kitty_flags = -1;
    UpdateEmergency();
    return true;
}

void RawModeOn() {
    termios raw = RawMode(g_restore.saved);
    tcsetattr(g_restore.tty, TCSAFLUSH, &raw);
}

int Tty() {
    return g_restore.tty;
}

void Step(const char* on, const char* off) {
    WriteAll(g_restore.tty, on, std::strlen(on));
    g_restore.undo.push_back(off);
    UpdateEmergency();
}

void KittyFlagsConfirmed(int flags) {
    g_restore.kitty_flags = flags;
}

void RestoreTerminal() {
    // The pop comes before the alternate screen goes: its stack is its own.
    WriteAll(g_restore.tty, (KittyPushed() ? std::string(kKittyPop) : std::string()) + ModesUndo());
    DrainInput(g_restore.tty, kDrainQuietMs, kDrainMaxMs);
    tcsetattr(g_restore.tty, TCSAFLUSH, &g_restore.saved);
}

void EmergencyRestore() {
    if (g_restore.tty < 0) return;
    if (KittyPushed()) WriteAll(g_restore.tty, kKittyPop, sizeof kKittyPop - 1);
    WriteAll(g_restore.tty, g_restore.emergency, g_restore.emergency_len);
    tcsetattr(g_restore.tty, TCSAFLUSH, &g_restore.saved);
}

void ReleaseTerminal() {
    if (g_restore.tty >= 0) close(g_restore.tty);
    // Makes a second call, or a later EmergencyRestore, do nothing.
    g_restore.tty = -1;
}

}  // namespace terminal
