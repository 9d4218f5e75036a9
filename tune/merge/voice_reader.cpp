// Reading a voice file a chunk of 512 entries at a time.
#include "merge_state.h"
#include "tune/files/tune_files.h"

namespace tune {

uint16_t RewindVoice(Voice& v) {
    uint32_t pos = 0;
    return dos::Seek(v.file, kHeaderBytes, dos::kFromStart, pos);
}

uint16_t ReadChunk(Voice& v) {
    std::size_t done = 0;
    const uint16_t rc = dos::Read(v.file, v.buffer.data(), sizeof v.buffer, done);
    // A partial record at the end of the file is no entry.
    v.limit = rc == dos::kOk ? static_cast<uint16_t>(done / kEntryBytes) : 0;
    DecodeEntries(reinterpret_cast<const uint8_t*>(v.buffer.data()), v.limit, v.buffer.data());
    v.read_index = 0;
    // A short read marks the end: 6000 bytes of entries arrive as 2048, 2048 and 1904. A file that
    // ends exactly on a chunk boundary takes one more read, which leaves limit at 0.
    v.at_end = rc != dos::kOk || done < sizeof v.buffer;
    return rc;
}

uint16_t StartVoice(Voice& v) {
    v.read_index = 0;
    // Reuses the entries still in the buffer without touching the file; the ReadChunk below
    // instead starts wherever the file stands, so it needs RewindVoice first.
    if (v.last_chunk) {
        v.limit = static_cast<uint16_t>(v.entries_read);
        v.at_end = true;
        return dos::kOk;
    }
    return ReadChunk(v);
}

uint16_t CurrentNote(Voice& v, MuzNote*& note) {
    // Loops because a chunk may hold nothing but markers. A null note with kOk means the voice has
    // ended; with another code, the read failed.
    for (;;) {
        while (v.read_index < v.limit && IsMarkerEntry(v.buffer[v.read_index])) ++v.read_index;
        if (v.read_index < v.limit) {
            note = &v.buffer[v.read_index];
            return dos::kOk;
        }
        if (v.at_end) {
            note = nullptr;
            return dos::kOk;
        }
        if (const uint16_t rc = ReadChunk(v); rc != dos::kOk) {
            note = nullptr;
            return rc;
        }
    }
}

uint16_t AdvanceVoice(Voice& v) {
    ++v.read_index;
    if (v.read_index < v.limit || v.at_end) return dos::kOk;
    return ReadChunk(v);
}

}  // namespace tune
