#include "tune/editor/history.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"

namespace tune {
namespace {

// What points into the tune, around its entries.
struct Marks {
    uint16_t count = 0;
    uint16_t current_note = 0;
    int32_t block_begin = 0;
    int32_t block_end = 0;
    bool block_shown = false;
    bool memory_full = false;
    marker markers{};
    std::string file_name;
    FileInfo file_info{};
};

struct Step {
    std::string name;
    uint32_t at = 0;              // where the window starts
    std::vector<MuzNote> before;  // the window as it was
    std::vector<MuzNote> after;   // and as the command left it
    Marks marks_before, marks_after;
    bool saved_before = false, saved_after = false;
};

struct HistoryState {
    std::deque<Step> steps;
    std::size_t done = 0;  // steps applied: the tune stands after steps[done - 1]
    // Per position (0 .. steps), whether the tune there is its file's.
    std::deque<bool> saved_at;
    std::size_t bytes = 0;  // what the steps hold
    bool armed = false;     // between BeginStep and EndStep
    bool captured = false;  // the window is taken
    Step pending;
    uint64_t fingerprint = 0;
    bool fingerprint_known = false;
};
HistoryState g_history;

Marks TakeMarks() {
    const TuneState& t = Tune();
    return Marks{t.NoteCount,   t.current_note, t.block_begin, t.block_end, t.block_shown,
                 t.memory_full, t.markers,      t.file_name,   t.file_info};
}

bool SameTune(const Step& s) {
    const Marks& a = s.marks_before;
    const Marks& b = s.marks_after;
    return a.count == b.count && a.block_begin == b.block_begin && a.block_end == b.block_end &&
           std::memcmp(&a.markers, &b.markers, sizeof a.markers) == 0 &&
           a.file_name == b.file_name && s.before.size() == s.after.size() &&
           std::equal(s.before.begin(), s.before.end(), s.after.begin(),
                      [](const MuzNote& x, const MuzNote& y) {
                          return x.octave == y.octave && x.pitch_staccato == y.pitch_staccato &&
                                 x.duration == y.duration;
                      });
}

std::vector<MuzNote> Entries(uint32_t first, uint32_t end) {
    std::vector<MuzNote> v;
    v.reserve(end - first);
    for (uint32_t i = first; i < end; ++i) v.push_back(EntryAt(static_cast<uint16_t>(i)));
    return v;
}

std::size_t Cost(const Step& s) {
    return sizeof(Step) + s.name.size() + s.marks_before.file_name.size() +
           s.marks_after.file_name.size() + (s.before.size() + s.after.size()) * sizeof(MuzNote);
}

// The n entries at `at` give way to `with`; the entries after them move.
void Splice(uint32_t at, uint32_t n, const std::vector<MuzNote>& with) {
    TuneState& t = Tune();
    const uint32_t count = t.NoteCount;
    const auto k = static_cast<uint32_t>(with.size());
    if (k > n) {
        const uint32_t shift = k - n;
        for (uint32_t i = count; i > at + n; --i)
            EntryAt(static_cast<uint16_t>(i - 1 + shift)) = EntryAt(static_cast<uint16_t>(i - 1));
    } else if (k < n) {
        const uint32_t shift = n - k;
        for (uint32_t i = at + n; i < count; ++i)
            EntryAt(static_cast<uint16_t>(i - shift)) = EntryAt(static_cast<uint16_t>(i));
        for (uint32_t i = count - shift; i < count; ++i) EntryAt(static_cast<uint16_t>(i)) = {};
    }
    for (uint32_t i = 0; i < k; ++i) EntryAt(static_cast<uint16_t>(at + i)) = with[i];
    t.NoteCount = static_cast<uint16_t>(count - n + k);
}

void PutMarks(const Marks& m, const Marks& other) {
    TuneState& t = Tune();
    t.NoteCount = m.count;
    t.current_note = m.current_note;
    t.block_begin = m.block_begin;
    t.block_end = m.block_end;
    t.block_shown = m.block_shown;
    t.memory_full = m.memory_full;
    t.markers = m.markers;
    // Only a step that changed the name (a load) puts it back: a save under
    // another name since then stays.
    if (m.file_name != other.file_name) {
        t.file_name = m.file_name;
        t.file_info = m.file_info;
    }
}

// The saved flag as it stands now belongs to the present position. A save
// since the history was last used makes the tune here the file's, and every
// other position then differs from it.
void ObserveSaved() {
    HistoryState& h = g_history;
    if (h.saved_at.empty()) return;
    const bool saved = Tune().saved;
    if (saved && !h.saved_at[h.done]) std::fill(h.saved_at.begin(), h.saved_at.end(), false);
    h.saved_at[h.done] = saved;
}

void DropOldest() {
    HistoryState& h = g_history;
    h.bytes -= Cost(h.steps.front());
    h.steps.pop_front();
    h.saved_at.pop_front();
    --h.done;
}

}  // namespace

void BeginStep(const std::string& name) {
    g_history.armed = true;
    g_history.captured = false;
    g_history.pending = Step{};
    g_history.pending.name = name;
    // The name before any question of the command (a load asks for one).
    g_history.pending.marks_before.file_name = Tune().file_name;
    g_history.pending.marks_before.file_info = Tune().file_info;
}

void WillChangeEntries(uint32_t first, uint32_t end) {
    HistoryState& h = g_history;
    if (!h.armed || h.captured) return;
    const uint32_t count = Tune().NoteCount;
    first = std::min(first, count);
    end = std::clamp(end, first, count);
    ObserveSaved();
    h.pending.at = first;
    h.pending.before = Entries(first, end);
    Marks marks = TakeMarks();
    marks.file_name = h.pending.marks_before.file_name;
    marks.file_info = h.pending.marks_before.file_info;
    h.pending.marks_before = marks;
    h.pending.saved_before = Tune().saved;
    h.captured = true;
}

void EndStep() {
    HistoryState& h = g_history;
    if (!h.armed) return;
    h.armed = false;
    if (!h.captured) return;
    Step& s = h.pending;
    const long grown = static_cast<long>(Tune().NoteCount) - s.marks_before.count;
    const long end = std::clamp(static_cast<long>(s.at + s.before.size()) + grown,
                                static_cast<long>(s.at), static_cast<long>(Tune().NoteCount));
    s.after = Entries(s.at, static_cast<uint32_t>(end));
    s.marks_after = TakeMarks();
    s.saved_after = Tune().saved;  // a replacing load leaves the file's tune
    if (SameTune(s)) return;
    while (h.steps.size() > h.done) {
        h.bytes -= Cost(h.steps.back());
        h.steps.pop_back();
    }
    h.saved_at.resize(h.done + 1);
    h.saved_at[h.done] = s.saved_before;
    h.saved_at.push_back(s.saved_after);
    h.bytes += Cost(s);
    h.steps.push_back(std::move(s));
    ++h.done;
    while (h.steps.size() > 1 && (h.steps.size() > kHistorySteps || h.bytes > kHistoryBytes))
        DropOldest();
}

bool UndoStep(std::string& name) {
    HistoryState& h = g_history;
    if (h.done == 0) return false;
    ObserveSaved();
    const Step& s = h.steps[h.done - 1];
    Splice(s.at, static_cast<uint32_t>(s.after.size()), s.before);
    PutMarks(s.marks_before, s.marks_after);
    --h.done;
    Tune().saved = h.saved_at[h.done];
    name = s.name;
    return true;
}

bool RedoStep(std::string& name) {
    HistoryState& h = g_history;
    if (h.done == h.steps.size()) return false;
    ObserveSaved();
    const Step& s = h.steps[h.done];
    Splice(s.at, static_cast<uint32_t>(s.before.size()), s.after);
    PutMarks(s.marks_after, s.marks_before);
    ++h.done;
    Tune().saved = h.saved_at[h.done];
    name = s.name;
    return true;
}

void ClearHistory() {
    g_history = HistoryState{};
}

std::size_t HistorySteps() {
    return g_history.steps.size();
}
std::size_t HistoryBytes() {
    return g_history.bytes;
}

void RememberFingerprint() {
    g_history.fingerprint = TuneFingerprint();
    g_history.fingerprint_known = true;
}

bool FingerprintMatches() {
    return g_history.fingerprint_known && g_history.fingerprint == TuneFingerprint();
}

}  // namespace tune
