// The host's error numbers as the DOS run time's result codes, for a call
// on a path (open, create, delete, ...), a read and a write.
#include "private/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos.h"

namespace {

using dos::internal::FromErrno;
using dos::internal::Op;

struct Row {
    int error;
    uint16_t path, read, write;
};

const Row kRows[] = {
    {0, dos::kOk, dos::kOk, dos::kOk},
    {ENOENT, dos::kFileNotFound, dos::kReadError, dos::kWriteError},
    {ENOTDIR, dos::kPathNotFound, dos::kPathNotFound, dos::kPathNotFound},
    {ENAMETOOLONG, dos::kPathNotFound, dos::kPathNotFound, dos::kPathNotFound},
    {ELOOP, dos::kPathNotFound, dos::kPathNotFound, dos::kPathNotFound},
    {EMFILE, dos::kTooManyOpenFiles, dos::kTooManyOpenFiles, dos::kTooManyOpenFiles},
    {ENFILE, dos::kTooManyOpenFiles, dos::kTooManyOpenFiles, dos::kTooManyOpenFiles},
    {EACCES, dos::kAccessDenied, dos::kAccessDenied, dos::kAccessDenied},
    {EPERM, dos::kAccessDenied, dos::kAccessDenied, dos::kAccessDenied},
    {EEXIST, dos::kAccessDenied, dos::kAccessDenied, dos::kAccessDenied},
    {ENOTEMPTY, dos::kAccessDenied, dos::kAccessDenied, dos::kAccessDenied},
    {EISDIR, dos::kAccessDenied, dos::kAccessDenied, dos::kAccessDenied},
    {EBUSY, dos::kAccessDenied, dos::kAccessDenied, dos::kAccessDenied},
    {ETXTBSY, dos::kAccessDenied, dos::kAccessDenied, dos::kAccessDenied},
    {EXDEV, dos::kAccessDenied, dos::kAccessDenied, dos::kAccessDenied},
    // A handle opened the other way round is refused access, as on DOS.
    {EBADF, dos::kInvalidHandle, dos::kAccessDenied, dos::kAccessDenied},
    {EROFS, dos::kWriteProtected, dos::kWriteProtected, dos::kWriteProtected},
    {ENOSPC, dos::kWriteError, dos::kWriteError, dos::kWriteError},
    {EDQUOT, dos::kWriteError, dos::kWriteError, dos::kWriteError},
    {EFBIG, dos::kWriteError, dos::kWriteError, dos::kWriteError},
    {ENXIO, dos::kDriveNotReady, dos::kDriveNotReady, dos::kDriveNotReady},
    {ENODEV, dos::kDriveNotReady, dos::kDriveNotReady, dos::kDriveNotReady},
    {ENOMEDIUM, dos::kDriveNotReady, dos::kDriveNotReady, dos::kDriveNotReady},
    {EIO, dos::kReadError, dos::kReadError, dos::kWriteError},
    // Anything else is a failed transfer.
    {ESTALE, dos::kReadError, dos::kReadError, dos::kWriteError},
    {ETIMEDOUT, dos::kReadError, dos::kReadError, dos::kWriteError},
};

TEST(HostErrors, BecomeDosResultCodes) {
    for (const Row& r : kRows) {
        const char* name = r.error ? strerrorname_np(r.error) : "0";
        EXPECT_EQ(FromErrno(r.error, Op::kPath), r.path) << name << " on a path";
        EXPECT_EQ(FromErrno(r.error, Op::kRead), r.read) << name << " reading";
        EXPECT_EQ(FromErrno(r.error, Op::kWrite), r.write) << name << " writing";
    }
}

// Every code that comes back is one the file-error texts know by name or as
// a device error, never 0 for a failure.
TEST(HostErrors, EveryFailureIsAKnownCode) {
    for (int e = 1; e < 134; ++e) {
        for (Op op : {Op::kPath, Op::kRead, Op::kWrite}) {
            uint16_t code = FromErrno(e, op);
            bool known = (code >= 2 && code <= 6) || code == 100 || code == 101 ||
                         (code >= 150 && code <= 162);
            EXPECT_TRUE(known) << strerrorname_np(e) << " gave " << code;
        }
    }
}

}  // namespace
