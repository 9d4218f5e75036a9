// The mastering routine's working storage and collections, held for the
// whole run and given back on every way out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "reporters.h"

namespace mastering {

struct Mastering {
    bool obtained = false;
    uint32_t held_bytes = 0;  // taken from the DOS memory pool
    uint32_t disk_bytes = 0;  // part of it held by this disk's tables

    // Fixed buffers.
    std::vector<uint8_t> script;  // the show script being walked
    std::vector<uint8_t> text_area;
    std::vector<uint8_t> compiled;  // the compiled script being built
    std::vector<uint8_t> copy;      // every file copy goes through it

    // Per disk.
    std::vector<std::string> file_table;
    // File number by name and the queue's names: the tables' look-ups
    // without a pass over them (a show of 1,000 scripts asks half a
    // million times).
    std::unordered_map<std::string, uint16_t> file_numbers;
    std::vector<uint32_t> offsets;
    uint32_t running_offset = 0;
    std::vector<std::string> programs;
    std::vector<std::string> script_queue;
    std::unordered_set<std::string> queued;
    std::vector<std::string> list_files;  // written by this disk's walks

    // Whole run.
    std::vector<std::string> disk_queue;
    std::size_t disk_position = 0;
    std::string main_script;
    std::string show_dir;  // "D:SHOW\"
    char drive = 'C';
    bool hidden = false;
    bool hard_disk = false;
    std::string opening_screen;
    Reporters report;
};

Mastering& State();
void ResetState();

// Takes the fixed buffers; false when the memory pool cannot give them.
bool ObtainWorkingStorage();
// Gives everything back, the list files written so far included (they are
// deleted); safe to call again.
void ReleaseWorkingStorage();
// Deletes this disk's list files from the current directory.
void RemoveListFiles();
// Accounts for one more table entry of the given size; false when the pool
// is exhausted (the caller reports it). Disk entries go back when the next
// disk starts; run entries stay until the end.
bool GrowDisk(uint32_t bytes);
bool GrowRun(uint32_t bytes);

// Abort helpers: call the reporter and give the routine's result (-1).
int MemoryAbort();
int FileAbort(uint16_t kind);
int DiskSpaceAbort();
int DirectoryAbort();

// Empties the per-disk collections, keeping first_script as the only queue entry.
void StartDiskCollections(const std::string& first_script);

}  // namespace mastering
