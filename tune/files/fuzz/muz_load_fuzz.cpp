// libFuzzer target: any bytes as a MUZ file, read into the tune by
// replacing or adding. After every read the tune must hold together: no
// more entries than memory, the current note inside the tune, every set
// marker on its own marker entry, and an added file leaves the tune before
// it as it was.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/files/tune_files.h"

namespace {

std::string g_dir;
std::string g_file;

// libFuzzer ends with exit(): the scratch folder goes with it.
void RemoveScratch() {
    std::filesystem::remove_all(g_dir);
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void Setup() {
    char dir[] = "/tmp/muz-fuzz-XXXXXX";
    Check(mkdtemp(dir) != nullptr);
    Check(chdir(dir) == 0);
    unsetenv("DOS_DRIVES");
    dos::Init();
    dos::SetFreeMemory(tune::kMemoryReserve + 2 * tune::kPageCost + 100);
    tune::AllocateNoteMemory();  // two pages: 4095 entries
    g_dir = dir;
    g_file = g_dir + "/F.MUZ";
    std::atexit(RemoveScratch);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Setup(), true);
    (void)ready;
    if (size < 3) return 0;
    const bool adding = data[0] & 1;
    const uint32_t own = adding ? 1u + (data[1] | (data[2] & 0x0F) << 8) : 0;  // up to 4096
    data += 3;
    size -= 3;

    FILE* f = std::fopen(g_file.c_str(), "wb");
    Check(f != nullptr);
    if (size) Check(std::fwrite(data, 1, size, f) == size);
    std::fclose(f);

    tune::TuneState& t = tune::Tune();
    tune::ResetTuneState();
    tune::ResetFiles();
    tune::ClearTune();
    tune::ClearMarkers();
    std::vector<tune::MuzNote> before;
    const uint32_t own_count = own > tune::Capacity() ? tune::Capacity() : own;
    for (uint32_t i = 0; i < own_count; ++i) {
        tune::MuzNote e = i % 97 == 5 && i / 97 < 10
                              ? tune::MakeMarkerEntry(static_cast<char>('0' + i / 97))
                              : tune::MakeNote(1 + i % 8, 1 + i % 12, 0, static_cast<uint16_t>(i));
        if (tune::IsMarkerEntry(e)) t.markers.pos[i / 97] = static_cast<uint16_t>(i);
        tune::EntryAt(static_cast<uint16_t>(i)) = e;
        before.push_back(e);
    }
    t.NoteCount = static_cast<uint16_t>(own_count);
    const tune::marker own_markers = t.markers;
    t.current_note = t.NoteCount;

    dos::Handle h = -1;
    Check(dos::Open("F.MUZ", dos::kRead, h) == dos::kOk);
    const tune::ReadOutcome r = tune::ReadTuneFile(h, adding);
    dos::Close(h);

    Check(t.NoteCount <= tune::Capacity());
    Check(t.current_note <= t.NoteCount);
    for (int m = 0; m < 10; ++m) {
        const uint16_t pos = t.markers.pos[m];
        if (pos == tune::kMarkerUnset) continue;
        Check(pos < t.NoteCount);
        const tune::MuzNote& e = tune::EntryAt(pos);
        Check(tune::IsMarkerEntry(e) && e.octave == '0' + m);
    }
    const uint32_t records = size >= tune::kHeaderBytes ? (size - tune::kHeaderBytes) / 4 : 0;
    if (size < tune::kHeaderBytes) Check(r.result == tune::ReadOutcome::kNotMuz);
    Check(r.added <= records);
    if (adding) {
        Check(t.NoteCount >= own_count);
        for (uint32_t i = 0; i < own_count; ++i) {
            const tune::MuzNote& e = tune::EntryAt(static_cast<uint16_t>(i));
            Check(e.octave == before[i].octave && e.pitch_staccato == before[i].pitch_staccato &&
                  e.duration == before[i].duration);
        }
        for (int m = 0; m < 10; ++m) Check(t.markers.pos[m] == own_markers.pos[m]);
    } else if (r.result == tune::ReadOutcome::kLoaded) {
        Check(t.NoteCount == records);
    }
    return 0;
}
