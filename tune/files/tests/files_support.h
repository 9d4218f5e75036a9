// Tune files on the virtual PC: the DOS tests' fresh host folder as drive C:
// for each test, tunes made of all-different entries, and MUZ files taken
// apart.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backends/virtual/vm.h"
#include "platform/dos/dos.h"
#include "platform/dos/tests/dos_fixture.h"
#include "platform/kit/entries.h"
#include "platform/kit/kit.h"
#include "tests/support/files.h"
#include "tune/core/editor_view.h"
#include "tune/core/note_memory.h"
#include "tune/core/tests/muz_note_compare.h"
#include "tune/core/tone.h"
#include "tune/core/tune_state.h"
#include "tune/dialogs/status_line.h"
#include "tune/files/tune_files.h"

namespace files_test {

constexpr uint8_t kHigh = 0x71, kNormal = 0x1E, kSecondary = 0x17;

// Entry i of a test tune: no two alike, none a rest or marker entry.
inline tune::MuzNote Distinct(uint32_t i) {
    return tune::MakeNote(static_cast<uint8_t>(1 + i % 8), static_cast<uint8_t>(1 + (i / 8) % 12),
                          static_cast<uint8_t>(i % 11), static_cast<uint16_t>(10 + i));
}
inline std::vector<tune::MuzNote> DistinctRun(uint32_t n, uint32_t from = 0) {
    std::vector<tune::MuzNote> v;
    for (uint32_t i = 0; i < n; ++i) v.push_back(Distinct(from + i));
    return v;
}

struct Muz {
    uint16_t markers[10];
    uint16_t count = 0;
    uint16_t field2 = 0;
    std::vector<tune::MuzNote> entries;
};

inline std::string MuzBytes(const std::vector<tune::MuzNote>& entries,
                            std::vector<std::pair<int, uint16_t>> set = {}, uint16_t count = 0xFFFF,
                            uint16_t field2 = 7) {
    std::string b(tune::kHeaderBytes, '\0');
    for (int m = 0; m < 10; ++m) b[2 * m] = b[2 * m + 1] = '\xFF';
    for (auto [m, pos] : set) std::memcpy(&b[2 * m], &pos, 2);
    uint16_t c = count == 0xFFFF ? static_cast<uint16_t>(entries.size()) : count;
    std::memcpy(&b[20], &c, 2);
    std::memcpy(&b[22], &field2, 2);
    for (int i = 0; i < 12; ++i) b[24 + i] = static_cast<char>(0xA0 + i);
    b.resize(tune::kHeaderBytes + tune::kEntryBytes * entries.size());
    tune::EncodeEntries(entries.data(), entries.size(),
                        reinterpret_cast<uint8_t*>(b.data()) + tune::kHeaderBytes);
    return b;
}

inline bool ParseMuz(const std::string& b, Muz& m) {
    if (b.size() < tune::kHeaderBytes) return false;
    std::memcpy(m.markers, b.data(), 20);
    std::memcpy(&m.count, b.data() + 20, 2);
    std::memcpy(&m.field2, b.data() + 22, 2);
    m.entries.resize(static_cast<std::size_t>(tune::EntriesInFile(b.size())));
    tune::DecodeEntries(reinterpret_cast<const uint8_t*>(b.data()) + tune::kHeaderBytes,
                        m.entries.size(), m.entries.data());
    return true;
}

inline std::vector<tune::MuzNote> TuneEntries() {
    std::vector<tune::MuzNote> v;
    for (uint32_t i = 0; i < tune::Tune().NoteCount; ++i)
        v.push_back(tune::EntryAt(static_cast<uint16_t>(i)));
    return v;
}

// Puts entries into note memory as the tune.
inline void SetTune(const std::vector<tune::MuzNote>& entries) {
    tune::Tune().NoteCount = static_cast<uint16_t>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        tune::EntryAt(static_cast<uint16_t>(i)) = entries[i];
}

using dostest::HostExists;
using dostest::ReadHostFile;
using dostest::WriteHostFile;

// The editor state a fresh run starts with, note memory of `pages` pages
// (31 = as much as there is), the dialog colours as shipped.
inline void FreshEditor(int pages = 31) {
    kit::Init();
    kit::ResetEntries();
    kit::SetLineEntryUpperCase(true);
    tune::ResetDialogs();
    tune::SetDialogColours(kHigh, kNormal, kSecondary);
    tune::ResetTuneState();
    tune::ResetFiles();
    tune::ResetView();
    tune::BuildPitchTables();
    tune::FreeNoteMemory();
    dos::SetFreeMemory(tune::kMemoryReserve + static_cast<uint32_t>(pages) * tune::kPageCost +
                       8000);
    tune::AllocateNoteMemory();
}

// The temp drive of the DOS tests, with the virtual PC and note memory
// given back after each test.
class FilesTest : public dostest::DosTest {
   protected:
    void TearDown() override {
        vm::Stop();
        tune::FreeNoteMemory();
        DosTest::TearDown();
    }
    // Runs body on the virtual PC after a fresh editor start; the test then
    // types and calls vm::Run.
    void Start(std::function<void()> body, int pages = 31) {
        vm::Start([body, pages](const std::vector<std::string>&) -> int {
            FreshEditor(pages);
            body();
            return 0;
        });
    }
    static void Enter() { vm::Tap(0x1C); }
    static void Esc() { vm::Tap(0x01); }
    static void TypeLine(const std::string& text) {
        vm::Type(text);
        Enter();
    }
    // Row 1 without trailing blanks.
    static std::string Status() {
        std::string s = vm::RowText(1);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // Host file names in the folder, sorted.
    std::vector<std::string> Listing(const std::string& rel = "") const {
        return test_support::ListFolder(dir_ + "/" + rel);
    }
};

}  // namespace files_test
