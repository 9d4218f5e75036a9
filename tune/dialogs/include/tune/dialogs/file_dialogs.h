// The file dialogs of the tune editor: asking for a tune to read (with the
// chooser for empty or wildcard names), asking for an output name, file
// errors in words with the file alarm, and output files that never leave a
// half-written tune behind.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/dos.h"

namespace tune {

// Asks for the name of an existing file on the status line and opens it for
// reading. The name pre-fills the field and receives the name opened (empty
// after the chooser was left). Monochrome goes to the chooser's backdrop.
bool OpenInputFile(dos::Handle& file, std::string& name, const std::string& extension,
                   bool monochrome, const std::string& prompt);

// Asks for an output name (always ending in ".MUZ"), asks before overwriting
// and refuses a name that cannot be created. True when it may be written.
bool AskOutputFile(std::string& name);

// The words for an I/O result code; sounds the file alarm.
std::string FileErrorText(uint16_t code);
// 500 and 1000 Hz in turn, 270 ms in all.
void FileAlarm();

// A file being written. Its name is where it ends up; an existing file is
// only replaced once every record of the new one is on disk.
struct OutputFile {
    enum Kind : uint8_t { kNew, kReplace, kAppend };
    dos::Handle handle = -1;
    std::string name;     // the name the user gave
    std::string written;  // what is open: the name, or a temporary beside it
    Kind kind = kNew;
    uint32_t append_at = 0;  // an append starts here; a failure cuts back to it
    std::string tail;        // bytes of a partial last record, put back on a failure
};

// Creates the output: a new file under the name, or a temporary file in the
// same directory when the name exists (a read-only file is refused with 5),
// with the old file's DOS attributes and host permissions.
// From here until CheckWriteResult fails, FinishOutput or CancelOutput, the
// end of the program (a break, a signal, a fault) undoes the output.
uint16_t CreateOutput(const std::string& name, OutputFile& out);
// Opens an existing file to add whole records after its last one.
uint16_t OpenAppendOutput(const std::string& name, OutputFile& out);
// Gives up an output before anything was written: a new file or temporary
// is deleted, a file opened to add to is closed as it was.
void CancelOutput(OutputFile& out);
// Writes bytes; a short write is a write error (101).
uint16_t WriteOutput(OutputFile& out, const void* data, std::size_t bytes);
// After each write: true for 0. Otherwise the output is undone (a new file
// or temporary deleted, an append cut back to the file's old length; the old
// file is never touched), then the message shows as a one-key prompt.
bool CheckWriteResult(uint16_t code, OutputFile& out);
// Closes the output and, for a replacement, puts the new file in place of
// the old. A failure is reported and undone as by CheckWriteResult.
bool FinishOutput(OutputFile& out);

}  // namespace tune
