#include "file_copy.h"

#include <algorithm>

#include "working_storage.h"

namespace mastering {

int CopyBytes(dos::Handle from, dos::Handle to, uint32_t size, bool& ran_short) {
    std::vector<uint8_t>& buffer = State().copy;
    // Whole pages of the buffer: every read then starts on a page boundary
    // of the source, which the host copies markedly faster than odd offsets.
    constexpr std::size_t kPage = 4096;
    const std::size_t most = buffer.size() >= kPage ? buffer.size() / kPage * kPage : buffer.size();
    ran_short = false;
    uint32_t remaining = size;
    do {
        const std::size_t chunk = std::min<std::size_t>(remaining, most);
        // One buffer-sized chunk at a time, as through the buffer; the host
        // may move the bytes without bringing them up here.
        std::size_t got = 0;
        std::size_t written = 0;
        dos::CopyData(from, to, buffer.data(), chunk, got, written);
        if (written != got) return DiskSpaceAbort();
        if (got == 0 && chunk != 0) {
            ran_short = true;
            return 0;
        }
        remaining -= static_cast<uint32_t>(got);
    } while (remaining != 0);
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
    dos::Close(to);
    return result == 0 ? CopyOutcome::kCopied : CopyOutcome::kAborted;
}

}  // namespace mastering
