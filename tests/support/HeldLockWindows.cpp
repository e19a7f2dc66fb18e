/*
 * Holds the file through a handle kept open from constructor to destructor; a failed open throws
 * from the constructor, so the destructor does not meet an invalid handle.
 */
#include "HeldLock.h"

#include "platform/windows/WidePath.h"

#include <windows.h>

#include <stdexcept>

THeldLock::THeldLock(const std::string& Path, int Operation)
    : FHandle(CreateFileW(WidePath(Path).c_str(), Operation == LOCK_EX ? GENERIC_WRITE : GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
{
    if (FHandle == INVALID_HANDLE_VALUE)
        throw std::runtime_error("could not hold " + Path);
}

THeldLock::~THeldLock()
{
    CloseHandle(FHandle);
}
