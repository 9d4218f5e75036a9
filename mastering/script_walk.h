// The script walk: one show script in, its compiled script out, and on the
// way the files, programs and further scripts the show needs.
#pragma once

#include <string>

namespace mastering {

// Walks the script of that name in the current directory. On success (0)
// State().compiled holds the whole compiled script and the collections are
// updated; on -1 an abort reporter has run and the storage is given back.
int WalkScript(const std::string& name);

}  // namespace mastering
