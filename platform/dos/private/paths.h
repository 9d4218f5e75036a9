// Resolving DOS paths to host paths, one component at a time and without
// regard to case.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "private/beneath.h"

namespace dos::internal {

struct Resolved {
    int drive = 0;
    std::string dir_host;                // host path of the folder holding the last component
    std::vector<std::string> dir_parts;  // host names of that folder below the drive root
    std::string name;       // last component in 8.3 form, "" when the path names a folder
    std::string host_name;  // existing host name of it, or name when missing
    bool exists = false;
    std::string host;  // full host path (dir_host + '/' + host_name, or dir_host)
    std::string rel;   // host path below the drive root ("" for the root)
    // The last component is a link that leads out of the drive's folder:
    // callers treat it as there but not theirs to open or change.
    bool leaves = false;
    // The lookup's own stat of host, when it had one and host is no link
    // (so stat and lstat agree); spares the callers another.
    bool have_stat = false;
    struct stat st {};
    // The folder holding the last component is one name below the root
    // and was found by its path as folder_id: creates go through it.
    bool have_folder_id = false;
    Identity folder_id;
};

struct HostLookup {
    std::string name;        // "" when there is none
    bool dir_seen = false;   // the folder was found in place
    bool have_stat = false;  // st is the entry's, which is no link
    struct stat st {};
    bool have_id = false;  // id is the entry's too (asked for, and no link)
    Identity id;
};

// Splits "X:" off a path; drive is the current drive when there is none.
// False for a drive letter that is not a letter.
bool SplitDrive(const std::string& path, int& drive, std::string& rest);

// Resolves every component but the last, which may be missing. Returns 0,
// 3 for a missing or bad folder or an unmapped drive, 152 when the drive's
// host folder is not there. Wildcards are allowed in the last component
// only when asked for (directory search).
uint16_t Resolve(const std::string& dos_path, bool wildcards_in_last, Resolved& out);

// Host name in dir that DOS sees as name83, or "" when there is none. An
// exact match wins; among names that differ only in case, the lowest.
std::string FindHostName(const std::string& dir_host, const std::string& name83);
// dir_st: the folder's own status, when the caller has just taken it;
// want_id: an entry found by its exact name gets its identity as well.
void LookUpHostName(const std::string& dir_host, const std::string& name83, HostLookup& out,
                    const struct stat* dir_st = nullptr, bool want_id = false);

// The drive's host folder of a resolved path.
const std::string& RootOf(const Resolved& r);

// stat of a resolved host path, from the lookup when it has one.
bool StatOf(const Resolved& r, struct stat& st);

// Host path of a drive's current directory.
std::string CurrentDirHost(int drive);

}  // namespace dos::internal
