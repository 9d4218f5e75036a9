// DOS services for the three DOS programs: drives, files, directory search,
// memory figures, console, exit handling. Every call answers the way the DOS
// run time does, with an I/O result code (0 = success):
//   2 file not found, 3 path not found, 4 too many open files, 5 access denied,
//   6 invalid handle, 15 invalid drive, 18 no more files,
//   100 disk read error, 101 disk write error (disk full),
//   150 + n DOS critical error n (150 write-protected, 152 drive not ready, ...).
// Drive letters map to host folders (DOS_DRIVES="A=/media/floppy;C=/home/me");
// without a mapping C: is the folder the program started in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dos {

// Result codes the callers test by name.
enum : uint16_t {
    kOk = 0,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kInvalidHandle = 6,
    kInvalidAccessCode = 12,
    kInvalidDrive = 15,
    kCurrentDirectory = 16,
    kNotSameDevice = 17,
    kNoMoreFiles = 18,
    kSeekError = 25,
    kReadError = 100,
    kWriteError = 101,
    kWriteProtected = 150,
    kDriveNotReady = 152,
};

// File attributes.
enum : uint8_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolume = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

// ---- start-up -------------------------------------------------------------

// Reads DOS_DRIVES, DOS_MEMORY and DOS_FILES and sets the current drive and
// directory from the host's working directory. Called once by RunProgram;
// tests call it again after changing the environment.
void Init();

// ---- drives and directories ----------------------------------------------

// Drive numbers: 0 = A, 1 = B, 2 = C, ...
int CurrentDrive();
// Makes a drive current (DOS 0Eh). An unmapped drive leaves the current one.
void SelectDrive(int drive);
bool DriveExists(int drive);
// Current directory of a drive without drive and leading "\" ("" at root),
// in upper case as DOS reports it (DOS 47h).
uint16_t GetCurrentDir(int drive, std::string& dir);
uint16_t ChangeDir(const std::string& path);
uint16_t MakeDir(const std::string& path);
uint16_t RemoveDir(const std::string& path);
// Floppy drives can be disk image files ("A=show.img" in DOS_DRIVES). The
// image file the drive's disk goes to; empty for a drive that is a folder.
std::string DiskImageFile(int drive);
// Another disk in an image drive: the disk so far is written to its image
// file and the drive starts empty, for the next file beside it (show-2.img,
// show-3.img, ...). kWriteError when the image could not be written.
uint16_t ChangeDiskImage(int drive);

// Disk reset (DOS 0Dh): what was written to every drive is flushed to the
// host disk. Unlike DOS it answers: kWriteError (or the host's code) when
// some of it could not be.
uint16_t ResetDisks();

// BIOS equipment word (INT 11h): bit 0 set and bits 6-7 = floppies - 1 when
// drive A: (and B:) are mapped.
uint16_t EquipmentWord();

// Host path of a DOS path, resolving each component without regard to case
// (a missing last component keeps its name in upper case). For tools and
// tests; the DOS programs themselves use only the calls in this file.
uint16_t HostPath(const std::string& dos_path, std::string& host_path);

// While one of these lives, each drive's folder stays open between calls,
// which spares opening and closing it for every name: for a run of many
// files with no wait for the user in between (a folder held open keeps its
// disk from being unmounted). A folder renamed, replaced or mounted on
// meanwhile is noticed at the next call. A disk image is flushed to the
// host disk when the run ends (or at ResetDisks) rather than at every
// close.
struct DriveFolderHold {
    DriveFolderHold();
    ~DriveFolderHold();
    DriveFolderHold(const DriveFolderHold&) = delete;
    DriveFolderHold& operator=(const DriveFolderHold&) = delete;
};

// ---- files ------------------------------------------------------------------

using Handle = int;
enum OpenMode : uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };
enum SeekFrom : uint8_t { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };

// Creates or truncates a file (DOS 3Ch); new names are stored in upper case.
uint16_t Create(const std::string& path, uint8_t attributes, Handle& handle);
uint16_t Open(const std::string& path, OpenMode mode, Handle& handle);
// Reads up to count bytes; done is what was read (0 at end of file).
uint16_t Read(Handle handle, void* buffer, std::size_t count, std::size_t& done);
// Writes count bytes; done may be less when the disk is full (result 101).
// A write of 0 bytes cuts the file at the current position, as on DOS.
uint16_t Write(Handle handle, const void* buffer, std::size_t count, std::size_t& done);
// Copies up to count bytes from one open file to another at their current
// positions: what Read into buffer (count bytes long) and Write from it
// would do, but inside the host kernel when it can. got is what the source
// gave (less than count at its end), done what reached the target; done <
// got comes with Write's result (101 when the disk is full). A read failure
// ends the copy with got = done and Read's result.
uint16_t CopyData(Handle from, Handle to, void* buffer, std::size_t count, std::size_t& got,
                  std::size_t& done);
// The same for a count of any size: the buffer, buffer_size bytes long, is
// used in pieces when the host cannot move the bytes itself, so a whole file
// can go in one call (through a pipe, one page copy in the kernel).
uint16_t CopyData(Handle from, Handle to, void* buffer, std::size_t buffer_size, std::size_t count,
                  std::size_t& got, std::size_t& done);
uint16_t Seek(Handle handle, int64_t offset, SeekFrom from, uint32_t& position);
// Commits what was written to the disk (DOS function 68h): a program that
// replaces a file commits the new one before it takes the old one's name.
uint16_t Commit(Handle handle);
uint16_t Close(Handle handle);
uint16_t Delete(const std::string& path);
uint16_t Rename(const std::string& from, const std::string& to);
uint16_t GetAttributes(const std::string& path, uint8_t& attributes);
uint16_t SetAttributes(const std::string& path, uint8_t attributes);
// Gives the open file the host permission bits, owner and group of the named
// file, as far as the host allows (another owner only for root): a file
// written to replace another keeps what the host knew of the old one.
uint16_t CopyHostMode(const std::string& from, Handle to);
// Size of an open file.
uint16_t FileSize(Handle handle, uint32_t& size);
// The result code of a host error (errno) met while writing (or reading,
// when writing is false), for tools that write host files by host name and
// report as the DOS programs do.
uint16_t HostError(int error, bool writing);
// True when the host file behind the handle is a character device (NUL).
bool IsDevice(Handle handle);

// Open-file limit (DOS FILES= less the five standard handles); DOS_FILES sets it.
void SetFileLimit(int handles);
int FileLimit();

// ---- directory search -------------------------------------------------------

struct FindData {
    std::string name;  // 8.3, upper case
    uint8_t attributes = 0;
    uint32_t size = 0;
    uint16_t time = 0;  // DOS packed time and date
    uint16_t date = 0;
    // Search state.
    std::vector<FindData>* matches = nullptr;
    std::size_t next = 0;
};

// Matches names with DOS wildcards ("*.*", "?", "*." for names without
// extension). Names come in a stable order, sorted by name. Normal files are
// always included; hidden, system and directory entries only when asked for.
// Returns 0, 2/18 when nothing matches, 3 for a missing directory.
uint16_t FindFirst(const std::string& mask, uint8_t attributes, FindData& data);
uint16_t FindNext(FindData& data);
// Ends a search early (frees its state); a search that ran out frees itself.
void FindClose(FindData& data);

// The DOS wildcard rule on 8.3 names, exposed for tests and the chooser.
bool MatchesMask(const std::string& mask, const std::string& name);

// ---- memory ------------------------------------------------------------------

// Free conventional memory, from DOS_MEMORY (bytes) or a realistic default.
uint32_t LargestFreeBlock();
uint32_t TotalFreeMemory();
// Takes or gives back memory of the program's heap; false when there is none.
bool AllocateMemory(uint32_t bytes);
void ReleaseMemory(uint32_t bytes);
void SetFreeMemory(uint32_t bytes);

// ---- time -----------------------------------------------------------------------

// Time of day in hundredths of a second since midnight.
uint32_t TimeOfDayHundredths();

// ---- console --------------------------------------------------------------------

// Standard output (DOS 02h/09h/40h on handle 1).
void WriteStdout(const std::string& text);
// Straight to the screen: the controlling terminal, else standard error.
void WriteScreen(const std::string& text);
// One line from standard input, echoed and edited as DOS does (0Ah); false at
// end of input.
bool ReadLine(std::string& line);
// The same keeping at most limit characters; the rest of the line is read
// and dropped. The one-argument form keeps what DOS's line input holds.
bool ReadLine(std::string& line, std::size_t limit);
inline constexpr std::size_t kLongestLine = 255;
// One key without echo (08h): raw mode on a terminal, one byte otherwise;
// false at end of input.
bool ReadKey(uint8_t& key);

// ---- exit -------------------------------------------------------------------------

using ExitHandler = void (*)();
// Handlers run in reverse order of installation when the program ends.
void AddExitHandler(ExitHandler handler);
// Exit code and fault address while the handlers run.
int ExitCode();
uint32_t FaultAddress();  // segment << 16 | offset; 0 = none
void SetFaultAddress(uint32_t address);
// Ends the program: runs the exit handlers, then leaves RunProgram.
[[noreturn]] void Exit(int code);

}  // namespace dos
