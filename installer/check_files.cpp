/*
 * Measures the file handles left to the program by opening the null device repeatedly, up to five
 * times, and turns the outcome into both a box on screen and a FileCheck. Handles already open
 * elsewhere in the program lower the count, so the caller closes its own file first.
 */
#include "check_files.h"

#include "dosui/images.h"
#include "dosui/paint_image.h"
#include "platform/dos/dos.h"
#include "status_line.h"

namespace installer {

namespace {
constexpr int kFilesNeeded = 5;
// Normal attributes; the record size would matter only to reads and writes,
// and the test makes none.
constexpr uint8_t kPlainFile = 0;
}  // namespace

FileCheck CheckFileHandles() {
    dosui::PaintImage(dosui::Image(dosui::ImageId::CheckingFiles), true);
    dos::Handle handles[kFilesNeeded];
    int opened = 0;
    uint16_t rc = dos::kOk;
    while (opened < kFilesNeeded) {
        rc = dos::Create("NUL", kPlainFile, handles[opened]);
        if (rc != dos::kOk) break;
        ++opened;
    }
    // With five opened the last code is irrelevant; with fewer, rc is the code that broke the
    // loop. Three successes followed by kTooManyOpenFiles give TooFewHandles.
    FileCheck result = opened == kFilesNeeded         ? FileCheck::Okay
                       : rc == dos::kTooManyOpenFiles ? FileCheck::TooFewHandles
                                                      : FileCheck::UnexpectedError;
    dosui::ImageId box = result == FileCheck::Okay            ? dosui::ImageId::FilesOkay
                         : result == FileCheck::TooFewHandles ? dosui::ImageId::FilesAdvice
                                                              : dosui::ImageId::FilesError;
    dosui::PaintImage(dosui::Image(box), true);
    for (int i = 0; i < opened; ++i) dos::Close(handles[i]);
    WaitForKey();
    return result;
}

}  // namespace installer
