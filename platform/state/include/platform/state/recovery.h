// Copies of work not saved, kept in the user's state folder
// ($XDG_STATE_HOME/<program>, else ~/.local/state/<program>) while a program
// runs, so that a later run can offer them back after a crash, a closed
// terminal or a power cut. Each run keeps its own copy under a key of its
// own, with a lock held while it runs: a copy whose lock is free was left by
// a run that ended without removing it.
//
// A copy is two files: the data (`<key>.MUZ`) and a short note (`<key>.txt`),
// each written whole (temporary, sync, rename), the data first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace state {

// Makes the folder and takes this run's key and lock. False with a message
// when there is no state folder to be had; the other calls then do nothing.
bool OpenRecovery(const std::string& program, std::string& error);
// The folder in use ("" before OpenRecovery or after it failed).
std::string RecoveryFolder();

// The newest copy of the work: written within a second of the last one, on
// a thread of the store's own, so the program never waits for the disk.
void KeepCopy(std::vector<uint8_t> data, const std::string& note);
// Writes what KeepCopy was last given, if it is not on the disk yet, now.
// For the moments after which the program may be gone.
void WriteCopyNow();
// Removes this run's copy (the work is saved, or thrown away on purpose).
void DropCopy();
// The end of the run: the writer stops. With `keep`, the copy on the disk
// stays for the next run; otherwise it goes, with the lock file.
void CloseRecovery(bool keep);

// A copy left by a run that no longer runs, locked for this run until it is
// removed or this run ends.
struct LeftCopy {
    std::string key;
    std::vector<uint8_t> data;
    std::string note;
    // When it was written, local time.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};
// Every such copy, the newest first.
std::vector<LeftCopy> FindLeftCopies();
void RemoveLeftCopy(const LeftCopy& copy);

}  // namespace state
