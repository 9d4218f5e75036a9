#include <cstring>

#include "capture/library/library.h"

namespace capture {

void ForceExtension(char* name) {
    const std::size_t length = std::strlen(name);
    // From the last character down to the second: a '.' first is a name.
    for (std::size_t i = length; i-- > 1;) {
        if (name[i] == '.') {
            std::strcpy(name + i, ".GX2");
            return;
        }
    }
    std::strcpy(name + length, ".GX2");
}

}  // namespace capture
