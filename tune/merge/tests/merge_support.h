// Merges on the virtual PC: voice files written into a fresh drive C:, the
// merge run with the user's answers typed at its questions, and the output
// taken apart again.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "dosui/install_block.h"
#include "merge_state.h"
#include "platform/backends/virtual/vm.h"
#include "platform/dos/tests/dos_fixture.h"
#include "platform/kit/entries.h"
#include "platform/kit/kit.h"
#include "platform/pc/scan_codes.h"
#include "tune/core/muz_format.h"
#include "tune/core/note_memory.h"
#include "tune/core/tests/muz_note_compare.h"
#include "tune/core/tone.h"
#include "tune/core/tune_state.h"
#include "tune/dialogs/status_line.h"
#include "tune/merge/merge.h"

namespace merge_test {

using tune::MuzNote;

constexpr uint8_t kScanEnter = pc::kScanEnter, kScanEsc = pc::kScanEsc;

// A note of voice v (1..4), number i, of the given length: octave and
// pitch tell voice and number apart in the output.
inline MuzNote Note(int v, int i, uint16_t ms) {
    return tune::MakeNote(static_cast<uint8_t>(v), static_cast<uint8_t>(1 + i % 12),
                          static_cast<uint8_t>(i % 11), ms);
}
inline MuzNote Marker(char c) {
    return tune::MakeMarkerEntry(c);
}
inline std::vector<MuzNote> Notes(int v, int n, uint16_t ms) {
    std::vector<MuzNote> out;
    for (int i = 0; i < n; ++i) out.push_back(Note(v, i, ms));
    return out;
}
inline MuzNote WithLength(MuzNote e, uint16_t ms) {
    e.duration = ms;
    return e;
}

// V1.MUZ .. V4.MUZ (built in steps: GCC 12 warns wrongly on a + chain).
inline std::string VoiceFile(int v) {
    std::string name = "V";
    name += std::to_string(v);
    name += ".MUZ";
    return name;
}

// A MUZ file: ten unset markers, the count (the entries' own unless given)
// and the entries.
inline std::string MuzBytes(const std::vector<MuzNote>& entries, int count = -1) {
    std::string b(36, '\0');
    for (int i = 0; i < 20; ++i) b[i] = '\xFF';
    const uint16_t c = static_cast<uint16_t>(count < 0 ? entries.size() : count);
    std::memcpy(&b[20], &c, 2);
    b[22] = 1;
    b.resize(tune::kHeaderBytes + tune::kEntryBytes * entries.size());
    tune::EncodeEntries(entries.data(), entries.size(),
                        reinterpret_cast<uint8_t*>(b.data()) + tune::kHeaderBytes);
    return b;
}

struct Muz {
    std::string header;  // the 36 bytes before the entries
    uint16_t count = 0;
    std::vector<MuzNote> entries;
};
inline Muz ParseMuz(const std::string& b) {
    Muz m;
    m.header = b.substr(0, 36);
    if (b.size() >= 22) std::memcpy(&m.count, b.data() + 20, 2);
    m.entries.resize(static_cast<std::size_t>(tune::EntriesInFile(b.size())));
    tune::DecodeEntries(reinterpret_cast<const uint8_t*>(b.data()) + tune::kHeaderBytes,
                        m.entries.size(), m.entries.data());
    return m;
}
// The header a merge writes: no markers, a FileInfo of zeros but its count.
inline std::string MergedHeader(uint16_t count) {
    std::string h(36, '\0');
    for (int i = 0; i < 20; ++i) h[i] = '\xFF';
    std::memcpy(&h[20], &count, 2);
    return h;
}

// Files of this process open under a host folder.
inline int OpenFilesUnder(const std::string& folder) {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            const ssize_t len = readlink(link.c_str(), target, sizeof target - 1);
            if (len > 0 &&
                std::string(target, static_cast<std::size_t>(len)).rfind(folder + "/", 0) == 0)
                ++n;
        }
        closedir(d);
    }
    return n;
}

// The tune in note memory while merges run: it must come out untouched.
inline std::vector<MuzNote> KeptTune() {
    return {tune::MakeNote(4, 1, 0, 360), tune::MakeRest(180), tune::MakeNote(5, 9, 3, 720)};
}

class MergeTest : public dostest::DosTest {
   protected:
    void TearDown() override {
        vm::Stop();
        tune::ResetMerge();
        tune::FreeNoteMemory();
        DosTest::TearDown();
    }
    int OpenFiles() const { return OpenFilesUnder(dir_); }
    void WriteVoice(const std::string& name, const std::vector<MuzNote>& entries, int count = -1) {
        dostest::WriteHostFile(Host(name), MuzBytes(entries, count));
    }
    // Runs the merge on the virtual PC after a fresh start of the editor
    // with a small tune in memory; then the test answers the questions.
    void Start(void (*merge)()) {
        done_ = false;
        vm::Start([this, merge](const std::vector<std::string>&) -> int {
            kit::Init();
            kit::ResetEntries();
            kit::SetLineEntryUpperCase(true);
            dosui::ResetBlock();
            tune::ResetDialogs();
            const dosui::InstallBlock& b = dosui::Block();
            tune::SetDialogColours(b.HighlightColour, b.NormalColour, b.SecondaryColour);
            tune::ResetTuneState();
            tune::ResetMerge();
            tune::BuildPitchTables();
            tune::FreeNoteMemory();
            dos::SetFreeMemory(tune::kMemoryReserve + tune::kPageCost + 8000);
            tune::AllocateNoteMemory();
            const std::vector<MuzNote> kept = KeptTune();
            for (std::size_t i = 0; i < kept.size(); ++i)
                tune::EntryAt(static_cast<uint16_t>(i)) = kept[i];
            tune::Tune().NoteCount = static_cast<uint16_t>(kept.size());
            tune::Tune().file_name = first_voice_;
            merge();
            done_ = true;
            return 0;
        });
    }
    static void Answer(const std::string& text) {
        vm::Type(text);
        vm::Tap(kScanEnter);
        vm::Run();
    }
    static void Return() { Answer(""); }
    static void Esc() {
        vm::Tap(kScanEsc);
        vm::Run();
    }
    static void AnyKey() {
        vm::Type(" ");
        vm::Run();
    }
    // Row 1 without trailing blanks.
    static std::string Status() {
        std::string s = vm::RowText(1);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // The characters (code page bytes) of a row from col, count of them, and
    // whether all are in the merge's figure colour.
    static std::string At(int row, int col, int count) {
        std::string text;
        for (int c = col; c < col + count; ++c) text += static_cast<char>(vm::CharAt(row, c));
        return text;
    }
    static bool InFigureColour(int row, int col, int count) {
        for (int c = col; c < col + count; ++c)
            if (vm::AttrAt(row, c) != tune::kMergeFigureColour) return false;
        return true;
    }
    // Voice names V1.MUZ .. Vn.MUZ: each question after the first offers
    // the right name, and the output is offered as V.MUZ.
    void AnswerVoices(int voices) {
        Answer(std::to_string(voices));
        ASSERT_EQ(Status().rfind("Voice #1:", 0), 0u) << Status();
        Answer("V1");
        for (int v = 2; v <= voices; ++v) {
            ASSERT_EQ(Status().rfind("Voice #" + std::to_string(v) + ":", 0), 0u) << Status();
            Return();
        }
        ASSERT_EQ(Status().rfind("OUTPUT file name:", 0), 0u) << Status();
    }
    Muz Output(const std::string& name = "V.MUZ") {
        return ParseMuz(dostest::ReadHostFile(Host(name)));
    }
    void ExpectTuneKept() {
        ASSERT_EQ(tune::Tune().NoteCount, KeptTune().size());
        for (std::size_t i = 0; i < KeptTune().size(); ++i)
            EXPECT_EQ(tune::EntryAt(static_cast<uint16_t>(i)), KeptTune()[i]) << i;
    }
    bool done_ = false;
    std::string first_voice_;
};

}  // namespace merge_test
