/*
 * Maps host errno values to DOS error codes, with Op deciding where one errno means different
 * things for a path, a read or a write.
 */
#include "private/errors.h"

#include <cerrno>

#include "platform/dos/dos.h"

namespace dos::internal {

uint16_t FromErrno(int error, Op op) {
    switch (error) {
        case 0: return kOk;
        case ENOENT:
            // Reading or writing an open file has no name to look up, so ENOENT becomes a data
            // error there.
            return op == Op::kPath ? kFileNotFound : (op == Op::kRead ? kReadError : kWriteError);
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return kPathNotFound;
        case EMFILE:
        case ENFILE: return kTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EEXIST:
        case ENOTEMPTY:
        case EISDIR:
        case EBUSY:
        case ETXTBSY:
        case EXDEV: return kAccessDenied;
        case EBADF: return op == Op::kPath ? kInvalidHandle : kAccessDenied;
        case EROFS: return kWriteProtected;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return kWriteError;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM: return kDriveNotReady;
        case EIO:
        // Unlisted errors end here too, so a path call gets kReadError for them.
        default: return op == Op::kWrite ? kWriteError : kReadError;
    }
}

}  // namespace dos::internal

namespace dos {

uint16_t HostError(int error, bool writing) {
    return internal::FromErrno(error, writing ? internal::Op::kWrite : internal::Op::kRead);
}

}  // namespace dos
