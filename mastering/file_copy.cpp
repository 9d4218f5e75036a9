#include "file_copy.h"

#include <algorithm>

#include "working_storage.h"

namespace mastering {

int CopyBytes(dos::Handle from, dos::Handle to, uint32_t size, bool& ran_short) {
    std::vector<uint8_t>& buffer = State().copy;
    // The whole file in one call: the host moves it with as few kernel
    // calls as it can and falls back on the buffer, piece by piece, where it
    // cannot. The 65,519 bytes are the DOS program's segment limit, not part
    // of what it writes.
    std::size_t got = 0;
    std::size_t written = 0;
    dos::CopyData(from, to, buffer.data(), buffer.size(), size, got, written);
    if (written != got) return DiskSpaceAbort();
    ran_short = got < size;
    return 0;
}

CopyOutcome CopyFile(const std::string& name, const std::string& target) {
    dos::FindData found;
    if (dos::FindFirst(name, 0, found) != dos::kOk) return CopyOutcome::kMissing;
    const uint32_t size = found.size;
    dos::FindClose(found);
    dos::Handle from = 0;
    if (dos::Open(name, dos::kRead, from) != dos::kOk) return CopyOutcome::kOpenFailed;
    dos::Handle to = 0;
    if (dos::Create(target, 0, to) != dos::kOk) {
        dos::Close(from);
        return CopyOutcome::kCreateFailed;
    }
    bool ran_short = false;
    const int result = CopyBytes(from, to, size, ran_short);
    dos::Close(from);
    // A close that fails left the copy short of the disk.
    if (dos::Close(to) != dos::kOk && result == 0) {
        DiskSpaceAbort();
        return CopyOutcome::kAborted;
    }
    return result == 0 ? CopyOutcome::kCopied : CopyOutcome::kAborted;
}

}  // namespace mastering
