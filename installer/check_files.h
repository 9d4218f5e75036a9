// The test whether the system lets a program keep five files open at once,
// which merging four tunes into one needs.
#pragma once

namespace installer {

enum class FileCheck { Okay, TooFewHandles, UnexpectedError };

// Opens up to five files on the null device, shows the box that says how
// it went, closes them and waits for a key.
FileCheck CheckFileHandles();

}  // namespace installer
