// Every host file a program writes goes this one way, so that nothing a
// user had is lost: the bytes go to a temporary beside the target, are
// synced, and replace the target by a rename only when all of them are on
// the disk. A failure, or a signal that ends the program, removes the
// temporary and leaves the old file as it was.
//
// - An existing target keeps its mode, and its owner and group where the
//   host allows; a target the user may not write is refused, as cp does.
// - A symlink at the target: the file it points at is written, the link
//   stays. A hard link is not followed: the name written gets the new
//   file, the file's other names keep the old one whole.
// - A name ending in "/" names a folder and is refused.
// - "-", /dev/stdout, devices, FIFOs and pipes (/dev/fd/N of a shell's
//   >(...) among them) are written as they stand: nothing is made, renamed
//   or removed.
// - An output that is the same file as one of the inputs is refused before
//   anything is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

struct OutputFile {
    std::string target;     // the name as the user gave it (for messages)
    std::string written;    // the file that gets the bytes: links resolved
    std::string temporary;  // beside `written`; empty when written as it stands
    int fd = -1;
    std::FILE* stream = nullptr;  // set by OutputStream; owns fd then
    int slot = -1;                // its place in the signal-safe cleanup list
    int error = 0;                // errno of the first failed write; 0 = none
    bool synced = false;          // a recording on a plain file: synced at the end
};

// Opens the output. False with a message, and nothing made, when it cannot
// be written or is one of `inputs`.
bool BeginOutput(const std::string& target, OutputFile& out, std::string& error,
                 const std::vector<std::string>& inputs = {});
// Writes all of `size` bytes; false (and out.error set) when it cannot.
// After a failure further writes do nothing.
bool WriteOutput(OutputFile& out, const void* data, std::size_t size);
// A stdio stream on the output, for libraries that write through one.
// nullptr when it cannot be made.
std::FILE* OutputStream(OutputFile& out);
// A recording that must keep what it has if the program ends abruptly (the
// speaker's WAV copy): the same checks, but written in place as it grows.
// It replaces the target's bytes at once.
bool BeginRecording(const std::string& target, OutputFile& out, std::string& error,
                    const std::vector<std::string>& inputs = {});
// A name under which a library that opens its own file by name reaches
// the output: the temporary, or /dev/fd/N of what is written as it stands.
std::string NameForWriter(const OutputFile& out);
// Syncs, closes and renames over the target. False with a message when any
// write or this step failed; the temporary is gone then, the old file whole.
bool FinishOutput(OutputFile& out, std::string& error);
// A set of outputs, all or nothing: every one synced first, then all
// renamed. A failure before the renames leaves every old file as it was;
// so does a set that names one file twice (a link from one name to another).
bool FinishOutputs(std::vector<OutputFile>& outs, std::string& error);
// Drops the output: the temporary is removed, the target untouched.
void AbandonOutput(OutputFile& out);

// The whole file in one step.
bool WriteWholeFile(const std::string& target, const void* data, std::size_t size,
                    std::string& error, const std::vector<std::string>& inputs = {});

// "-", /dev/stdout and the like, and anything there that is not a plain
// file or folder (a device, a FIFO, a link to one): written as it stands,
// and named as it stands (no extension is added to it).
bool WrittenAsItStands(const std::string& target);

// Removes every temporary still open. Async-signal-safe, for a program
// that handles the ending signals itself.
void RemoveTemporaries();

}  // namespace host
