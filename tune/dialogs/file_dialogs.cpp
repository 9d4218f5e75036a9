#include "tune/dialogs/file_dialogs.h"

#include <cstdio>

#include "dosui/images.h"
#include "dosui/paint_image.h"
#include "file_chooser.h"
#include "platform/kit/entries.h"
#include "platform/kit/kit.h"
#include "platform/kit/strings.h"
#include "tune/core/note_memory.h"
#include "tune/dialogs/status_line.h"

namespace tune {
namespace {

constexpr int kInputLength = 64;
constexpr int kOutputLength = 62;

// "File "name" not found", until a key comes.
void ShowNotFound(const std::string& name) {
    const DialogColourSet& c = DialogColours();
    ClearStatusLine(c.highlight);
    kit::Write("File \"" + name + "\" not found");
    WaitKey();
    ClearStatusLine(c.normal);
}

void ShowAndWait(const std::string& text) {
    const DialogColourSet& c = DialogColours();
    ClearStatusLine(c.highlight);
    kit::Write(text);
    WaitKey();
    ClearStatusLine(c.normal);
}

// Keeps the final separator so that a name can be appended directly. A bare name gives an empty
// string, meaning the current directory.
std::string DirectoryPart(const std::string& path) {
    std::size_t cut = path.find_last_of(":\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A name in the directory that nothing uses yet.
uint16_t FreeNameBeside(const std::string& path, const char* extension, std::string& free_name) {
    const std::string dir = DirectoryPart(path);
    // Tries MDTMP000 to MDTMP999. Only "file not found" proves a name free; another error, such as
    // a bad path, is returned at once. Nothing is created, so the name is merely unused at this
    // moment. It lies in the same directory because a DOS rename can't move a file to another
    // drive.
    for (int n = 0; n < 1000; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "MDTMP%03d.%s", n, extension);
        uint8_t attributes = 0;
        uint16_t rc = dos::GetAttributes(dir + name, attributes);
        if (rc == dos::kFileNotFound) {
            free_name = dir + name;
            return dos::kOk;
        }
        if (rc != dos::kOk) return rc;
    }
    return dos::kAccessDenied;
}

// The output being written, so that the program's end (a break, a signal,
// a fault) takes it back as a failed write does.
struct OutputState {
    // Points to the caller's own object, which must stay alive and in place until Untrack. Null
    // when no output is open.
    OutputFile* open = nullptr;
    bool exit_handler_added = false;
};
OutputState g_output;

void UndoOutput(OutputFile& out);

void UndoAtExit() {
    // The handler is used up by this call, so a later Track has to add it again.
    g_output.exit_handler_added = false;
    if (OutputFile* out = g_output.open) UndoOutput(*out);
}

void Track(OutputFile& out) {
    g_output.open = &out;
    if (!g_output.exit_handler_added) {
        dos::AddExitHandler(UndoAtExit);
        g_output.exit_handler_added = true;
    }
}

// Leaves the record alone when it belongs to a different output.
void Untrack(const OutputFile& out) {
    if (g_output.open == &out) g_output.open = nullptr;
}

// Takes back what the output wrote; the user's old file stays as it was.
void UndoOutput(OutputFile& out) {
    // Comes first, so that the exit handler won't undo the same output again.
    Untrack(out);
    if (out.kind == OutputFile::kAppend) {
        // FinishOutput may have closed the file already, so it is opened again to be cut back.
        if (out.handle < 0 && dos::Open(out.written, dos::kWrite, out.handle) != dos::kOk) return;
        uint32_t pos = 0;
        std::size_t done = 0;
        if (dos::Seek(out.handle, out.append_at, dos::kFromStart, pos) == dos::kOk) {
            // A file of 10 bytes has append_at 8 and a tail of 2. Writing the tail back at 8 and
            // cutting there restores the 10 bytes, whatever had been written after it.
            if (!out.tail.empty()) dos::Write(out.handle, out.tail.data(), out.tail.size(), done);
            dos::Write(out.handle, nullptr, 0, done);  // cuts the file here
        }
        dos::Close(out.handle);
    } else {
        // For a replacement, written is the temporary, so the file under the real name isn't
        // touched.
        if (out.handle >= 0) dos::Close(out.handle);
        dos::Delete(out.written);
    }
    out.handle = -1;
}

// Undone before the message waits (the alarm and the key are waits, and a
// break or signal there ends the program), so nothing is left either way.
void ReportAndUndo(uint16_t code, OutputFile& out) {
    UndoOutput(out);
    const DialogColourSet& c = DialogColours();
    AskKey(FileErrorText(code), 1, 1, c.highlight, c.normal, kit::AnyKey());
}

}  // namespace

// Seven steps between 500 and 1000 Hz, 270 ms in total. The delays hold up the caller until the
// alarm is over.
void FileAlarm() {
    static constexpr struct {
        uint32_t hz, ms;
    } kSteps[] = {{500, 20}, {1000, 50}, {500, 40}, {1000, 50}, {500, 40}, {1000, 50}, {500, 20}};
    for (const auto& step : kSteps) {
        kit::Sound(step.hz);
        kit::Delay(step.ms);
    }
    kit::NoSound();
}

// Sounds the alarm as well as giving the text, so call it once for each error shown.
std::string FileErrorText(uint16_t code) {
    FileAlarm();
    switch (code) {
        case 2: return "File not found";
        case 3: return "Path not found";
        case 4: return "Too many open files (see documentation)";
        case 5: return "File access denied";
        case 100: return "Disk read error";
        case 101: return "Disk write error (full?)";
        case 150: return "Disk is write-protected";
        case 152: return "Drive not ready (door open?)";
        case 156: return "Disk seek error";
        case 158: return "Sector not found";
        // The device errors without a text of their own are numbered from 150: code 151 shows as
        // #1, code 162 as #12.
        case 151:
        case 153:
        case 154:
        case 155:
        case 157:
        case 159:
        case 160:
        case 161:
        case 162: return "DOS Device Error #" + std::to_string(code - 150);
        default: return "I/O error #" + std::to_string(code);
    }
}

// Tries the typed name first and turns to the chooser only for an empty entry or one with
// wildcards. True means that file is open and the caller must close it. The cursor is saved at the
// start, and each return must restore it.
bool OpenInputFile(dos::Handle& file, std::string& name, const std::string& extension,
                   bool monochrome, const std::string& prompt) {
    const kit::CursorShape cursor = kit::SaveCursor();
    kit::HideCursor();
    const DialogColourSet c = DialogColours();

    ClearStatusLine(c.highlight);
    bool escaped = false;
    // The entry is edited in a copy, so Esc leaves the caller's name as it was.
    std::string typed = name;
    kit::LineEntry(prompt, 1, 1, kInputLength, c.normal, c.highlight, escaped, typed);
    if (escaped) {
        kit::RestoreCursor(cursor);
        return false;
    }
    name = kit::SetExtension(typed, extension);
    if (dos::Open(name, dos::kRead, file) == dos::kOk) {
        kit::RestoreCursor(cursor);
        return true;
    }
    // A plain name that won't open is reported under the text the user typed, without the added
    // extension.
    if (!typed.empty() && !HasWildcards(typed)) {
        ShowNotFound(typed);
        kit::RestoreCursor(cursor);
        return false;
    }

    if (const uint8_t* backdrop = dosui::Image(dosui::ImageId::Chooser))
        dosui::PaintImage(backdrop, monochrome);
    ClearStatusLine(c.secondary);
    uint16_t rc = ChooseFile(typed, name, c.secondary, c.normal, c.highlight, extension);
    ClearStatusLine(c.normal);
    bool opened = false;
    // A result of 0 with an empty name means that the user left the chooser with Esc.
    if (rc == 0 && !name.empty()) {
        opened = dos::Open(name, dos::kRead, file) == dos::kOk;
        if (!opened) ShowNotFound(name);
    }
    kit::RestoreCursor(cursor);
    return opened;
}

// Returns true once the name can be used, asking again when the user declines to overwrite. The
// name is edited in place, so the last entry is offered again.
bool AskOutputFile(std::string& name) {
    const std::string prompt = std::string("OUTPUT") + " file name:";
    const DialogColourSet c = DialogColours();
    for (;;) {
        ClearStatusLine(c.highlight);
        bool escaped = false;
        kit::LineEntry(prompt, 1, 1, kOutputLength, c.normal, c.highlight, escaped, name);
        name = kit::SetExtension(name, "MUZ");
        if (escaped) return false;

        // Opening for reading is the test for an existing file.
        dos::Handle h = -1;
        if (dos::Open(name, dos::kRead, h) == dos::kOk) {
            dos::Close(h);
            if (AskYesNo("File " + name + " already exists.  Overwrite?", 1, 1, c.highlight,
                         c.normal, 'Y'))
                return true;
            continue;
        }
        // Creating the file is the test for a valid name. It leaves an empty file behind, so a
        // CreateOutput that follows finds it and takes the kReplace way.
        if (dos::Create(name, 0, h) != dos::kOk) {
            ShowAndWait("Sorry, \"" + name + "\" is not a valid filename.");
            return false;
        }
        dos::Close(h);
        return true;
    }
}

// On any error nothing is left open or tracked, so the caller has nothing to cancel.
uint16_t CreateOutput(const std::string& name, OutputFile& out) {
    out = OutputFile{};
    out.name = name;
    uint8_t attributes = 0;
    uint16_t rc = dos::GetAttributes(name, attributes);
    if (rc == dos::kOk) {
        // Writing over it would go through a temporary; a read-only tune stays.
        if (attributes & (dos::kAttrReadOnly | dos::kAttrDirectory)) return dos::kAccessDenied;
        out.kind = OutputFile::kReplace;
        if ((rc = FreeNameBeside(name, "TMP", out.written)) != dos::kOk) return rc;
    } else if (rc == dos::kFileNotFound) {
        out.kind = OutputFile::kNew;
        out.written = name;
        attributes = 0;
    } else {
        return rc;
    }
    // The replacement takes the old file's place with its attributes and, on
    // the host, its permissions and owner, before any of the tune is in it.
    rc = dos::Create(out.written,
                     attributes & (dos::kAttrHidden | dos::kAttrSystem | dos::kAttrArchive),
                     out.handle);
    if (rc != dos::kOk) {
        out.handle = -1;
        return rc;
    }
    // Tracked as soon as the file exists, so that a program end during the next step removes it
    // too.
    Track(out);
    if (out.kind == OutputFile::kReplace && (rc = dos::CopyHostMode(name, out.handle)) != dos::kOk)
        UndoOutput(out);
    return rc;
}

uint16_t OpenAppendOutput(const std::string& name, OutputFile& out) {
    out = OutputFile{};
    out.name = out.written = name;
    out.kind = OutputFile::kAppend;
    uint16_t rc = dos::Open(name, dos::kReadWrite, out.handle);
    if (rc != dos::kOk) {
        out.handle = -1;
        return rc;
    }
    uint32_t size = 0, pos = 0;
    rc = dos::FileSize(out.handle, size);
    // After the last whole record; the bytes of a partial one are kept to be
    // put back if the append fails.
    if (rc == dos::kOk) {
        // Records are 4 bytes long: a size of 10 gives append_at 8, and the new data overwrites
        // the 2 bytes left over.
        out.append_at = size - size % 4;
        rc = dos::Seek(out.handle, out.append_at, dos::kFromStart, pos);
    }
    if (rc == dos::kOk && size % 4 != 0) {
        char tail[4];
        std::size_t done = 0;
        rc = dos::Read(out.handle, tail, size % 4, done);
        out.tail.assign(tail, done);
        // Reading the tail moved the position to the end of the file, so it is set back.
        if (rc == dos::kOk) rc = dos::Seek(out.handle, out.append_at, dos::kFromStart, pos);
    }
    if (rc != dos::kOk) {
        dos::Close(out.handle);
        out.handle = -1;
        return rc;
    }
    // Tracked only now: until here the file has merely been read, so a failure above needs no
    // undoing.
    Track(out);
    return rc;
}

// For an append this is right only before the first write, since the file is just closed. After a
// failed write, CheckWriteResult does the undoing.
void CancelOutput(OutputFile& out) {
    Untrack(out);
    if (out.kind == OutputFile::kAppend) {
        // Nothing was added: the file is left exactly as it was found.
        if (out.handle >= 0) dos::Close(out.handle);
        out.handle = -1;
        return;
    }
    UndoOutput(out);
}

uint16_t WriteOutput(OutputFile& out, const void* data, std::size_t bytes) {
    std::size_t done = 0;
    uint16_t rc = dos::Write(out.handle, data, bytes, done);
    // DOS reports a full disk as a success with fewer bytes written, so a short count is turned
    // into an error.
    if (rc == dos::kOk && done != bytes) rc = dos::kWriteError;
    return rc;
}

// After false the output is already undone and closed: don't write to it or finish it.
bool CheckWriteResult(uint16_t code, OutputFile& out) {
    if (code == 0) return true;
    ReportAndUndo(code, out);
    return false;
}

bool FinishOutput(OutputFile& out) {
    // On the disk before it takes the old file's name: a crash after the
    // rename never leaves an empty tune in place of the old one.
    uint16_t rc = dos::Commit(out.handle);
    const uint16_t closed = dos::Close(out.handle);
    if (rc == dos::kOk) rc = closed;
    out.handle = -1;
    if (rc != dos::kOk) {
        ReportAndUndo(rc, out);
        return false;
    }
    if (out.kind != OutputFile::kReplace) {
        Untrack(out);
        return true;
    }

    // The old file steps aside under a free name, the new one takes its
    // place, and only then is the old one deleted.
    std::string aside;
    uint8_t attributes = 0;
    const bool old_there = dos::GetAttributes(out.name, attributes) == dos::kOk;
    if (old_there) {
        if ((rc = FreeNameBeside(out.name, "BAK", aside)) == dos::kOk)
            rc = dos::Rename(out.name, aside);
        if (rc != dos::kOk) {
            ReportAndUndo(rc, out);
            return false;
        }
    }
    rc = dos::Rename(out.written, out.name);
    if (rc != dos::kOk) {
        if (old_there) dos::Rename(aside, out.name);
        ReportAndUndo(rc, out);
        return false;
    }
    Untrack(out);
    if (old_there) dos::Delete(aside);
    return true;
}

}  // namespace tune
