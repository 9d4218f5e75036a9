/*
 * Compiles one show script and collects what the show needs on the way. WalkScript reads the whole
 * script into the shared state, then WalkRecord sends each live record to ProgramCommand or
 * OrdinaryCommand, or emits its parameters alone. Those add to the compiled records, the text
 * area, the numbered file table and the lists of programs and further scripts. Compiled records
 * and text start afresh with each script, while the walk leaves the file table and lists standing.
 * A failed step reports its abort and returns nonzero, which callers pass up at once.
 */
#include "script_walk.h"

#include <cstring>

#include "mastering/command_table.h"
#include "names.h"
#include "output.h"
#include "platform/dos/dos.h"
#include "sizes.h"
#include "working_storage.h"

namespace mastering {

namespace {

// The text area of each script starts with these seven bytes, so offset 1 is the word CLEAR just
// past the dot, and the first text from a record lands at offset 7. Changing the string moves
// both.
constexpr char kClearText[] = ".CLEAR ";
constexpr uint16_t kClearOffset = 1;
constexpr uint16_t kListEnd = 0xFFFF;
// File numbers are 16-bit and 0xFFFF ends a list file.
constexpr std::size_t kMaxFiles = 0xFFFE;

void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Writes 2 bytes of file number, 2 of text offset and the 18 parameter bytes, 22 in all. File
// number 0 means no library file. Text must be stored before this call so that the room check
// counts it.
int Emit(uint16_t file_number, uint16_t text_offset, const uint8_t* params) {
    Mastering& s = State();
    // Room for this record, the end record and the text area so far.
    if (s.compiled.size() + 2 * kCompiledRecordSize + s.text_area.size() > kCompiledSize) {
        return FileAbort(kFileError);
    }
    Put16(s.compiled, file_number);
    Put16(s.compiled, text_offset);
    s.compiled.insert(s.compiled.end(), params, params + kParamBlockSize);
    return 0;
}

int StoreText(const std::string& text) {
    Mastering& s = State();
    // Callers note the text area's size as the offset before storing. Offsets are cut to 16 bits,
    // so kTextAreaSize must not exceed 65,536.
    if (s.text_area.size() + text.size() > kTextAreaSize) return FileAbort(kFileError);
    s.text_area.insert(s.text_area.end(), text.begin(), text.end());
    return 0;
}

// File number of a name; 0 when it is not in the table. The table holds
// each name once, so this is the number a search from the newest entry finds.
uint16_t LookUpFile(const std::string& name) {
    const auto& numbers = State().file_numbers;
    const auto it = numbers.find(name);
    return it == numbers.end() ? 0 : it->second;
}

// The new file's number is the table size after the append, so numbers start at 1 and callers read
// the size straight afterwards. With running_offset at 1000, a 500-byte file gets offset 1000 and
// leaves 1500 for the next.
int AddFile(const std::string& name, uint32_t size) {
    Mastering& s = State();
    if (s.file_table.size() >= kMaxFiles || !GrowDisk(kNameSlot + 4)) return MemoryAbort();
    // The library's offsets are 32-bit.
    if (size > UINT32_MAX - s.running_offset) return FileAbort(kFileError);
    s.file_table.push_back(name);
    s.file_numbers.emplace(name, static_cast<uint16_t>(s.file_table.size()));
    s.offsets.push_back(s.running_offset);
    s.running_offset += size;
    return 0;
}

bool Listed(const std::vector<std::string>& list, const std::string& name) {
    for (std::size_t i = list.size(); i > 0; --i) {
        if (list[i - 1] == name) return true;
    }
    return false;
}

// Appends a name to a list without duplicates.
int AddName(std::vector<std::string>& list, const std::string& name, bool whole_run) {
    if (!IsPlainName(name)) return FileAbort(kFileError);
    if (Listed(list, name)) return 0;
    if (!(whole_run ? GrowRun(kNameSlot) : GrowDisk(kNameSlot))) return MemoryAbort();
    list.push_back(name);
    return 0;
}

// Appends a chained script to the disk's queue unless it is there already.
int QueueScript(const std::string& name) {
    Mastering& s = State();
    if (!IsPlainName(name)) return FileAbort(kFileError);
    // The set answers the duplicate check for script_queue, so a name must go into both together.
    if (s.queued.count(name) != 0) return 0;
    if (!GrowDisk(kNameSlot)) return MemoryAbort();
    s.script_queue.push_back(name);
    s.queued.insert(name);
    return 0;
}

// Upper-cases the program name but leaves its arguments as typed: "show.exe Intro" becomes
// "SHOW.EXE Intro". WalkRecord has already turned away text with a leading blank, so the name is
// not empty here.
int ProgramCommand(uint8_t* record, std::string text, int code) {
    if (text.empty()) return FileAbort(kFileError);
    const std::size_t blank = text.find(' ');
    const std::string name = UpperAz(text.substr(0, blank));
    text = name + (blank == std::string::npos ? std::string() : text.substr(blank));
    // A DOS command that names a .COM or .EXE becomes a program command. The code is changed in
    // the record too, because Emit copies the parameter block from there. A .BAT is only listed; a
    // command such as DIR passes without a file.
    if (code == kCodeDosCommand) {
        if (Contains(name, ".COM") || Contains(name, ".EXE")) {
            code = kCodeProgram;
            record[kCodeInRecord] = kCodeProgram;
        } else if (Contains(name, ".BAT")) {
            if (AddName(State().programs, name, false) != 0) return -1;
        }
    }
    if (code == kCodeProgram) {
        if (Contains(name, "*") || Contains(name, "?")) return FileAbort(kFileError);
        if (AddName(State().programs, name, false) != 0) return -1;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // The limit applies to the trimmed text; the blank and carriage return added below are not
    // counted.
    if (text.size() > kMaxCommandLine) return FileAbort(kFileError);
    const uint16_t offset = static_cast<uint16_t>(State().text_area.size());
    if (StoreText(text + " \r") != 0) return -1;
    return Emit(0, offset, record + kTextFieldSize);
}

// A file the walk has not seen yet must be in the current directory.
int FindAndAdd(const std::string& name) {
    dos::FindData found;
    if (dos::FindFirst(name, 0, found) != dos::kOk) return FileAbort(kFileError);
    const uint32_t size = found.size;
    dos::FindClose(found);
    return AddFile(name, size);
}

// Our own list files look like this: 16-bit numbers ended by 0xFFFF.
bool LooksLikeListFile(const std::string& name) {
    dos::Handle h = 0;
    if (dos::Open(name, dos::kRead, h) != dos::kOk) return false;
    uint32_t size = 0;
    uint8_t tail[2] = {0, 0};
    bool ok = dos::FileSize(h, size) == dos::kOk && size >= 2 && size % 2 == 0;
    uint32_t pos = 0;
    std::size_t done = 0;
    ok = ok && dos::Seek(h, static_cast<int64_t>(size) - 2, dos::kFromStart, pos) == dos::kOk &&
         dos::Read(h, tail, 2, done) == dos::kOk && done == 2 && tail[0] == 0xFF && tail[1] == 0xFF;
    dos::Close(h);
    return ok;
}

int FileList(const uint8_t* record, const std::string& pattern, int code) {
    const uint8_t* params = record + kTextFieldSize;
    if (code == kCodeFileListKnown && pattern == "*.*") return Emit(0, 0, params);
    if (!IsPlainPattern(pattern)) return FileAbort(kFileError);
    Mastering& s = State();
    dos::FindData found;
    if (dos::FindFirst(pattern, 0, found) != dos::kOk) return FileAbort(kFileError);
    std::vector<uint8_t> list;
    uint16_t result = dos::kOk;
    while (result == dos::kOk) {
        // Code 47 gives an unseen match a number by adding it to the table. Code 48 leaves such a
        // match out of the list.
        uint16_t number = LookUpFile(found.name);
        if (number == 0 && code == kCodeFileListAdd) {
            if (AddFile(found.name, found.size) != 0) {
                dos::FindClose(found);
                return -1;
            }
            number = static_cast<uint16_t>(s.file_table.size());
        }
        if (number != 0) {
            if (!GrowDisk(2)) {
                dos::FindClose(found);
                return MemoryAbort();
            }
            Put16(list, number);
        }
        result = dos::FindNext(found);
    }
    Put16(list, kListEnd);

    // Named after the table size once the loop has stopped adding files: with 12 files the list is
    // 12.FOF, and AddFile below makes it number 13.
    const std::string name = std::to_string(s.file_table.size()) + ".FOF";
    // Never write over a file of the user's that merely shares the name.
    dos::FindData existing;
    if (dos::FindFirst(name, 0, existing) == dos::kOk) {
        dos::FindClose(existing);
        if (!LooksLikeListFile(name)) return FileAbort(kFileError);
    }
    dos::Handle h = 0;
    if (dos::Create(name, 0, h) != dos::kOk) return DiskSpaceAbort();
    std::size_t done = 0;
    dos::Write(h, list.data(), list.size(), done);
    const uint16_t closed = dos::Close(h);
    // Noted before the write is judged, so a list file cut short is also known to the clean-up.
    if (!Listed(s.list_files, name)) s.list_files.push_back(name);
    if (done != list.size() || closed != dos::kOk) return DiskSpaceAbort();
    if (AddFile(name, static_cast<uint32_t>(list.size())) != 0) return -1;
    return Emit(static_cast<uint16_t>(s.file_table.size()), 0, params);
}

int OrdinaryCommand(uint8_t* record, std::string text, int code, CommandFlags flags) {
    const uint8_t* params = record + kTextFieldSize;
    // Quoted text keeps its case and inner blanks but is cut to 20 characters. Other text ends at
    // its first blank, so "intro.gx2 5" becomes INTRO.GX2. Code 60 keeps its case but is still cut
    // at the blank.
    const bool quoted = Contains(text, "\"");
    if (!quoted && code != kCodeKeepCase) text = UpperAz(text);
    if (quoted) {
        text = text.substr(0, 20);
        while (!text.empty() && text.back() == ' ') text.pop_back();
    } else {
        text = text.substr(0, text.find(' '));
    }
    const bool names_script = code == kCodeChain || code == kCodeDiskChange;
    // The compiled show must name the compiled script, so PART2.PRO is stored as PART2.PR2.
    // Further down the name is turned back to .PRO, since the queues hold scripts still to be
    // walked.
    if (names_script) {
        const std::size_t pro = text.find(".PRO");
        if (pro == std::string::npos) return FileAbort(kFileError);
        text = text.substr(0, pro) + ".PR2";
    }
    const uint16_t offset = static_cast<uint16_t>(State().text_area.size());
    if (flags.text && StoreText(text + " ") != 0) return -1;
    if (code == kCodeFileListAdd || code == kCodeFileListKnown) return FileList(record, text, code);

    // WalkRecord lets only codes with at least one flag come this far, so a code without a file
    // has stored its text and the offset points at it.
    if (!flags.file) {
        if (Emit(0, offset, params) != 0) return -1;
        if (!names_script) return 0;
        const std::string script = text.substr(0, text.size() - 4) + ".PRO";
        Mastering& s = State();
        // A chained script joins the current disk's queue. A disk change goes to disk_queue,
        // counted for the whole run, unless it leads back to the main script.
        if (code == kCodeChain) return QueueScript(script);
        if (script == s.main_script) return 0;
        return AddName(s.disk_queue, script, true);
    }

    std::string name = text;
    // Code 61 takes the file name before the first comma, and other codes with both text and file
    // take what follows it: from "A.GX2,B.GX2" the first gets A.GX2, the second B.GX2. Code 33
    // uses the whole text.
    if (code == kCodeFileBeforeComma || (flags.text && code != kCodeTextAndFile)) {
        const std::size_t comma = text.find(',');
        if (comma == std::string::npos) return FileAbort(kFileError);
        name = code == kCodeFileBeforeComma ? text.substr(0, comma) : text.substr(comma + 1);
    }
    // CLEAR is a word, not a file, so it points at the text that opens the text area.
    if (name == "CLEAR") return Emit(0, kClearOffset, params);
    if (!IsPlainName(name)) return FileAbort(kFileError);
    uint16_t number = LookUpFile(name);
    if (number == 0) {
        if (FindAndAdd(name) != 0) return -1;
        number = static_cast<uint16_t>(State().file_table.size());
    }
    return Emit(number, flags.text ? offset : 0, params);
}

int WalkRecord(uint8_t* record) {
    const int code = record[kCodeInRecord];
    if (code > kLastCommandCode) return FileAbort(kFileError);
    if (code == kCodeDropped) return 0;
    const CommandFlags flags = FlagsOf(code);
    if ((!flags.text && !flags.file) || record[0] == ' ')
        return Emit(0, 0, record + kTextFieldSize);
    // The NUL must lie within the 24-byte field, so text is at most 23 characters and cannot run
    // on into the parameters.
    const void* nul = std::memchr(record, 0, kTextFieldSize);
    if (nul == nullptr) return FileAbort(kFileError);
    std::string text(reinterpret_cast<const char*>(record),
                     static_cast<const uint8_t*>(nul) - record);
    if (code == kCodeProgram || code == kCodeDosCommand) return ProgramCommand(record, text, code);
    return OrdinaryCommand(record, text, code, flags);
}

// Reads the whole script into the script buffer; the byte count, or -1.
long ReadScript(const std::string& name) {
    Mastering& s = State();
    dos::FindData found;
    if (!IsPlainName(name) || dos::FindFirst(name, 0, found) != dos::kOk) {
        return FileAbort(kFileError);
    }
    const uint32_t size = found.size;
    dos::FindClose(found);
    if (size > kScriptBufferSize) return FileAbort(kFileError);
    dos::Handle h = 0;
    if (dos::Open(name, dos::kRead, h) != dos::kOk) return FileAbort(kFileError);
    std::size_t total = 0;
    while (total < size) {
        std::size_t done = 0;
        // A failed or empty read ends the loop, and the bytes read so far are returned. WalkScript
        // then aborts if no end record lies within them.
        if (dos::Read(h, s.script.data() + total, size - total, done) != dos::kOk || done == 0)
            break;
        total += done;
    }
    dos::Close(h);
    return static_cast<long>(total);
}

}  // namespace

int WalkScript(const std::string& name) {
    Mastering& s = State();
    s.compiled.clear();
    s.compiled.push_back(0xF0);
    s.compiled.push_back(0xF0);
    s.text_area.assign(kClearText, kClearText + std::strlen(kClearText));
    Print("Processing: ");
    Print(name);
    Print("\n");

    const long size = ReadScript(name);
    if (size < 0) return -1;
    const std::size_t length = static_cast<std::size_t>(size);
    uint16_t number = 0;
    for (std::size_t pos = 0;; pos += kScriptRecordSize) {
        // A script must end with its end record, inside what was read.
        if (pos >= length) return FileAbort(kFileError);
        ++number;
        if (s.report.line != nullptr) s.report.line(number);
        uint8_t* record = s.script.data() + pos;
        // Tested before the full-size check, so the end record may be cut short: its first byte is
        // enough. Other records, skipped ones included, need all 42 bytes.
        if (record[0] == kEndRecordMark) break;
        if (pos + kScriptRecordSize > length) return FileAbort(kFileError);
        if (record[0] == kSkippedRecordMark) continue;
        if (WalkRecord(record) != 0) return -1;
    }
    if (s.compiled.size() + kCompiledRecordSize + s.text_area.size() > kCompiledSize) {
        return FileAbort(kFileError);
    }
    // The end record is 22 bytes of 0xFF, and the text follows it. Three emitted records and 30
    // bytes of text make 2 + 66 + 22 + 30 = 120 bytes.
    s.compiled.insert(s.compiled.end(), kCompiledRecordSize, 0xFF);
    s.compiled.insert(s.compiled.end(), s.text_area.begin(), s.text_area.end());
    return 0;
}

}  // namespace mastering
