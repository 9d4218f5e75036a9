// Every stored screen image, kept back to back in one block of data that the
// build makes from the text art under dosui/images/.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dosui {

enum class ImageId {
    CriticalError,
    Chooser,        // the file chooser's backdrop
    InstallerMain,  // the installer's questions
    CheckingFiles,  // "Now checking files ..."
    FilesOkay,      // five files can be open
    FilesAdvice,    // too few file handles: FILES=20
    FilesError,     // unexpected error while testing
};

struct StoredImage {
    const char* name;  // the art file's name without ".txt"
    std::size_t offset;
    std::size_t size;
};

// The tune editor's page n (1..13, 17..21); nullptr for a page without one.
const uint8_t* PageImage(int n);
const uint8_t* Image(ImageId id);

// All images in storage order, and the block that holds them.
const StoredImage* StoredImages(std::size_t& count);
const uint8_t* ImageStore(std::size_t& size);
// nullptr when no image has that name.
const uint8_t* ImageByName(const char* name);

}  // namespace dosui
