/*
 * Looks up stored screens by name in a table the build generates, and hands out pointers into the
 * one block of bytes behind it. Page numbers and ImageId values are first turned into art file
 * names and then go through ImageByName. The pointers refer to static data, so a caller never
 * frees them.
 */
#include "dosui/images.h"

#include <cstdio>
#include <cstring>

namespace dosui::generated {
extern const uint8_t kImageStore[];
extern const std::size_t kImageStoreSize;
extern const StoredImage kImageTable[];
extern const std::size_t kImageCount;
}  // namespace dosui::generated

namespace dosui {

using generated::kImageCount;
using generated::kImageStore;
using generated::kImageTable;

const uint8_t* ImageByName(const char* name) {
    for (std::size_t i = 0; i < kImageCount; ++i)
        if (std::strcmp(kImageTable[i].name, name) == 0) return kImageStore + kImageTable[i].offset;
    return nullptr;
}

const uint8_t* PageImage(int n) {
    if (n < 1 || n > 21) return nullptr;
    char name[16];
    // Two digits with a leading zero, so page 7 asks for page07. A number in range but without art
    // comes back as nullptr from ImageByName.
    std::snprintf(name, sizeof name, "page%02d", n);
    return ImageByName(name);
}

const uint8_t* Image(ImageId id) {
    switch (id) {
        case ImageId::CriticalError: return ImageByName("critical_error");
        case ImageId::Chooser: return ImageByName("chooser");
        case ImageId::InstallerMain: return ImageByName("installer_main");
        case ImageId::CheckingFiles: return ImageByName("installer_checking");
        case ImageId::FilesOkay: return ImageByName("installer_okay");
        case ImageId::FilesAdvice: return ImageByName("installer_files20");
        case ImageId::FilesError: return ImageByName("installer_error");
    }
    return nullptr;
}

const StoredImage* StoredImages(std::size_t& count) {
    count = kImageCount;
    return kImageTable;
}

const uint8_t* ImageStore(std::size_t& size) {
    size = generated::kImageStoreSize;
    return kImageStore;
}

}  // namespace dosui
