// Pictures are written to a temporary file beside their target and renamed
// over it only when complete, so a full disk or an error never leaves half
// a picture, and an existing file stays as it was until then.
#pragma once

#include <string>

namespace gx2 {

struct OutputFile {
    std::string target;
    std::string path;     // where the writer writes: the temporary, or the target itself
    bool direct = false;  // a device or FIFO: written in place, nothing renamed
};

// Makes the temporary (with the mode an existing target has, else the
// usual one for a new file); false with a message when it cannot.
bool BeginOutput(const std::string& target, OutputFile& out, std::string& error);
// Renames the temporary over the target.
bool FinishOutput(OutputFile& out, std::string& error);
// Removes the temporary after a failure.
void AbandonOutput(OutputFile& out);

}  // namespace gx2
