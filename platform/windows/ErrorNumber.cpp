/*
 * Folds the calling thread's last Windows error into a small set of errno values, with EIO for
 * each code that has no case. It has to run before another system call can overwrite that error.
 */
#include "platform/windows/ErrorNumber.h"

#include <windows.h>

#include <cerrno>

int ErrnoFromLastError()
{
    int Number;
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        Number = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        Number = EACCES;
        break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        Number = EINVAL;
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        Number = ENAMETOOLONG;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        Number = EEXIST;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        Number = ENOSPC;
        break;
    case ERROR_CANT_RESOLVE_FILENAME:
        Number = ELOOP;
        break;
    default:
        Number = EIO;
        break;
    }
    // Set as well as returned, because callers such as DescriptorOver return only -1 and leave the
    // reason in errno.
    errno = Number;
    return Number;
}
