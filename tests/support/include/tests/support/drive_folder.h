// A temporary folder that the DOS layer of a test sees as its drives: it
// is the current directory, DOS_DRIVES is unset (so C: is this folder)
// until Map names the drives, and DOS_MEMORY and DOS_FILES are unset. At
// the end the directory and the variables are put back as they were and
// the folder is removed. The test re-reads the drives itself (dos::Init).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace test_support {

class DriveFolder {
   public:
    // `base` is where the folder is made (empty: TMPDIR or /tmp).
    explicit DriveFolder(const std::string& prefix = "zen-drives", const std::string& base = "");
    ~DriveFolder();
    DriveFolder(const DriveFolder&) = delete;
    DriveFolder& operator=(const DriveFolder&) = delete;

    const std::string& path() const { return dir_.path(); }
    std::string operator/(const std::string& name) const { return dir_ / name; }
    std::string Folder(const std::string& name) const { return dir_.Folder(name); }

    // Sets DOS_DRIVES from "C=src;D=dst;A=/elsewhere": a relative folder is
    // one inside this folder, made if missing. Returns the value set.
    std::string Map(const std::string& mapping);
    // Makes a folder inside this one the current directory (made if
    // missing);
    // false when it cannot be entered.
    bool Enter(const std::string& name);

   private:
    TempDir dir_;
    std::string old_cwd_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

}  // namespace test_support
