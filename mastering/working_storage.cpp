/*
 * Keeps the one Mastering state of the run and matches its buffers and table entries with bytes
 * charged to the DOS memory pool. ObtainWorkingStorage charges the fixed buffers, GrowRun and
 * GrowDisk add to that charge, and ReleaseWorkingStorage returns the total. StartDiskCollections
 * hands back just the per-disk share between disks. The abort helpers go through Call, which runs
 * the reporter and then cleans up.
 */
#include "working_storage.h"

#include "platform/dos/dos.h"
#include "sizes.h"

namespace mastering {

namespace {

Mastering g_state;

void Call(Reporter reporter, uint16_t argument) {
    if (reporter != nullptr) reporter(argument);
    // An abort leaves no list file behind, whoever reports it.
    RemoveListFiles();
    // The dialogue's reporters release the storage; make sure it happens
    // even when a caller passed none.
    if (reporter == nullptr) ReleaseWorkingStorage();
}

}  // namespace

Mastering& State() {
    return g_state;
}

// Releasing comes first: overwriting the state would lose held_bytes, and the pool would never get
// them back.
void ResetState() {
    ReleaseWorkingStorage();
    g_state = Mastering{};
}

bool ObtainWorkingStorage() {
    if (g_state.obtained) return true;
    constexpr uint32_t kFixed = kScriptBufferSize + kTextAreaSize + kCompiledSize + kCopyBufferSize;
    if (!dos::AllocateMemory(kFixed)) return false;
    g_state.held_bytes = kFixed;
    g_state.obtained = true;
    // script and copy get their full length at once, while text_area and compiled stay empty with
    // room reserved, so their size() tells how much is written.
    g_state.script.assign(kScriptBufferSize, 0);
    g_state.text_area.clear();
    g_state.text_area.reserve(kTextAreaSize);
    g_state.compiled.clear();
    g_state.compiled.reserve(kCompiledSize);
    g_state.copy.assign(kCopyBufferSize, 0);
    return true;
}

void RemoveListFiles() {
    for (const std::string& list : g_state.list_files) dos::Delete(list);
    g_state.list_files.clear();
}

void ReleaseWorkingStorage() {
    // The list files live in the user's show folder; none may outlive the run.
    RemoveListFiles();
    // held_bytes already includes disk_bytes, so one release covers both; zeroing it keeps a
    // second call from releasing twice.
    if (g_state.held_bytes != 0) dos::ReleaseMemory(g_state.held_bytes);
    g_state.held_bytes = 0;
    g_state.disk_bytes = 0;
    g_state.obtained = false;
    // Swapping with an empty temporary frees the memory, where clear() could keep the capacity.
    std::vector<uint8_t>().swap(g_state.script);
    std::vector<uint8_t>().swap(g_state.text_area);
    std::vector<uint8_t>().swap(g_state.compiled);
    std::vector<uint8_t>().swap(g_state.copy);
    std::vector<std::string>().swap(g_state.file_table);
    std::unordered_map<std::string, uint16_t>().swap(g_state.file_numbers);
    std::vector<uint32_t>().swap(g_state.offsets);
    std::vector<std::string>().swap(g_state.programs);
    std::vector<std::string>().swap(g_state.script_queue);
    std::unordered_set<std::string>().swap(g_state.queued);
    std::vector<std::string>().swap(g_state.list_files);
    std::vector<std::string>().swap(g_state.disk_queue);
}

bool GrowRun(uint32_t bytes) {
    if (!dos::AllocateMemory(bytes)) return false;
    g_state.held_bytes += bytes;
    return true;
}

// Counts the bytes in both totals: an 18-byte entry raises held_bytes and disk_bytes by 18. A
// refusal changes neither.
bool GrowDisk(uint32_t bytes) {
    if (!GrowRun(bytes)) return false;
    g_state.disk_bytes += bytes;
    return true;
}

// The tables may already be empty when -1 comes back, so a caller must not go on using entries
// from them.
int MemoryAbort() {
    Call(g_state.report.memory_abort, 0);
    return -1;
}

int FileAbort(uint16_t kind) {
    Call(g_state.report.file_abort, kind);
    return -1;
}

int DiskSpaceAbort() {
    Call(g_state.report.disk_space_abort, 0);
    return -1;
}

int DirectoryAbort() {
    Call(g_state.report.directory_abort, 0);
    return -1;
}

void StartDiskCollections(const std::string& first_script) {
    Mastering& s = g_state;
    // Entries of the previous disk go back to the pool.
    if (s.disk_bytes != 0 && s.held_bytes >= s.disk_bytes) {
        dos::ReleaseMemory(s.disk_bytes);
        s.held_bytes -= s.disk_bytes;
    }
    s.disk_bytes = 0;
    s.file_table.clear();
    s.file_numbers.clear();
    s.offsets.clear();
    s.running_offset = 0;
    s.programs.clear();
    s.list_files.clear();
    s.script_queue.assign(1, first_script);
    // Must hold the same names as script_queue, which was just seeded with this one.
    s.queued = {first_script};
}

}  // namespace mastering
