/*
 * Turns a tune and its computed timeline into a MIDI file with a single track, written through the
 * SMF library. WriteTimelineMidi sets up tempo, meter and program, then walks the tone changes and
 * feeds them to a Writer, which holds back each note-on until it is known to last. Markers are
 * merged in by entry index, and the finished song goes to a temporary file that is renamed over
 * the target. Library complaints gather in one shared string once CaptureLibraryMessages has
 * installed the handler, and the error paths empty it into the returned outcome.
 */
#include "tools/muz/midi_out.h"

#include <smf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "smf_free.h"

namespace muz {

namespace {

std::string g_library_messages;

void CollectMessage(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    if (!g_library_messages.empty()) g_library_messages += "; ";
    g_library_messages += message ? message : "";
}

// Holds at most 8 bytes, with no check; the longest event built here is the 7-byte time signature.
// Milliseconds pass straight through as pulses, which works because the tempo set below makes one
// pulse last one millisecond.
bool Add(smf_track_t* track, uint32_t ms, std::initializer_list<int> bytes) {
    unsigned char buf[8];
    int n = 0;
    for (int b : bytes) buf[n++] = static_cast<unsigned char>(b);
    smf_event_t* e = smf_event_new_from_pointer(buf, n);
    if (e == nullptr) return false;
    smf_track_add_event_pulses(track, e, static_cast<int>(ms));
    return true;
}

bool AddMarker(smf_track_t* track, uint32_t ms, char digit) {
    const char text[2] = {digit, 0};
    smf_event_t* e = smf_event_new_textual(0x06, text);
    if (e == nullptr) return false;
    smf_track_add_event_pulses(track, e, static_cast<int>(ms));
    return true;
}

// Delays a note-on until something proves the note has length. A caller ends the previous note
// with Off before calling On, so at most one key is pending or sounding.
struct Writer {
    smf_track_t* track;
    MidiOutcome* out;
    int sounding = -1;  // key now on, -1 none
    int pending = -1;   // key put on at pending_ms, not yet written
    uint32_t pending_ms = 0;
    bool ok = true;

    int KeyOf(uint32_t hz) {
        ToneNote n;
        if (!NoteOfFrequency(hz, n)) return -1;
        int key = MidiKey(n.pitch, n.octave);
        // MIDI keys end at 127, so a higher one drops an octave and is counted: 130 becomes 118.
        if (key > 127) {
            key -= 12;
            ++out->moved_down;
        }
        return key;
    }
    void Flush() {
        if (pending < 0) return;
        ok &= Add(track, pending_ms, {0x90, pending, 100});
        ++out->notes;
        sounding = pending;
        pending = -1;
    }
    void Off(uint32_t ms) {
        // A note put on at 250 and ended at 250 was never written, so forgetting it leaves no
        // stray event in the track.
        if (pending >= 0 && pending_ms == ms) {
            // On and off at one tick: a click without a sounding part.
            ++out->clicks;
            pending = -1;
            return;
        }
        Flush();
        if (sounding >= 0) ok &= Add(track, ms, {0x80, sounding, 64});
        sounding = -1;
    }
    void On(uint32_t ms, uint32_t hz) {
        const int key = KeyOf(hz);
        if (key < 0) return;  // not a note of the pitch table: nothing to write
        pending = key;
        pending_ms = ms;
    }
};

}  // namespace

int MidiKey(int pitch, int octave) {
    // Pitch 10 in octave 3 gives 36 + 10 + 23 = 69.
    return 12 * octave + pitch + 23;
}

void CaptureLibraryMessages() {
    g_log_set_default_handler(CollectMessage, nullptr);
}

std::string TakeLibraryMessages() {
    // The swap hands over the text and leaves the shared string empty, so the next error does not
    // repeat it.
    std::string s;
    s.swap(g_library_messages);
    return s;
}

MidiOutcome WriteTimelineMidi(const Tune& t, const Timeline& tl, const MidiOptions& o,
                              const std::string& path) {
    MidiOutcome out;
    smf_t* smf = smf_new();
    if (smf == nullptr) {
        out.error = "out of memory";
        return out;
    }
    smf_track_t* track = smf_track_new();
    smf_add_track(smf, track);
    bool ok = smf_set_ppqn(smf, static_cast<int>(o.quarter_ms)) == 0 && smf_set_format(smf, 0) == 0;
    // With quarter_ms pulses per quarter and quarter_ms * 1000 microseconds per quarter, a pulse
    // is always 1 ms. For 500 the tempo is 500000, sent high byte first as 07 A1 20.
    const uint32_t tempo_us = o.quarter_ms * 1000;
    ok &= Add(track, 0,
              {0xFF, 0x51, 0x03, static_cast<int>(tempo_us >> 16 & 0xFF),
               static_cast<int>(tempo_us >> 8 & 0xFF), static_cast<int>(tempo_us & 0xFF)});
    ok &= Add(track, 0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});  // 4/4
    ok &= Add(track, 0, {0xC0, o.program});

    Writer w{track, &out};
    // Markers go in among the tone changes by their place in the tune, so
    // one that follows a note comes after that note's end at the same tick.
    size_t span = 0;
    // The span index outlives each call, so a span is visited once; this relies on spans being in
    // index order.
    auto markers_before = [&](uint32_t entry) {
        for (; span < tl.spans.size() && tl.spans[span].index < entry; ++span) {
            const EntrySpan& s = tl.spans[span];
            const tune::MuzNote& e = t.entries[s.index];
            if (!tune::IsMarkerEntry(e)) continue;
            // Writes the waiting note-on first, so the note is added to the track ahead of the
            // marker.
            w.Flush();
            ok &= AddMarker(track, static_cast<uint32_t>(s.start_ms), static_cast<char>(e.octave));
            ++out.markers;
        }
    };
    // As the speaker does: the same tone again goes on sounding, any other
    // change ends the note that sounds.
    uint32_t current_hz = 0;
    for (const ToneStep& step : tl.tones) {
        const uint32_t ms = static_cast<uint32_t>(step.ms);
        markers_before(step.entry);
        if (step.hz == current_hz) continue;
        w.Off(ms);
        if (step.hz != 0) w.On(ms, step.hz);
        // Updated even when On found no key for the frequency, so a repeat of that tone is skipped
        // too.
        current_hz = step.hz;
    }
    // Picks up the markers after the last tone change, before the final note is closed at the end
    // time.
    markers_before(UINT32_MAX);
    w.Off(static_cast<uint32_t>(tl.end_ms));
    ok &= w.ok;
    ok &= smf_track_add_eot_pulses(track, static_cast<int>(tl.end_ms)) == 0;
    if (!ok) {
        out.error = "cannot build the MIDI events: " + TakeLibraryMessages();
        FreeSmf(smf);
        return out;
    }
    // Written beside the target and renamed over it when complete.
    const size_t slash = path.rfind('/');
    std::string tmp = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) +
                      "/.muz-mid-XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        out.error = "cannot write " + path + ": " + std::strerror(errno);
        FreeSmf(smf);
        return out;
    }
    ::close(fd);
    // The mask can only be read by setting it, hence the second call to restore it. With 022 the
    // file gets mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(tmp.c_str(), 0666 & ~mask);
    const int saved = smf_save(smf, tmp.c_str());
    FreeSmf(smf);
    if (saved != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
        // Kept before unlink, which may change errno.
        const int err = errno;
        ::unlink(tmp.c_str());
        std::string said = TakeLibraryMessages();
        out.error = "cannot write " + path + ": " + (said.empty() ? std::strerror(err) : said);
        return out;
    }
    return out;
}

}  // namespace muz
