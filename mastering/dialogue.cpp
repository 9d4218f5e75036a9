/*
 * Runs a mastering session from the first question to the exit status. RunDialogue checks memory,
 * notes the current place, builds the drive list, then repeats the questions until the user
 * confirms, aborts or input ends. Only confirmed answers lead to the start batch file and then to
 * MasterShow, which reports back through the callbacks gathered in DialogueReporters. The drive
 * list, last floppy letter and starting place sit in g_dialogue, so BuildDriveList must run before
 * AskQuestions judges a drive. LeaveRun closes the run and is also registered as an exit handler.
 */
#include "dialogue.h"

#include <charconv>
#include <string_view>

#include "batch_file.h"
#include "breaks.h"
#include "names.h"
#include "output.h"
#include "platform/dos/dos.h"
#include "show_disk.h"
#include "sizes.h"
#include "working_storage.h"

namespace mastering {

namespace {

Dialogue g_dialogue;

constexpr int kAbortStatus = 255;
// A completed run ends with 1, not 0, so a caller must test for 255 rather than for nonzero to
// detect an abort.
constexpr int kDoneStatus = 1;
// Line buffers less their NUL.
constexpr std::size_t kMaxScriptName = 79;
constexpr std::size_t kMaxDestination = 9;
constexpr std::size_t kMaxBatchName = 79;
constexpr std::size_t kMaxScreenName = 89;

constexpr char kBadName[] = "Invalid filename - Abort.\n";
constexpr char kDiskFull[] = "Insufficient disk space to write file - Abort\n";

// AskQuestions fills this afresh on each pass. The drive is the upper-cased first character of
// destination, and hard_disk follows from comparing it with the last floppy letter.
struct Answers {
    std::string script;
    std::string destination;
    char drive = 0;
    std::string batch;
    bool hide = false;
    std::string screen;
    bool hard_disk = false;
};

// Keeps one character more than the answer's buffer holds, so an answer
// that does not fit is still told from one that does; the rest of the line
// is dropped as it is read.
bool ReadAnswer(std::string& line, std::size_t longest) {
    // Print only collects text, so the question must be flushed before the program waits for a
    // line.
    FlushOutput();
    if (!dos::ReadLine(line, longest + 1)) return false;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return true;
}

// Reads keys until y, Y, n or N; 0 at end of input.
char ReadYesNo() {
    FlushOutput();
    uint8_t key = 0;
    while (dos::ReadKey(key)) {
        if (key == 'y' || key == 'Y' || key == 'n' || key == 'N') return static_cast<char>(key);
    }
    return 0;
}

bool WaitForEnter() {
    FlushOutput();
    uint8_t key = 0;
    while (dos::ReadKey(key)) {
        if (key == 13) return true;
    }
    return false;
}

// A name typed by the user that the tool can place: no drive, no directory
// part, nothing that would leave the current directory.
bool PlaceableName(const std::string& name, std::size_t limit) {
    if (name.empty() || name.size() > limit) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == ':' || c == '\\' || c == '/' || c == '*' || c == '?') return false;
    }
    return !Contains(name, "..");
}

// A line for every record of every script: put together without printf.
void LineReporter(uint16_t line) {
    // A 16-bit number has at most five digits (65535), so eight bytes suffice. to_chars writes no
    // NUL, hence the explicit length below.
    char digits[8];
    const char* end = std::to_chars(digits, digits + sizeof digits, line).ptr;
    Print("Script line Nr: ");
    Print(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    Print("\n");
}

void MemoryAbortReporter(uint16_t) {
    Print("Insufficient memory - Abort\n");
    FlushOutput();
    ReleaseWorkingStorage();
}

void FileAbortReporter(uint16_t kind) {
    if (kind == kFileError) {
        Print("Error in processing file - Abort\n");
    } else if (kind == kPlayerError) {
        Print("File: ZENPLAY.EXE not found in current directory\n");
    } else {
        return;
    }
    FlushOutput();
    ReleaseWorkingStorage();
}

void DiskSpaceAbortReporter(uint16_t) {
    Print(kDiskFull);
    FlushOutput();
    ReleaseWorkingStorage();
}

void DirectoryAbortReporter(uint16_t) {
    Print("Error in creating directory - ABORT\n");
    FlushOutput();
    ReleaseWorkingStorage();
}

void Banner() {
    dos::WriteScreen(
        "Zentrope Diskwright Version 3.6\r\n"
        "Masters a Zentrope show onto a distribution disk.\r\n"
        "Drives are host folders mapped by DOS_DRIVES.\r\n");
    Print("\n\n");
}

// Drive number 2 and directory SHOWS become C:\SHOWS. RunDialogue later hands the first letter to
// MasterShow, so the drive must stay in front.
void SavePlace() {
    const int drive = dos::CurrentDrive();
    std::string dir;
    dos::GetCurrentDir(drive, dir);
    g_dialogue.saved_place = std::string(1, static_cast<char>('A' + drive)) + ":\\" + dir;
}

enum class Pass { kConfirmed, kAgain, kAbort, kEndOfInput };

Pass AskQuestions(Answers& a) {
    a = Answers{};
    Print("Enter the script file to master: ");
    if (!ReadAnswer(a.script, kMaxScriptName)) return Pass::kEndOfInput;
    a.script = UpperAz(a.script);
    Print("Enter the destination drive: ");
    if (!ReadAnswer(a.destination, kMaxDestination)) return Pass::kEndOfInput;
    // Only the first character counts; DOS would not take more than the
    // buffer holds.
    if (a.destination.size() > kMaxDestination) a.destination.resize(kMaxDestination);
    Print("Enter the .BAT file that will start the show: ");
    if (!ReadAnswer(a.batch, kMaxBatchName)) return Pass::kEndOfInput;
    a.batch = UpperAz(a.batch);
    Print("Hide files? ");
    const char hide = ReadYesNo();
    if (hide == 0) return Pass::kEndOfInput;
    a.hide = hide == 'y' || hide == 'Y';
    Print(Format("%c\n", hide));

    // A blank stands in for an empty answer, so the message below still has a character to print.
    // Upper-casing lets a typed c match C in the drive list.
    a.drive = a.destination.empty() ? ' ' : UpperAz(a.destination.substr(0, 1))[0];
    if (a.destination.empty() || a.drive == ' ' ||
        g_dialogue.drive_list.find(a.drive) == std::string::npos) {
        Print(Format("Invalid drive: %c does not exist - Abort\n", a.drive));
        return Pass::kAbort;
    }
    // Floppy letters come first: with A and B fitted, C is above last_floppy and counts as a hard
    // disk, while A leads to the insert-disk prompt. Without floppies, any accepted drive is a
    // hard disk.
    a.hard_disk = g_dialogue.last_floppy == 0 || a.drive > g_dialogue.last_floppy;
    // Extensions are added before the checks, so they count towards the length. A script typed as
    // nine letters grows to 13 characters and still passes IsPlainName; ten letters do not.
    a.script = ScriptNameDefault(a.script);
    a.batch = BatchNameDefault(a.batch);
    if (!IsPlainName(a.script) || a.script.size() > kMaxScriptName ||
        !PlaceableName(a.batch, kMaxBatchName)) {
        Print(kBadName);
        return Pass::kAbort;
    }

    Print("\nEnter custom opening screen file name (ENTER for none): ");
    if (!ReadAnswer(a.screen, kMaxScreenName)) return Pass::kEndOfInput;
    a.screen = OpeningScreenDefault(a.screen);
    if (!a.screen.empty() && !PlaceableName(a.screen, kMaxScreenName)) {
        Print(kBadName);
        return Pass::kAbort;
    }

    Print(Format("\n\nScript file to master is : %s\n", a.script.c_str()));
    Print(Format("To start the show type: %s\n", a.batch.c_str()));
    Print(Format("The mastered files will be %s\n", a.hide ? "HIDDEN" : "NOT HIDDEN"));
    if (!a.screen.empty()) Print(Format("Custom Opening Screen File is: %s\n", a.screen.c_str()));
    Print("\nIs above information correct? ");
    const char ok = ReadYesNo();
    if (ok == 0) return Pass::kEndOfInput;
    Print(Format("%c\n", ok));
    return ok == 'y' || ok == 'Y' ? Pass::kConfirmed : Pass::kAgain;
}

}  // namespace

Dialogue& DialogueState() {
    return g_dialogue;
}

void ResetDialogue() {
    g_dialogue = Dialogue{};
}

void BuildDriveList() {
    Dialogue& d = g_dialogue;
    d.drive_list.clear();
    d.last_floppy = 0;
    const uint16_t equipment = dos::EquipmentWord();
    // Bit 0 says floppies are fitted, and bits 6 and 7 hold their number less one. A word of 0x41
    // gives 1 + 1 = 2, so A and B are listed and last_floppy is B.
    const int floppies = (equipment & 1) != 0 ? ((equipment >> 6) & 3) + 1 : 0;
    for (int i = 0; i < floppies; ++i) d.drive_list += static_cast<char>('A' + i);
    if (floppies > 0) d.last_floppy = static_cast<char>('A' + floppies - 1);
    // DOS maps B: onto a single floppy; it is not a drive of its own.
    const int first_probe = floppies == 1 ? 2 : floppies;
    const int previous = dos::CurrentDrive();
    for (int drive = first_probe; drive < 26; ++drive) {
        dos::SelectDrive(drive);
        // Selecting a drive that does not exist leaves the current one unchanged, so reading it
        // back is the test. After a hit the previous drive is selected again, or the program would
        // go on from the probed one.
        if (dos::CurrentDrive() == drive) {
            d.drive_list += static_cast<char>('A' + drive);
            dos::SelectDrive(previous);
        }
    }
}

std::string ScriptNameDefault(std::string name) {
    if (!Contains(name, ".")) name += ".PRO";
    return name;
}

std::string BatchNameDefault(std::string name) {
    // Looks for .BAT itself rather than a dot, so GO.TXT becomes GO.TXT.BAT. The match is
    // case-sensitive; AskQuestions upper-cases the answer first.
    if (!Contains(name, ".BAT")) name += ".BAT";
    return name;
}

std::string OpeningScreenDefault(std::string name) {
    if (!name.empty() && !Contains(name, ".")) name += ".GX2";
    return name;
}

Reporters DialogueReporters() {
    return {LineReporter, MemoryAbortReporter, FileAbortReporter, DiskSpaceAbortReporter,
            DirectoryAbortReporter};
}

namespace {

// On every way out, breaks and faults included: no list file stays in the
// user's folder and everything printed reaches standard output.
void LeaveRun() {
    ReleaseBreaks();
    ReleaseWorkingStorage();
    FlushOutput();
}

int RunDialogue() {
    if (dos::TotalFreeMemory() < kRequiredMemory) {
        dos::WriteScreen("Insufficient memory to run program.\r\n");
        return kAbortStatus;
    }
    Banner();
    SavePlace();
    BuildDriveList();

    Answers a;
    for (;;) {
        const Pass pass = AskQuestions(a);
        if (pass == Pass::kConfirmed) break;
        if (pass == Pass::kEndOfInput) Print(kEndOfInput);
        if (pass != Pass::kAgain) return kAbortStatus;
    }
    if (!a.hard_disk) {
        Print(Format("\nInsert a blank disk into drive %c. Press ENTER when ready.\n", a.drive));
        const std::string image = dos::DiskImageFile(a.drive - 'A');
        if (!image.empty())
            Print("Drive " + std::string(1, a.drive) + ": is the disk image " + image + ".\n");
        if (!WaitForEnter()) {
            Print(kEndOfInput);
            return kAbortStatus;
        }
    }
    const int batch = WriteStartBatch(a.drive, a.batch, a.script, a.hide, a.screen);
    if (batch == kBatchBadName) {
        Print(kBadName);
        return kAbortStatus;
    }
    // A cut batch file would not start the show; say so rather than master on.
    if (batch == kBatchWrittenShort) {
        Print(kDiskFull);
        return kAbortStatus;
    }
    // Until here a break keeps its usual effect, so the user can leave at a question. From here it
    // takes effect only where CheckBreak is called.
    CatchBreaks();
    const int result = MasterShow(a.script, a.drive, a.hide, a.hard_disk, DialogueReporters(),
                                  a.screen, g_dialogue.saved_place[0]);
    ReleaseBreaks();
    if (result != 0) {
        Print("Error - Master Aborted.\n");
        return kAbortStatus;
    }
    return kDoneStatus;
}

}  // namespace

int DiskwrightMain(const std::vector<std::string>&) {
    ResetDialogue();
    ResetOutput();
    static bool handler_added = false;
    // The static flag keeps LeaveRun registered once even when this function is called again.
    // After a normal return LeaveRun has run below and can run again at exit, so its steps must
    // bear repeating.
    if (!handler_added) dos::AddExitHandler(LeaveRun);
    handler_added = true;
    const int status = RunDialogue();
    LeaveRun();
    return status;
}

}  // namespace mastering
