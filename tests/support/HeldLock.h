// A file held by another holder, as a program that has the file open would hold it.
#pragma once

#include <string>

#ifdef _WIN32
// Windows has no flock; the holds keep their Linux names. A shared hold lets readers in;
// an exclusive one is a handle open for writing, which keeps out every reader that
// denies writes, as this program's do.
inline constexpr int LOCK_SH = 1;
inline constexpr int LOCK_EX = 2;
#else
#include "ChildProcess.h"

#include <sys/file.h>
#endif

// Another holder of Path (LOCK_EX or LOCK_SH) until destroyed: on Linux another process
// holding a flock, on Windows another handle; throws when the hold cannot be taken.
class THeldLock {
public:
    THeldLock(const std::string& Path, int Operation);
#ifdef _WIN32
    ~THeldLock();
    THeldLock(const THeldLock&) = delete;
    THeldLock& operator=(const THeldLock&) = delete;

private:
    void* FHandle;
#else
private:
    TChildProcess FHolder;
#endif
};
