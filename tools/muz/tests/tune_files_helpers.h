// Small helpers of the muz tests: tunes from short lists, and a MIDI file
// as an independent reader sees it.
#pragma once

#include <string>
#include <vector>

#include "tests/support/shell.h"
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

// The events of a MIDI file as Debian's python3-mido reads it, one a line:
// absolute tick, then the event ("on 69", "off 69", "marker 3", "tempo
// 360000", "program 80", "end"), and a first line "ticks Q type T".
inline std::string MidoEvents(const std::string& path, int& status) {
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
    return test_support::ShellRaw("/usr/bin/python3 -c " + test_support::Quote(kScript) + " " +
                                      test_support::Quote(path) + " 2>&1",
                                  &status);
}

}  // namespace muztest
