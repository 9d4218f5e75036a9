/*
 * Masters a show onto one or more disks. MasterShow runs Master, which resets the shared state,
 * obtains the working storage and calls ProduceDisk for each disk, with StartNextDisk preparing
 * those after the first. ProduceDisk walks the queued scripts and writes each compiled result,
 * then builds the library from the file table and offsets the walks left in State(), and copies
 * what else the show needs. A step that fails returns -1, which ends the run without a second
 * report.
 */
#include "show_disk.h"

#include <algorithm>

#include "breaks.h"
#include "file_copy.h"
#include "names.h"
#include "output.h"
#include "platform/dos/dos.h"
#include "script_walk.h"
#include "sizes.h"
#include "working_storage.h"

namespace mastering {

namespace {

constexpr char kPlayer[] = "ZENPLAY.EXE";
constexpr char kLibrary[] = "ZENTROPE.SLB";
// Stands in front of SHOW when hiding is asked for. The start batch file changes into a directory
// spelled with the same character, so the two must agree.
constexpr char kHiddenMark = 0x7F;

struct Disk {
    char current_drive = 'C';
    bool first = true;
};
Disk g_disk;

// Makes a show directory and hides it when asked; path has no closing "\".
int MakeShowDirectory(const std::string& path) {
    Mastering& s = State();
    if (dos::MakeDir(path) != dos::kOk) return DirectoryAbort();
    if (s.hidden) dos::SetAttributes(path, dos::kAttrHidden);
    s.show_dir = path + "\\";
    return 0;
}

// Must run before the next WalkScript, which puts another script's result in State().compiled.
// MAIN.PRO is written as MAIN.PR2.
int WriteCompiled(const std::string& script) {
    Mastering& s = State();
    const std::string target = s.show_dir + BaseName(script) + ".PR2";
    dos::Handle h = 0;
    if (dos::Create(target, 0, h) != dos::kOk) return DiskSpaceAbort();
    std::size_t done = 0;
    // Success is judged by the count in done, so a disk that fills halfway shows up as a short
    // write; the file is closed before either failure is reported.
    dos::Write(h, s.compiled.data(), s.compiled.size(), done);
    // A close that fails left the file short of the disk.
    const uint16_t closed = dos::Close(h);
    if (done != s.compiled.size() || closed != dos::kOk) return DiskSpaceAbort();
    return 0;
}

// Low byte first whatever the host's byte order: 14 goes out as 0E 00 00 00.
void Put32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The offset table goes out through the copy buffer, so its size does not
// depend on the number of files.
int WriteOffsetTable(dos::Handle library) {
    Mastering& s = State();
    // The table has a leading 0, one start per member and the end of the last, hence the + 2. One
    // member of two bytes gives a base of 12 and the entries 0, 12, 14.
    const uint32_t base = static_cast<uint32_t>((s.file_table.size() + 2) * 4);
    std::vector<uint8_t>& buffer = s.copy;
    // Rounded down so that no entry is split between chunks: 65519 bytes take 16379 entries and
    // leave 3 bytes unused.
    const std::size_t per_chunk = buffer.size() / 4;
    std::size_t next = 0;  // index into the table with its leading 0
    const std::size_t count = s.offsets.size() + 1;
    while (next < count) {
        const std::size_t n = std::min(per_chunk, count - next);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t k = next + i;
            Put32(buffer.data() + 4 * i, k == 0 ? 0 : s.offsets[k - 1] + base);
        }
        std::size_t done = 0;
        dos::Write(library, buffer.data(), 4 * n, done);
        if (done != 4 * n) return DiskSpaceAbort();
        next += n;
    }
    return 0;
}

// Appends at the library's current position, so members must come in file table order for the
// offsets to hold. For the last member, offsets[index + 1] is the total that BuildLibrary pushed.
int AddMember(dos::Handle library, std::size_t index) {
    Mastering& s = State();
    const std::string name = s.file_table[index];
    // The walk found the member and took its size from the directory; the
    // open file's own size tells whether it changed since.
    const uint32_t expected = s.offsets[index + 1] - s.offsets[index];
    dos::Handle from = 0;
    const uint16_t opened = dos::Open(name, dos::kRead, from);
    if (opened == dos::kFileNotFound || opened == dos::kPathNotFound) return FileAbort(kFileError);
    Print("Lib: ");
    Print(name);
    Print("\n");
    if (opened != dos::kOk) return FileAbort(kFileError);
    uint32_t size = 0;
    // A member that changed since the walk would make the offset table lie.
    if (dos::FileSize(from, size) != dos::kOk || size != expected) {
        dos::Close(from);
        return FileAbort(kFileError);
    }
    bool ran_short = false;
    const int result = CopyBytes(from, library, size, ran_short);
    dos::Close(from);
    if (result != 0) return -1;
    if (ran_short) return FileAbort(kFileError);
    return 0;
}

int BuildLibrary() {
    Mastering& s = State();
    if (!GrowDisk(4)) return MemoryAbort();
    s.offsets.push_back(s.running_offset);
    // Reckoned in 64 bits, since the sum could wrap in 32. With one member base is 12, so the data
    // may reach UINT32_MAX - 12 bytes; a larger library is refused before its file is created.
    const uint64_t base = (s.file_table.size() + 2) * 4ull;
    if (base + s.running_offset > UINT32_MAX) return FileAbort(kFileError);
    dos::Handle library = 0;
    if (dos::Create(s.show_dir + kLibrary, 0, library) != dos::kOk) return DiskSpaceAbort();
    int result = WriteOffsetTable(library);
    for (std::size_t i = 0; result == 0 && i < s.file_table.size(); ++i) {
        CheckBreak();
        result = AddMember(library, i);
    }
    // Closed after a failure too, but a close error counts only when nothing failed earlier, so
    // one failure is not reported twice.
    const uint16_t closed = dos::Close(library);
    if (result == 0 && closed != dos::kOk) return DiskSpaceAbort();
    return result;
}

// The player and the opening screen: a missing file is reported and skipped.
int CopyShowFile(const std::string& name, uint16_t failure_kind) {
    Mastering& s = State();
    switch (CopyFile(name, s.show_dir + name)) {
        case CopyOutcome::kCopied: Print(Format("%s copied.\n", name.c_str())); return 0;
        case CopyOutcome::kMissing:
            Print(Format("%s NOT copied! %s not in current directory.\n", name.c_str(),
                         name.c_str()));
            return 0;
        case CopyOutcome::kOpenFailed:
        case CopyOutcome::kCreateFailed: return FileAbort(failure_kind);
        case CopyOutcome::kAborted: break;
    }
    return -1;
}

// Unlike CopyShowFile, passes over a missing program without a message, and tells a failed open
// (file error) from a failed create (full disk).
int CopyPrograms() {
    Mastering& s = State();
    for (std::size_t i = 0; i < s.programs.size(); ++i) {
        CheckBreak();
        const std::string name = s.programs[i];
        switch (CopyFile(name, s.show_dir + name)) {
            case CopyOutcome::kCopied:
            case CopyOutcome::kMissing: break;
            case CopyOutcome::kOpenFailed: return FileAbort(kFileError);
            case CopyOutcome::kCreateFailed: return DiskSpaceAbort();
            case CopyOutcome::kAborted: return -1;
        }
    }
    return 0;
}

int ProduceDisk(const std::string& first_script) {
    // Hundreds of names and no question until the disk is done.
    const dos::DriveFolderHold hold;
    Mastering& s = State();
    StartDiskCollections(first_script);
    // The size is read again on each pass, so scripts that a walk appends are compiled for this
    // disk too.
    for (std::size_t i = 0; i < s.script_queue.size(); ++i) {
        const std::string script = s.script_queue[i];
        CheckBreak();
        if (WalkScript(script) != 0) return -1;
        if (WriteCompiled(script) != 0) return -1;
    }
    if (BuildLibrary() != 0) return -1;
    const bool other_drive = s.drive != g_disk.current_drive;
    if (g_disk.first && other_drive) {
        if (CopyShowFile(kPlayer, kPlayerError) != 0) return -1;
        if (!s.opening_screen.empty() && CopyShowFile(s.opening_screen, kFileError) != 0) return -1;
    }
    // Only now, since list files can themselves be library members and BuildLibrary has to read
    // them first.
    RemoveListFiles();
    if (other_drive && CopyPrograms() != 0) return -1;
    // The disk is done only once what was written to it is on it.
    if (dos::ResetDisks() != dos::kOk) return DiskSpaceAbort();
    return 0;
}

// Takes the next queued script and makes its show directory. A floppy is changed first, so the
// name SHOW can be used again; on a hard disk the directory is named after the script, TWO for
// TWO.PRO.
int StartNextDisk(std::string& first_script) {
    Mastering& s = State();
    first_script = s.disk_queue[s.disk_position++];
    const std::string drive = std::string(1, s.drive) + ":";
    if (!s.hard_disk) {
        // A floppy image is finished here; the next disk is a new image file.
        const int drive_index = s.drive - 'A';
        if (!dos::DiskImageFile(drive_index).empty()) {
            const std::string done = dos::DiskImageFile(drive_index);
            if (dos::ChangeDiskImage(drive_index) != dos::kOk) return DiskSpaceAbort();
            Print("Disk image " + done + " is complete; the next disk goes to " +
                  dos::DiskImageFile(drive_index) + ".\n");
        }
        Print(Format("Insert disk into drive %c for DskChg effect. Press ENTER when ready.\n",
                     s.drive));
        // Output is collected, so without this the wait for a key could begin before the prompt is
        // visible.
        FlushOutput();
        uint8_t key = 0;
        do {
            if (!dos::ReadKey(key)) {
                Print(kEndOfInput);
                FlushOutput();
                ReleaseWorkingStorage();
                return -1;
            }
        } while (key != 13);
        return MakeShowDirectory(drive + (s.hidden ? std::string(1, kHiddenMark) : "") + "SHOW");
    }
    return MakeShowDirectory(drive + BaseName(first_script));
}

}  // namespace

namespace {

int Master(const std::string& script, char drive, bool hide, bool hard_disk,
           const Reporters& report, const std::string& opening_screen, char current_drive) {
    ResetState();
    g_disk = Disk{};
    g_disk.current_drive = current_drive;
    Mastering& s = State();
    s.report = report;
    s.drive = drive;
    s.hidden = hide;
    s.hard_disk = hard_disk;
    s.opening_screen = opening_screen;
    if (!ObtainWorkingStorage()) return MemoryAbort();

    const std::string root = std::string(1, drive) + ":";
    if (MakeShowDirectory(root + (hide ? std::string(1, kHiddenMark) : "") + "SHOW") != 0)
        return -1;
    s.main_script = UpperAz(script);
    if (!IsPlainName(s.main_script)) return FileAbort(kFileError);
    if (ProduceDisk(s.main_script) != 0) return -1;
    g_disk.first = false;
    // Position and size are read again each time, because a later disk's scripts may queue further
    // disks. A MAIN.PRO with two disk changes leads to three disks in all.
    while (s.disk_position < s.disk_queue.size()) {
        std::string first;
        if (StartNextDisk(first) != 0) return -1;
        if (ProduceDisk(first) != 0) return -1;
    }
    ReleaseWorkingStorage();
    return 0;
}

}  // namespace

int MasterShow(const std::string& script, char drive, bool hide, bool hard_disk,
               const Reporters& report, const std::string& opening_screen, char current_drive) {
    // Master returns from many places; flushing here brings out the collected text on success and
    // abort alike.
    const int result =
        Master(script, drive, hide, hard_disk, report, opening_screen, current_drive);
    FlushOutput();
    return result;
}

}  // namespace mastering
