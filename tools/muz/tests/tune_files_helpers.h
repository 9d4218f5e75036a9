// Small helpers of the muz tests: tunes from short lists, scratch folders,
// running a command and reading what it prints.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/muz/muz_tune.h"

namespace muztest {

inline muz::Tune MakeTune(const std::vector<tune::MuzNote>& entries) {
    muz::Tune t;
    for (int m = 0; m < 10; ++m) t.markers.pos[m] = tune::kMarkerUnset;
    for (size_t i = 0; i < entries.size(); ++i)
        if (tune::IsMarkerEntry(entries[i]) && entries[i].octave >= '0' && entries[i].octave <= '9')
            t.markers.pos[entries[i].octave - '0'] = static_cast<uint16_t>(i);
    t.entries = entries;
    t.info.count = static_cast<uint16_t>(entries.size());
    return t;
}

inline std::filesystem::path ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "muz-test-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    return made ? std::filesystem::path(made) : std::filesystem::path();
}

struct Result {
    int status = -1;
    std::string out;
};

inline Result Run(const std::string& command) {
    Result r;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    const int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string BuildDir() {
    const char* b = std::getenv("ZEN_BUILD_DIR");
    return b ? b : "build";
}

// The events of a MIDI file as Debian's python3-mido reads it, one a line:
// absolute tick, then the event ("on 69", "off 69", "marker 3", "tempo
// 360000", "program 80", "end"), and a first line "ticks Q type T".
inline Result MidoEvents(const std::string& path) {
    static const char kScript[] =
        "import sys, mido\n"
        "m = mido.MidiFile(sys.argv[1])\n"
        "print('ticks', m.ticks_per_beat, 'type', m.type, 'tracks', len(m.tracks))\n"
        "for tr in m.tracks:\n"
        "  t = 0\n"
        "  for e in tr:\n"
        "    t += e.time\n"
        "    if e.type == 'note_on' and e.velocity > 0: print(t, 'on', e.note, 'ch', e.channel)\n"
        "    elif e.type in ('note_on', 'note_off'): print(t, 'off', e.note)\n"
        "    elif e.type == 'marker': print(t, 'marker', e.text)\n"
        "    elif e.type == 'set_tempo': print(t, 'tempo', e.tempo)\n"
        "    elif e.type == 'program_change': print(t, 'program', e.program)\n"
        "    elif e.type == 'end_of_track': print(t, 'end')\n";
    return Run("/usr/bin/python3 -c " + Quote(kScript) + " " + Quote(path));
}

}  // namespace muztest
